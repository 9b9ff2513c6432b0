// Until the log system exists every entry goes to stderr from this one place.
#include "Runtime/Logging/LogAssert.h"
#include <cstdio>

void DebugStringToFile(const char* message, const char* file, int line, int mode, int instanceID)
{
    (void)mode;
    (void)instanceID;
    fprintf(stderr, "%s\n(Filename: %s Line: %i)\n", message ? message : "", file ? file : "", line);
    fflush(stderr);
}
