/*
 * Provides the managed script classes used by the tests, registers them with the managed runtime
 * and drives the engine's frame loop by hand. Most callbacks append "Class.Method" to the list
 * behind ScriptEvents(), from which a test reads what was called and in which order. A test
 * attaches a class with AddScriptBehaviour or ScriptHostTest::StartHost and then steps with
 * RunScriptFrame. The event list, the clock, the frame counter and the static members of the
 * script classes last for the whole process; StartHost clears only the event list.
 */
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

// Tests look the classes up under this assembly name, so the text has to agree with theirs.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

// The list is a local static, built on first use, so it exists however early the first event is
// recorded. Callers get the list itself and may clear it.
std::vector<std::string>& ScriptEvents()
{
    static std::vector<std::string> events;
    return events;
}

namespace
{
// Record("Ordered", "Update") stores "Ordered.Update"; tests compare against this exact form.
void Record(const char* className, const char* method)
{
    ScriptEvents().push_back(std::string(className) + "." + method);
}
}

namespace BehaviourTests
{
    // These callbacks do nothing but record, so the list is the plain order of the engine's calls.
    void LifeCycle::Awake() { Record("LifeCycle", "Awake"); }
    void LifeCycle::OnEnable() { Record("LifeCycle", "OnEnable"); }
    void LifeCycle::Start() { Record("LifeCycle", "Start"); }
    void LifeCycle::FixedUpdate() { Record("LifeCycle", "FixedUpdate"); }
    void LifeCycle::Update() { Record("LifeCycle", "Update"); }
    void LifeCycle::LateUpdate() { Record("LifeCycle", "LateUpdate"); }
    void LifeCycle::OnDisable() { Record("LifeCycle", "OnDisable"); }
    void LifeCycle::OnDestroy() { Record("LifeCycle", "OnDestroy"); }

    // Recording comes first because nothing after the raise is reached. The other callbacks of the
    // class record as well, so the list shows which of them still run after a failed Awake.
    void ThrowingAwake::Awake()
    {
        Record("ThrowingAwake", "Awake");
        RaiseManagedExceptionByName("System", "InvalidOperationException", "awake failed");
    }
    void ThrowingAwake::OnEnable() { Record("ThrowingAwake", "OnEnable"); }
    void ThrowingAwake::Start() { Record("ThrowingAwake", "Start"); }
    void ThrowingAwake::Update() { Record("ThrowingAwake", "Update"); }

    // Written by both OnJointBreak and TakeFloat, so only the event list tells which one ran. The
    // value stays until the next write, across tests too.
    float Receiver::s_LastFloat = 0;
    int32_t Receiver::s_LastInt = 0;
    // The argument becomes part of the event text, which keeps pausing and resuming apart in the
    // list.
    void Receiver::OnApplicationPause(bool paused) { Record("Receiver", paused ? "OnApplicationPause(true)" : "OnApplicationPause(false)"); }
    void Receiver::OnJointBreak(float force) { s_LastFloat = force; Record("Receiver", "OnJointBreak"); }
    void Receiver::OnPreCull() { Record("Receiver", "OnPreCull"); }
    void Receiver::TakeFloat(float value) { s_LastFloat = value; Record("Receiver", "TakeFloat"); }
    void Receiver::TakeInt(int32_t value) { s_LastInt = value; Record("Receiver", "TakeInt"); }
    void Receiver::TakeTwo(int32_t, int32_t) { Record("Receiver", "TakeTwo"); }
    void Receiver::Ping() { Record("Receiver", "Ping"); }

    // In this class the signatures matter and the bodies don't. Each one decides a log text or an
    // empty slot in the test of wrongly declared methods, so changing a parameter or return type
    // here changes what that test must expect.
    void Miswritten::Update(int32_t) {}
    System::Collections::IEnumerator* Miswritten::Awake() { return nullptr; }
    System::Collections::IEnumerator* Miswritten::Start() { return nullptr; }
    void Miswritten::OnApplicationQuit(bool) {}
    void Miswritten::OnJointBreak(float, int32_t) {}
    void Miswritten::OnLevelWasLoaded(ManagedString*) {}
    void Miswritten::OnAudioFilterRead(int32_t) {}
    void Miswritten::LateUpdate() {}

    void Settings::Awake() { Record("Settings", "Awake"); }
    void Settings::OnEnable() { Record("Settings", "OnEnable"); }
    void Settings::OnDisable() { Record("Settings", "OnDisable"); }
    void Settings::OnDestroy() { Record("Settings", "OnDestroy"); }

    // Asks for the destruction of its own native object while that object is already being
    // destroyed. The event is recorded before the nested call, so a callback that ran again would
    // show up as a second entry. The leading :: selects the global engine Object, whatever the
    // managed base classes bring into scope.
    void SelfDestroying::OnDestroy()
    {
        Record("SelfDestroying", "OnDestroy");
        DestroyObjectImmediately(static_cast<::Object*>(m_CachedPtr));
    }

    void Ordered::Update() { Record("Ordered", "Update"); }

    // Performs one coroutine step: records it, raises if told to, then moves to the next value.
    // The step that finds the end is recorded too, so two values give three events, at index 0, 1
    // and 2, and the third returns false.
    bool Yielder::MoveNext()
    {
        std::string label = "?";
        if (m_Label != nullptr)
        {
            // A UTF-16 unit needs at most three bytes in UTF-8, so four per unit plus one for the
            // terminator always fits; a label of 3 units gets 13 bytes.
            std::vector<char> text(size_t(m_Label->length) * 4 + 1);
            // The conversion returns the number of bytes written, which is exactly where the
            // terminator belongs.
            text[ConvertManagedStringToUtf8(m_Label, text.data())] = 0;
            label = text.data();
        }
        ScriptEvents().push_back(label + ".step");
        if (m_ThrowOnStep)
            RaiseManagedExceptionByName("System", "InvalidOperationException", "step failed");
        // Without an array the sequence ends at its first step. The index is tested before the
        // read, so At is never asked for an element past the end.
        if (m_Values == nullptr || m_Index >= m_Values->length)
            return false;
        m_Current = m_Values->At<ManagedObject*>(m_Index++);
        return true;
    }
    ManagedObject* Yielder::get_Current() { return m_Current; }
    // Only the position goes back; m_Current keeps the last value until the next successful
    // MoveNext.
    void Yielder::Reset() { m_Index = 0; }

    // Has to be set before Start runs, as Start returns whatever is here, null included. It isn't
    // cleared afterwards, so a second Starter would be handed the same Yielder.
    Yielder* Starter::s_Next = nullptr;
    System::Collections::IEnumerator* Starter::Start()
    {
        Record("Starter", "Start");
        // The cast changes only the C++ pointer type; the runtime knows of the interface through
        // ZELKO_INTERFACE in the registration of Yielder.
        return reinterpret_cast<System::Collections::IEnumerator*>(s_Next);
    }
}

using namespace BehaviourTests;

// Each registration block states the assembly, namespace, name and base class under which the
// runtime knows a C++ class, followed by its members. Being private doesn't hide a callback from
// the engine, which looks it up by name.
ZELKO_BEGIN_MANAGED_CLASS(LifeCycle, TEST_ASSEMBLY, "BehaviourTests", "LifeCycle", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(OnEnable, kManagedMethodPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(FixedUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(OnDisable, kManagedMethodPrivate)
    ZELKO_METHOD(OnDestroy, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ThrowingAwake, TEST_ASSEMBLY, "BehaviourTests", "ThrowingAwake", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(OnEnable, kManagedMethodPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Receiver, TEST_ASSEMBLY, "BehaviourTests", "Receiver", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnApplicationPause, kManagedMethodPrivate)
    ZELKO_METHOD(OnJointBreak, kManagedMethodPrivate)
    ZELKO_METHOD(OnPreCull, kManagedMethodPrivate)
    ZELKO_METHOD(TakeFloat, kManagedMethodPublic)
    ZELKO_METHOD(TakeInt, kManagedMethodPublic)
    ZELKO_METHOD(TakeTwo, kManagedMethodPublic)
    ZELKO_METHOD(Ping, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Miswritten, TEST_ASSEMBLY, "BehaviourTests", "Miswritten", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnApplicationQuit, kManagedMethodPrivate)
    ZELKO_METHOD(OnJointBreak, kManagedMethodPrivate)
    ZELKO_METHOD(OnLevelWasLoaded, kManagedMethodPrivate)
    ZELKO_METHOD(OnAudioFilterRead, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Settings, TEST_ASSEMBLY, "BehaviourTests", "Settings", ZelkoEngine::ScriptableObject)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(OnEnable, kManagedMethodPrivate)
    ZELKO_METHOD(OnDisable, kManagedMethodPrivate)
    ZELKO_METHOD(OnDestroy, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SelfDestroying, TEST_ASSEMBLY, "BehaviourTests", "SelfDestroying", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnDestroy, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SharedScript, TEST_ASSEMBLY, "BehaviourTests", "SharedScript", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Serialized, TEST_ASSEMBLY, "BehaviourTests", "Serialized", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Plain, TEST_ASSEMBLY, "BehaviourTests", "Plain", ManagedObject)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AbstractScript, TEST_ASSEMBLY, "BehaviourTests", "AbstractScript", ZelkoEngine::MonoBehaviour)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrAbstract)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Handed over by address when Ordered is registered. At namespace scope it stays valid however
// long that address is kept.
const int32_t kOrderedExecutionOrder = -50;
}

ZELKO_BEGIN_MANAGED_CLASS(Ordered, TEST_ASSEMBLY, "BehaviourTests", "Ordered", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    AddManagedAttribute(klass.attributes, &ZelkoEngine::DefaultExecutionOrder::s_ManagedClass, &kOrderedExecutionOrder);
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Yielder, TEST_ASSEMBLY, "BehaviourTests", "Yielder", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(m_Values, kManagedFieldPrivate)
    ZELKO_FIELD(m_Label, kManagedFieldPrivate)
    ZELKO_FIELD(m_Index, kManagedFieldPrivate)
    ZELKO_FIELD(m_Current, kManagedFieldPrivate)
    ZELKO_FIELD(m_ThrowOnStep, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

int CompletionCounter::s_Calls = 0;

// Restarts the shared count and replaces the operation's completion callback. Installing on a
// second operation also resets what the first one had counted.
void CompletionCounter::InstallOn(ZelkoEngine::AsyncOperation* operation)
{
    s_Calls = 0;
    ManagedClass* owner = &CompletionCounter::s_ManagedClass;
    // CompletionCounter is both the delegate class and the owner of Count, hence owner appears
    // twice. The method is found by name, so the text must match the registered method.
    operation->m_completeCallback = System::CreateManagedDelegateByName(owner, nullptr, owner, "Count");
}

ZELKO_BEGIN_MANAGED_CLASS(CompletionCounter, TEST_ASSEMBLY, "BehaviourTests", "CompletionCounter", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD(Count, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Starter, TEST_ASSEMBLY, "BehaviourTests", "Starter", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

GameObject& CreateActiveGameObject(const char* name)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->Reset();
    if (name != nullptr)
        gameObject->SetName(name);
    // The transform goes in before activation, so the object is complete by the time it becomes
    // active.
    AddTransformFirst(*gameObject, Transform::GetTypeStatic());
    gameObject->Activate();
    return *gameObject;
}

void ScriptHostTest::StartHost(ManagedClass* script, const char* name)
{
    m_GameObject = &CreateActiveGameObject(name);
    m_Behaviour = &AddScriptBehaviour(*m_GameObject, script);
    // Startup callbacks fall into this frame and are then cleared away, so a test sees only what
    // happens after it. Events of startup itself have to be checked without StartHost.
    RunScriptFrame();
    ScriptEvents().clear();
}

void ScriptHostTest::TearDown()
{
    // Null when the test never started a host. A test that destroys the host itself must also
    // clear m_GameObject, or it would be destroyed twice.
    if (m_GameObject != nullptr)
        DestroyObjectImmediately(m_GameObject);
    // Runs with or without a host, so that delayed calls already due are worked off here and not
    // in the next test.
    RunScriptFrame();
}

MonoBehaviour& AddScriptBehaviour(GameObject& gameObject, ManagedClass* klass, bool enabled)
{
    // An existing script for the class is reused, so adding several behaviours of one class
    // doesn't create a MonoScript for each.
    MonoScript* script = FindMonoScriptForClass(klass);
    if (script == nullptr)
        script = CreateRuntimeMonoScript(klass);
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    // The enabled state and the script are set before AddComponent, because on an active game
    // object adding is the moment from which callbacks can run, and they depend on both.
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
    gameObject.AddComponent(*behaviour);
    return *behaviour;
}

// The label must not be null, since its length is measured with strlen. An empty list of values
// gives a coroutine that ends at its first step.
Yielder* MakeYielder(const char* label, std::vector<ManagedObject*> values)
{
    Yielder* yielder = static_cast<Yielder*>(AllocateManagedObject(&Yielder::s_ManagedClass));
    yielder->m_Label = NewManagedString(label, std::strlen(label));
    yielder->m_Values = static_cast<ManagedArrayOf<ManagedObject*>*>(NewManagedArray(&ManagedCore::g_Object, int32_t(values.size())));
    // The array receives the pointers themselves, so the coroutine yields the caller's own objects
    // and not copies.
    for (size_t i = 0; i < values.size(); ++i)
        yielder->m_Values->At<ManagedObject*>(int32_t(i)) = values[i];
    return yielder;
}

namespace
{
// Never reset between tests, so the frame number keeps rising from one test to the next and code
// that remembers an earlier frame sees no step back.
int s_Frame = 0;
double s_Time = 0;
}

// Moves only the local clock; the TimeManager learns of it in the next RunScriptFrame, which adds
// its own 0.02. From 0.02, advancing by 1 makes the next frame run at 1.04.
void AdvanceScriptTime(double seconds)
{
    s_Time += seconds;
}

void RunScriptFrame(bool fixedStep)
{
    TimeManager& time = GetTimeManager();
    // Frame number and times are set before any manager runs, so all callbacks of one frame see
    // the same values.
    time.SetFrameCount(++s_Frame);
    s_Time += 0.02;
    time.SetFrameTime(s_Time);
    // Fixed time follows frame time even when the fixed step is skipped, and a frame has at most
    // one such step.
    time.SetFixedTime(s_Time);
    DelayedCallManager& calls = GetDelayedCallManager();
    // Startup calls get their pass before the first update of the frame.
    calls.Update(kDelayedStartupPass);
    if (fixedStep)
    {
        GetFixedBehaviourManager().Update();
        calls.Update(kDelayedFixedPass);
    }
    GetBehaviourManager().Update();
    // This pass runs again after the late updates, so a call queued during LateUpdate still meets
    // a frame pass before the end-of-frame one.
    calls.Update(kDelayedFramePass);
    GetLateBehaviourManager().Update();
    calls.Update(kDelayedFramePass);
    calls.Update(kDelayedEndOfFrame);
}
