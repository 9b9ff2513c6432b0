#include "Runtime/Scripting/ScriptingClassRecord.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>

void* LookUpScriptingClassRecordEntry(const char* assembly, const ScriptingClassRecordEntry& entry)
{
    if (entry.methodName == nullptr)
        return entry.quiet ? FindScriptingClass(assembly, entry.namespaze, entry.className)
                           : GetScriptingClassOrLog(assembly, entry.namespaze, entry.className);
    return const_cast<ManagedMethod*>(
        entry.quiet ? FindScriptingMethodOfClassName(assembly, entry.namespaze, entry.className, entry.methodName)
                    : GetScriptingMethodOrLog(assembly, entry.namespaze, entry.className, entry.methodName));
}

void BuildScriptingClassRecord(void** record, const char* assembly, const ScriptingClassRecordEntry* entries,
                               size_t count)
{
    // A rebuild over a current record refills it in place: readers only need a current record,
    // and a replaced one would never be freed.
    if (*record == nullptr)
        *record = ZELKO_MALLOC_ALIGNED(kMemScriptManager, count * sizeof(void*), 16);
    void** handles = static_cast<void**>(*record);
    std::memset(static_cast<void*>(handles), 0, count * sizeof(void*));
    for (size_t i = 0; i < count; ++i)
        handles[i] = LookUpScriptingClassRecordEntry(assembly, entries[i]);
}

void FreeScriptingClassRecord(void** record)
{
    ZELKO_FREE(kMemScriptManager, *record);
    *record = nullptr;
}

ScriptingObjectPtr InvokeScriptingRecordMethod(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    invocation.logExceptions = exception == nullptr;
    return invocation.Invoke(exception != nullptr ? exception : &local);
}

bool InvokeScriptingRecordMethodBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    invocation.logExceptions = exception == nullptr;
    return invocation.InvokeBool(exception != nullptr ? exception : &local);
}

void RequestScriptingClassRecordAtScriptingStart(ScriptingClassRecordRequest request)
{
    CallbackArray<>& started = GetGlobalCallbacks().scriptingInitialized;
    if (!started.IsRegistered(request))
        started.Register(request);
}

void WithdrawScriptingClassRecordRequest(ScriptingClassRecordRequest request)
{
    GetGlobalCallbacks().scriptingInitialized.Unregister(request);
}
