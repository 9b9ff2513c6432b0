// The call of clip events on the scripts of a game object, through test scripts that record
// what they received.
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationEventCall.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace AnimationEventCallTests
{
    // Fires animation clip events at test scripts and compares the calls that arrive, as text,
    // with the calls expected. Handlers append a line to the shared list ScriptEvents(), and the
    // fixture's Fire sends one event, copies that list and empties it, so each result holds one
    // event's calls. Static pointers on EventTarget hand a test's objects to the handlers; they
    // are set before the event is fired and set back to null afterwards. Refused calls are checked
    // through LogCapture instead.
    enum class Mood : int32_t { Calm = 0, Angry = 7 };
}
ZELKO_DECLARE_MANAGED_ENUM(AnimationEventCallTests::Mood);

namespace AnimationEventCallTests
{
    // Each handler logs "EventTarget.Name(argument)" to the script event log.
    struct EventTarget : ZelkoEngine::MonoBehaviour
    {
        static Zelko::Component* s_DestroyTarget;
        // The mask DestroyNow reads while it runs, kept so that the test can compare it with the
        // mask before and after the call.
        static uint32_t s_FlagsInCall;
        // Points at a list local to one test, so it has to be reset before that list goes out of
        // scope.
        static dynamic_array<AnimationEvent>* s_Crowd;
        // Enlist dereferences this without a check, so it must be set before an "Enlist" event is
        // fired.
        static GameObject* s_Home;
        void Ping();
        void TakeFloat(float value);
        void TakeInt(int32_t value);
        void TakeString(ManagedString* value);
        void TakeMood(Mood value);
        void TakeGameObject(ZelkoEngine::GameObject* value);
        void TakeEvent(ZelkoEngine::AnimationEvent* value);
        // Has one parameter too many to be called. It still logs, so a call that got through would
        // show up in the result.
        void TakeTwo(int32_t a, int32_t b);
        // Takes a single parameter, but double is not among the accepted types, even though float
        // is.
        void TakeDouble(double value);
        void DestroyNow();
        void Enlist();
        void Crowd(ManagedString* value);
        ZELKO_MANAGED_CLASS();
    };

    // Shares the method names Ping and Enlist with EventTarget but has none of its other handlers,
    // so the class prefix in the log shows which scripts a name reached and in what order.
    struct OtherTarget : ZelkoEngine::MonoBehaviour
    {
        void Ping();
        void Enlist();
        ZELKO_MANAGED_CLASS();
    };

    Zelko::Component* EventTarget::s_DestroyTarget = nullptr;
    uint32_t EventTarget::s_FlagsInCall = 0;
    dynamic_array<AnimationEvent>* EventTarget::s_Crowd = nullptr;
    GameObject* EventTarget::s_Home = nullptr;
    void EventTarget::Ping() { ScriptEvents().push_back("EventTarget.Ping()"); }
    // std::to_string prints a float with six decimals, so 1.5 is logged as 1.500000 and the
    // expected strings must spell it that way.
    void EventTarget::TakeFloat(float value) { ScriptEvents().push_back("EventTarget.TakeFloat(" + std::to_string(value) + ")"); }
    void EventTarget::TakeInt(int32_t value) { ScriptEvents().push_back("EventTarget.TakeInt(" + std::to_string(value) + ")"); }
    void EventTarget::TakeString(ManagedString* value)
    {
        ScriptEvents().push_back("EventTarget.TakeString(" + (value != nullptr ? ManagedStringToUtf8(value) : std::string("null")) + ")");
    }
    void EventTarget::TakeMood(Mood value) { ScriptEvents().push_back("EventTarget.TakeMood(" + std::to_string(int32_t(value)) + ")"); }
    void EventTarget::TakeGameObject(ZelkoEngine::GameObject* value)
    {
        ScriptEvents().push_back(std::string("EventTarget.TakeGameObject(") + (value != nullptr ? "object" : "null") + ")");
    }
    // Logs time, method, text, float, int, options, origin and clip instance ID, in that order.
    // The last two are 0,0 for an event fired without clip information and 2,4321 when a clip with
    // ID 4321 is passed.
    void EventTarget::TakeEvent(ZelkoEngine::AnimationEvent* value)
    {
        ScriptEvents().push_back("EventTarget.TakeEvent(" + std::to_string(value->m_FireTime) + "," + ManagedStringToUtf8(value->m_TargetMethod) + "," +
                                 ManagedStringToUtf8(value->m_TextValue) + "," + std::to_string(value->m_FloatArg) + "," +
                                 std::to_string(value->m_IntArg) + "," + std::to_string(value->m_SendOptions) + "," +
                                 std::to_string(value->m_Origin) + "," + std::to_string(value->m_ControllerClipInfo.m_ClipInstanceID) + ")");
    }
    void EventTarget::TakeTwo(int32_t, int32_t) { ScriptEvents().push_back("EventTarget.TakeTwo()"); }
    void EventTarget::TakeDouble(double) { ScriptEvents().push_back("EventTarget.TakeDouble()"); }
    void EventTarget::DestroyNow()
    {
        s_FlagsInCall = GetDisallowedCallFlags();
        // The line logged after this shows that the handler ran on to its end although the
        // destruction was refused.
        DestroyObjectImmediately(s_DestroyTarget);
        ScriptEvents().push_back("EventTarget.DestroyNow()");
    }
    // Adds a script to its own game object in the middle of the walk.
    void EventTarget::Enlist()
    {
        ScriptEvents().push_back("EventTarget.Enlist()");
        // s_Home is the object whose scripts are being walked, so its component list grows during
        // the walk. OtherTarget::Enlist only logs; if it added a script as well, the walk would
        // keep finding new ones.
        AddScriptBehaviour(*s_Home, &OtherTarget::s_ManagedClass);
    }
    // Rewrites, grows and then frees the list that holds the event being fired.
    void EventTarget::Crowd(ManagedString* value)
    {
        ScriptEvents().push_back("EventTarget.Crowd(" + ManagedStringToUtf8(value) + ")");
        // The second script to run finds the list already emptied by the first, and indexing entry
        // 0 would then be out of range.
        if (s_Crowd->empty())
            return;
        (*s_Crowd)[0].functionName = "Ping";
        (*s_Crowd)[0].data = "lowered";
        // Growing from 1 entry to 65 can move the storage, after which a reference to the old
        // entry 0 is no longer valid.
        for (int i = 0; i < 64; ++i)
            s_Crowd->push_back(AnimationEvent());
        // From here the caller's reference to the fired event points at freed memory, while the
        // walk still has another script to call.
        s_Crowd->clear_dealloc();
    }
    void OtherTarget::Ping() { ScriptEvents().push_back("OtherTarget.Ping()"); }
    void OtherTarget::Enlist() { ScriptEvents().push_back("OtherTarget.Enlist()"); }
}

using namespace AnimationEventCallTests;

ZELKO_BEGIN_MANAGED_ENUM(Mood, "Assembly-CSharp.dll", "AnimationEventCallTests", "Mood")
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EventTarget, "Assembly-CSharp.dll", "AnimationEventCallTests", "EventTarget", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Ping, kManagedMethodPublic)
    ZELKO_METHOD(TakeFloat, kManagedMethodPublic)
    ZELKO_METHOD(TakeInt, kManagedMethodPublic)
    ZELKO_METHOD(TakeString, kManagedMethodPublic)
    ZELKO_METHOD(TakeMood, kManagedMethodPublic)
    ZELKO_METHOD(TakeGameObject, kManagedMethodPublic)
    ZELKO_METHOD(TakeEvent, kManagedMethodPublic)
    ZELKO_METHOD(TakeTwo, kManagedMethodPublic)
    ZELKO_METHOD(TakeDouble, kManagedMethodPublic)
    ZELKO_METHOD(DestroyNow, kManagedMethodPublic)
    ZELKO_METHOD(Enlist, kManagedMethodPublic)
    ZELKO_METHOD(Crowd, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(OtherTarget, "Assembly-CSharp.dll", "AnimationEventCallTests", "OtherTarget", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Ping, kManagedMethodPublic)
    ZELKO_METHOD(Enlist, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Only the method name is filled in; the class name is fixed, so the text fits failures on
// EventTarget alone. The tests compare the whole message, so any change in its wording has to be
// made here too.
const char kAnimationEventCallWrongShape[] =
    "Failed to call AnimationEvent %s of class EventTarget.\nThe function must have either 0 or 1 parameters and the parameter "
    "can only be: string, float, int, enum, Object and AnimationEvent.";

class AnimationEventCall : public ::testing::Test
{
protected:
    // The first clear drops what earlier code left in the shared list, the second whatever the
    // scripts logged during the frame, so a test starts with an empty list.
    void SetUp() override
    {
        ScriptEvents().clear();
        m_GameObject = &CreateActiveGameObject("Flagpole");
        m_Target = &AddScriptBehaviour(*m_GameObject, &EventTarget::s_ManagedClass);
        RunScriptFrame();
        ScriptEvents().clear();
    }
    void TearDown() override
    {
        // A test that destroys the object itself must set the pointer to null, or it would be
        // destroyed twice.
        if (m_GameObject != nullptr)
            DestroyObjectImmediately(m_GameObject);
        RunScriptFrame();
        ScriptEvents().clear();
    }
    // Gives the text, float and int arguments different values, so a mixed-up argument shows in
    // the log. The object reference keeps its default, which arrives as null. 0.25 and 1.5 are
    // exact in binary, so their printed form does not vary.
    static AnimationEvent MakeEvent(const char* function)
    {
        AnimationEvent event;
        event.time = 0.25f;
        event.functionName = function;
        event.data = "hoist";
        event.floatParameter = 1.5f;
        event.intParameter = 7;
        event.messageOptions = 1;
        return event;
    }
    // The result is limited to this event only if the list was empty before. Tests that run a
    // frame or change activation therefore clear it first.
    std::vector<std::string> Fire(const AnimationEvent& event, const void* clipInfo = nullptr)
    {
        FireAnimationEvent(event, *m_Target, nullptr, nullptr, clipInfo);
        std::vector<std::string> events = ScriptEvents();
        ScriptEvents().clear();
        return events;
    }

    GameObject* m_GameObject = nullptr;
    // A component of m_GameObject, which goes away with it and is not destroyed separately.
    MonoBehaviour* m_Target = nullptr;
};

// In the test macros a Calls{...} list stands in parentheses, because the preprocessor would
// otherwise split it at its commas.
typedef std::vector<std::string> Calls;
}

TEST_F(AnimationEventCall, EachParameterKindReceivesItsArgument)
{
    struct Case
    {
        const char* function;
        const char* call;
    };
    const Case cases[] = {
        {"Ping", "EventTarget.Ping()"},
        {"TakeFloat", "EventTarget.TakeFloat(1.500000)"},
        {"TakeInt", "EventTarget.TakeInt(7)"},
        {"TakeString", "EventTarget.TakeString(hoist)"},
        {"TakeMood", "EventTarget.TakeMood(7)"},
        {"TakeEvent", "EventTarget.TakeEvent(0.250000,TakeEvent,hoist,1.500000,7,1,0,0)"},
    };
    // Covers the whole loop, so a message from any of the cases fails the test.
    LogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(Fire(MakeEvent(c.function)), (Calls{c.call})) << c.function;
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST_F(AnimationEventCall, TheEventRecordCarriesTheAnimatorClipInformation)
{
    // Only the ID 4321 can be seen in the result; the handler does not log the 0.5.
    const ZelkoEngine::AnimatorClipInfo clip = {4321, 0.5f};
    EXPECT_EQ(Fire(MakeEvent("TakeEvent"), &clip), (Calls{"EventTarget.TakeEvent(0.250000,TakeEvent,hoist,1.500000,7,1,2,4321)"}));
}

TEST_F(AnimationEventCall, AnObjectParameterTakesOnlyAnObjectOfItsClass)
{
    AnimationEvent event = MakeEvent("TakeGameObject");
    EXPECT_EQ(Fire(event), (Calls{"EventTarget.TakeGameObject(null)"})) << "a null reference is a null argument";
    event.objectReferenceParameter = PPtr<Object>(m_GameObject->GetInstanceID());
    EXPECT_EQ(Fire(event), (Calls{"EventTarget.TakeGameObject(object)"}));

    event.objectReferenceParameter = PPtr<Object>(m_GameObject->GetTransformPtr()->GetInstanceID());
    // Opened after the two accepted calls, so the single entry expected below belongs to the
    // transform.
    LogCapture log;
    EXPECT_TRUE(Fire(event).empty()) << "a transform is no game object";
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, Format(kAnimationEventCallWrongShape, "TakeGameObject").c_str());
    EXPECT_EQ(log.Entries()[0].instanceID, m_Target->GetInstanceID());
}

TEST_F(AnimationEventCall, AMethodOfTheWrongShapeIsReportedAndNotCalled)
{
    for (const char* function : {"TakeTwo", "TakeDouble"})
    {
        // A fresh capture for each method keeps the count at one. The size is asserted before
        // entry 0 is read, which would be out of range in an empty list.
        LogCapture log;
        EXPECT_TRUE(Fire(MakeEvent(function)).empty()) << function;
        ASSERT_EQ(log.Entries().size(), 1u) << function;
        EXPECT_EQ(log.Entries()[0].message, Format(kAnimationEventCallWrongShape, function).c_str());
        // Requires the kError bits to be set but allows others beside them.
        EXPECT_EQ(log.Entries()[0].mode & kError, kError) << function;
        EXPECT_EQ(log.Entries()[0].instanceID, m_Target->GetInstanceID()) << function;
    }
    LogCapture log;
    EXPECT_TRUE(Fire(MakeEvent("NoSuchMethod")).empty());
    EXPECT_TRUE(log.Entries().empty()) << "no script having the method is no error";
}

TEST_F(AnimationEventCall, EveryScriptWithTheMethodIsCalledInComponentOrder)
{
    AddScriptBehaviour(*m_GameObject, &OtherTarget::s_ManagedClass);
    AddScriptBehaviour(*m_GameObject, &EventTarget::s_ManagedClass);
    RunScriptFrame();
    ScriptEvents().clear();
    EXPECT_EQ(Fire(MakeEvent("Ping")), (Calls{"EventTarget.Ping()", "OtherTarget.Ping()", "EventTarget.Ping()"}));
    // Through the clip's own hook, with the component as the target.
    FireAnimationEventOnObject(MakeEvent("Ping"), *m_Target, nullptr, nullptr);
    // Read straight from the shared list, as this call does not go through Fire. Fire left the
    // list empty, so only the second event's calls are in it.
    EXPECT_EQ(ScriptEvents(), (Calls{"EventTarget.Ping()", "OtherTarget.Ping()", "EventTarget.Ping()"}));
}

TEST_F(AnimationEventCall, AnInactiveGameObjectReceivesNothing)
{
    m_GameObject->Deactivate(kDefaultAwakeFromLoad);
    ScriptEvents().clear();
    EXPECT_TRUE(Fire(MakeEvent("Ping")).empty());
    m_GameObject->Activate();
    ScriptEvents().clear();
    // Firing again once the object is active shows that the silence before came from its inactive
    // state.
    EXPECT_EQ(Fire(MakeEvent("Ping")), (Calls{"EventTarget.Ping()"}));
}

TEST_F(AnimationEventCall, ImmediateDestructionIsRefusedDuringTheCall)
{
    MonoBehaviour& other = AddScriptBehaviour(*m_GameObject, &OtherTarget::s_ManagedClass);
    RunScriptFrame();
    ScriptEvents().clear();
    // Taken while the component surely exists, so the lookup at the end need not read from it.
    const InstanceID otherID = other.GetInstanceID();
    EventTarget::s_DestroyTarget = &other;
    // Puts a different flag in place first. The exact comparison during the call then shows that
    // this flag was replaced, not added to, and the one after the call that it came back.
    const uint32_t before = SetDisallowedCallFlags(kDisallowSendMessage);
    {
        LogCapture log;
        EXPECT_EQ(Fire(MakeEvent("DestroyNow")), (Calls{"EventTarget.DestroyNow()"}));
        EXPECT_EQ(EventTarget::s_FlagsInCall, uint32_t(kDisallowImmediateDestruction)) << "the mask is replaced for the call";
        EXPECT_NE(log.Text().find("Destroying components immediately is not permitted"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(GetDisallowedCallFlags(), uint32_t(kDisallowSendMessage)) << "and restored afterwards";
    SetDisallowedCallFlags(before);
    EXPECT_EQ(Object::FindObjectInMemory(otherID), &other);
    EventTarget::s_DestroyTarget = nullptr;
}

TEST_F(AnimationEventCall, HandlersMayChangeTheComponentsAndTheEventList)
{
    // A script added by a handler joins the walk, which goes by index over the live list.
    EventTarget::s_Home = m_GameObject;
    const Calls enlisted = Fire(MakeEvent("Enlist"));
    EventTarget::s_Home = nullptr;
    EXPECT_EQ(enlisted, (Calls{"EventTarget.Enlist()", "OtherTarget.Enlist()"}));
    // The transform, the fixture's EventTarget and the OtherTarget that the handler added.
    EXPECT_EQ(m_GameObject->GetComponentCount(), 3);

    // The event fired is an entry of a list the first handler rewrites and frees: the second
    // script still receives the event as it was.
    AddScriptBehaviour(*m_GameObject, &EventTarget::s_ManagedClass);
    RunScriptFrame();
    ScriptEvents().clear();
    dynamic_array<AnimationEvent> crowd;
    crowd.push_back(MakeEvent("Crowd"));
    EventTarget::s_Crowd = &crowd;
    // Passes a reference into the list itself, and Fire makes no copy. Two "Crowd(hoist)" lines
    // mean the second EventTarget got neither the new name "Ping" nor the new text "lowered". The
    // OtherTarget between them has no Crowd method and logs nothing.
    const Calls calls = Fire(crowd[0]);
    EventTarget::s_Crowd = nullptr;
    EXPECT_EQ(calls, (Calls{"EventTarget.Crowd(hoist)", "EventTarget.Crowd(hoist)"}));
}
