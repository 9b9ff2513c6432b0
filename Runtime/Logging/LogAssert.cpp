/*
 * Fills a log entry from a report's arguments, replacing null text with an empty string, and
 * reports the assert setting this source was itself compiled with.
 */
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Logging/LogSystem.h"

void DebugStringToFile(const char* message, const char* file, int line, int mode, int instanceID)
{
    LogEntry entry;
    entry.message = message ? message : "";
    entry.file = file ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.callHandlers = true;
    PostLogEntry(entry);
}

bool EngineChecksAsserts()
{
#if ZELKO_ENABLE_ASSERTS
    return true;
#else
    return false;
#endif
}
