#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target_, const char* methodName)
{
    Reset(target_ != nullptr ? FindScriptingMethodByName(GetScriptingObjectClass(target_), methodName, -1) : nullptr,
          target_);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    Reset(klass != nullptr ? FindScriptingMethodByName(klass, methodName, -1) : nullptr, nullptr);
}

ScriptingInvocation::ScriptingInvocation(const char* assembly, const char* namespaze, const char* className,
                                         const char* methodName)
{
    Reset(FindScriptingMethodInAssembly(assembly, namespaze, className, methodName), nullptr);
}

void ScriptingInvocation::AdjustArgumentCount()
{
    if (method != nullptr)
        m_Arguments.AdjustArgumentCount(GetScriptingMethodParamCount(method));
}

ScriptingObjectPtr ScriptingInvocation::InvokeWith(ScriptingExceptionPtr* exception, void* rawResult)
{
    *exception = nullptr;
    if (m_Arguments.HasOverflowed())
        return nullptr; // refused (and logged) when the thirteenth argument was added
    void* callTarget = target != nullptr ? static_cast<void*>(target) : targetData;
    ScriptingObjectPtr result = InvokeScriptingMethodRaw(method, callTarget, m_Arguments.InArgs(), exception, rawResult);
    if (*exception != nullptr)
    {
        if (logExceptions)
            LogScriptingException(*exception, contextInstanceID, nullptr);
        return nullptr;
    }
    return result;
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception)
{
    return InvokeWith(exception, nullptr);
}

bool ScriptingInvocation::InvokeBool(ScriptingExceptionPtr* exception)
{
    uint64_t raw[2] = {0, 0};
    ScriptingObjectPtr result = InvokeWith(exception, raw);
    if (*exception != nullptr)
        return false;
    if (result != nullptr)
        return *static_cast<const uint8_t*>(UnboxScriptingObject(result)) != 0;
    return (raw[0] & 0xFF) != 0;
}

int32_t ScriptingInvocation::InvokeInt(ScriptingExceptionPtr* exception)
{
    uint64_t raw[2] = {0, 0};
    ScriptingObjectPtr result = InvokeWith(exception, raw);
    if (*exception != nullptr)
        return 0;
    int32_t value = 0;
    std::memcpy(&value, result != nullptr ? UnboxScriptingObject(result) : static_cast<void*>(raw), sizeof(value));
    return value;
}

ScriptingStringPtr ScriptingInvocation::InvokeString(ScriptingExceptionPtr* exception)
{
    return Invoke(exception);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr internal = nullptr;
    if (exception == nullptr)
        exception = &internal;
    *exception = nullptr;
    ZELKO_FAIL_IF(method == nullptr, nullptr, "Failed to call function because it was null");
    if (GetScriptingMethodParamCount(method) != m_Arguments.GetCount())
        return nullptr;
    return Invoke(exception);
}
