#pragma once

// Mode bits of a log entry. Several bits may be combined; the log system derives the log type
// and the console channel from them.
enum LogMessageFlags
{
    kError = 0x1,
    kAssert = 0x2,
    kLog = 0x4,
    kFatal = 0x10,
    kAssetImportError = 0x40,
    kAssetImportWarning = 0x80,
    kScriptingError = 0x100,
    kScriptingWarning = 0x200,
    kScriptingLog = 0x400,
    kScriptCompileError = 0x800,
    kScriptCompileWarning = 0x1000,
    kStickyError = 0x2000,
    kNoScriptFileLineSuffix = 0x4000,
    // An error of the engine's own state or data rather than of a script (out of memory, a class
    // ID registered twice, a read outside a stream's bytes). It selects nothing here; it rides
    // along to the log callbacks.
    kInternalError = 0x8000,
    kScriptingException = 0x20000,
    kDontExtractStacktrace = 0x40000,
    kScriptingAssertion = 0x200000,
    kDispatchImmediately = 0x400000
};

// The one entry point engine code uses to report a failure or a note: message, call site,
// mode bits and the instance ID of the object the message is about (0 for none). Posts a
// LogEntry through PostLogEntry with the log callbacks enabled.
void DebugStringToFile(const char* message, const char* file, int line, int mode, int instanceID = 0);

#define ErrorString(message) DebugStringToFile((message), __FILE__, __LINE__, kError)
#define ErrorStringObject(message, instanceID) DebugStringToFile((message), __FILE__, __LINE__, kError, (instanceID))
#define WarningString(message) DebugStringToFile((message), __FILE__, __LINE__, kScriptingWarning)
#define WarningStringObject(message, instanceID) DebugStringToFile((message), __FILE__, __LINE__, kScriptingWarning, (instanceID))
#define LogString(message) DebugStringToFile((message), __FILE__, __LINE__, kLog)
#define LogStringObject(message, instanceID) DebugStringToFile((message), __FILE__, __LINE__, kLog, (instanceID))
#define AssertString(message) DebugStringToFile((message), __FILE__, __LINE__, kAssert)
#define AssertMsg(condition, message) do { if (!(condition)) AssertString(message); } while (0)
#define Assert(condition) AssertMsg((condition), "Assertion failed on expression: '" #condition "'")
