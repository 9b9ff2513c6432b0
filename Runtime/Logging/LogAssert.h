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
// A guard in one line: when condition holds, posts the message as an error of this file and line,
// the entry ErrorString posts (ErrorStringObject with the instance ID, in the _OBJECT forms), and
// returns retval (nothing, in the _VOID forms) from the caller. With arguments after it the
// message is a printf format run through Format (the site includes
// Runtime/Utilities/TextFormatting.h); alone it is posted as it stands, so a '%' in it stays.
#define ZELKO_FAIL_IF_OBJECT(condition, retval, instanceID, ...)                                          \
    do                                                                                                    \
    {                                                                                                     \
        if (condition)                                                                                    \
        {                                                                                                 \
            DebugStringToFile(ZELKO_FAIL_MESSAGE(__VA_ARGS__), __FILE__, __LINE__, kError, (instanceID)); \
            return retval;                                                                                \
        }                                                                                                 \
    } while (0)
#define ZELKO_FAIL_IF_OBJECT_VOID(condition, instanceID, ...) ZELKO_FAIL_IF_OBJECT(condition, , instanceID, __VA_ARGS__)
#define ZELKO_FAIL_IF(condition, retval, ...) ZELKO_FAIL_IF_OBJECT(condition, retval, 0, __VA_ARGS__)
#define ZELKO_FAIL_IF_VOID(condition, ...) ZELKO_FAIL_IF_OBJECT(condition, , 0, __VA_ARGS__)
#define ZELKO_FAIL_MESSAGE(message, ...) __VA_OPT__(Format)(message __VA_OPT__(, ) __VA_ARGS__) __VA_OPT__(.c_str())
// Assert and AssertMsg check internal invariants where ZELKO_ENABLE_ASSERTS is set (the sanitized
// test build, Debug builds, the test programs); elsewhere the condition is not evaluated, so it
// must have no effect the program relies on. Bad input is reported with ErrorString instead.
#if ZELKO_ENABLE_ASSERTS
#define AssertMsg(condition, message) do { if (!(condition)) AssertString(message); } while (0)
#else
#define AssertMsg(condition, message) do { static_cast<void>(sizeof(!(condition))); } while (0)
#endif
#define Assert(condition) AssertMsg((condition), "Assertion failed on expression: '" #condition "'")
