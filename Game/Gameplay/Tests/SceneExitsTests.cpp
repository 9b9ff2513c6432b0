// The level exits: one overlay and one load however often they are asked, their waits in game
// time, the quit marker, and the counted exit's hint and once-flag.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Tables/TextSlotDefaults.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/SceneExits/CountedExit.h"
#include "Game/Gameplay/SceneExits/MenuReturn.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ScreenTestSupport;

namespace
{
// Puts the menu return and the counted exit on one object and reads what they do from the
// overlay's flag, the once-flags and the log. A load attempt is counted by the "couldn't be
// loaded" line it leaves. Tests move game time with Wait, four frames to the second, and clear the
// overlay's flag by hand to see whether a later request raises it again.
class SceneExitsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        AddThemesAndHintScreen();
        ZelkoEngine::GameObject* exits = Make("Exits");
        m_MenuReturn = exits->AddComponent<MenuReturn>();
        m_CountedExit = exits->AddComponent<CountedExit>();
        m_Hint = Make("Exit hint")->AddComponent<HintPopup>();
        m_Hint->textKey = Text("HintPlain");
        m_CountedExit->hintPopup = m_Hint;
        Frame(2); // Start, and the clock's first measured frame
    }

    // Frames of 0.25 s.
    void Wait(int frames) { m_Time.RunScriptFrames(frames, 0.25); }

    MenuReturn* m_MenuReturn = nullptr;
    CountedExit* m_CountedExit = nullptr;
    HintPopup* m_Hint = nullptr;
};
}

TEST_F(SceneExitsTest, TwoGoToMenuMessagesShowTheOverlayAndLoadTheMenuOnceAfterOneSecond)
{
    LogCapture log;
    EXPECT_EQ(m_CountedExit->delay, 8.0f);
    m_MenuReturn->get_gameObject()->SendMessage(Text("GoToMenu"));
    EXPECT_TRUE(m_Overlay->isShown) << "at once";
    // The flag can't tell one showing from two, so it is lowered here and must stay down after the
    // second message.
    m_Overlay->isShown = false;
    m_MenuReturn->get_gameObject()->SendMessage(Text("GoToMenu"));
    EXPECT_FALSE(m_Overlay->isShown) << "the second request ends at once";
    // Three frames are 0.75 s, inside the one-second wait; the next two bring the total to 1.25 s,
    // past the load.
    Wait(3);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);
    Wait(2);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
    // Counts failures of whatever scene, so a load of some other scene beside the menu would show
    // here.
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 1u);
}

TEST_F(SceneExitsTest, TwoFinishCallsWithinTheDelayShowOneOverlayAndLoadEntry1Once)
{
    LogCapture log;
    m_CountedExit->Finish();
    EXPECT_TRUE(m_Hint->IsShowing()) << "the exit's hint";
    EXPECT_TRUE(m_OnceFlags->IsSet(0));
    EXPECT_TRUE(m_CountedExit->busy) << "taken at the first step";
    Wait(4);
    m_CountedExit->Finish();
    Wait(4 * 7 - 1); // 7.75 s after the first
    EXPECT_FALSE(m_Overlay->isShown) << "the overlay waits the delay";
    Wait(1);
    EXPECT_TRUE(m_Overlay->isShown);
    m_Overlay->isShown = false;
    // Runs on to 12 s. The second call came at 1 s, so a wait of its own would end at 9 s and
    // raise the overlay again within these frames.
    Wait(4 * 4);
    EXPECT_FALSE(m_Overlay->isShown) << "no second overlay";
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry1)), 1u);
}

TEST_F(SceneExitsTest, AQuitMarkerQuitsAfterTheDelayAndTheOverlaysSecondAndTimeScale0HoldsTheWait)
{
    LogCapture log;
    // Starts the load routine by name with the marker where a scene name would go. The 36 frames
    // that follow are 9 s: the delay of 8 s and the overlay's one second.
    m_CountedExit->StartCoroutine(Text(GameNames::LoadSceneMethodName), Text(GameNames::QuitMarker));
    Wait(4 * 9 - 1);
    EXPECT_EQ(CountLines(log, GameNames::QuitLogLine), 0u) << "8.75 s";
    Wait(1);
    EXPECT_EQ(CountLines(log, GameNames::QuitLogLine), 1u) << "9 s";
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);

    ZelkoEngine::Time::set_timeScale(0.0f);
    m_MenuReturn->GoToMenu();
    // Eight frames would be 2 s at normal scale, twice the menu's wait.
    Wait(8);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u) << "a time scale of 0 holds the wait";
    ZelkoEngine::Time::set_timeScale(1.0f);
    Wait(5);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 1u);
}

TEST_F(SceneExitsTest, TheOnceFlagStaysSetWhateverHappensToTheLoad)
{
    // The flag is set within this call, before the delay, so destroying the exit can't take it
    // back.
    m_CountedExit->Finish();
    Destroy(m_CountedExit->get_gameObject()); // the exit ends before its load
    Wait(2);
    m_OnceFlags->Reload();
    EXPECT_TRUE(m_OnceFlags->IsSet(0)) << "saved";
}
