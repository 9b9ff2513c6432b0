// Internal calls of the managed DebugLogHandler and ZelkoLogWriter classes: log entries and
// exceptions from scripts, and plain console text. Any thread; a context object's instance ID is
// read on the main thread only, since the object may be destroyed there meanwhile.
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// By managed log type: error, assert, warning, log, exception; other values log as asserts.
int LogModeForType(int32_t logType)
{
    static const int kModes[] = {kScriptingError, kScriptingAssertion, kScriptingWarning, kScriptingLog,
                                 kScriptingException};
    const int mode = logType >= 0 && logType <= 4 ? kModes[logType] : kScriptingAssertion;
    return mode | kNoScriptFileLineSuffix;
}

int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    return context != nullptr && IsMainThread() ? GetInstanceIDFromScriptingWrapper(context) : 0;
}

void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const core::string text = ScriptingStringToUtf8(message);
    LogEntry entry;
    entry.message = text.c_str();
    entry.strippedStackTrace = "";
    entry.stackTrace = "";
    entry.file = "Runtime/Export/Debug.bindings";
    entry.line = 43;
    entry.mode = LogModeForType(logType);
    entry.instanceID = ContextInstanceID(context);
    PostLogEntry(entry);
}

void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ContextInstanceID(context), nullptr);
}

void ZelkoLogWriter_WriteStringToZelkoLogImpl(ScriptingStringPtr message)
{
    PrintfConsole("%s", ScriptingStringToUtf8(message).c_str());
}
}

void Register_DebugLogHandler_Internal_Log()
{
    RegisterInternalCall("ZelkoEngine.DebugLogHandler::Internal_Log", &DebugLogHandler_Internal_Log);
}

void Register_DebugLogHandler_Internal_LogException()
{
    RegisterInternalCall("ZelkoEngine.DebugLogHandler::Internal_LogException", &DebugLogHandler_Internal_LogException);
}

void Register_ZelkoLogWriter_WriteStringToZelkoLogImpl()
{
    RegisterInternalCall("ZelkoEngine.ZelkoLogWriter::WriteStringToZelkoLogImpl",
                         &ZelkoLogWriter_WriteStringToZelkoLogImpl);
}
