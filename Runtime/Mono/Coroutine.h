#pragma once
// One running coroutine of a script behaviour: a managed enumerator stepped by MoveNext, whose
// yielded value decides when the next step runs. Reference counted (not atomically): the creator
// during creation, each pending continuation (a delayed call, an async operation's completion,
// the waited-for coroutine's link) and a running step hold one reference each. Freed when the
// count reaches zero unless a managed Coroutine object points at it, whose finalizer then frees
// it through the main thread. Main thread only.
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/LinkedList.h"

class MonoBehaviour;
class AsyncOperation;
class Object;

class Coroutine : public ListElement
{
public:
    static bool CreateCoroutine(MonoBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method,
                                Coroutine** out);
    static Coroutine* TryStartCoroutine(MonoBehaviour* behaviour, ScriptingMethodPtr method, ScriptingObjectPtr returned);
    static ScriptingObjectPtr WrapInManagedObject(Coroutine* coroutine);

    static bool Run(Coroutine* coroutine, bool* threw);
    static bool ContinueCoroutine(Object* behaviour, void* coroutine);
    static void Release(Coroutine* coroutine);
    static void ReleaseCallback(void* coroutine) { Release(static_cast<Coroutine*>(coroutine)); }
    static void Stop(Coroutine* coroutine);
    static void CleanupCoroutineGC(Coroutine* coroutine);

    ScriptingObjectPtr GetEnumerator() const { return m_Enumerator.Resolve(); }
    ScriptingMethodPtr GetMethod() const { return m_Method; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    Coroutine* GetWaitingFor() const { return m_WaitingFor; }
    Coroutine* GetContinueWhenFinished() const { return m_ContinueWhenFinished; }
    bool IsNested() const { return m_IsNested; }
    bool IsDone() const { return m_DoneRunning; }
    int GetRefCount() const { return m_RefCount; }

    // Outstanding records, for leak checks.
    static int GetLiveCount();

private:
    Coroutine();
    ~Coroutine();
    void ProcessYieldedValue();
    void ScheduleContinuation(int mode, float delay);
    void Free();

    ScriptingGCHandle m_Enumerator;
    ScriptingMethodPtr m_Method;
    ScriptingMethodPtr m_MoveNext;
    ScriptingMethodPtr m_Current;
    MonoBehaviour* m_Behaviour;
    int32_t m_RefCount;
    int32_t m_IsReferencedByManaged;
    bool m_DoneRunning;
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;
    AsyncOperation* m_AsyncOperation;
    bool m_IsNested;
};
