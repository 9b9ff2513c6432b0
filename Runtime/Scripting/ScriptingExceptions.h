#pragma once
// Managed exceptions seen from native code: internal calls create one with a formatted message
// and raise it into their managed caller as their last action; exceptions caught by an
// invocation are logged as one exception entry with the managed stack trace.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// Messages are formatted printf-style into a 5,120-byte buffer and cut to fit.
ScriptingExceptionPtr CreateScriptingExceptionFromName(const char* namespaze, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
ScriptingExceptionPtr CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateEmptyNullReferenceException();
ScriptingExceptionPtr CreateZelkoException(const char* format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseZelkoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseEmptyNullReferenceException();
// Raised by the stand-in of an internal call whose implementation is not part of the program.
[[noreturn]] void RaiseNotImplementedInternalCall(const char* internalCallName);

// The managed methods of StackTraceUtility the exception log uses, filled by the core
// managed-class cache; without them the runtime's own message and trace are used.
struct ScriptingStackTraceMethods
{
    ScriptingMethodPtr extractStringFromExceptionInternal;
    ScriptingMethodPtr postprocessStacktrace;
};
void SetScriptingStackTraceMethods(const ScriptingStackTraceMethods& methods);

void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* messagePrefix);
void RunDefaultConstructorLogged(ScriptingObjectPtr object);
void PostprocessScriptingStackTrace(const core::string& stackTrace, core::string& out);
// Installed as the log system's scripting stack-trace callback.
void ExtractScriptingStackTraceForLog(const core::string& message, core::string* processedStackTrace,
                                      core::string* stackTrace, int errorNum, core::string* file, int32_t* line,
                                      int mode, int instanceID);
