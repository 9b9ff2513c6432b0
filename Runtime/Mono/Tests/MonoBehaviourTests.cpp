/*
 * Follows script behaviours from being added to being destroyed, and covers the messages, delayed
 * calls, managed wrappers and serialized fields that go with them. The test scripts append their
 * calls to a shared event list, which a test takes and empties after an action so that the next
 * expectation starts clean. Adding an enabled behaviour runs Awake and OnEnable at once, while
 * Start, the updates and delayed calls need a script frame. Failures inside scripts are read from
 * the captured log, so capturing has to begin before the action that fails.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/Misc/Player.h"

namespace
{
class ScriptBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptEvents().clear();
        m_GameObject = &CreateActiveGameObject("Hero");
    }
    void TearDown() override
    {
        // A test that destroys the object itself sets the pointer to null, which keeps it from
        // being destroyed a second time here.
        if (m_GameObject != nullptr)
            DestroyObjectImmediately(m_GameObject);
        for (int i = 0; i < 4; ++i)
            RunScriptFrame();
    }
    // Copies the list and empties it, so a result holds only what happened since the last take.
    // Calling it without using the result discards the events so far.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events = ScriptEvents();
        ScriptEvents().clear();
        return events;
    }

    GameObject* m_GameObject = nullptr;
};

typedef std::vector<std::string> Events;
}

TEST_F(ScriptBehaviourTest, EnabledBehaviourReceivesTheLifeCycleInOrder)
{
    AddScriptBehaviour(*m_GameObject, &BehaviourTests::LifeCycle::s_ManagedClass);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.Awake", "LifeCycle.OnEnable"})) << "Start waits for the frame";
    RunScriptFrame();
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.Start", "LifeCycle.FixedUpdate", "LifeCycle.Update", "LifeCycle.LateUpdate"}));
    // Passing false leaves the fixed step out of the frame, so FixedUpdate is missing from the
    // expected events.
    RunScriptFrame(false);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.Update", "LifeCycle.LateUpdate"})) << "Start runs once";
    DestroyObjectImmediately(m_GameObject);
    m_GameObject = nullptr;
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.OnDisable", "LifeCycle.OnDestroy"}));
}

TEST_F(ScriptBehaviourTest, DisabledBehaviourIsAwakenedButNotEnabledOrStartedUntilEnabled)
{
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::LifeCycle::s_ManagedClass, false);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.Awake"}));
    RunScriptFrame();
    EXPECT_TRUE(TakeEvents().empty());
    behaviour.SetEnabled(true);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.OnEnable"})) << "Awake does not run twice";
    // No frame has run since the behaviour was enabled, so its Start is still pending when it is
    // switched off and on. The frame below must then show Start exactly once.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.OnDisable", "LifeCycle.OnEnable"})) << "a pending start is cancelled and scheduled again";
    RunScriptFrame(false);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.Start", "LifeCycle.Update", "LifeCycle.LateUpdate"}));
    // Deactivating the game object disables the behaviour without a SetEnabled call, and a full
    // frame afterwards brings no updates.
    m_GameObject->Deactivate(kDefaultAwakeFromLoad);
    EXPECT_EQ(TakeEvents(), (Events{"LifeCycle.OnDisable"}));
    RunScriptFrame();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(ScriptBehaviourTest, ExceptionInAwakeIsLoggedWithTheBehaviourAndStopsTheLaterMessages)
{
    // Awake throws inside the call that adds the behaviour, so the log has to be captured before
    // it.
    LogCapture log;
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::ThrowingAwake::s_ManagedClass);
    RunScriptFrame();
    EXPECT_EQ(TakeEvents(), (Events{"ThrowingAwake.Awake"}));
    // An exception in Awake switches the behaviour off, unlike one thrown in a coroutine step,
    // which leaves it enabled.
    EXPECT_FALSE(behaviour.GetEnabled());
    int exceptions = 0;
    // Only entries with the exception's text are counted, so other log lines do not disturb the
    // result. The exception must appear once and carry the behaviour's instance ID.
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find("awake failed") != std::string::npos)
        {
            ++exceptions;
            EXPECT_EQ(entry.instanceID, behaviour.GetInstanceID());
        }
    EXPECT_EQ(exceptions, 1);
}

TEST_F(ScriptBehaviourTest, ScriptableObjectsAreAwakenedAndEnabledWhenCreatedAndDisabledWhenDestroyed)
{
    ScriptingObjectPtr wrapper = CreateScriptableObjectWithType(GetScriptingSystemTypeOfClass(&BehaviourTests::Settings::s_ManagedClass), true);
    ASSERT_NE(wrapper, nullptr);
    MonoBehaviour* settings = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_EQ(settings->GetScriptKind(), kScriptScriptableObject);
    // Both events arrive during creation; a scriptable object needs neither a game object nor a
    // frame for them.
    EXPECT_EQ(TakeEvents(), (Events{"Settings.Awake", "Settings.OnEnable"}));
    // No game object owns this object, so the test makes both destruction calls itself:
    // WillDestroyComponent while the object still exists, then DeleteObject.
    settings->WillDestroyComponent();
    DeleteObject(settings);
    EXPECT_EQ(TakeEvents(), (Events{"Settings.OnDisable", "Settings.OnDestroy"}));
    // The managed wrapper outlives the native object, and its cached pointer is cleared so that it
    // does not lead to freed memory.
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
}

TEST_F(ScriptBehaviourTest, DestroyingABehaviourFromItsOwnOnDestroyIsRefusedAndDestroysOnce)
{
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::SelfDestroying::s_ManagedClass);
    LogCapture log;
    // The ID is read before the destruction, because the reference must not be used once the
    // behaviour is gone.
    const InstanceID id = behaviour.GetInstanceID();
    DestroyObjectImmediately(&behaviour);
    // The script's own attempt to destroy itself ends in the logged message and does not enter
    // OnDestroy again, so the event appears once.
    EXPECT_EQ(TakeEvents(), (Events{"SelfDestroying.OnDestroy"}));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    // The component rules see the behaviour being destroyed before the behaviour itself does.
    EXPECT_EQ(log.Entries()[0].message,
              "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.");
    EXPECT_EQ(m_GameObject->GetComponentCount(), 1);
}

TEST_F(ScriptBehaviourTest, ExecutionOrderComesFromTheClassAttributeAndOrdersTheUpdates)
{
    // This behaviour is added first, so the order of adding alone would not put the other one's
    // update ahead of it.
    AddScriptBehaviour(*m_GameObject, &BehaviourTests::LifeCycle::s_ManagedClass);
    MonoBehaviour& ordered = AddScriptBehaviour(*m_GameObject, &BehaviourTests::Ordered::s_ManagedClass);
    EXPECT_EQ(ordered.GetScriptCache()->executionOrder, -50);
    // Index 1 is the behaviour added first above; index 0 is the component the object already had.
    EXPECT_TRUE(IsExecutedBefore(ordered.GetInstanceID(), m_GameObject->GetComponentAtIndex(1)->GetInstanceID()));
    TakeEvents();
    RunScriptFrame(false);
    Events events = TakeEvents();
    const auto orderedUpdate = std::find(events.begin(), events.end(), "Ordered.Update");
    ASSERT_NE(orderedUpdate, events.end());
    EXPECT_LT(orderedUpdate, std::find(events.begin(), events.end(), "LifeCycle.Update"));
}

TEST_F(ScriptBehaviourTest, EngineMessagesReachTheirSlotsWithTheirArguments)
{
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::Receiver::s_ManagedClass);
    // The type record tells the receiver how to read the argument, so it has to agree with the
    // member that is filled: bool with boolValue here, float with floatValue below.
    MessageData paused = MessageData::FromInt(1, &GetSimpleTypeRecord(kSimpleTypeBool));
    paused.boolValue = true;
    m_GameObject->SendMessage(kApplicationPauseMessage, paused);
    MessageData force;
    force.type = &GetSimpleTypeRecord(kSimpleTypeFloat);
    force.floatValue = 12.5f;
    m_GameObject->SendMessage(kJointBreakMessage, force);
    MessageData none;
    m_GameObject->SendMessage(kPreCullMessage, none);
    EXPECT_EQ(TakeEvents(), (Events{"Receiver.OnApplicationPause(true)", "Receiver.OnJointBreak", "Receiver.OnPreCull"}));
    EXPECT_EQ(BehaviourTests::Receiver::s_LastFloat, 12.5f);

    // The same behaviour accepts one message and not the other, so the answer depends on the
    // message ID and not just on the object.
    EXPECT_TRUE(MonoBehaviour::AcceptsMessage(&behaviour, kPreCullMessage.id));
    EXPECT_FALSE(MonoBehaviour::AcceptsMessage(&behaviour, kApplicationQuitMessage.id));
    behaviour.SetEnabled(false);
    m_GameObject->SendMessage(kJointBreakMessage, force);
    m_GameObject->SendMessage(kPreCullMessage, none);
    EXPECT_EQ(TakeEvents(), (Events{"Receiver.OnJointBreak"})) << "options bit 4 keeps a message from disabled behaviours";
}

// Arguments are matched to the one parameter; float-to-int saturates and NaN gives 0.
TEST_F(ScriptBehaviourTest, OneArgumentCallsConvertOrRefuse)
{
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::Receiver::s_ManagedClass);
    ScriptingClassPtr klass = behaviour.GetClass();
    // Returns the exception raised by the call. Null does not prove that the method ran: a call
    // refused for its parameter count also returns null and is only logged, so callers check the
    // stored value or the log as well.
    auto call = [&](const char* method, ScriptingObjectPtr argument) {
        ScriptingExceptionPtr exception = nullptr;
        behaviour.InvokeMethodChecked(FindScriptMethodCached(klass, method), argument, &exception);
        return exception;
    };
    const int32_t seven = 7;
    // A boxed integer 7 is passed to a float parameter and arrives as 7.0.
    EXPECT_EQ(call("TakeFloat", BoxManagedValue(GetCorlibClass("System", "Int32"), &seven)), nullptr);
    EXPECT_EQ(BehaviourTests::Receiver::s_LastFloat, 7.0f);
    struct Case
    {
        float value;
        int32_t expected;
    };
    // The fraction is cut off toward zero, so -3.75 gives -3 and not -4. 3e10 lies beyond the
    // largest 32-bit integer, 2147483647, and stops there; -3e10 stops at the smallest.
    const Case cases[] = {{-3.75f, -3}, {3e10f, INT32_MAX}, {-3e10f, INT32_MIN}, {std::nanf(""), 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(call("TakeInt", BoxManagedValue(GetCorlibClass("System", "Single"), &c.value)), nullptr);
        EXPECT_EQ(BehaviourTests::Receiver::s_LastInt, c.expected) << c.value;
    }

    // Capturing starts after the conversions, so the two entries below belong to the two refused
    // calls, in their order.
    LogCapture log;
    // A null argument counts as no argument at all, which is why the message speaks of a call with
    // no parameters.
    EXPECT_EQ(call("TakeInt", nullptr), nullptr);
    EXPECT_EQ(call("TakeTwo", CreateScriptingString("x")), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "Failed to call function TakeInt of class Receiver\nCalling function TakeInt with no parameters but the function requires 1.");
    EXPECT_EQ(log.Entries()[1].message,
              "Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter but the function requires 2.");
    // A string is not parsed into a number. The count fits the one parameter, so this call is not
    // refused with a log entry but comes back with an exception.
    EXPECT_NE(call("TakeInt", CreateScriptingString("5")), nullptr) << "an unconvertible argument goes to InvokeMember, which refuses it";
    EXPECT_EQ(FindScriptMethodCached(klass, nullptr), nullptr) << "a null name never matches";
}

TEST_F(ScriptBehaviourTest, DelayedInvokeCallsByExactNameAndCancels)
{
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::Receiver::s_ManagedClass);
    behaviour.InvokeDelayed("Ping", 0.0f, 0.0f);
    behaviour.InvokeDelayed("TakeInt", 0.0f, 0.0f);
    behaviour.InvokeDelayed("Missing", 0.0f, 0.0f);
    // The same name may be pending more than once, and requests are not merged. This delay is
    // short enough to fall due in the same frame as the first, so Ping is expected twice.
    behaviour.InvokeDelayed("Ping", 0.01f, 0.0f);
    // "Pin" is only the beginning of a pending name, so it cancels nothing.
    behaviour.CancelInvoke("Pin");
    EXPECT_TRUE(behaviour.IsInvoking("Ping"));
    RunScriptFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Receiver.Ping", "Receiver.Ping"})) << "methods with parameters and missing names do nothing";
    behaviour.InvokeDelayed("Ping", 5.0f, 0.0f);
    behaviour.CancelInvoke("Ping");
    // With the long request cancelled, nothing at all may be pending: the four earlier requests
    // were used up by the frame, including the two that called nothing.
    EXPECT_FALSE(behaviour.IsInvokingAll());
}

TEST_F(ScriptBehaviourTest, EveryObjectHasOneWrapperAndADestroyedOneEqualsNull)
{
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(m_GameObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetOrCreateScriptingWrapper(m_GameObject), wrapper);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), m_GameObject);
    ScriptingObjectPtr second = NewScriptingObject(GetScriptingObjectClass(wrapper));
    // The object keeps its first wrapper: connecting another returns the existing one and leaves
    // the newcomer without a native object.
    EXPECT_EQ(ConnectScriptingWrapperToObject(second, m_GameObject), wrapper);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(second), nullptr);

    MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &BehaviourTests::LifeCycle::s_ManagedClass);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    EXPECT_EQ(GetOrCreateScriptingWrapper(&behaviour), instance) << "a behaviour's wrapper is its script instance";
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(instance), behaviour.GetInstanceID());

    DestroyObjectImmediately(m_GameObject);
    m_GameObject = nullptr;
    typedef ZelkoEngine::Object Wrapper;
    // Destroying the game object took its behaviour along, so both wrappers are checked. They
    // still exist as managed objects, but their ID is 0, they compare equal to null and they
    // convert to false.
    for (ScriptingObjectPtr gone : {wrapper, instance})
    {
        EXPECT_EQ(GetInstanceIDFromScriptingWrapper(gone), 0);
        EXPECT_TRUE(Wrapper::op_Equality(static_cast<Wrapper*>(gone), nullptr));
        EXPECT_FALSE(Wrapper::op_Implicit(static_cast<Wrapper*>(gone)));
    }
}

TEST_F(ScriptBehaviourTest, ScriptFieldsCloneByteExactlyThroughBinaryWriteAndRead)
{
    typedef BehaviourTests::Serialized Serialized;
    MonoBehaviour& source = AddScriptBehaviour(*m_GameObject, &Serialized::s_ManagedClass);
    // The script instance is reached through its native layout, so the fields can be set directly.
    // They cover a negative integer, a float, a string and a reference to an engine object.
    Serialized* fields = static_cast<Serialized*>(source.GetInstance());
    ASSERT_NE(fields, nullptr);
    fields->count = -42;
    fields->speed = 2.5f;
    fields->label = static_cast<ManagedString*>(CreateScriptingString("hero"));
    fields->target = static_cast<ZelkoEngine::GameObject*>(GetOrCreateScriptingWrapper(m_GameObject));
    const std::vector<uint8_t> bytes = WriteObjectBytes(source);
    // A behaviour without a script writes only its own data. Its smaller size shows that the
    // script fields really are in the bytes; otherwise the byte comparison below could succeed
    // with no fields written.
    MonoBehaviour* scriptless = CreateObject<MonoBehaviour>();
    m_GameObject->AddComponent(*scriptless);
    EXPECT_GT(bytes.size(), WriteObjectBytes(*scriptless).size()) << "the script fields follow the behaviour's own";

    MonoBehaviour& copy = AddScriptBehaviour(*m_GameObject, &Serialized::s_ManagedClass);
    // The two behaviours must have separate instances, or the values found in the copy would prove
    // nothing about reading.
    ASSERT_NE(copy.GetInstance(), source.GetInstance());
    ReadObjectBytes(copy, bytes);
    // Writing the copy again must give the same bytes. The checks after it look at the fields
    // themselves.
    EXPECT_EQ(WriteObjectBytes(copy), bytes);
    const Serialized* copied = static_cast<const Serialized*>(copy.GetInstance());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->count, -42);
    EXPECT_EQ(copied->speed, 2.5f);
    ASSERT_NE(copied->label, nullptr);
    EXPECT_EQ(ScriptingStringToUtf8(copied->label), core::string("hero"));
    // The reference leads back to the same game object, and as an object has one wrapper, the two
    // pointers are equal.
    EXPECT_EQ(copied->target, fields->target);
}
