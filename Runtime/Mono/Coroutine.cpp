/*
 * Runs managed enumerators as coroutines, one MoveNext at a time. CreateCoroutine lists the
 * coroutine on its behaviour and takes the first step at once; Run makes each step, and
 * ProcessYieldedValue turns the yielded value into what resumes it: a delayed call, the end of
 * another coroutine or the completion of an asynchronous operation. Each of these holds a counted
 * reference. m_ContinueWhenFinished and m_WaitingFor are the two ends of one link and are set and
 * cleared together. The MonoBehaviour methods start coroutines and stop them, cancelling scheduled
 * calls before Stop.
 */
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cmath>
#include <cstring>

namespace
{
// Changed only by the constructor and destructor, so it also counts finished coroutines whose
// memory a managed wrapper still holds.
int s_LiveCoroutines = 0;

// The mode for null, timed and unrecognised yields, for an operation that is already done or
// taken, and for a nested enumerator that ends in its first step.
constexpr int kNextFrameMode = kDelayedFramePass | kDelayedNotThisFrame;

const CommonScriptingClasses* CommonClasses()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

InstanceID BehaviourID(MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

bool IsOfClass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

bool MatchCoroutine(void* callUserData, void* given)
{
    return callUserData == given;
}
}

Coroutine::Coroutine()
    : m_Method(nullptr), m_MoveNext(nullptr), m_Current(nullptr), m_Behaviour(nullptr), m_RefCount(1),
      m_IsReferencedByManaged(0), m_DoneRunning(false), m_ContinueWhenFinished(nullptr), m_WaitingFor(nullptr),
      m_AsyncOperation(nullptr), m_IsNested(false)
{
    ++s_LiveCoroutines;
}

Coroutine::~Coroutine()
{
    --s_LiveCoroutines;
}

int Coroutine::GetLiveCount()
{
    return s_LiveCoroutines;
}

void Coroutine::Free()
{
    // The object was built by placement new in memory from the aligned allocator, so it is
    // destroyed by hand and returned under the same label.
    this->~Coroutine();
    ZELKO_FREE(kMemScriptManager, this);
}

// Returns false if the coroutine could not start or its first step threw. True with a null *out
// means that it ran to its end within that step and is already gone.
bool Coroutine::CreateCoroutine(MonoBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method,
                                Coroutine** out)
{
    *out = nullptr;
    const CommonScriptingClasses* common = CommonClasses();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (common != nullptr && enumerator != nullptr)
    {
        // The common methods are resolved against the enumerator's own class once, and the results
        // are kept for every later step.
        moveNext = GetScriptingVirtualMethod(enumerator, common->moveNextMethod);
        current = GetScriptingVirtualMethod(enumerator, common->getCurrentMethod);
    }
    const char* methodName = method != nullptr ? GetScriptingMethodName(method) : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        core::string text = methodName != nullptr ? Format("Coroutine '%s' couldn't be started!", methodName)
                                                  : core::string("Coroutine couldn't be started!");
        LogStringObject(text.c_str(), BehaviourID(behaviour));
        return false;
    }
    // TryStartCoroutine and nested yields arrive here without the active check that the
    // MonoBehaviour start methods make, so this refusal covers them too.
    GameObject* gameObject = behaviour->GetGameObjectPtr();
    if (gameObject != nullptr && (gameObject->GetActivationState() & kDeactivatingComponents) != 0)
    {
        core::string text =
            methodName != nullptr
                ? Format("Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!", methodName, behaviour->GetName())
                : Format("Coroutine couldn't be started because the game object '%s' is being deactivated!", behaviour->GetName());
        ErrorStringObject(text.c_str(), behaviour->GetInstanceID());
        return false;
    }

    void* memory = ZELKO_MALLOC_ALIGNED(kMemScriptManager, sizeof(Coroutine), alignof(Coroutine));
    Coroutine* coroutine = new (memory) Coroutine();
    coroutine->m_Enumerator.AcquireStrong(enumerator);
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = behaviour;
    behaviour->GetActiveCoroutines().PushBack(*coroutine);

    bool threw = false;
    Run(coroutine, &threw);
    // Read before Release, which may free the coroutine. The creator's own reference accounts for
    // 1, so a higher count means that something has arranged to resume it; with exactly 1, Release
    // ends it and the pointer must not be handed out.
    const int count = coroutine->m_RefCount;
    Release(coroutine);
    if (count > 1)
    {
        *out = coroutine;
        return true;
    }
    return !threw;
}

Coroutine* Coroutine::TryStartCoroutine(MonoBehaviour* behaviour, ScriptingMethodPtr method, ScriptingObjectPtr returned)
{
    if (method == nullptr || returned == nullptr)
        return nullptr;
    // The method's declared return type has to be exactly IEnumerator; a method declared to return
    // object is not started even if it returns an enumerator.
    if (GetScriptingClassFromType(GetScriptingMethodReturnType(method)) != GetCorlibClass("System.Collections", "IEnumerator"))
        return nullptr;
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, returned, method, &coroutine);
    return coroutine;
}

ScriptingObjectPtr Coroutine::WrapInManagedObject(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetCoreScriptingClasses().coroutine;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    // From here the memory has a second owner beside the reference count. The flag is raised only
    // once a wrapper exists, so a failed creation does not leave the coroutine waiting for a
    // cleanup that never comes.
    coroutine->m_IsReferencedByManaged = 1;
    *static_cast<void**>(UnboxScriptingObject(wrapper)) = coroutine;
    return wrapper;
}

// Makes one step and returns false when the coroutine has not survived it. *threw is left
// unwritten in that case, so callers initialise it.
bool Coroutine::Run(Coroutine* coroutine, bool* threw)
{
    // The script may stop this very coroutine during the step; this reference keeps the object
    // valid until the call returns.
    coroutine->m_RefCount += 1;
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    bool moved = false;
    ScriptingExceptionPtr exception = nullptr;
    {
        ScriptingInvocation invocation(GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext);
        invocation.contextInstanceID = BehaviourID(behaviour);
        invocation.AddObject(coroutine->m_Enumerator.Resolve());
        invocation.AddIntPtr(&moved);
        invocation.Invoke(&exception);
        moved = moved && exception == nullptr;
    }
    // The count is copied first because the object may be gone after Release. A copy of 1 means
    // that this call held the last reference.
    const int afterStep = coroutine->m_RefCount;
    Release(coroutine);
    if (afterStep == 1)
        return false;
    if (threw != nullptr)
        *threw = exception != nullptr;
    // A waiter is not resumed after an exception. It stays linked until the last reference to this
    // coroutine goes, and Release then drops it without running it.
    if (exception != nullptr)
        return true;
    if (moved)
    {
        // The behaviour is null if the step stopped its own coroutine, and then the yielded value
        // must not schedule anything.
        if (coroutine->m_Behaviour != nullptr)
            coroutine->ProcessYieldedValue();
        return true;
    }

    coroutine->m_RefCount += 1;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // The link is cut before the waiter runs, since its next step may set up a new wait of its
        // own.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        if (waiter->m_Behaviour != nullptr)
        {
            // Set before the waiter runs, so that a waiter yielding this same coroutine again
            // continues at once instead of waiting for an end that has already happened.
            coroutine->m_DoneRunning = true;
            Run(waiter, nullptr);
        }
        // Gives back the reference taken when the waiter was linked in ProcessYieldedValue.
        Release(waiter);
    }
    const int last = coroutine->m_RefCount;
    Release(coroutine);
    return last != 1;
}

void Coroutine::ScheduleContinuation(int mode, float delay)
{
    // This reference belongs to the scheduled call, which receives ReleaseCallback together with
    // the coroutine.
    m_RefCount += 1;
    GetDelayedCallManager().Schedule(&ContinueCoroutine, BehaviourID(m_Behaviour), this, &ReleaseCallback, mode, delay, 0.0f);
}

void Coroutine::ProcessYieldedValue()
{
    ScriptingObjectPtr enumerator = m_Enumerator.Resolve();
    ScriptingInvocation invocation(enumerator, m_Current);
    invocation.contextInstanceID = BehaviourID(m_Behaviour);
    ScriptingClassPtr declaring = GetScriptingMethodClass(m_Current);
    // An instance method of a value type expects the address of the data itself and not the boxed
    // object around it.
    if (declaring != nullptr && IsScriptingClassValueType(declaring))
        invocation.target = static_cast<ScriptingObjectPtr>(UnboxScriptingObject(enumerator));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = invocation.Invoke(&exception);
    // Nothing is scheduled when reading the current value throws, so the coroutine does not
    // continue.
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        ScheduleContinuation(kNextFrameMode, 0.0f);
        return;
    }

    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr klass = GetScriptingObjectClass(value);
    if (IsOfClass(klass, core.waitForSeconds))
    {
        // The unboxed address points just past the object header, so this reads the first field.
        // The managed class has to keep its seconds there; the coroutine and operation branches
        // read their native pointers in the same way.
        float seconds = *static_cast<float*>(UnboxScriptingObject(value));
        if (std::isnan(seconds))
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.",
                              BehaviourID(m_Behaviour));
        ScheduleContinuation(kNextFrameMode, seconds);
    }
    else if (IsOfClass(klass, core.waitForFixedUpdate))
        ScheduleContinuation(kDelayedFixedPass, 0.0f);
    else if (IsOfClass(klass, core.waitForEndOfFrame))
        ScheduleContinuation(kDelayedEndOfFrame, -1.0f);
    else if (IsOfClass(klass, GetCorlibClass("System.Collections", "IEnumerator")) ||
             ScriptingClassIsSubclassOf(klass, GetCorlibClass("System.Collections", "IEnumerator")))
    {
        // The nested enumerator takes its first step right here, in the same frame. If it fails or
        // throws, this coroutine is not rescheduled; if it ends at once, this one resumes through
        // the next-frame mode; otherwise the two are linked.
        Coroutine* nested = nullptr;
        if (!CreateCoroutine(m_Behaviour, value, nullptr, &nested))
            return;
        if (nested != nullptr)
        {
            m_RefCount += 1;
            nested->m_ContinueWhenFinished = this;
            m_WaitingFor = nested;
            // Marking both sides tells Stop that stopping the outer coroutine must also cancel the
            // inner one's scheduled call.
            nested->m_IsNested = true;
            m_IsNested = true;
        }
        else
            ScheduleContinuation(kNextFrameMode, 0.0f);
    }
    else if (IsOfClass(klass, core.coroutine))
    {
        // A finished coroutine resumes the waiter immediately, without a frame's delay. Otherwise
        // the single waiter slot is taken. m_IsNested is not set here, so this link alone does not
        // make Stop cancel the coroutine being waited for.
        Coroutine* waited = *static_cast<Coroutine**>(UnboxScriptingObject(value));
        if (waited == nullptr || waited->m_DoneRunning)
            ContinueCoroutine(m_Behaviour, this);
        else if (waited->m_ContinueWhenFinished == nullptr)
        {
            m_RefCount += 1;
            waited->m_ContinueWhenFinished = this;
            m_WaitingFor = waited;
        }
        else
            LogStringObject("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                            BehaviourID(m_Behaviour));
    }
    else if (IsOfClass(klass, core.asyncOperation) && *static_cast<void**>(UnboxScriptingObject(value)) != nullptr)
    {
        AsyncOperation* operation = *static_cast<AsyncOperation**>(UnboxScriptingObject(value));
        if (operation->IsDone())
            ScheduleContinuation(kNextFrameMode, 0.0f);
        else if (operation->HasCompletionCallback())
        {
            ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.",
                              BehaviourID(m_Behaviour));
            ScheduleContinuation(kNextFrameMode, 0.0f);
        }
        else
        {
            // Two references arise here: the completion callback holds the coroutine, and the
            // coroutine holds the operation so that Release can detach that callback later.
            m_RefCount += 1;
            operation->SetCompletionCallback(
                [](Object* target, void* userData) { ContinueCoroutine(target, userData); }, m_Behaviour, this, &ReleaseCallback);
            if (m_AsyncOperation != nullptr)
                m_AsyncOperation->Release();
            m_AsyncOperation = operation;
            operation->AddRef();
        }
    }
    else
        ScheduleContinuation(kNextFrameMode, 0.0f);
}

bool Coroutine::ContinueCoroutine(Object* behaviour, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Stop clears m_Behaviour, so a continuation that still arrives for a stopped coroutine fails
    // this test and does not run.
    ZELKO_FAIL_IF(coroutine->m_Behaviour != behaviour, true, "Coroutine continue failure");
    return Run(coroutine, nullptr);
}

void Coroutine::Release(Coroutine* coroutine)
{
    coroutine->m_RefCount -= 1;
    if (coroutine->m_RefCount > 0)
        return;
    // The count has reached zero, but a managed wrapper may keep the memory. Scripts can then
    // still yield the finished coroutine, and this flag lets them continue at once.
    coroutine->m_DoneRunning = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // Reached when the coroutine ends without having resumed its waiter, for instance after an
        // exception. The waiter loses the link's reference and is not run.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* waited = coroutine->m_WaitingFor)
    {
        waited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    coroutine->m_Enumerator.Release();
    // With a wrapper alive, freeing is left to CleanupCoroutineGC; whichever of the two owners
    // lets go last frees the memory.
    if (coroutine->m_IsReferencedByManaged == 0)
        coroutine->Free();
}

void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->RemoveFromList();
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    // Cleared first, so that neither Run nor ContinueCoroutine carries this coroutine any further,
    // even if Stop was called from inside its own step.
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* waited = coroutine->m_WaitingFor)
    {
        // The link is cut before the cancellation, so that the end of the inner coroutine cannot
        // release this one a second time; the link's reference is dropped once, below.
        waited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
        if (waited->m_IsNested && coroutine->m_IsNested && behaviour != nullptr && IsManagerSet(kDelayedCallManagerSlot))
            GetDelayedCallManager().CancelScheduled(behaviour->GetInstanceID(), &ContinueCoroutine, &MatchCoroutine, waited);
        Release(coroutine);
    }
    else if (coroutine->m_AsyncOperation != nullptr)
        Release(coroutine);
}

void Coroutine::CleanupCoroutineGC(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->m_IsReferencedByManaged == 0)
        return;
    if (coroutine->m_RefCount > 0)
    {
        // Native references remain, so the wrapper only gives up its share and the last Release
        // frees the memory.
        coroutine->m_IsReferencedByManaged = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        ErrorString("coroutine->IsInList()");
        coroutine->RemoveFromList();
    }
    coroutine->Free();
}

// ---- the behaviour's side ------------------------------------------------------------------

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (name == nullptr)
        return nullptr;
    ZELKO_FAIL_IF_OBJECT(!IsGameObjectActive(), nullptr, GetInstanceID(),
                         "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName());
    ScriptingMethodPtr method = GetClass() != nullptr ? FindScriptingMethodInHierarchy(GetClass(), name, kScriptingMethodInstanceOnly) : nullptr;
    ZELKO_FAIL_IF_OBJECT(method == nullptr, nullptr, GetInstanceID(), "Coroutine '%s' couldn't be started!", name);
    return CallMethodOrStartCoroutine(method, argument);
}

Coroutine* MonoBehaviour::StartCoroutineByManagedName(ScriptingStringPtr name, ScriptingObjectPtr argument)
{
    if (name == nullptr)
        return nullptr;
    // The temporary UTF-8 string lives until the end of this full expression, which covers the
    // whole call.
    return StartCoroutineByName(ScriptingStringToUtf8(name).c_str(), argument);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    ZELKO_FAIL_IF_OBJECT(!IsGameObjectActive(), nullptr, GetInstanceID(),
                         "Coroutine couldn't be started because the the game object '%s' is inactive!", GetName());
    Coroutine* coroutine = nullptr;
    Coroutine::CreateCoroutine(this, enumerator, nullptr, &coroutine);
    // The script receives null both when the start failed and when the coroutine finished in its
    // first step.
    return Coroutine::WrapInManagedObject(coroutine);
}

namespace
{
template<class Predicate>
void CancelContinuations(MonoBehaviour& behaviour, Predicate predicate)
{
    struct Context
    {
        Predicate* predicate;
    } context{&predicate};
    // The context and the predicate live on this stack frame, so they are valid only for the
    // duration of this call.
    GetDelayedCallManager().CancelScheduled(
        behaviour.GetInstanceID(), &Coroutine::ContinueCoroutine,
        [](void* callUserData, void* given) {
            return (*static_cast<Context*>(given)->predicate)(static_cast<Coroutine*>(callUserData));
        },
        &context);
}

template<class Predicate>
Coroutine* FirstListed(MonoBehaviour& behaviour, Predicate predicate)
{
    List& list = behaviour.GetActiveCoroutines();
    // Coroutines are appended when created, so the match found is the one started earliest. The
    // casts require that nothing but coroutines is ever put in this list.
    for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
        if (predicate(static_cast<Coroutine*>(e)))
            return static_cast<Coroutine*>(e);
    return nullptr;
}

bool HasMethodName(const Coroutine* coroutine, const char* name)
{
    return coroutine->GetMethod() != nullptr && std::strcmp(GetScriptingMethodName(coroutine->GetMethod()), name) == 0;
}
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    // Cancelling comes first because it deals with coroutines that wait on a delayed call. One
    // that waits for another coroutine or an operation has no such call and needs the Stop below.
    CancelContinuations(*this, [name](Coroutine* c) { return HasMethodName(c, name); });
    if (Coroutine* coroutine = FirstListed(*this, [name](Coroutine* c) { return HasMethodName(c, name); }))
        Coroutine::Stop(coroutine);
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // While a coroutine waits for a nested one, the scheduled call belongs to the nested one, so
    // the call also matches when its waiter owns the given enumerator.
    CancelContinuations(*this, [enumerator](Coroutine* c) {
        return c->GetEnumerator() == enumerator ||
               (c->IsNested() && c->GetContinueWhenFinished() != nullptr && c->GetContinueWhenFinished()->GetEnumerator() == enumerator);
    });
    if (Coroutine* coroutine = FirstListed(*this, [enumerator](Coroutine* c) { return c->GetEnumerator() == enumerator; }))
        Coroutine::Stop(coroutine);
}

void MonoBehaviour::StopCoroutineObject(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    CancelContinuations(*this, [coroutine](Coroutine* c) {
        return c == coroutine || (c->IsNested() && c->GetContinueWhenFinished() == coroutine);
    });
    // Cancelling may drop the last counted reference, so the caller's coroutine needs its managed
    // wrapper to keep the memory valid up to this point.
    Coroutine::Stop(coroutine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.IsEmpty())
        return;
    // At shutdown the delayed-call manager may be gone before the behaviours.
    if (IsManagerSet(kDelayedCallManagerSlot))
        GetDelayedCallManager().CancelScheduled(GetInstanceID(), &Coroutine::ContinueCoroutine);
    // Stop takes its coroutine off the list before anything else, so the loop ends. The first
    // element is read anew each time because one Stop may remove others too.
    while (!m_ActiveCoroutines.IsEmpty())
        Coroutine::Stop(static_cast<Coroutine*>(m_ActiveCoroutines.First()));
}
