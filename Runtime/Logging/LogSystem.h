#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CoreString.h"

// Log types; the same numbers are the console channels (channel 5 is plain PrintfConsole text).
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeDebug = 5,
    kLogTypeCount = 6
};

enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
    kStackTraceLogNotForced = -1
};

// Groups of mode bits that select a log type or console channel.
enum LogModeMasks
{
    kLogModeErrorMask = kError | kFatal | kAssetImportError | kScriptingError | kScriptCompileError | kStickyError,
    kLogModeAssertMask = kAssert | kScriptingAssertion,
    kLogModeWarningMask = kAssetImportWarning | kScriptingWarning | kScriptCompileWarning,
    kLogModeConsoleLogMask = kLog | kScriptingLog,
    kLogModeConsoleWarningMask = kAssetImportWarning | kScriptingWarning,
    kLogModeForceFileLineMask = kScriptingError | kScriptingWarning
};

// One message on its way to the log. Built by the caller (usually on the stack) and read-only to
// the log system; every string is borrowed and must outlive the call.
struct LogEntry
{
    const char* message = "";
    const char* strippedStackTrace = nullptr;
    const char* stackTrace = nullptr;
    int32_t errorNum = 0;
    const char* file = "";
    int32_t line = 0;
    int32_t mode = 0;
    int32_t instanceID = 0;
    int32_t extra = 0;
    uint64_t identifier = 0;
    bool callHandlers = true;
};

const char* GetLogTypeName(LogType type);
LogType GetLogTypeFromMode(int mode);
int GetConsoleChannelFromMode(int mode);

// Any thread may post. Collects the stack traces of the entry's log type, then dispatches.
void PostLogEntry(const LogEntry& entry);
// Classifies the entry, calls the log callbacks and output handlers and writes the console line.
void DispatchLogEntry(const LogEntry& entry);
void PostLogMessage(const core::string& message, int errorNum, const char* file, int line, int mode,
                    int instanceID = 0, int extra = 0, uint64_t identifier = 0);

// The platform's console writer; a result with bit 0 set lets the text reach the console stream too.
typedef int (*ConsoleHook)(int channel, const char* format, va_list arguments);
void SetConsoleHook(ConsoleHook hook);
void VPrintfConsole(int channel, const char* format, va_list arguments);
void PrintfConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteConsoleStream(const char* format, va_list arguments);
// Where console text goes; standard output unless set (null restores that default).
void SetConsoleStream(FILE* stream);
void PrintConsoleLines(const char* text, int maxLength = -1);

// Installed by the scripting runtime: message, out stripped stack trace, out stack trace, error
// number, in/out file, in/out line, mode, instance ID.
typedef void (*ScriptingStackTraceCallback)(const core::string& message, core::string* strippedStackTrace,
                                            core::string* stackTrace, int errorNum, core::string* file,
                                            int32_t* line, int mode, int instanceID);
void SetScriptingStackTraceCallback(ScriptingStackTraceCallback callback);

// A printf-style receiver of every dispatched entry, besides the console.
typedef void (*LogOutputHandler)(LogType type, const char* format, va_list arguments);
void AddLogOutputHandler(LogOutputHandler handler);
void RemoveLogOutputHandler(LogOutputHandler handler);

void SetAllStackTraceLogTypes(int value);
void SetStackTraceLogType(LogType type, int value);
void ForceStackTraceLogType(LogType type, int value);
int GetStackTraceLogType(LogType type);

// Frees the output-handler list; the last step of engine shutdown.
void CleanupLogSystem();
