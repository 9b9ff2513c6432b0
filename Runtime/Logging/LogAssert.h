#pragma once

// Mode bits of a log entry.
enum LogMessageFlags
{
    kError = 0x1,
    kAssert = 0x2,
    kLog = 0x4,
    kFatal = 0x10,
    kScriptingError = 0x100,
    kScriptingWarning = 0x200,
    kScriptingLog = 0x400,
    kScriptingException = 0x20000,
    kDontExtractStacktrace = 0x40000
};

// The one entry point engine code uses to report a failure or a note: message, call site,
// mode bits and the instance ID of the object the message is about (0 for none).
void DebugStringToFile(const char* message, const char* file, int line, int mode, int instanceID = 0);

#define ErrorString(message) DebugStringToFile((message), __FILE__, __LINE__, kError)
#define ErrorStringObject(message, instanceID) DebugStringToFile((message), __FILE__, __LINE__, kError, (instanceID))
#define WarningString(message) DebugStringToFile((message), __FILE__, __LINE__, kScriptingWarning)
#define WarningStringObject(message, instanceID) DebugStringToFile((message), __FILE__, __LINE__, kScriptingWarning, (instanceID))
#define LogString(message) DebugStringToFile((message), __FILE__, __LINE__, kLog)
#define AssertString(message) DebugStringToFile((message), __FILE__, __LINE__, kAssert)
#define AssertMsg(condition, message) do { if (!(condition)) AssertString(message); } while (0)
#define Assert(condition) AssertMsg((condition), "Assertion failed on expression: '" #condition "'")
