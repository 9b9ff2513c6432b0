#pragma once
// One call of a managed method from native code, built on the caller's stack. A managed
// exception never propagates: it is returned through the exception slot and, unless disabled,
// logged with its managed stack trace and the context object's instance ID. Not shared between
// threads; callable from any thread attached to the domain.
#include "Runtime/Scripting/ScriptingArguments.h"

class ScriptingInvocation
{
public:
    explicit ScriptingInvocation(ScriptingMethodPtr method) { Reset(method, nullptr); }
    ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr method) { Reset(method, target); }
    ScriptingInvocation(ScriptingObjectPtr target, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    ScriptingInvocation(const char* assembly, const char* namespaze, const char* className, const char* methodName);

    ScriptingArguments& Arguments() { return m_Arguments; }
    void AddBoolean(bool value) { m_Arguments.AddBoolean(value); }
    void AddInt(int32_t value) { m_Arguments.AddInt(value); }
    void AddFloat(float value) { m_Arguments.AddFloat(value); }
    void AddString(const char* utf8) { m_Arguments.AddString(utf8); }
    void AddScriptingString(ScriptingStringPtr string) { m_Arguments.AddScriptingString(string); }
    void AddObject(ScriptingObjectPtr object) { m_Arguments.AddObject(object); }
    void AddStruct(void* data) { m_Arguments.AddStruct(data); }
    void AddArray(ScriptingArrayPtr array) { m_Arguments.AddArray(array); }
    void AddEnum(int32_t value) { m_Arguments.AddEnum(value); }
    void AddInt64(int64_t value) { m_Arguments.AddInt64(value); }
    void AddIntPtr(void* value) { m_Arguments.AddIntPtr(value); }
    void AddUInt64(uint64_t value) { m_Arguments.AddUInt64(value); }
    void AddOutArgument(void* variable) { m_Arguments.AddOutArgument(variable); }
    void AdjustArgumentCount();

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
    bool InvokeBool(ScriptingExceptionPtr* exception);
    int32_t InvokeInt(ScriptingExceptionPtr* exception);
    ScriptingStringPtr InvokeString(ScriptingExceptionPtr* exception);
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr);

    ScriptingArguments m_Arguments;
    ScriptingMethodPtr method;
    ScriptingObjectPtr target;
    void* targetData;
    int32_t contextInstanceID;
    bool logExceptions;

private:
    void Reset(ScriptingMethodPtr method_, ScriptingObjectPtr target_)
    {
        method = method_;
        target = target_;
        targetData = nullptr;
        contextInstanceID = 0;
        logExceptions = true;
    }
    ScriptingObjectPtr InvokeWith(ScriptingExceptionPtr* exception, void* rawResult);
};
