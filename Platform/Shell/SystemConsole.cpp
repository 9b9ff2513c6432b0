#include "Platform/Shell/SystemConsole.h"
#include <syslog.h>
#include <cstdio>

void ZelkoSystemLogV(const char* format, va_list arguments, bool toStandardError)
{
    if (toStandardError)
    {
        va_list copy;
        va_copy(copy, arguments);
        vfprintf(stderr, format, copy);
        va_end(copy);
        fflush(stderr);
    }
    vsyslog(LOG_USER | LOG_NOTICE, format, arguments);
}

void ZelkoSystemLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ZelkoSystemLogV(format, arguments, true);
    va_end(arguments);
}
