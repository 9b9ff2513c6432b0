#pragma once
// Records of managed class and method handles that an engine module resolves by name from its own
// assembly: a fixed array of pointer-sized handles, one per entry, built on first use and rebuilt
// whenever the scripting classes are set up again. A handle is null where its lookup failed;
// readers test the entries they need. Built, read and cleared on the main thread (a record first
// asked for on another thread is built there); no locks.
//
// A module lists its entries once, as ENTRY(member, kind, namespace, class, method) with kind one
// of ClassLogged, ClassQuiet, MethodLogged, MethodQuiet (method null for the class kinds), and
//     in its header:  ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses, PHYSICS_LIST)
//     in one source:  ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses, "ZelkoEngine.PhysicsModule.dll", PHYSICS_LIST)
// which give the record struct, its accessor GetPhysicsScriptingClasses and its builder and
// clear function, registered with the class lookup layer by the first accessor call. The module
// asks for its record at every scripting start, so its lookups (and their log lines) happen
// then, once, rather than at the first contact, GUI event or answer.
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include <cstddef>

class ScriptingInvocation;

struct ScriptingClassRecordEntry
{
    const char* namespaze;
    const char* className;
    const char* methodName; // null for a class entry
    bool quiet;             // a failed lookup logs nothing
};

// One entry's handle: the class, or the method found by name with any parameter count (never
// looked for on a missing class). A failed logged lookup writes "Unable to find type [%s]%s.%s"
// or "Unable to find method %s in [%s]%s.%s".
void* LookUpScriptingClassRecordEntry(const char* assembly, const ScriptingClassRecordEntry& entry);

// Allocates the record (label "ScriptManager", 16-byte aligned) unless *record already holds one,
// zeroes it, publishes it in *record, then resolves the entries strictly in order, each handle
// written before the next lookup.
void BuildScriptingClassRecord(void** record, const char* assembly, const ScriptingClassRecordEntry* entries,
                               size_t count);
// Frees the record and clears the pointer; the next accessor call builds a new one.
void FreeScriptingClassRecord(void** record);

// The engine start-up registers each module's request with the scripting-initialized callbacks;
// shutdown withdraws it.
typedef void (*ScriptingClassRecordRequest)();
void RequestScriptingClassRecordAtScriptingStart(ScriptingClassRecordRequest request);
void WithdrawScriptingClassRecordRequest(ScriptingClassRecordRequest request);

// Calls a record method. With an exception slot the thrown exception is only returned there;
// without one it is logged and dropped. A null method logs "Failed to call function because it
// was null" and calls nothing.
ScriptingObjectPtr InvokeScriptingRecordMethod(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);
bool InvokeScriptingRecordMethodBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);

#define ZELKO_SCRIPTING_RECORD_TYPE_ClassLogged ScriptingClassPtr
#define ZELKO_SCRIPTING_RECORD_TYPE_ClassQuiet ScriptingClassPtr
#define ZELKO_SCRIPTING_RECORD_TYPE_MethodLogged ScriptingMethodPtr
#define ZELKO_SCRIPTING_RECORD_TYPE_MethodQuiet ScriptingMethodPtr
#define ZELKO_SCRIPTING_RECORD_QUIET_ClassLogged false
#define ZELKO_SCRIPTING_RECORD_QUIET_ClassQuiet true
#define ZELKO_SCRIPTING_RECORD_QUIET_MethodLogged false
#define ZELKO_SCRIPTING_RECORD_QUIET_MethodQuiet true

#define ZELKO_SCRIPTING_RECORD_MEMBER_(member, kind, namespaze, className, methodName)                             \
    ZELKO_SCRIPTING_RECORD_TYPE_##kind member;
#define ZELKO_SCRIPTING_RECORD_ENTRY_(member, kind, namespaze, className, methodName)                              \
    {namespaze, className, methodName, ZELKO_SCRIPTING_RECORD_QUIET_##kind},

#define ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(RECORD, LIST)                                                            \
    struct RECORD                                                                                                    \
    {                                                                                                                \
        LIST(ZELKO_SCRIPTING_RECORD_MEMBER_)                                                                         \
    };                                                                                                               \
    RECORD& Get##RECORD();                                                                                           \
    /* The current record without building one; null while none exists. */                                         \
    const RECORD* Get##RECORD##IfBuilt();

#define ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(RECORD, ASSEMBLY, LIST)                                                   \
    namespace                                                                                                        \
    {                                                                                                                \
    const ScriptingClassRecordEntry k##RECORD##Entries[] = {LIST(ZELKO_SCRIPTING_RECORD_ENTRY_)};                    \
    static_assert(sizeof(k##RECORD##Entries) / sizeof(k##RECORD##Entries[0]) == sizeof(RECORD) / sizeof(void*),     \
                  "one lookup per entry");                                                                           \
    void* s_##RECORD = nullptr;                                                                                      \
    void Build##RECORD()                                                                                             \
    {                                                                                                                \
        BuildScriptingClassRecord(&s_##RECORD, ASSEMBLY, k##RECORD##Entries,                                         \
                                  sizeof(k##RECORD##Entries) / sizeof(k##RECORD##Entries[0]));                       \
    }                                                                                                                \
    void Clear##RECORD() { FreeScriptingClassRecord(&s_##RECORD); }                                                  \
    void Request##RECORD() { Get##RECORD(); }                                                                        \
    void StartRequesting##RECORD(void*) { RequestScriptingClassRecordAtScriptingStart(&Request##RECORD); }           \
    void StopRequesting##RECORD(void*) { WithdrawScriptingClassRecordRequest(&Request##RECORD); }                    \
    InitCleanupRegistry::Node s_##RECORD##Node;                                                                      \
    RegisterInitCleanup s_##RECORD##Registration(s_##RECORD##Node, &StartRequesting##RECORD,                         \
                                                 &StopRequesting##RECORD, 0);                                        \
    }                                                                                                                \
    RECORD& Get##RECORD()                                                                                            \
    {                                                                                                                \
        if (s_##RECORD == nullptr)                                                                                   \
        {                                                                                                            \
            Build##RECORD();                                                                                         \
            RegisterScriptingClassCacheCallbacks(&Build##RECORD, &Clear##RECORD);                                    \
        }                                                                                                            \
        return *static_cast<RECORD*>(s_##RECORD);                                                                    \
    }                                                                                                                \
    const RECORD* Get##RECORD##IfBuilt() { return static_cast<const RECORD*>(s_##RECORD); }
