/*
 * Turns posted entries into calls of the log callbacks, calls of the output handlers and a console
 * line, in that order. PostLogMessage fills an entry, PostLogEntry adds the stack traces that the
 * setting of its log type asks for, and DispatchLogEntry hands out the result. Console text meets
 * the hook first, whose result decides whether the stream gets it too. Type and console channel
 * are derived from the mode bits separately and can differ for one entry. A depth counter per
 * thread ends the recursion when a callback logs.
 */
#include "Runtime/Logging/LogSystem.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Threading/ThreadLocalValue.h"

static const char* const kLogTypeNames[kLogTypeCount] = { "Error", "Assert", "Warning", "Log", "Exception", "Debug" };

// Indexed by LogType. Every type starts with script-only traces (1) except Log, which starts with
// none (0) and so prints the bare message.
static int s_StackTraceLogType[kLogTypeCount] = { 1, 1, 1, 0, 1, 1 };
// The value -1 is kStackTraceLogNotForced; any other value overrides what SetStackTraceLogType is
// given.
static int s_ForcedStackTraceLogType[kLogTypeCount] = { -1, -1, -1, -1, -1, -1 };

static ConsoleHook s_ConsoleHook = nullptr;
// Set at start-up, read by every thread that logs; null writes to stdout.
static std::atomic<FILE*> s_ConsoleStream{nullptr};
static ScriptingStackTraceCallback s_ScriptingStackTraceCallback = nullptr;

// ---- Per-thread dispatch depth ----
// Made on first use, so that entries posted from other units' static initializers are guarded
// too. Its cleanup-only node runs after every other cleanup and starts every thread over at 0.

static ThreadLocalValue<intptr_t>& GetDispatchDepth()
{
    static ThreadLocalValue<intptr_t> s_DispatchDepth;
    return s_DispatchDepth;
}

// Entries come from any thread, and the log callbacks are one callback array that is not made to
// be walked by two threads at once: its walks take turns. Recursive, since a callback may log.
// Made on first use, as the depth above; it holds nothing a test would reset.
static std::recursive_mutex& GetLogCallbackMutex()
{
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

static void ResetDispatchDepth(void*)
{
    GetDispatchDepth().Recreate();
}

static InitCleanupRegistry::Node s_DispatchDepthNode;
static RegisterInitCleanup s_DispatchDepthRegistration(s_DispatchDepthNode, nullptr, &ResetDispatchDepth, -1000000);

// ---- Output handlers: a ring with a sentinel, made on first registration ----

namespace
{
    // The sentinel is a node with a null handler. Walks start at its next and stop on reaching it,
    // so that null is never called.
    struct OutputHandlerNode
    {
        OutputHandlerNode* previous;
        OutputHandlerNode* next;
        LogOutputHandler handler;
    };
}

static OutputHandlerNode* s_OutputHandlers = nullptr;

static OutputHandlerNode* NewOutputHandlerNode(LogOutputHandler handler)
{
    OutputHandlerNode* node = static_cast<OutputHandlerNode*>(ZELKO_MALLOC(kMemLog, sizeof(OutputHandlerNode)));
    // A new node points at itself both ways, which makes a lone sentinel a valid empty ring.
    if (node != nullptr)
        *node = OutputHandlerNode{node, node, handler};
    return node;
}

// Appends at the end, so handlers run in the order they were added. Duplicates are not looked for:
// a handler added twice is called twice for an entry.
void AddLogOutputHandler(LogOutputHandler handler)
{
    if (s_OutputHandlers == nullptr && (s_OutputHandlers = NewOutputHandlerNode(nullptr)) == nullptr)
        return;
    OutputHandlerNode* node = NewOutputHandlerNode(handler);
    if (node == nullptr)
        return;
    // The sentinel's previous is the current last node. It is overwritten last, because the two
    // lines before that still need it to find the old tail.
    node->next = s_OutputHandlers;
    node->previous = s_OutputHandlers->previous;
    s_OutputHandlers->previous->next = node;
    s_OutputHandlers->previous = node;
}

// Takes out the first match only, so a handler added twice needs two removals. An unknown handler
// changes nothing.
void RemoveLogOutputHandler(LogOutputHandler handler)
{
    if (s_OutputHandlers == nullptr)
        return;
    for (OutputHandlerNode* node = s_OutputHandlers->next; node != s_OutputHandlers; node = node->next)
    {
        if (node->handler != handler)
            continue;
        node->previous->next = node->next;
        node->next->previous = node->previous;
        ZELKO_FREE(kMemLog, node);
        // Leaving at once matters: the loop step would read next from the node just freed.
        return;
    }
}

static void CallOutputHandlers(LogType type, const char* format, ...)
{
    if (s_OutputHandlers == nullptr)
        return;
    for (OutputHandlerNode* node = s_OutputHandlers->next; node != s_OutputHandlers; node = node->next)
    {
        // Started afresh for each handler, since a handler that reads its va_list leaves it
        // unusable for the next one.
        va_list arguments;
        va_start(arguments, format);
        node->handler(type, format, arguments);
        va_end(arguments);
    }
}

void CleanupLogSystem()
{
    if (s_OutputHandlers == nullptr)
        return;
    OutputHandlerNode* node = s_OutputHandlers->next;
    while (node != s_OutputHandlers)
    {
        // Read before the node is freed, as the link lives inside it.
        OutputHandlerNode* next = node->next;
        ZELKO_FREE(kMemLog, node);
        node = next;
    }
    ZELKO_FREE(kMemLog, s_OutputHandlers);
    // With null here, later dispatches skip the handlers, a second cleanup does nothing, and a
    // later AddLogOutputHandler builds a new ring.
    s_OutputHandlers = nullptr;
}

// ---- Classification ----

const char* GetLogTypeName(LogType type)
{
    return (type >= 0 && type < kLogTypeCount) ? kLogTypeNames[type] : "";
}

LogType GetLogTypeFromMode(int mode)
{
    // The first matching group wins, so the order ranks the types: a mode with both
    // kScriptingException and kError is an Exception. A mode that matches no group is a Log.
    if (mode & kScriptingException)
        return kLogTypeException;
    if (mode & kLogModeErrorMask)
        return kLogTypeError;
    if (mode & kLogModeAssertMask)
        return kLogTypeAssert;
    if (mode & kLogModeWarningMask)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int GetConsoleChannelFromMode(int mode)
{
    // Ranked differently from the log type: kLog together with kError gives channel Log but type
    // Error. What matches no group ends on the Error channel, including kScriptingException and
    // kScriptCompileWarning.
    if (mode & kLogModeConsoleLogMask)
        return kLogTypeLog;
    if (mode & kLogModeConsoleWarningMask)
        return kLogTypeWarning;
    if (mode & kLogModeAssertMask)
        return kLogTypeAssert;
    return kLogTypeError;
}

// ---- Stack-trace settings ----

static bool IsValidLogType(LogType type)
{
    return type >= 0 && type < kLogTypeCount;
}

void SetAllStackTraceLogTypes(int value)
{
    for (int i = 0; i < kLogTypeCount; ++i)
        SetStackTraceLogType(static_cast<LogType>(i), value);
}

void SetStackTraceLogType(LogType type, int value)
{
    // While a type is forced, the given value is discarded, not kept for later.
    if (IsValidLogType(type))
        s_StackTraceLogType[type] = s_ForcedStackTraceLogType[type] != kStackTraceLogNotForced ? s_ForcedStackTraceLogType[type] : value;
}

void ForceStackTraceLogType(LogType type, int value)
{
    if (!IsValidLogType(type))
        return;
    // Lifting the force leaves the current setting alone. After forcing 2 and then passing -1, the
    // setting stays 2 until the next SetStackTraceLogType.
    s_ForcedStackTraceLogType[type] = value;
    if (value != kStackTraceLogNotForced)
        s_StackTraceLogType[type] = value;
}

int GetStackTraceLogType(LogType type)
{
    return IsValidLogType(type) ? s_StackTraceLogType[type] : kStackTraceLogNone;
}

void SetScriptingStackTraceCallback(ScriptingStackTraceCallback callback)
{
    s_ScriptingStackTraceCallback = callback;
}

// ---- Console ----

void SetConsoleHook(ConsoleHook hook)
{
    s_ConsoleHook = hook;
}

void SetConsoleStream(FILE* stream)
{
    s_ConsoleStream.store(stream, std::memory_order_release);
}

void WriteConsoleStream(const char* format, va_list arguments)
{
    // Read once, never written here: threads logging at once would race on a lazy default.
    FILE* stream = s_ConsoleStream.load(std::memory_order_acquire);
    if (stream == nullptr)
        stream = stdout;
    // The standard stream can itself be null in a process without a console.
    if (stream == nullptr)
        return;
    vfprintf(stream, format, arguments);
    // Flushed on every call, so the text has left the C library's buffer before the caller goes
    // on.
    fflush(stream);
}

void VPrintfConsole(int channel, const char* format, va_list arguments)
{
    if (s_ConsoleHook != nullptr)
    {
        va_list copy;
        // The hook reads a copy, because the stream may still need the original arguments
        // afterwards.
        va_copy(copy, arguments);
        int result = s_ConsoleHook(channel, format, copy);
        va_end(copy);
        // Only bit 0 counts: 0 or 2 ends here, 1 or 3 goes on to the stream.
        if ((result & 1) == 0)
            return;
    }
    WriteConsoleStream(format, arguments);
}

void PrintfConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VPrintfConsole(kLogTypeDebug, format, arguments);
    va_end(arguments);
}

// Declared apart from its body because GCC does not take a trailing attribute on a definition. The
// numbers are the positions of the format and of its first argument.
static void PrintfConsoleChannel(int channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void PrintfConsoleChannel(int channel, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VPrintfConsole(channel, format, arguments);
    va_end(arguments);
}

void PrintConsoleLines(const char* text, int maxLength)
{
    if (text == nullptr)
        return;
    // The default -1 means 1023 characters a piece. Zero and other negatives become 1, since a
    // limit of 0 would never advance the loop.
    const size_t limit = maxLength == -1 ? 1023 : static_cast<size_t>(maxLength > 0 ? maxLength : 1);
    while (*text == '\r' || *text == '\n')
        ++text;
    core::string piece(kMemString);
    while (*text != 0)
    {
        size_t length = strcspn(text, "\r\n");
        // With limit 2, "abcde" gives "ab", "cd" and "e". A cut piece is followed by more of the
        // same line, so line breaks are skipped only when the piece was not cut. Runs of breaks
        // count as one, so empty lines vanish.
        bool cut = length > limit;
        if (cut)
            length = limit;
        piece.assign(text, length);
        // Passed as an argument, so a percent sign in the text is not read as a format.
        PrintfConsole("%s\n", piece.c_str());
        text += length;
        if (!cut)
            while (*text == '\r' || *text == '\n')
                ++text;
    }
}

// ---- Posting and dispatch ----

void PostLogEntry(const LogEntry& entry)
{
    // Such an entry goes out untouched: no trace is collected, and traces the caller set, or left
    // null, stay as they are.
    if (entry.mode & kDispatchImmediately)
    {
        DispatchLogEntry(entry);
        return;
    }

    // The entry belongs to the caller, so changes go into a copy. It borrows from the strings
    // below, which must therefore live until DispatchLogEntry returns.
    LogEntry copy = entry;
    core::string stackTrace(kMemTempAlloc);
    core::string strippedStackTrace(kMemTempAlloc);
    core::string file(kMemTempAlloc);

    if ((entry.mode & kDontExtractStacktrace) == 0)
    {
        switch (s_StackTraceLogType[GetLogTypeFromMode(entry.mode)])
        {
            case kStackTraceLogFull:
                stackTrace.assign("Stacktrace is not supported on this platform.");
                strippedStackTrace.assign(stackTrace);
                break;
            case kStackTraceLogScriptOnly:
                // Without a callback both traces stay empty and the entry keeps its own file and
                // line.
                if (s_ScriptingStackTraceCallback != nullptr)
                {
                    file.assign(entry.file ? entry.file : "");
                    core::string message(entry.message ? entry.message : "", kMemTempAlloc);
                    s_ScriptingStackTraceCallback(message, &strippedStackTrace, &stackTrace, entry.errorNum, &file,
                                                  &copy.line, entry.mode, entry.instanceID);
                    // Taken only after the callback, which may have made the string move its
                    // buffer.
                    copy.file = file.c_str();
                }
                break;
            default:
                break;
        }
    }

    // Replaces the caller's traces even when nothing was collected. The pointers are then empty
    // strings, not null, which selects the multi-line console form in DispatchLogEntry.
    copy.strippedStackTrace = strippedStackTrace.c_str();
    copy.stackTrace = stackTrace.c_str();
    DispatchLogEntry(copy);
}

void DispatchLogEntry(const LogEntry& entry)
{
    const LogType type = GetLogTypeFromMode(entry.mode);
    const int channel = GetConsoleChannelFromMode(entry.mode);
    const char* message = entry.message ? entry.message : "";
    const char* file = entry.file ? entry.file : "";

    // One nested level is heard (a log callback that logs); anything deeper is dropped.
    ThreadLocalValue<intptr_t>& depthValue = GetDispatchDepth();
    // An outer entry sees 0 and a nested one 1; a third level sees 2 and is dropped before it
    // reaches callbacks, handlers or console.
    const intptr_t depth = depthValue;
    if (depth > 1)
        return;
    depthValue = depth + 1;

    if (entry.callHandlers)
    {
        // Held for the callbacks alone and released before the handlers and the console run.
        std::lock_guard<std::recursive_mutex> lock(GetLogCallbackMutex());
        GetGlobalCallbacks().log.Invoke(entry, type, IsMainThread());
    }

    // An error number takes precedence over the assert form, so an assert that carries one goes
    // out without the "Assertion failed" prefix.
    if (entry.errorNum != 0)
        CallOutputHandlers(type, "%s (Error: %d)\n\n", message, entry.errorNum);
    else if (type == kLogTypeAssert)
    {
        core::string text(message, kMemTempAlloc);
        if (entry.strippedStackTrace != nullptr)
        {
            text.append("\n");
            text.append(entry.strippedStackTrace);
        }
        CallOutputHandlers(kLogTypeAssert, "Assertion failed: %s\n\n", text.c_str());
    }
    else
        CallOutputHandlers(type, "%s\n\n", message);

    // A setting of None normally means the bare message, but kScriptingError and kScriptingWarning
    // print file and line regardless.
    if (s_StackTraceLogType[type] != kStackTraceLogNone || (entry.mode & kLogModeForceFileLineMask))
    {
        core::string text(message, kMemTempAlloc);
        if (entry.stackTrace != nullptr)
        {
            text.append("\n");
            text.append(entry.stackTrace);
        }
        char errorText[32] = "";
        // The longest result, "Error: -2147483648 ", has 19 characters and fits the 32.
        if (entry.errorNum != 0)
            snprintf(errorText, sizeof(errorText), "Error: %i ", entry.errorNum);
        // A trace that is empty but not null counts as multi-line: "msg" becomes "msg\n
        // \n(Filename: ...)\n\n". With a null trace it stays "msg (Filename: ...)\n".
        const bool multiLine = entry.stackTrace != nullptr || text.find('\n') != core::string::npos;
        PrintfConsoleChannel(channel, "%s %s(%sFilename: %s Line: %i)%s", text.c_str(), multiLine ? "\n" : "",
                             errorText, file, entry.line, multiLine ? "\n\n" : "\n");
    }
    else
        PrintfConsoleChannel(channel, "%s\n", message);

    // Puts back the value read at entry, so a nested dispatch returns its caller to 1, not 0.
    depthValue = depth;
}

void PostLogMessage(const core::string& message, int errorNum, const char* file, int line, int mode,
                    int instanceID, int extra, uint64_t identifier)
{
    LogEntry entry;
    // Borrowing the caller's buffer is enough, as posting finishes before this function returns.
    entry.message = message.c_str();
    entry.strippedStackTrace = "";
    entry.stackTrace = "";
    entry.errorNum = errorNum;
    entry.file = file;
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.extra = extra;
    entry.identifier = identifier;
    entry.callHandlers = true;
    PostLogEntry(entry);
}
