/*
 * Drives the engine's MonoBehaviour, Coroutine and ScriptableObject internal calls through their
 * managed signature strings, as scripts reach them, and checks what happens on the native side.
 * Runner's methods and the yielders append to one shared event log, and that log is how a test
 * sees which script code ran and in what order. The fixture starts a Runner on a game object
 * called Host and keeps both the native behaviour and its script instance. A test then makes a
 * call, runs script frames and compares the log, the captured engine messages or the number of
 * live coroutine records.
 */
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace BindingTests
{
    // A coroutine method and two methods for delayed calls; each logs "Runner.<method>".
    struct Runner : ZelkoEngine::MonoBehaviour
    {
        // Starting this logs twice: "Runner.Loop" from the body, then "loop.step" from the
        // yielder's first step, which runs during the start call. Each nullptr is one yield, so
        // the coroutine is still alive after the start and two frames; a test that sees silence
        // earlier knows it was stopped, not finished.
        System::Collections::IEnumerator* Loop()
        {
            ScriptEvents().push_back("Runner.Loop");
            return reinterpret_cast<System::Collections::IEnumerator*>(MakeYielder("loop", {nullptr, nullptr, nullptr}));
        }
        void Tick() { ScriptEvents().push_back("Runner.Tick"); }
        void Tock() { ScriptEvents().push_back("Runner.Tock"); }
        ZELKO_MANAGED_CLASS();
    };
}

// The tests look these methods up by string, so the names listed here must match the ones they
// pass. Being registered as private does not keep the coroutine and delayed calls from finding
// them.
ZELKO_BEGIN_MANAGED_CLASS(BindingTests::Runner, "Assembly-CSharp.dll", "BindingTests", "Runner", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Loop, kManagedMethodPrivate)
    ZELKO_METHOD(Tick, kManagedMethodPrivate)
    ZELKO_METHOD(Tock, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
typedef std::vector<std::string> Events;
typedef ScriptingObjectPtr Self;
typedef ScriptingStringPtr Name;

// In these declarations the template argument is the native signature and the string is the
// managed one. Change them together: the string is the lookup key, while the template decides how
// the arguments are passed.
ManagedInternalCall<void(Self, Name)> s_StopCoroutine("ZelkoEngine.MonoBehaviour::StopCoroutine(System.String)");
ManagedInternalCall<void(Self)> s_StopAllCoroutines("ZelkoEngine.MonoBehaviour::StopAllCoroutines()");
ManagedInternalCall<bool(Self)> s_GetUseGUILayout("ZelkoEngine.MonoBehaviour::get_useGUILayout()");
// The managed bool travels as a 32-bit integer, which lets a test pass 2 and check that the flag
// becomes true for values other than 1.
ManagedInternalCall<void(Self, int32_t)> s_SetUseGUILayout("ZelkoEngine.MonoBehaviour::set_useGUILayout(System.Boolean)");
ManagedInternalCall<void(Self)> s_CancelInvokeAll("ZelkoEngine.MonoBehaviour::Internal_CancelInvokeAll()");
ManagedInternalCall<bool(Self)> s_IsInvokingAll("ZelkoEngine.MonoBehaviour::Internal_IsInvokingAll()");
ManagedInternalCall<void(Self, Name, float, float)> s_InvokeDelayed(
    "ZelkoEngine.MonoBehaviour::InvokeDelayed(System.String,System.Single,System.Single)");
ManagedInternalCall<void(Self, Name)> s_CancelInvoke("ZelkoEngine.MonoBehaviour::CancelInvoke(System.String)");
ManagedInternalCall<bool(Self, Name)> s_IsInvoking("ZelkoEngine.MonoBehaviour::IsInvoking(System.String)");
ManagedInternalCall<bool(ScriptingObjectPtr)> s_IsObjectMonoBehaviour(
    "ZelkoEngine.MonoBehaviour::IsObjectMonoBehaviour(ZelkoEngine.Object)");
ManagedInternalCall<ScriptingObjectPtr(Self, Name, ScriptingObjectPtr)> s_StartCoroutineManaged(
    "ZelkoEngine.MonoBehaviour::StartCoroutineManaged(System.String,System.Object)");
ManagedInternalCall<ScriptingObjectPtr(Self, ScriptingObjectPtr)> s_StartCoroutineManaged2(
    "ZelkoEngine.MonoBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)");
ManagedInternalCall<void(Self, ScriptingObjectPtr)> s_StopCoroutineManaged(
    "ZelkoEngine.MonoBehaviour::StopCoroutineManaged(ZelkoEngine.Coroutine)");
ManagedInternalCall<void(Self, ScriptingObjectPtr)> s_StopCoroutineFromEnumeratorManaged(
    "ZelkoEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)");
ManagedInternalCall<ScriptingStringPtr(Self)> s_GetScriptClassName("ZelkoEngine.MonoBehaviour::GetScriptClassName()");
// Takes the raw record pointer out of a handle's m_Ptr, not a scripting object, so there is no
// self to check.
ManagedInternalCall<void(void*)> s_ReleaseCoroutine("ZelkoEngine.Coroutine::ReleaseCoroutine(System.IntPtr)");
ManagedInternalCall<void(ScriptingObjectPtr)> s_CreateScriptableObject(
    "ZelkoEngine.ScriptableObject::CreateScriptableObject(ZelkoEngine.ScriptableObject)");
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr)> s_CreateScriptableObjectInstanceFromType(
    "ZelkoEngine.ScriptableObject::CreateScriptableObjectInstanceFromType(System.Type)");

ScriptingStringPtr ScriptText(const char* text)
{
    return CreateScriptingString(text);
}

// Needs a non-null handle. After ReleaseAsTheFinalizerDoes the result is null, because the handle
// no longer refers to its record.
Coroutine* RecordOf(ScriptingObjectPtr handle)
{
    return static_cast<Coroutine*>(static_cast<ZelkoEngine::Coroutine*>(handle)->m_Ptr);
}

// Releases the record as the handle's finalizer does: once, leaving the handle without it, so
// the collector's later finalization of the handle releases nothing a second time.
void ReleaseAsTheFinalizerDoes(ScriptingObjectPtr handle)
{
    ZelkoEngine::Coroutine* managed = static_cast<ZelkoEngine::Coroutine*>(handle);
    s_ReleaseCoroutine(managed->m_Ptr);
    managed->m_Ptr = nullptr;
}

// A behaviour of the Runner script on an active game object, past its first frame.
class MonoBehaviourBindingsTest : public ScriptHostTest
{
protected:
    // The live count is read before the host starts, and tests compare against it rather than
    // against 0, so records still held from elsewhere do not disturb their sums.
    void SetUp() override
    {
        m_LiveBefore = Coroutine::GetLiveCount();
        StartHost(&BindingTests::Runner::s_ManagedClass, "Host");
        m_Self = m_Behaviour->GetInstance();
    }
    // Clears the log first, so the result holds just what this one frame ran. Events logged by a
    // start call are dropped: after starting Loop the log reads "Runner.Loop", "loop.step", while
    // the next Frame() returns "loop.step" alone. The result is a copy and survives later clears.
    static Events Frame()
    {
        ScriptEvents().clear();
        RunScriptFrame();
        return ScriptEvents();
    }

    ScriptingObjectPtr m_Self = nullptr;
    int m_LiveBefore = 0;
};
}

// Each stop is checked while the coroutine still has yields left, so a missing step can only come
// from the stop. The yielder "kept" is the control: it must go on stepping while its neighbours
// are stopped.
TEST_F(MonoBehaviourBindingsTest, CoroutinesStartAndStopByNameEnumeratorHandleAndAll)
{
    ScriptingObjectPtr byName = s_StartCoroutineManaged(m_Self, ScriptText("Loop"), nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(byName), &ZelkoEngine::Coroutine::s_ManagedClass);
    EXPECT_EQ(RecordOf(byName)->GetBehaviour(), m_Behaviour) << "the handle holds the native record";
    // The start call itself runs the coroutine up to its first yield; no frame has passed yet.
    EXPECT_EQ(ScriptEvents(), (Events{"Runner.Loop", "loop.step"}));
    EXPECT_EQ(Frame(), (Events{"loop.step"}));
    s_StopCoroutine(m_Self, ScriptText("Loop"));
    EXPECT_EQ(Frame(), Events{}) << "stopped by its method name";

    // With two yields, one used up at the start, this would log another step in the next frame if
    // the stop by enumerator failed. The same holds for "handle".
    BehaviourTests::Yielder* enumerator = MakeYielder("enumerator", {nullptr, nullptr});
    ScriptingObjectPtr byEnumerator = s_StartCoroutineManaged2(m_Self, enumerator);
    ASSERT_NE(byEnumerator, nullptr);
    ScriptingObjectPtr byHandle = s_StartCoroutineManaged2(m_Self, MakeYielder("handle", {nullptr, nullptr}));
    s_StartCoroutineManaged2(m_Self, MakeYielder("kept", {nullptr, nullptr, nullptr}));
    s_StopCoroutineFromEnumeratorManaged(m_Self, enumerator);
    s_StopCoroutineManaged(m_Self, byHandle);
    // The null stops come after the real ones and before the frame, so the one expected
    // "kept.step" proves both that the named targets stopped and that null did not act as a
    // wildcard.
    s_StopCoroutineManaged(m_Self, nullptr);
    s_StopCoroutineFromEnumeratorManaged(m_Self, nullptr);
    s_StopCoroutine(m_Self, nullptr);
    EXPECT_EQ(Frame(), (Events{"kept.step"})) << "null coroutines, enumerators and names stop nothing";

    s_StartCoroutineManaged(m_Self, ScriptText("Loop"), nullptr);
    // Two coroutines are alive here: the new Loop and "kept", which has used two of its three
    // yields. Both must be gone from the frame's log and from the active list.
    s_StopAllCoroutines(m_Self);
    EXPECT_EQ(Frame(), Events{});
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().IsEmpty());
}

// Three different reasons give a null handle, and they differ in what they log: an unknown name
// logs an error, a null name logs nothing, and a method that returns no enumerator simply runs.
TEST_F(MonoBehaviourBindingsTest, CoroutinesThatCannotStartLogAndReturnNull)
{
    LogCapture log;
    EXPECT_EQ(s_StartCoroutineManaged(m_Self, ScriptText("Missing"), nullptr), nullptr);
    EXPECT_EQ(s_StartCoroutineManaged(m_Self, nullptr, nullptr), nullptr);
    EXPECT_EQ(s_StartCoroutineManaged(m_Self, ScriptText("Tick"), nullptr), nullptr) << "a plain method is called, not started";
    // An ASSERT, since the next line indexes the entries and would read past the end if none had
    // been logged.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Coroutine 'Missing' couldn't be started!");
    EXPECT_EQ(ScriptEvents(), (Events{"Runner.Tick"}));

    // From here on the method or enumerator is valid and the inactive object alone blocks the
    // start. The message for a start by name includes the method name; the one for an enumerator
    // cannot.
    m_GameObject->Deactivate(kDefaultAwakeFromLoad);
    EXPECT_EQ(s_StartCoroutineManaged2(m_Self, MakeYielder("inactive", {nullptr})), nullptr);
    EXPECT_EQ(s_StartCoroutineManaged(m_Self, ScriptText("Loop"), nullptr), nullptr);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[1].message, "Coroutine couldn't be started because the the game object 'Host' is inactive!");
    EXPECT_EQ(log.Entries()[1].instanceID, m_Behaviour->GetInstanceID());
    EXPECT_EQ(log.Entries()[2].message, "Coroutine 'Loop' couldn't be started because the the game object 'Host' is inactive!");
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().IsEmpty());
}

// A record has two holders, the managed handle and the running coroutine, and goes when both have
// let go. The count traces it: baseline + 2 after the starts, + 1 once "running" has ended with
// its handle already released, and back to the baseline when the handle of "finished" is released
// too.
TEST_F(MonoBehaviourBindingsTest, ReleasingAHandleFreesItsRecordOnlyOnceTheCoroutineHasEnded)
{
    // One yield means two steps: the first during the start, the second in the next frame, which
    // also ends the coroutine.
    ScriptingObjectPtr running = s_StartCoroutineManaged2(m_Self, MakeYielder("running", {nullptr}));
    ScriptingObjectPtr finished = s_StartCoroutineManaged2(m_Self, MakeYielder("finished", {nullptr}));
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveBefore + 2);
    ReleaseAsTheFinalizerDoes(running);
    EXPECT_EQ(Frame(), (Events{"running.step", "finished.step"})) << "a released handle leaves its coroutine running";
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveBefore + 1) << "the released record goes when its coroutine ends";
    // Reading this record after its coroutine has ended is valid because its handle has not been
    // released yet.
    EXPECT_TRUE(RecordOf(finished)->IsDone());
    ReleaseAsTheFinalizerDoes(finished);
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveBefore);
}

TEST_F(MonoBehaviourBindingsTest, DelayedCallsAreQueuedQueriedAndCancelledByName)
{
    // The arguments are the delay and then the repeat rate, both in seconds.
    s_InvokeDelayed(m_Self, ScriptText("Tick"), 0.03f, 0.0f);
    EXPECT_TRUE(s_IsInvoking(m_Self, ScriptText("Tick")));
    EXPECT_FALSE(s_IsInvoking(m_Self, ScriptText("Tock")));
    // A null name is answered with false, whereas a null self raises an exception.
    EXPECT_FALSE(s_IsInvoking(m_Self, nullptr));
    EXPECT_TRUE(s_IsInvokingAll(m_Self));
    // Counting over six frames leaves open which frame makes the call; it checks that the call
    // comes within them and comes once.
    int ticks = 0;
    for (int frame = 0; frame < 6; ++frame)
        for (const std::string& e : Frame())
            ticks += e == "Runner.Tick";
    EXPECT_EQ(ticks, 1) << "a repeat rate of 0 calls once";
    EXPECT_FALSE(s_IsInvokingAll(m_Self));

    s_InvokeDelayed(m_Self, ScriptText("Tick"), 0.0f, 0.02f);
    s_InvokeDelayed(m_Self, ScriptText("Tock"), 0.0f, 0.02f);
    // A null name must queue nothing that runs: the frame checked below expects exactly Tick and
    // Tock, in the order they were queued.
    s_InvokeDelayed(m_Self, nullptr, 0.0f, 0.02f);
    // The first frame's events are discarded, so the check below is about the repeats.
    Frame();
    EXPECT_EQ(Frame(), (Events{"Runner.Tick", "Runner.Tock"})) << "both repeat every frame";
    s_CancelInvoke(m_Self, ScriptText("Tock"));
    EXPECT_FALSE(s_IsInvoking(m_Self, ScriptText("Tock")));
    EXPECT_TRUE(s_IsInvoking(m_Self, ScriptText("Tick")));
    EXPECT_EQ(Frame(), (Events{"Runner.Tick"})) << "only the named calls are cancelled";
    s_CancelInvokeAll(m_Self);
    EXPECT_FALSE(s_IsInvokingAll(m_Self));
    EXPECT_EQ(Frame(), Events{});
}

TEST_F(MonoBehaviourBindingsTest, ScriptClassNameGUILayoutFlagAndBehaviourTest)
{
    EXPECT_EQ(ScriptingStringToUtf8(s_GetScriptClassName(m_Self)), "Runner");
    EXPECT_TRUE(s_GetUseGUILayout(m_Self));
    s_SetUseGUILayout(m_Self, 0);
    EXPECT_FALSE(s_GetUseGUILayout(m_Self));
    s_SetUseGUILayout(m_Self, 2);
    EXPECT_TRUE(s_GetUseGUILayout(m_Self)) << "any non-zero managed bool is true";

    EXPECT_TRUE(s_IsObjectMonoBehaviour(m_Self));
    // The wrapper is live but its object is of another type, which gives false; the null on the
    // next line raises instead.
    EXPECT_FALSE(s_IsObjectMonoBehaviour(GetOrCreateScriptingWrapper(m_GameObject)));
    EXPECT_EQ(RaisedBy([] { s_IsObjectMonoBehaviour(nullptr); }), "NullReferenceException: ");
}

// Runs the same list of calls on a wrapper whose engine object is gone and on null. The
// exception's message is empty in both cases, hence nothing after the colon.
TEST_F(MonoBehaviourBindingsTest, EveryCallOnANullOrDestroyedBehaviourRaisesAnEmptyNullReference)
{
    ScriptingObjectPtr destroyed = m_Self;
    DestroyObjectImmediately(m_GameObject);
    // Drops the pointer to the destroyed object so that nothing uses it afterwards.
    m_GameObject = nullptr;
    ASSERT_EQ(GetCachedPtrFromScriptingWrapper(destroyed), nullptr);
    // Name and enumerator are valid, so self is the one thing these calls can object to.
    ScriptingStringPtr name = ScriptText("Loop");
    BehaviourTests::Yielder* enumerator = MakeYielder("never", {nullptr});
    ScriptEvents().clear();
    for (ScriptingObjectPtr self : {destroyed, static_cast<ScriptingObjectPtr>(nullptr)})
    {
        // Built inside the loop because the lambdas capture self by reference. The index appears
        // in the failure text: "call 6" is InvokeDelayed.
        const std::function<void()> calls[] = {
            [&] { s_StopCoroutine(self, name); },
            [&] { s_StopAllCoroutines(self); },
            [&] { s_GetUseGUILayout(self); },
            [&] { s_SetUseGUILayout(self, 1); },
            [&] { s_CancelInvokeAll(self); },
            [&] { s_IsInvokingAll(self); },
            [&] { s_InvokeDelayed(self, name, 0.0f, 0.0f); },
            [&] { s_CancelInvoke(self, name); },
            [&] { s_IsInvoking(self, name); },
            [&] { s_IsObjectMonoBehaviour(self); },
            [&] { s_StartCoroutineManaged(self, name, nullptr); },
            [&] { s_StartCoroutineManaged2(self, enumerator); },
            [&] { s_StopCoroutineManaged(self, nullptr); },
            [&] { s_StopCoroutineFromEnumeratorManaged(self, enumerator); },
            [&] { s_GetScriptClassName(self); },
        };
        for (size_t i = 0; i < std::size(calls); ++i)
            EXPECT_EQ(RaisedBy(calls[i]), "NullReferenceException: ") << "call " << i << (self ? " on a destroyed behaviour" : " on null");
    }
    EXPECT_EQ(ScriptEvents(), Events{}) << "nothing ran";
}

TEST_F(MonoBehaviourBindingsTest, ScriptableObjectsFromTheFactoryAndFromTheManagedConstructor)
{
    ScriptEvents().clear();
    ScriptingObjectPtr created =
        s_CreateScriptableObjectInstanceFromType(GetScriptingSystemTypeOfClass(&BehaviourTests::Settings::s_ManagedClass));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(created), &BehaviourTests::Settings::s_ManagedClass);
    Object* native = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(created));
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(MonoBehaviour::IsObjectMonoBehaviour(native));
    EXPECT_EQ(ScriptEvents(), (Events{"Settings.Awake", "Settings.OnEnable"})) << "its creation messages ran";
    EXPECT_EQ(s_CreateScriptableObjectInstanceFromType(nullptr), nullptr);

    LogCapture log;
    // The object already has an engine object, so the constructor's call must neither bind it
    // again nor log.
    s_CreateScriptableObject(created);
    EXPECT_TRUE(log.Entries().empty()) << "an object from the factory is left alone";
    // Allocates the managed object without an engine object, as a plain "new" in a script does.
    // The call below logs the complaint and still binds one.
    ScriptingObjectPtr constructed = NewScriptingObject(&BehaviourTests::Settings::s_ManagedClass);
    s_CreateScriptableObject(constructed);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "BehaviourTests.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings.");
    Object* bound = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(constructed));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(static_cast<MonoBehaviour*>(bound)->GetInstance(), constructed) << "the engine object is bound to the constructed object";

    // Classes that give no script instance return null and leave no engine object behind.
    dynamic_array<Object*> before(kMemTempAlloc);
    // Both lists also hold the two settings objects made above, so their sizes are compared with
    // each other, not with 0.
    Object::FindObjectsOfType(MonoBehaviour::GetTypeStatic(), before, false);
    for (ManagedClass* klass : {&BehaviourTests::Plain::s_ManagedClass, &BehaviourTests::AbstractScript::s_ManagedClass,
                                &ZelkoEngine::GameObject::s_ManagedClass})
        EXPECT_EQ(s_CreateScriptableObjectInstanceFromType(GetScriptingSystemTypeOfClass(klass)), nullptr) << klass->name;
    dynamic_array<Object*> after(kMemTempAlloc);
    Object::FindObjectsOfType(MonoBehaviour::GetTypeStatic(), after, false);
    EXPECT_EQ(after.size(), before.size());

    // The test destroys these engine objects itself, and does so after the counts are compared so
    // that the two lists stay comparable.
    DestroyObjectImmediately(native);
    DestroyObjectImmediately(bound);
}
