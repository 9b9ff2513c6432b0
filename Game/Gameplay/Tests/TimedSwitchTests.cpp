// The timed switch by start mode, turned on by a ball (restarting its full time), running out one
// frame after its countdown, with and without its fill bar and hint popup; a duration of 0 or less
// gives an empty fill, never a non-finite one.
#include <cmath>
#include <string>
#include <vector>
#include "Game/Gameplay/Puzzles/TimedSwitch.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScreenTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace TimedSwitchTests
{
// Records the switch's messages in the order they come.
struct SwitchTarget : ZelkoEngine::MonoBehaviour
{
    // Static, so all targets write to one list. It outlives a test, hence the clearing in SetUp
    // and at the start of each round in the tests that loop over several switches.
    static std::vector<std::string> s_Heard;
    void OnSwitchStartOn() { s_Heard.push_back("start on"); }
    void OnSwitchStartOff() { s_Heard.push_back("start off"); }
    void OnActivate() { s_Heard.push_back("activated"); }
    void OnSwitchRunOut() { s_Heard.push_back("run out"); }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> SwitchTarget::s_Heard;

// The behaviour the switch enables and disables.
struct Switched : ZelkoEngine::MonoBehaviour
{
    // Has no behaviour of its own; the tests only read its enabled flag.
    ZELKO_MANAGED_CLASS();
};
}

using TimedSwitchTests::Switched;
using TimedSwitchTests::SwitchTarget;

// Registers the four handlers under the names of the messages the switch sends. A new message
// needs both a handler above and a line here.
ZELKO_BEGIN_MANAGED_CLASS(SwitchTarget, "Assembly-CSharp.dll", "TimedSwitchTests", "SwitchTarget", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnSwitchStartOn, kManagedMethodPublic)
    ZELKO_METHOD(OnSwitchStartOff, kManagedMethodPublic)
    ZELKO_METHOD(OnActivate, kManagedMethodPublic)
    ZELKO_METHOD(OnSwitchRunOut, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Switched, "Assembly-CSharp.dll", "TimedSwitchTests", "Switched", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()

namespace
{
using Heard = std::vector<std::string>;

// Fixture for driving a switch without any real collision: the tests pass the ball's or the
// crate's collider straight to OnTriggerEnter and advance time with Frame. Switch() builds the
// object under test and leaves its helpers in the members, where the next call replaces them.
class TimedSwitchTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_PhysicsScene.Begin();
        SwitchTarget::s_Heard.clear();
        // The ball has the game's ball name and tag; the crate below has neither and stands for
        // everything that must not turn the switch on.
        ZGameObject* ball = Make(GameNames::BallName, GameNames::BallTag);
        AddComponentsByName(*static_cast<::GameObject*>(ball->GetNativePointer()), "SphereCollider", nullptr);
        m_Ball = ball->GetComponent<ZelkoEngine::Collider>();
        ZGameObject* crate = Make("Crate");
        AddComponentsByName(*static_cast<::GameObject*>(crate->GetNativePointer()), "BoxCollider", nullptr);
        m_Crate = crate->GetComponent<ZelkoEngine::Collider>();
        // Two frames so that the clock's steps are all of 0.25 s from here on.
        Frame(2);
    }

    void TearDown() override
    {
        // The reverse order of SetUp: the physics scene stays up while the base class tears down,
        // since the ball and the crate carry colliders.
        ScreenTest::TearDown();
        m_PhysicsScene.End();
    }

    // A switch of the start mode and duration, with a fill bar and a hint popup when asked. The bar
    // is only shown and filled here: its own start and drawing are the in-level screens' tests.
    TimedSwitch* Switch(int32_t startMode, float duration, bool withBar, bool withPopup)
    {
        ZGameObject* holder = Make("TimedSwitch");
        holder->AddComponent<ZelkoEngine::Animation>();
        TimedSwitch* timed = holder->AddComponent<TimedSwitch>();
        // The fields are filled in before the caller's next Frame, in which the switch starts and
        // reads them.
        timed->startMode = startMode;
        timed->duration = duration;
        timed->target = Make("SwitchTarget");
        timed->target->AddComponent<SwitchTarget>();
        m_Switched = Make("Switched")->AddComponent<Switched>();
        timed->switchedBehaviour = m_Switched;
        m_Bar = nullptr;
        if (withBar)
        {
            m_Bar = Make("FillBar")->AddComponent<FillBarHud>();
            m_Bar->set_enabled(false);
            // No real fill is negative, so a bar still at -1 has not been written to by the
            // switch.
            m_Bar->SetFill(-1.0f);
            timed->fillBar = m_Bar;
        }
        m_Popup = nullptr;
        if (withPopup)
        {
            m_Popup = Make("SwitchHint")->AddComponent<HintPopup>();
            // Starts unarmed, so an armed popup later on can only be the switch's doing.
            m_Popup->armedAtStart = false;
            timed->hintPopup = m_Popup;
        }
        return timed;
    }

    PropsTestSupport::PhysicsSceneForTest m_PhysicsScene;
    ZelkoEngine::Collider* m_Ball = nullptr;
    ZelkoEngine::Collider* m_Crate = nullptr;
    Switched* m_Switched = nullptr;
    FillBarHud* m_Bar = nullptr;
    HintPopup* m_Popup = nullptr;
};

TEST_F(TimedSwitchTest, TheStartModeDecidesWhetherTheSwitchStartsOffOrRunsItsDurationDownAndOut)
{
    struct Case
    {
        int32_t startMode;
        bool startsOff;
    };
    // Only mode 1 starts off. The values 2 and -1 show that any other number, not just 0, counts
    // as on.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}})
    {
        SCOPED_TRACE("start mode " + std::to_string(c.startMode));
        SwitchTarget::s_Heard.clear();
        LogCapture log;
        TimedSwitch* timed = Switch(c.startMode, 1.0f, true, false);
        Frame();
        EXPECT_EQ(SwitchTarget::s_Heard, Heard{c.startsOff ? "start off" : "start on"});
        // The animation has no clips: it names the one asked for in its complaint.
        EXPECT_EQ(log.CountLines(c.startsOff ? "'SwitchStartOff'" : "'SwitchStartOn'"), 1);
        EXPECT_EQ(timed->off, c.startsOff);
        EXPECT_EQ(m_Switched->get_enabled(), !c.startsOff);
        EXPECT_EQ(m_Bar->IsVisible(), !c.startsOff);
        if (c.startsOff)
        {
            // 12 frames are 3 s, three times the duration, so a countdown running by mistake would
            // have ended by now.
            Frame(12);
            EXPECT_EQ(SwitchTarget::s_Heard.size(), 1u) << "waits for a ball";
            EXPECT_FLOAT_EQ(m_Bar->fill, -1.0f) << "an off switch leaves the bar alone";
        }
        else
        {
            // 1 s in frames of 0.25 s: the start frame's update and three more count it down.
            EXPECT_FLOAT_EQ(m_Bar->fill, 0.75f);
            // The fill goes 0.75, 0.5, 0.25, 0. Reaching 0 sends nothing yet; the following frame
            // finds no time left and turns the switch off.
            Frame(3);
            EXPECT_FLOAT_EQ(m_Bar->fill, 0.0f);
            EXPECT_EQ(SwitchTarget::s_Heard.size(), 1u) << "runs out one frame after the countdown";
            Frame();
            EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start on", "run out"}));
            EXPECT_EQ(log.CountLines("'SwitchRunOut'"), 1);
            EXPECT_TRUE(timed->off);
            EXPECT_FALSE(m_Switched->get_enabled());
            EXPECT_FALSE(m_Bar->IsVisible());
            Frame(4);
            EXPECT_EQ(SwitchTarget::s_Heard.size(), 2u) << "off until a ball comes";
        }
        // Keeps this switch from updating during the next case and adding its messages to the
        // shared list.
        Destroy(timed->get_gameObject());
    }
}

TEST_F(TimedSwitchTest, ABallTurnsTheSwitchOnWithAFullBarThatFallsLinearlyAndARepeatRestartsTheTime)
{
    AddThemesAndHintScreen();
    // A clip of its own lets OneShotsOf count just the plays of this sound.
    m_Sound->spawnerPropHitClip = NewClip();
    TimedSwitch* timed = Switch(1, 2.0f, true, true);
    Frame();
    timed->OnTriggerEnter(m_Crate);
    EXPECT_TRUE(timed->off) << "only a ball turns it on";
    EXPECT_EQ(OneShotsOf(m_Sound->spawnerPropHitClip), 0u);
    EXPECT_FALSE(m_Popup->armed);

    // Capturing starts after the first frame, which leaves out the complaint about the start
    // animation.
    LogCapture log;
    timed->OnTriggerEnter(m_Ball);
    EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start off", "activated"}));
    EXPECT_EQ(log.CountLines("'SwitchActivated'"), 1);
    EXPECT_EQ(OneShotsOf(m_Sound->spawnerPropHitClip), 1u) << "the switch's sound";
    EXPECT_FALSE(timed->off);
    EXPECT_TRUE(m_Switched->get_enabled());
    EXPECT_TRUE(m_Bar->IsVisible());
    EXPECT_TRUE(m_Popup->armed) << "the hint is asked for";
    EXPECT_FLOAT_EQ(timed->remaining, 2.0f);
    std::vector<float> fills;
    // Each frame takes 0.25 s of 2 s, or 0.125 of the bar. These steps are exact in binary, so the
    // fills can be compared for equality.
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        fills.push_back(m_Bar->fill);
    }
    EXPECT_EQ(fills, (std::vector<float>{0.875f, 0.75f, 0.625f, 0.5f}));

    // 1 s is left at this point. The restart sets the time back to 2 s rather than adding to it,
    // and sends "activated" again although the switch is already on.
    timed->OnTriggerEnter(m_Ball);
    EXPECT_FLOAT_EQ(timed->remaining, 2.0f) << "a second ball restarts the full time";
    // 8 frames of 0.25 s use up the 2 s exactly; the run-out message is due only in the frame
    // after them.
    Frame(8);
    EXPECT_FLOAT_EQ(m_Bar->fill, 0.0f);
    EXPECT_EQ(SwitchTarget::s_Heard.back(), "activated");
    Frame();
    EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start off", "activated", "activated", "run out"}));
    EXPECT_FALSE(m_Bar->IsVisible());
}

TEST_F(TimedSwitchTest, WithoutAFillBarOrAHintPopupTheSwitchRunsTheSame)
{
    TimedSwitch* timed = Switch(1, 0.5f, false, false);
    Frame();
    timed->OnTriggerEnter(m_Ball);
    // Two frames count the 0.5 s down to 0 and the third runs out, the same timing as with a bar.
    Frame(2);
    EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start off", "activated"}));
    Frame();
    EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start off", "activated", "run out"}));
    EXPECT_FALSE(m_Switched->get_enabled());
}

TEST_F(TimedSwitchTest, ADurationOfZeroOrLessGivesAnEmptyFillAndRunsOutAtTheNextFrame)
{
    for (float duration : {0.0f, -3.0f})
    {
        SCOPED_TRACE(duration);
        SwitchTarget::s_Heard.clear();
        TimedSwitch* timed = Switch(0, duration, true, false);
        Frame();
        EXPECT_TRUE(std::isfinite(m_Bar->fill));
        EXPECT_EQ(m_Bar->fill, 0.0f);
        // Start and the first update share a frame. With no time to count down, that update
        // already runs the switch out, so both messages arrive together.
        EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start on", "run out"})) << "nothing to count down";
        Destroy(timed->get_gameObject());
    }
    struct Case
    {
        float remaining;
        float duration;
        float fill;
    };
    const float nan = std::nanf("");
    // Plain division would give NaN for 0 of 0 and infinity for 5 of 0. A NaN duration must give 0
    // as well; since NaN fails every ordering comparison, a check for "0 or less" alone would let
    // it through. The last two cases are ordinary fractions: 0.5 of 2 is 0.25 and 2 of 2 is 1.
    for (const Case& c : {Case{0, 0, 0}, Case{0, -1, 0}, Case{5, 0, 0}, Case{1, nan, 0}, Case{0.5f, 2, 0.25f}, Case{2, 2, 1}})
    {
        SCOPED_TRACE(std::to_string(c.remaining) + " of " + std::to_string(c.duration));
        EXPECT_EQ(TimedSwitch::FillOf(c.remaining, c.duration), c.fill);
    }
}

TEST_F(TimedSwitchTest, TheUnusedRunOutRoutineTurnsTheSwitchOffAfterItsDuration)
{
    TimedSwitch* timed = Switch(0, 0.5f, false, false);
    Frame();
    // At 0.25 s a frame, 100 s last 400 frames, so a run-out within the next three can only come
    // from the coroutine.
    timed->remaining = 100.0f; // the countdown stays out of the way
    timed->StartCoroutine(timed->RunOutLater());
    Frame();
    EXPECT_FALSE(timed->off);
    // The routine waits the duration of 0.5 s: still on after one frame, off by the third. The
    // single "run out" shows that the countdown did not report a second time.
    Frame(2);
    EXPECT_TRUE(timed->off);
    EXPECT_EQ(SwitchTarget::s_Heard, (Heard{"start on", "run out"}));
}
}
