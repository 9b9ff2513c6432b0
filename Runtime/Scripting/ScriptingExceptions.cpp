#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
    constexpr size_t kExceptionMessageCapacity = 5120;
    ScriptingStackTraceMethods s_StackTraceMethods = {nullptr, nullptr};

    ScriptingExceptionPtr CreateFromImage(ScriptingImagePtr image, const char* namespaze, const char* className,
                                          const char* format, va_list arguments)
    {
        char message[kExceptionMessageCapacity];
        vsnprintf(message, sizeof(message), format, arguments);
        return CreateScriptingExceptionFromName(image, namespaze, className, message);
    }

    ScriptingImagePtr GetCoreModuleImage()
    {
        if (const ScriptingAssemblyTable* table = GetScriptingAssemblyTable())
        {
            for (size_t i = 0; i < table->names.size(); ++i)
                if (table->images[i] != nullptr && std::strcmp(table->names[i].c_str(), "ZelkoEngine.CoreModule.dll") == 0)
                    return table->images[i];
            return nullptr;
        }
        return GetScriptingAssemblyImage(OpenScriptingAssembly("ZelkoEngine.CoreModule.dll"));
    }

    struct ExceptionLogRecord
    {
        core::string message;
        core::string processedStackTrace;
        core::string stackTrace;
    };

    void FillRecord(ScriptingExceptionPtr exception, ExceptionLogRecord& record)
    {
        core::string stackTrace(kMemTempAlloc);
        if (s_StackTraceMethods.extractStringFromExceptionInternal != nullptr)
        {
            ScriptingStringPtr message = nullptr;
            ScriptingStringPtr trace = nullptr;
            ScriptingInvocation invocation(s_StackTraceMethods.extractStringFromExceptionInternal);
            invocation.logExceptions = false;
            invocation.AddObject(exception);
            invocation.AddOutArgument(&message);
            invocation.AddOutArgument(&trace);
            ScriptingExceptionPtr second = nullptr;
            invocation.Invoke(&second);
            ZELKO_FAIL_IF_VOID(second != nullptr,
                               "Couldn't extract exception string from exception (another exception of class '%s' was thrown while processing the stack trace)",
                               GetScriptingClassName(GetScriptingObjectClass(second)));
            record.message = ScriptingStringToUtf8(message);
            stackTrace = ScriptingStringToUtf8(trace);
        }
        else
        {
            // Without the managed utility the runtime's own record gives the same "Class: message" form.
            record.message = GetScriptingClassName(GetScriptingObjectClass(exception));
            record.message.append(": ");
            record.message.append(GetScriptingExceptionMessage(exception));
            stackTrace = GetScriptingExceptionStackTrace(exception);
        }
        if (s_StackTraceMethods.postprocessStacktrace != nullptr)
            PostprocessScriptingStackTrace(stackTrace, record.processedStackTrace);
        else
            record.processedStackTrace = stackTrace;
        record.stackTrace = stackTrace;
    }
}

ScriptingExceptionPtr CreateScriptingExceptionFromName(const char* namespaze, const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr exception = CreateFromImage(GetScriptingCorlibImage(), namespaze, className, format, arguments);
    va_end(arguments);
    return exception;
}

#define ZELKO_SYSTEM_EXCEPTION_CREATOR(FUNCTION, CLASS)                                                               \
    ScriptingExceptionPtr FUNCTION(const char* format, ...)                                                          \
    {                                                                                                                \
        va_list arguments;                                                                                           \
        va_start(arguments, format);                                                                                 \
        ScriptingExceptionPtr exception = CreateFromImage(GetScriptingCorlibImage(), "System", CLASS, format, arguments); \
        va_end(arguments);                                                                                           \
        return exception;                                                                                            \
    }
ZELKO_SYSTEM_EXCEPTION_CREATOR(CreateArgumentException, "ArgumentException")
ZELKO_SYSTEM_EXCEPTION_CREATOR(CreateNullReferenceException, "NullReferenceException")
ZELKO_SYSTEM_EXCEPTION_CREATOR(CreateInvalidOperationException, "InvalidOperationException")
#undef ZELKO_SYSTEM_EXCEPTION_CREATOR

ScriptingExceptionPtr CreateEmptyNullReferenceException()
{
    return CreateScriptingExceptionFromName(GetScriptingCorlibImage(), "System", "NullReferenceException", "");
}

ScriptingExceptionPtr CreateZelkoException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr exception = CreateFromImage(GetCoreModuleImage(), "ZelkoEngine", "ZelkoException", format, arguments);
    va_end(arguments);
    return exception;
}

namespace
{
// Transform calls from scripts raise their exceptions through this call, installed before main.
const RunBeforeMain s_TransformExceptionHookInstaller([] {
    GetTransformHooks().createException = [](const char* message) { return CreateZelkoException("%s", message); };
});
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr exception = CreateFromImage(GetScriptingCorlibImage(), "System", className, format, arguments);
    va_end(arguments);
    RaiseScriptingException(exception);
}

// Each raiser formats its message, creates the exception and raises it as its last action.
#define ZELKO_EXCEPTION_RAISER(FUNCTION, IMAGE, NAMESPACE, CLASS)                                                     \
    void FUNCTION(const char* format, ...)                                                                           \
    {                                                                                                                \
        va_list arguments;                                                                                           \
        va_start(arguments, format);                                                                                 \
        ScriptingExceptionPtr exception = CreateFromImage(IMAGE, NAMESPACE, CLASS, format, arguments);               \
        va_end(arguments);                                                                                           \
        RaiseScriptingException(exception);                                                                          \
    }
ZELKO_EXCEPTION_RAISER(RaiseArgumentException, GetScriptingCorlibImage(), "System", "ArgumentException")
ZELKO_EXCEPTION_RAISER(RaiseNullReferenceException, GetScriptingCorlibImage(), "System", "NullReferenceException")
ZELKO_EXCEPTION_RAISER(RaiseZelkoException, GetCoreModuleImage(), "ZelkoEngine", "ZelkoException")
#undef ZELKO_EXCEPTION_RAISER

void RaiseArgumentNullException(const char* parameterName)
{
    RaiseScriptingException(CreateArgumentNullException(parameterName));
}

void RaiseEmptyNullReferenceException()
{
    RaiseScriptingException(CreateEmptyNullReferenceException());
}

void RaiseNotImplementedInternalCall(const char* internalCallName)
{
    RaiseSystemException("NotImplementedException", "The internal call %s is not implemented", internalCallName);
}

void SetScriptingStackTraceMethods(const ScriptingStackTraceMethods& methods)
{
    s_StackTraceMethods = methods;
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* messagePrefix)
{
    ExceptionLogRecord record;
    if (exception != nullptr)
        FillRecord(exception, record);
    if (messagePrefix != nullptr)
    {
        core::string prefixed(messagePrefix);
        prefixed.append(record.message);
        record.message = prefixed;
    }
    LogEntry entry;
    entry.message = record.message.c_str();
    entry.strippedStackTrace = record.processedStackTrace.c_str();
    entry.stackTrace = record.stackTrace.c_str();
    entry.errorNum = 0;
    entry.file = "currently not available on kelto";
    entry.line = -1;
    entry.mode = kDispatchImmediately | kScriptingException | kScriptingError;
    entry.instanceID = contextInstanceID;
    PostLogEntry(entry);
}

void RunDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    RunScriptingDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

void PostprocessScriptingStackTrace(const core::string& stackTrace, core::string& out)
{
    if (s_StackTraceMethods.postprocessStacktrace == nullptr)
        return;
    ScriptingInvocation invocation(s_StackTraceMethods.postprocessStacktrace);
    invocation.logExceptions = false;
    invocation.AddScriptingString(CreateScriptingStringWithLength(stackTrace.c_str(), stackTrace.size()));
    invocation.AddBoolean(true);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.InvokeString(&exception);
    if (exception != nullptr)
    {
        PrintfConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToUtf8(result);
}

void ExtractScriptingStackTraceForLog(const core::string& message, core::string* processedStackTrace,
                                      core::string* stackTrace, int errorNum, core::string* file, int32_t* line,
                                      int mode, int instanceID)
{
    (void)message;
    (void)errorNum;
    (void)instanceID;
    if ((mode & kDontExtractStacktrace) != 0 || GetCurrentScriptingThread() == nullptr)
        return;
    ScriptingClassPtr utility = FindScriptingClassInAssembly("ZelkoEngine.dll", "ZelkoEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility != nullptr ? FindScriptingMethodByName(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;
    ScriptingInvocation invocation(extract);
    invocation.logExceptions = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.InvokeString(&exception);
    if (exception != nullptr)
    {
        PrintfConsole("Failed to extract kelto stacktrace from Log message\n");
        return;
    }
    *stackTrace = ScriptingStringToUtf8(result);
    if (stackTrace->empty())
        return;
    if ((mode & kNoScriptFileLineSuffix) == 0)
    {
        stackTrace->append(Format("\n[%s line %d]", file != nullptr ? file->c_str() : "", line != nullptr ? *line : 0));
    }
    PostprocessScriptingStackTrace(*stackTrace, *processedStackTrace);
}
