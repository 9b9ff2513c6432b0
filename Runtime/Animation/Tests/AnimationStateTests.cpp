// The legacy animation state: time wrapping by mode, advancing with fades and the end-of-clip
// fade-out, and the walk of the clip's events in each direction, with handlers that set the time
// or the speed.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Tests/Support/LegacyClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace AnimationStateTests
{
    // Each handler logs the event's float argument; Jump and Halt also act on the playing state.
    struct Marker : ZelkoEngine::MonoBehaviour
    {
        // Static because the behaviour is created by AddScriptBehaviour and the tests keep no
        // pointer to it. SetUp points both at members of the running fixture and TearDown clears
        // them, so a handler may run only between the two.
        static std::vector<float>* s_Fired;
        static AnimationState* s_State;
        void Mark(float value) { s_Fired->push_back(value); }
        // The new time, 0.3, lies between the events at 0.2 and 0.4 that the test places, so the
        // later event is still ahead after the jump.
        void Jump(float value)
        {
            s_Fired->push_back(value);
            s_State->SetTime(0.3f);
        }
        void Halt(float value)
        {
            s_Fired->push_back(value);
            s_State->SetSpeed(0.0f);
        }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<float>* Marker::s_Fired = nullptr;
    AnimationState* Marker::s_State = nullptr;
}
using namespace AnimationStateTests;

// These are the names that the events' functionName strings use to reach the handlers.
ZELKO_BEGIN_MANAGED_CLASS(Marker, "Assembly-CSharp.dll", "AnimationStateTests", "Marker", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Mark, kManagedMethodPublic)
    ZELKO_METHOD(Jump, kManagedMethodPublic)
    ZELKO_METHOD(Halt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// A clip of the given length on an object with an Animation and the marker script; states made
// here start at global time 0.
class StateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = CreateGameObject("Actor", true, "Transform", "Animation", nullptr);
        m_Owner = m_Object->QueryComponent<Animation>();
        AddScriptBehaviour(*m_Object, &Marker::s_ManagedClass);
        RunScriptFrame();
        m_Clip = CreateObject<AnimationClip>();
        Marker::s_Fired = &m_Fired;
        Marker::s_State = &m_State;
    }
    void TearDown() override
    {
        Marker::s_Fired = nullptr;
        Marker::s_State = nullptr;
        DestroyObjectImmediately(m_Clip);
        DestroyObjectImmediately(m_Object);
        RunScriptFrame();
    }
    // The clip gets its range and events before Init ties the state to it. Enabling at global time
    // 0 makes global and state time run together until a test changes the time or the speed, and
    // the full weight is set without a fade.
    void Start(float length, int32_t wrapMode, std::initializer_list<std::pair<float, const char*>> events = {})
    {
        LegacyClip::GiveRange(*m_Clip, length);
        for (const std::pair<float, const char*>& e : events)
        {
            AnimationEvent event;
            event.time = e.first;
            event.functionName = e.second;
            // The parameter repeats the event's time, so m_Fired reads as the list of event times
            // in firing order.
            event.floatParameter = e.first;
            m_Clip->AddEvent(event);
        }
        m_State.Init(core::string("Clip"), m_Clip, wrapMode, false, 0.0);
        m_State.SetEnabled(true, 0.0);
        m_State.SetWeightImmediate(1.0f, false);
    }
    // Takes an absolute global time, not a step: Advance(0.25) followed by Advance(0.5) moves the
    // state by 0.25 each. The result is true when the update stopped the state.
    bool Advance(double to) { return m_State.UpdateTime(m_Owner, to); }

    GameObject* m_Object = nullptr;
    Animation* m_Owner = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimationState m_State;
    std::vector<float> m_Fired;
};
class AnimationStateTime : public StateFixture
{
};
class AnimationStateEvents : public StateFixture
{
};
}

TEST_F(AnimationStateTime, TimesWrapByMode)
{
    struct Case
    {
        int32_t mode;
        float start, stop, time, wrapped;
    };
    // Ping-pong runs backward in odd cycles. Over a length of 2, time 2.5 is 0.5 into cycle 1 and
    // gives 2 - 0.5 = 1.5, 4.5 is 0.5 into cycle 2 and gives 0.5, and -0.5 lies in cycle -1 and
    // gives 0.5. Loop keeps the direction, so -0.5 becomes 1.5.
    const Case cases[] = {
        {AnimationState::kWrapDefault, 0, 2, 2.5f, 2.5f},
        {AnimationState::kWrapDefault, 0, 2, -1.0f, -1.0f},
        {AnimationState::kWrapClamp, 0, 2, 2.5f, 2.0f},
        {AnimationState::kWrapClamp, 0, 2, -0.5f, 0.0f},
        {AnimationState::kWrapClampForever, 0, 2, 7.0f, 2.0f},
        {AnimationState::kWrapLoop, 0, 2, 2.5f, 0.5f},
        {AnimationState::kWrapLoop, 0, 2, -0.5f, 1.5f},
        {AnimationState::kWrapPingPong, 0, 2, 2.5f, 1.5f},
        {AnimationState::kWrapPingPong, 0, 2, 4.5f, 0.5f},
        {AnimationState::kWrapPingPong, 0, 2, -0.5f, 0.5f},
        {AnimationState::kWrapLoop, 0, 2, 1.0f, 1.0f},  // inside the range nothing changes
        {3, 0, 2, 5.0f, 5.0f},                           // an invalid mode leaves the time
        {AnimationState::kWrapLoop, 0, 0, 3.0f, 0.0f},   // a clip without length wraps to its start
        {AnimationState::kWrapPingPong, 0, 0, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = CreateObject<AnimationClip>();
        LegacyClip::GiveRange(*clip, c.stop);
        AnimationState state;
        state.Init(core::string("Clip"), clip, c.mode, false, 0.0);
        state.SetTime(c.time);
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.wrapped) << c.mode << " at " << c.time << " over " << c.stop;
        // The cycle rounds down and not toward zero: -0.5 over 2 is -0.25, which is cycle -1. The
        // answer does not depend on the wrap mode, and a clip without length is in cycle 0 instead
        // of dividing by 0.
        EXPECT_EQ(state.GetPingPongCycle(c.time), c.stop > 0 ? int64_t(std::floor(c.time / c.stop)) : 0);
        DestroyObjectImmediately(clip);
    }
}

TEST_F(AnimationStateEvents, ALoopingStepWrapsAndFiresTheEventsPassedInOrder)
{
    Start(2.0f, AnimationState::kWrapLoop, {{0.2f, "Mark"}, {1.8f, "Mark"}});
    m_State.SetTime(1.5f);
    // Enabling again at 10 moves the state's global reference there, so the update to 11 is a step
    // of 1 second and not of 11.
    m_State.SetEnabled(false, 0.0);
    m_State.SetEnabled(true, 10.0);
    EXPECT_FALSE(Advance(11.0));
    // The stored time keeps counting past the end, 1.5 + 1 = 2.5; only the wrapped time folds back
    // to 0.5. The step passes 1.8 and then 2.2, which is the event at 0.2 of the next round.
    EXPECT_DOUBLE_EQ(m_State.GetTime(), 2.5);
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.5f);
    EXPECT_EQ(m_Fired, (std::vector<float>{1.8f, 0.2f}));
    m_Fired.clear();
    m_State.SetSpeed(-1.0f);
    Advance(12.0); // back from 0.5 past the start to 1.5
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 1.5f);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.2f, 1.8f})) << "backward, over the loop's start";
}

TEST_F(AnimationStateEvents, APingPongTurnFiresTheEventAtTheStopOnce)
{
    Start(1.0f, AnimationState::kWrapPingPong, {{0.5f, "Mark"}, {1.0f, "Mark"}});
    Advance(0.75);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.5f}));
    // The step goes from 0.75 to 1.25 and touches the stop from both sides, yet the event there
    // must fire once.
    Advance(1.25); // up to the stop, turned, back to 0.75
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.75f);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.5f, 1.0f}));
    // State time 1.75 is 0.75 into the backward cycle, so the wrapped time is 0.25, and the event
    // at 0.5 fires a second time on the way down.
    Advance(1.75); // on back down past 0.5
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.25f);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.5f, 1.0f, 0.5f}));
}

TEST_F(AnimationStateTime, AClampedStateStopsOnTheFirstStepPastItsEnd)
{
    Start(1.0f, AnimationState::kWrapClamp, {{1.0f, "Mark"}});
    EXPECT_FALSE(Advance(1.0)) << "reaching the stop exactly is not past it";
    EXPECT_TRUE(m_State.IsEnabled());
    EXPECT_EQ(m_Fired, (std::vector<float>{1.0f}));
    EXPECT_TRUE(Advance(1.1));
    EXPECT_FALSE(m_State.IsEnabled());
    EXPECT_FLOAT_EQ(m_State.GetWeight(), 0.0f);
    EXPECT_EQ(m_Fired.size(), 1u) << "the event at the stop fired once";

    // Its pose at the stop is applied once more, at the blending's threshold weight.
    m_State.BeginStoppedPose();
    // Between BeginStoppedPose and EndStoppedPose the finished state counts as enabled, stands at
    // its stop and has a weight above 0, so that blending takes it in. The two calls belong
    // together: the second disables the state again and leaves its time at 0.
    EXPECT_TRUE(m_State.IsEnabled());
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 1.0f);
    EXPECT_GT(m_State.GetWeight(), 0.0001f);
    m_State.EndStoppedPose();
    EXPECT_FALSE(m_State.IsEnabled());
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.0f);
}

TEST_F(AnimationStateTime, FadesMoveTheWeightAndTheEndFadeStartsItsLengthBeforeTheEnd)
{
    Start(2.0f, AnimationState::kWrapDefault);
    m_State.SetWeightImmediate(0.0f, false);
    // A fade of 0.5 seconds from 0 to 1 changes the weight by 2 per second, so it is 0.5 at 0.25
    // and 1 at 0.5. The fading flag stays set until a step goes beyond the target.
    m_State.FadeTo(1.0f, 0.5f, false);
    Advance(0.25);
    EXPECT_FLOAT_EQ(m_State.GetWeight(), 0.5f);
    Advance(0.5);
    EXPECT_FLOAT_EQ(m_State.GetWeight(), 1.0f) << "reaching the target exactly is not completion";
    EXPECT_NE(m_State.GetFlags() & AnimationState::kFading, 0);
    Advance(0.6);
    EXPECT_EQ(m_State.GetFlags() & AnimationState::kFading, 0);
    EXPECT_FLOAT_EQ(m_State.GetWeight(), 1.0f);

    // The clip is 2 long, so a fade-out of 0.5 begins at 1.5. At 1.6 the weight falls by 2 × (0.1
    // past the start + 0.1 of the step) = 0.4, leaving 0.6. The step to 2.1 would take off another
    // 1.0, which passes 0 and stops the state.
    m_State.SetFadeLength(0.5f);
    EXPECT_FALSE(Advance(1.5)) << "the fade-out starts after 1.5";
    EXPECT_FLOAT_EQ(m_State.GetWeight(), 1.0f);
    EXPECT_FALSE(Advance(1.6)); // advanced by the time past its start and by the step
    EXPECT_NEAR(m_State.GetWeight(), 0.6f, 1e-5f);
    EXPECT_TRUE(Advance(2.1)) << "stopped when the weight passed 0";
    EXPECT_FALSE(m_State.IsEnabled());

    // A fade of no length is immediate; a slower fade toward the same target keeps the faster.
    m_State.SetWeightImmediate(0.0f, false);
    m_State.FadeTo(1.0f, 0.0f, false);
    // The end fade disabled the state, so it is enabled again at global time 3. Its time goes back
    // to 0 as well, which keeps this step away from the fade-out that starts at 1.5.
    m_State.SetEnabled(true, 3.0);
    m_State.SetTime(0.0f);
    Advance(3.01);
    EXPECT_FLOAT_EQ(m_State.GetWeight(), 1.0f);
}

TEST_F(AnimationStateTime, ASpeedOfZeroAndAnInvalidModeMoveNothing)
{
    Start(2.0f, AnimationState::kWrapLoop, {{0.5f, "Mark"}});
    m_State.SetSpeed(0.0f);
    // The standing state still uses up this second: the next update to 1.5 is a step of 0.5, as
    // the wrapped time there shows.
    Advance(1.0);
    EXPECT_DOUBLE_EQ(m_State.GetTime(), 0.0);
    EXPECT_TRUE(m_Fired.empty());

    m_State.SetSpeed(1.0f);
    m_State.SetWrapMode(3);
    LogCapture log;
    // An invalid mode does not stop the clock. The time moves on unwrapped to 0.5, and the update
    // logs one message.
    Advance(1.5);
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.5f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unknown wrapMode");
}

TEST_F(AnimationStateEvents, AHandlerThatSetsTheTimeEndsTheStepsEvents)
{
    Start(2.0f, AnimationState::kWrapDefault, {{0.2f, "Jump"}, {0.4f, "Mark"}});
    // The step would end at 0.5 and pass both events. The jump inside the first handler replaces
    // that end, so the state stays at 0.3 and the next step of 0.4 runs from there to 0.7, over
    // 0.4.
    Advance(0.5);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.2f})) << "the event after the jump does not fire in this step";
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.3f) << "the handler's time stands";
    Advance(0.9);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.2f, 0.4f})) << "found again from the new time";
}

TEST_F(AnimationStateEvents, AHandlerThatStopsTheSpeedPausesOnItsEvent)
{
    Start(2.0f, AnimationState::kWrapDefault, {{0.2f, "Halt"}, {0.4f, "Mark"}});
    // The step is cut short at the event: the time is 0.2 and not 0.5. After the speed returns,
    // the step of 0.3 reaches 0.5 and passes 0.4, and the paused cursor keeps the event at 0.2
    // from being found again.
    Advance(0.5);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.2f}));
    EXPECT_FLOAT_EQ(m_State.GetWrappedTime(), 0.2f);
    EXPECT_FLOAT_EQ(float(m_State.GetTime()), 0.2f) << "the state stands on the event";
    EXPECT_EQ(m_State.GetEventCursorState(), AnimationState::kEventPaused);
    m_State.SetSpeed(1.0f);
    Advance(0.8);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.2f, 0.4f})) << "the pausing event does not fire again";
}

TEST_F(AnimationStateEvents, AnInactiveObjectGetsNoEventsButTheCursorMovesOn)
{
    Start(2.0f, AnimationState::kWrapDefault, {{0.2f, "Mark"}, {0.6f, "Mark"}});
    m_Object->Deactivate(0);
    // The time and the event cursor advance while the object is inactive, so the event at 0.2 is
    // lost and not delivered late. After activation the step from 0.5 to 1.0 fires only 0.6.
    Advance(0.5);
    EXPECT_TRUE(m_Fired.empty());
    m_Object->Activate();
    Advance(1.0);
    EXPECT_EQ(m_Fired, (std::vector<float>{0.6f}));
}
