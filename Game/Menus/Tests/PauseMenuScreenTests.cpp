/*
 * Drives the pause menu and the leave question together through simulated clicks, with both
 * screens following the match's state: 0 in play, 1 paused, 2 asking about a restart, 3 asking
 * about an exit. Open builds the scene and pauses it; a test then clicks or sets the state, and
 * checks the drawing, the time scale and the stored records. Scene loads happen after a wait, so
 * tests run frames before counting the failure line each load logs. The scene's name decides
 * whether there is a restart button, which world is loaded and whether leaving records anything.
 */
#include <gtest/gtest.h>
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/PauseMenu/LevelExitScreen.h"
#include "Game/Menus/PauseMenu/PauseMenuScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Runtime/Misc/TimeManager.h"

using namespace ScreenTestSupport;

namespace
{
// A paused level (or another scene with a match) with the pause menu and the leave question, the
// level results and the objects they look at.
class PauseMenuTest : public ScreenTest
{
protected:
    // Builds the scene and leaves it in state 1 with the time stopped. The name must be set first,
    // as the menus depend on it. Objects other screens look up are created before the two menus,
    // and mostly disabled, so they can be found without running or drawing.
    void Open(const char* sceneName)
    {
        SetSceneName(sceneName);
        AddMatch();
        m_Results = Make(GameNames::ResultsObjectName)->AddComponent<LevelResults>();
        m_Results->set_enabled(false);
        Make(GameNames::GoalCounterObjectName);
        // The scanner looks its services up as it wakes, enabled or not.
        Make(GameNames::EffectsObjectName)->AddComponent<EffectSpawner>()->set_enabled(false);
        Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>()->set_enabled(false);
        Make(GameNames::ItemCounterObjectName)->AddComponent<ChildCounterA>()->set_enabled(false);
        Make(GameNames::CountedParentObjectName);
        // Only the counter's display: it draws nothing here.
        Make(GameNames::CountDisplayObjectName)->AddComponent<CollectCounterScreen>()->set_enabled(false);

        m_Menu = Make("PauseMenu")->AddComponent<PauseMenuScreen>();
        ManagedArrayOf<GuiRectSpec*>* menu = NewLayout(PauseMenuScreen::kSlotCount);
        menu->At<GuiRectSpec*>(PauseMenuScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // Buttons are centred horizontally on the 1024 wide screen and then shifted by their
        // offset. The constants below follow from this: the exit button is at (1024 - 80) / 2 +
        // 172 = 644.
        menu->At<GuiRectSpec*>(PauseMenuScreen::kResumeButton) = Spec(200, 60, 0, 0, 1, 0, 1, 0, 0, 200);
        menu->At<GuiRectSpec*>(PauseMenuScreen::kSoundButton) = Spec(80, 80, 0, 0, 1, 0, 1, 0, -172, 400);
        menu->At<GuiRectSpec*>(PauseMenuScreen::kRestartButton) = Spec(80, 80, 0, 0, 1, 0, 1, 0, 0, 400);
        menu->At<GuiRectSpec*>(PauseMenuScreen::kExitButton) = Spec(80, 80, 0, 0, 1, 0, 1, 0, 172, 400);
        // Icons are centred in their buttons, 20 in from each edge: the sound button at (300, 400)
        // has its icon at (320, 420).
        for (int32_t icon : {PauseMenuScreen::kSoundIcon, PauseMenuScreen::kRestartIcon, PauseMenuScreen::kExitIcon})
            menu->At<GuiRectSpec*>(icon) = Spec(40, 40, 0, 0, 1, 1, 1, 1);
        // Twelve styles for both screens; the question's text is looked up in style 11.
        m_MenuSkin = GiveInlineSets(m_Menu, menu, 12);
        m_Menu->soundOnIcon = NewTexture();
        m_Menu->soundOffIcon = NewTexture();
        m_Menu->restartIcon = NewTexture();
        m_Menu->exitIcon = NewTexture();

        m_Exit = Make("LevelExit")->AddComponent<LevelExitScreen>();
        ManagedArrayOf<GuiRectSpec*>* exit = NewLayout(LevelExitScreen::kSlotCount);
        exit->At<GuiRectSpec*>(LevelExitScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        exit->At<GuiRectSpec*>(LevelExitScreen::kQuestion) = Spec(600, 100, 0, 0, 1, 0, 1, 0, 0, 150);
        exit->At<GuiRectSpec*>(LevelExitScreen::kYesButton) = Spec(160, 60, 0, 0, 1, 0, 1, 0, -100, 400);
        exit->At<GuiRectSpec*>(LevelExitScreen::kNoButton) = Spec(160, 60, 0, 0, 1, 0, 1, 0, 100, 400);
        m_ExitSkin = GiveInlineSets(m_Exit, exit, 12);
        // The components start while time still runs; pausing comes last, as it would in play.
        Frame(2);
        m_Match->Pause();
    }

    // The time passed is frames times seconds: Wait(2, 0.25) runs half a second.
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }
    float TimeScale() { return GetTimeManager().GetTimeScale(); }

    // Where the specs in Open end up on screen. Change an offset or size there and these have to
    // follow.
    const Rectf kResume = Rectf(412, 200, 200, 60);
    const Rectf kSound = Rectf(300, 400, 80, 80);
    const Rectf kRestart = Rectf(472, 400, 80, 80);
    const Rectf kExit = Rectf(644, 400, 80, 80);
    const Rectf kYes = Rectf(332, 400, 160, 60);
    const Rectf kNo = Rectf(532, 400, 160, 60);
    LevelResults* m_Results = nullptr;
    PauseMenuScreen* m_Menu = nullptr;
    LevelExitScreen* m_Exit = nullptr;
    ZelkoEngine::GUISkin* m_MenuSkin = nullptr;
    ZelkoEngine::GUISkin* m_ExitSkin = nullptr;
};

// The rectangles are compared in drawing order, so this also fixes the order resume, sound,
// restart, exit.
TEST_F(PauseMenuTest, WhilePausedTheMenuShowsItsBoxAndFourButtonsAndResumeBringsPlayBack)
{
    Open("Level-3-4");
    EXPECT_EQ(TimeScale(), 0.0f);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, m_MenuSkin->get_box()), (std::vector<Rectf>{{0, 0, 1024, 768}}));
    EXPECT_EQ(RectsOf(drawn, m_MenuSkin->get_button()), (std::vector<Rectf>{kResume, kSound, kRestart, kExit}));
    // Only the resume button's text is checked; the other three are recognised by their icons.
    EXPECT_EQ(TextsOf(drawn, m_MenuSkin->get_button()).front(), "Text 33");
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Menu->soundOnIcon), Rectf(320, 420, 40, 40)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Menu->restartIcon), Rectf(492, 420, 40, 40)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Menu->exitIcon), Rectf(664, 420, 40, 40)));
    EXPECT_TRUE(RectsOf(drawn, m_ExitSkin->get_box()).empty()) << "no question while only paused";

    Click(kResume);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    // Resuming must reset state and runState as well as the time scale.
    EXPECT_EQ(m_Match->state, 0);
    EXPECT_EQ(m_Match->runState, 0);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(Repaint().empty()) << "hidden from the next event on";
}

// One click has to reach three places: the settings in memory, the sound that is playing now and
// the stored copy. The second click proves that it is a toggle and that storing happens every
// time, not just on the first change.
TEST_F(PauseMenuTest, EverySoundClickTogglesAppliesAndStoresTheSettingsAndTheIconFollowsOneEventLater)
{
    Open("Level-3-4");
    Click(kSound);
    EXPECT_FALSE(m_Progress->GetSettings()->SoundOn);
    EXPECT_FALSE(m_Sound->IsSoundOn()) << "applied through the match";
    EXPECT_FALSE(SaveManager::LoadSettings()->SoundOn) << "stored";
    EXPECT_EQ(m_Menu->currentSoundIcon, m_Menu->soundOnIcon) << "chosen before the click of that event";
    std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Menu->soundOffIcon), Rectf(320, 420, 40, 40)));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Menu->soundOnIcon)), 0u);

    Click(kSound);
    EXPECT_TRUE(SaveManager::LoadSettings()->SoundOn) << "stored again";
    EXPECT_TRUE(m_Sound->IsSoundOn());
    // Both clicks are counted, though one turned the sound off and the other on.
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 2u);
    EXPECT_EQ(m_Match->state, 1) << "still paused";
}

// Without a restart button the exit button moves to the middle: its offset goes from 172 to 0,
// which puts it at 472, where restart would be in a level.
TEST_F(PauseMenuTest, OutsideLevelScenesThereIsNoRestartAndTheExitButtonKeepsOffsetZero)
{
    Open("Item-2-1");
    std::vector<Drawn> drawn = Repaint();
    const Rectf exitAtZero(472, 400, 80, 80);
    EXPECT_EQ(RectsOf(drawn, m_MenuSkin->get_button()), (std::vector<Rectf>{kResume, kSound, exitAtZero}));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Menu->restartIcon)), 0u);
    EXPECT_EQ(m_Menu->layout3->At<GuiRectSpec*>(PauseMenuScreen::kExitButton)->offsetX, 0.0f) << "the shared descriptor";
    // The same spot means restart in a level scene; here it must lead to state 3, not 2.
    Click(exitAtZero);
    EXPECT_EQ(m_Match->state, 3);
}

// State 2 asks with text 30 and state 3 with text 29, so the text tells which question is open.
// Answering no goes back to state 1, not to play, which is why the time scale has to stay 0.
TEST_F(PauseMenuTest, RestartAndExitAskFirstAndNoReturnsToThePauseMenuWithTheTimeStillStopped)
{
    Open("Level-3-4");
    Click(kRestart);
    EXPECT_EQ(m_Match->state, 2);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(RectsOf(drawn, m_MenuSkin->get_box()).empty()) << "the menu hides";
    EXPECT_EQ(RectsOf(drawn, m_ExitSkin->get_box()), (std::vector<Rectf>{{0, 0, 1024, 768}}));
    EXPECT_EQ(TextsOf(drawn, Custom(m_ExitSkin, 11)), (std::vector<std::string>{"Text 30"}));
    EXPECT_EQ(TextsOf(drawn, m_ExitSkin->get_button()), (std::vector<std::string>{"Text 31", "Text 32"}));

    Click(kNo);
    EXPECT_EQ(m_Match->state, 1);
    EXPECT_EQ(TimeScale(), 0.0f);
    // One for the restart button and one for no.
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 2u);
    EXPECT_EQ(RectsOf(Repaint(), m_MenuSkin->get_box()).size(), 1u) << "the pause menu again";

    Click(kExit);
    EXPECT_EQ(TextsOf(Repaint(), Custom(m_ExitSkin, 11)), (std::vector<std::string>{"Text 29"}));
}

// Sets state 2 directly instead of clicking restart. The stored count is read between the two
// clicks on yes, because the second click counts again and the value would no longer be 1.
TEST_F(PauseMenuTest, YesToARestartCountsItRestoresTheTimeAndReloadsTheSameLevelOnce)
{
    Open("Level-3-4");
    // Created after Open, so lines logged while the scene is built are not counted.
    LogCapture log;
    m_Match->state = 2;
    Click(kYes);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_EQ(SaveManager::LoadCounters()->LevelsLeft, 1) << "one restarted level, stored";
    EXPECT_TRUE(m_Overlay->isShown);
    EXPECT_TRUE(m_Exit->busy);
    Click(kYes); // within the wait: counted again, but no second load
    // Half a second, enough for the delayed load of the first click and for a second one, had it
    // been started.
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-3-4")), 1u);
    EXPECT_EQ(m_Match->state, 2) << "the scene load ends the level";
}

// Level-3-4 leads to World-3. Nothing may have been stored by the time the load is made, so both
// the counters and the world's record are checked after the wait.
TEST_F(PauseMenuTest, YesToAnExitFromALevelLoadsTheWorldsMenuAndRecordsNothing)
{
    Open("Level-3-4");
    LogCapture log;
    m_Match->state = 3;
    Click(kYes);
    EXPECT_EQ(TimeScale(), 1.0f);
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf("World-3")), 1u);
    EXPECT_EQ(Stored("counters"), "<absent>") << "nothing of the level is kept";
    EXPECT_EQ(Stored(Utf8(SaveManager::WorldKey(3))), "<absent>");
}

// Item-2-1 belongs to world 2 but is no level, so unlike an exit from a level it leaves a record.
TEST_F(PauseMenuTest, YesToAnExitFromASceneThatIsNoLevelRecordsItsEntryFirst)
{
    Open("Item-2-1");
    LogCapture log;
    m_Match->state = 3;
    Click(kYes);
    // Read before the wait, which proves that the record is written by the click itself and so
    // precedes the load.
    EXPECT_NE(Stored(Utf8(SaveManager::WorldKey(2))), "<absent>") << "the scene's entry of the world record";
    EXPECT_NE(Stored("counters"), "<absent>");
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf("World-2")), 1u);
}
}
