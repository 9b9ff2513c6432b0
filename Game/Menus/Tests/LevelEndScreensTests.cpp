/*
 * Drives the lost and the results screens of a finished level through repaints, clicks and
 * simulated seconds, and checks what is drawn, stored and loaded. The fixture's Open builds the
 * scene around both screens at once, and the match's state picks which one draws: 5 the lost
 * screen, 4 the results, 7 neither while a bonus prize plays. Tests that need stored records write
 * them before Open, then set the state, repaint or click, and let time pass with Wait. A scene
 * load is recognised by the failure line it leaves in the log, so the scene names in those lines
 * show where a button leads.
 */
#include <gtest/gtest.h>
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/Explosives/ExplosiveBallVariant.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/SaveManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

using namespace ScreenTestSupport;

namespace
{
// A level's end: the match, the themes of worlds 1 to 3, and the lost and the results screens.
class LevelEndTest : public ScreenTest
{
protected:
    // Builds the whole scene for one level. The scene name goes in first, because the screens take
    // the world and level numbers from it: "Level-1-4" is world 1, level 4. Stored records have to
    // be in place before this call, as the tests that use them do. A prize can come later, since
    // the screens look for its object after these frames have run.
    void Open(const char* sceneName)
    {
        SetSceneName(sceneName);
        AddMatch();
        AddThemesAndHintScreen();
        // The theme list gets one entry per world by adding its first entry again for worlds 2 and
        // 3. The list must already hold that entry, so this follows AddThemesAndHintScreen. The
        // retry test opens a level of world 3 and relies on the third entry.
        WorldThemeItemList* worlds =
            ZelkoEngine::GameObject::Find(Text(GameNames::ThemeSecondObjectName))->GetComponent<WorldThemeTable>()->items;
        for (int world = 2; world <= 3; ++world)
            ManagedListAdd(worlds, ManagedListGet(worlds, 0));
        AddLostScreen();
        AddResultScreen();
        // Both screens are attached before any frame runs, so they go through their first frames
        // together and are settled when a test sets the match's state.
        Frame(2);
    }

    // Gives the lost screen a layout with known pixel places, a skin of its own and three distinct
    // textures. The places in brackets are screen coordinates on the 1024 x 768 display; the
    // offsets in the last two arguments count from the enclosing group.
    void AddLostScreen()
    {
        m_Lost = Make("LevelLost")->AddComponent<LevelLostScreen>();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(LevelLostScreen::kSlotCount);
        // Each slot gets a small rect first, so a slot that no line below sets still has a spec to
        // draw with.
        for (int32_t slot = 0; slot < LevelLostScreen::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = Spec(10, 10, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(LevelLostScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // Centred on the display: (1024 - 600) / 2 = 212 and (768 - 400) / 2 = 184.
        layout->At<GuiRectSpec*>(LevelLostScreen::kPanel) = Spec(600, 400, 0, 0, 1, 1, 1, 1); // (212, 184)
        layout->At<GuiRectSpec*>(LevelLostScreen::kMessage) = Spec(500, 60, 0, 0, 0, 0, 0, 0, 50, 20);
        layout->At<GuiRectSpec*>(LevelLostScreen::kDecoration) = Spec(100, 100, 0, 0, 0, 0, 0, 0);
        // An offset inside the panel: 212 + 100 = 312 and 184 + 250 = 434. The retry button, 300
        // further right, lands at 612.
        layout->At<GuiRectSpec*>(LevelLostScreen::kButtons) = Spec(400, 100, 0, 0, 0, 0, 0, 0, 100, 250); // (312, 434)
        layout->At<GuiRectSpec*>(LevelLostScreen::kWorldButton) = Spec(100, 100, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(LevelLostScreen::kRetryButton) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 300, 0);
        // Centred in its 100 x 100 button, so it is drawn 25 pixels in from the button's corner:
        // 312 + 25 = 337, 434 + 25 = 459.
        layout->At<GuiRectSpec*>(LevelLostScreen::kWorldIcon) = Spec(50, 50, 0, 0, 1, 1, 1, 1);
        layout->At<GuiRectSpec*>(LevelLostScreen::kRetryIcon) = Spec(50, 50, 0, 0, 1, 1, 1, 1);
        // The tests read custom styles 0 and 11 from this skin, the panel's and the message's, so
        // 12 styles are just enough. A skin apart from the results screen's lets a test tell whose
        // panel was drawn.
        m_LostSkin = GiveInlineSets(m_Lost, layout, 12);
        m_Lost->decorationTexture = NewTexture();
        m_Lost->worldIcon = NewTexture();
        m_Lost->retryIcon = NewTexture();
    }

    // Does the same for the results screen, whose groups nest deeper: a star's place is the sum of
    // the offsets of the panel, the result box, the stars group and the star itself. Changing any
    // of these offsets moves the rects the tests expect.
    void AddResultScreen()
    {
        using S = LevelResultScreen;
        m_Result = Make(GameNames::GoalDisplayObjectNameA)->AddComponent<LevelResultScreen>();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(S::kSlotCount);
        for (int32_t slot = 0; slot < S::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = Spec(10, 10, 0, 0, 0, 0, 0, 0);
        // Sets a slot of fixed size at an offset from its group's corner, with no centring.
        auto at = [&](int32_t slot, float width, float height, float x, float y) {
            layout->At<GuiRectSpec*>(slot) = Spec(width, height, 0, 0, 0, 0, 0, 0, x, y);
        };
        layout->At<GuiRectSpec*>(S::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(S::kPanel) = Spec(800, 600, 0, 0, 1, 1, 1, 1); // (112, 84)
        at(S::kTitle, 700, 50, 50, 10);
        at(S::kResultBox, 400, 200, 50, 80); // (162, 164)
        at(S::kPointsGroup, 400, 60, 0, 0);
        at(S::kPointsCaption, 200, 60, 0, 0);
        at(S::kPointsNumber, 200, 60, 200, 0);
        // Panel, box and group add up: 112 + 50 + 50 = 212 and 84 + 80 + 80 = 244, the corner
        // FullStars is given for this play's stars.
        at(S::kStarsGroup, 300, 100, 50, 80); // (212, 244)
        at(S::kRecordGroup, 300, 200, 480, 80); // (592, 164)
        at(S::kNewRecordNote, 300, 60, 0, 0);
        at(S::kRecordCaption, 150, 60, 0, 0);
        at(S::kRecordNumber, 150, 60, 150, 0);
        // The record's stars start at 112 + 480 = 592 and 84 + 80 + 80 = 244, level with this
        // play's stars, so only x tells the two rows apart.
        at(S::kRecordStarsGroup, 300, 100, 0, 80); // (592, 244)
        for (int32_t star = 0; star < 3; ++star)
        {
            // Relies on the three star slots having consecutive numbers, here and in the record's
            // row. The stars are 100 wide and stand edge to edge, the spacing FullStars steps by.
            at(S::kStar1 + star, 100, 100, 100.0f * star, 0);
            at(S::kRecordStar1 + star, 100, 100, 100.0f * star, 0);
        }
        at(S::kDecoration, 50, 50, 0, 0);
        at(S::kButtons, 700, 150, 50, 400); // (162, 484)
        at(S::kMenuButton, 100, 100, 0, 0);
        at(S::kReplayButton, 100, 100, 150, 0);
        at(S::kNextButton, 100, 100, 300, 0);
        at(S::kPriceIcon, 40, 40, 420, 0);
        at(S::kPriceLabel, 100, 40, 470, 0);
        for (int32_t icon : {S::kMenuIcon, S::kReplayIcon, S::kNextIcon})
            layout->At<GuiRectSpec*>(icon) = Spec(50, 50, 0, 0, 1, 1, 1, 1);
        // Custom style 14, the new record note's, is the highest the tests read from this skin, so
        // it needs 15.
        m_ResultSkin = GiveInlineSets(m_Result, layout, 15);
        // Pointers to the fields, so that the loop can fill each with a texture of its own.
        // Sharing one texture would make the checks by texture id unable to tell a full star from
        // an empty one.
        ZelkoEngine::Texture** textures[] = {&m_Result->fullStar, &m_Result->emptyStar, &m_Result->priceIcon, &m_Result->decorationTexture,
                                             &m_Result->menuIcon, &m_Result->replayIcon, &m_Result->nextIcon};
        for (ZelkoEngine::Texture** texture : textures)
            *texture = NewTexture();
    }

    // The stored world record with level n's price and locked flag.
    void StoreLevel(int32_t world, int32_t level, int32_t price, bool locked)
    {
        WorldRecord* record = SaveManager::LoadWorld(world);
        // Levels are numbered from 1 and the array from 0: level 5 is entry 4. The record is
        // loaded, changed in this entry and saved whole, so the world's other levels keep what
        // they had.
        LevelRecord* entry = record->Levels->At<LevelRecord*>(level - 1);
        entry->Spare = price;
        entry->IsDefault = locked;
        SaveManager::SaveWorld(record);
    }

    // Stores the counter that pays for unlocking a level, leaving the other counters as they were.
    void SetCredits(int32_t credits)
    {
        CountersRecord* counters = m_Progress->GetCounters();
        counters->Credits = credits;
        m_Progress->SetCounters(counters);
    }

    // A prize with what its reveal turns to: its hidden object, the camera rig and the breaker
    // it throws (held still: only the prize plays here).
    BonusPrize* AddPrize()
    {
        BonusPrize* prize = Make(GameNames::BonusPrizeObjectName)->AddComponent<BonusPrize>();
        prize->prizeObject = Make("PrizeTarget");
        prize->prizeObject->SetActive(false);
        prize->cameraRig = Make(GameNames::CameraRigObjectName)->AddComponent<CameraRig>();
        // Disabled so that the rig doesn't move the camera during the many frames the prize waits
        // through.
        prize->cameraRig->set_enabled(false);
        ZelkoEngine::GameObject* breaker = Make("PrizeBreaker");
        breaker->SetActive(false);
        // The body is attached by name through the native object, and before the
        // ExplosiveBallVariant, so that component finds it already there. The breaker stays
        // inactive meanwhile.
        AddComponentsByName(*static_cast<::GameObject*>(breaker->GetNativePointer()), "Rigidbody", nullptr);
        prize->breaker = breaker->AddComponent<ExplosiveBallVariant>();
        prize->breaker->sounds = m_Sound;
        prize->sounds = m_Sound;
        return prize;
    }
    // Runs the given number of script frames, each of the given length: Wait(60, 0.25) lets 15
    // seconds pass. A timed step continues on the first frame past its time, so the frame length
    // decides how closely a test can bracket a delay.
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }

    // The stars drawn full among the three at the rects from the first.
    size_t FullStars(const std::vector<Drawn>& drawn, float x, float y)
    {
        // Compares the exact rect of each place, so a full star drawn anywhere else, such as in
        // the other row, doesn't count.
        size_t full = 0;
        for (int star = 0; star < 3; ++star)
            full += DrewTextureAt(drawn, IdOf(m_Result->fullStar), Rectf(x + 100.0f * star, y, 100, 100)) ? 1 : 0;
        return full;
    }

    // Button rects in screen coordinates, worked out from the layouts above; they serve both as
    // expected rects and as click targets. Next, for instance, is 112 + 50 + 300 = 462 across and
    // 84 + 400 = 484 down. They have to change together with the layouts.
    const Rectf kWorld = Rectf(312, 434, 100, 100);
    const Rectf kRetry = Rectf(612, 434, 100, 100);
    const Rectf kMenu = Rectf(162, 484, 100, 100);
    const Rectf kReplay = Rectf(312, 484, 100, 100);
    const Rectf kNext = Rectf(462, 484, 100, 100);
    LevelLostScreen* m_Lost = nullptr;
    LevelResultScreen* m_Result = nullptr;
    ZelkoEngine::GUISkin* m_LostSkin = nullptr;
    ZelkoEngine::GUISkin* m_ResultSkin = nullptr;
};

// ---- the lost level ---------------------------------------------------------------------------

TEST_F(LevelEndTest, ALostLevelShowsItsMessageAndTwoButtonsOverTheDecorationUntilTheFirstClick)
{
    Open("Level-1-4");
    EXPECT_TRUE(RectsOf(Repaint(), Custom(m_LostSkin, 0)).empty()) << "only when lost";
    m_Match->state = 5;
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, Custom(m_LostSkin, 0)), (std::vector<Rectf>{{212, 184, 600, 400}}));
    EXPECT_EQ(TextsOf(drawn, Custom(m_LostSkin, 11)), (std::vector<std::string>{"Text 25"}));
    EXPECT_EQ(RectsOf(drawn, m_LostSkin->get_button()), (std::vector<Rectf>{kWorld, kRetry}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Lost->worldIcon), Rectf(337, 459, 50, 50)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Lost->retryIcon), Rectf(637, 459, 50, 50)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Lost->decorationTexture), Rectf(0, 0, 100, 100)));
    EXPECT_TRUE(RectsOf(drawn, Custom(m_ResultSkin, 0)).empty()) << "the results screen waits for state 4";
}

TEST_F(LevelEndTest, WithoutABonusPrizeAClickShowsTheOverlayAtOnceAndLoadsTheWorldMenuAfterItsWaitOnce)
{
    Open("Level-1-4");
    m_Match->state = 5;
    LogCapture log;
    Click(kWorld);
    // The click marks the screen busy and shows the overlay within the same event, and with no
    // prize in the scene the match stays in state 5.
    EXPECT_TRUE(m_Lost->busy);
    EXPECT_TRUE(m_Overlay->isShown);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_EQ(m_Match->state, 5);
    EXPECT_TRUE(RectsOf(Repaint(), Custom(m_LostSkin, 0)).empty()) << "hidden by busy";
    // A click while busy must neither play the sound again nor start a second load. The frames
    // after it bracket the 0.35 s wait: nothing is loaded at 0.3 s, and one scene at 0.4 s.
    Click(kRetry);
    Wait(1, 0.3);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);
    Wait(1, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf("World-1")), 1u);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 1u) << "the second click did nothing";
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
}

TEST_F(LevelEndTest, WithABonusPrizeTheMatchGoesToState7AndThePrizePlays16SecondsBeforeTheOverlayAndTheRetry)
{
    Open("Level-3-04"); // the retry rebuilds the name from the numbers
    BonusPrize* prize = AddPrize();
    // A value the prize doesn't end up with, so the 1 read below can only have been set by the
    // click.
    prize->outcome = -1;
    m_Match->state = 5;
    LogCapture log;
    Click(kRetry);
    EXPECT_EQ(m_Match->state, 7);
    EXPECT_TRUE(prize->revealed);
    EXPECT_EQ(prize->GetOutcome(), 1) << "a lost level's prize";
    EXPECT_FALSE(m_Overlay->isShown);
    Wait(60, 0.25);
    EXPECT_FALSE(m_Overlay->isShown) << "15 of the 16 s";
    // Five more frames bring the time to 16.25 s, just past the prize's 16 s, so the overlay is up
    // but its own 0.35 s still run. The next frame, at 16.5 s, is past both.
    Wait(5, 0.25);
    EXPECT_TRUE(m_Overlay->isShown);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u) << "0.25 s of the 0.35 s after it";
    Wait(1, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-3-4")), 1u);
}

TEST_F(LevelEndTest, APrizeObjectWithoutItsComponentLeavesTheScreenHiddenAndLoadsNothing)
{
    Open("Level-1-4");
    // An object with the prize's name but no BonusPrize on it: the screen finds it, moves the
    // match to state 7 and then fails on the absent component.
    Make(GameNames::BonusPrizeObjectName);
    m_Match->state = 5;
    LogCapture log;
    Click(kWorld);
    EXPECT_EQ(m_Match->state, 7);
    EXPECT_TRUE(m_Lost->busy);
    EXPECT_EQ(CountLines(log, "NullReferenceException"), 1u);
    // 80 frames of 0.25 s are 20 s, longer than the prize and the overlay's wait together, so
    // nothing is merely late.
    Wait(80, 0.25);
    EXPECT_FALSE(m_Overlay->isShown);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);
}

// ---- the won level ----------------------------------------------------------------------------

TEST_F(LevelEndTest, AWonLevelShowsItsPointsAndTheStarsOfItsScores)
{
    Open("Level-1-4");
    m_Match->state = 4;
    struct Case
    {
        int32_t points, scoreA, scoreB;
        size_t stars;
    };
    // The last three cases separate the two influences on the stars. At 100 points, 1:1 gives two
    // stars and 1:3 only one, so the scores count; at 1:3, 350 points give three stars where 100
    // give one, so the points count as well.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{200, 2, 0, 3}, Case{100, 1, 1, 2}, Case{100, 1, 3, 1}, Case{350, 1, 3, 3}})
    {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.scoreA << ":" << c.scoreB);
        m_Result->SetGoalPoints(c.points);
        m_Scores->scoreA = c.scoreA;
        m_Scores->scoreB = c.scoreB;
        const std::vector<Drawn> drawn = Repaint();
        EXPECT_EQ(TextsOf(drawn, Custom(m_ResultSkin, 12)), (std::vector<std::string>{std::to_string(c.points)}));
        EXPECT_EQ(FullStars(drawn, 212, 244), c.stars);
        EXPECT_EQ(CountTexture(drawn, IdOf(m_Result->emptyStar)), 3 - c.stars) << "no record: only this play's stars";
    }
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOf(drawn, Custom(m_ResultSkin, 11)), (std::vector<std::string>{"Text 24"}));
    EXPECT_EQ(TextsOf(drawn, m_ResultSkin->get_label()), (std::vector<std::string>{"Text 26"}));
    EXPECT_EQ(RectsOf(drawn, m_ResultSkin->get_box()), (std::vector<Rectf>{{162, 164, 400, 200}}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Result->decorationTexture), Rectf(0, 0, 50, 50)));
}

TEST_F(LevelEndTest, TheStoredRecordShowsOnlyWhileThisPlayIsBelowItAndTheNoteOtherwise)
{
    WorldRecord* record = SaveManager::LoadWorld(1);
    // Entry 3 is level 4, the level opened below. With two goals and none against, the record
    // earns three stars of its own, whatever this play's scores are.
    record->Levels->At<LevelRecord*>(3)->PlayerGoals = 2;
    SaveManager::SaveWorld(record);
    // The price label is drawn in custom style 2, as the record's caption and number are, so a
    // price would turn up among the texts compared below.
    StoreLevel(1, 5, 0, false); // no price label
    Open("Level-1-4");
    m_Match->state = 4;
    m_Result->SetRecordPoints(200);
    m_Result->SetGoalPoints(150);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOf(drawn, Custom(m_ResultSkin, 2)), (std::vector<std::string>{"Text 27", "200"}));
    EXPECT_EQ(FullStars(drawn, 592, 244), 3u) << "the record's own scores, 2:0";
    EXPECT_TRUE(TextsOf(drawn, Custom(m_ResultSkin, 14)).empty());

    // The boundary case: 200 against a record of 200 already counts as a new record, and the note
    // takes the place of the stored record's texts.
    m_Result->SetGoalPoints(200);
    drawn = Repaint();
    EXPECT_EQ(TextsOf(drawn, Custom(m_ResultSkin, 14)), (std::vector<std::string>{"Text 28"})) << "equal points: a new record";
    EXPECT_TRUE(TextsOf(drawn, Custom(m_ResultSkin, 2)).empty());
}

// Runs the fixture with pairs of scene names: the level to open, and the scene its menu button has
// to load.
class LastLevelsTest : public LevelEndTest, public testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

TEST_P(LastLevelsTest, HaveNoNextButtonAndAfterTheTenthTheMenuButtonLeavesTheWorld)
{
    Open(GetParam().first);
    m_Match->state = 4;
    // Exactly two buttons in the skin's button style: the next button is absent for the ninth
    // level as well as for the tenth.
    EXPECT_EQ(RectsOf(Repaint(), m_ResultSkin->get_button()), (std::vector<Rectf>{kMenu, kReplay}));
    LogCapture log;
    Click(kMenu);
    // Half a second, past the 0.35 s the overlay is shown before the load.
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GetParam().second)), 1u);
}

INSTANTIATE_TEST_SUITE_P(TenthAndNinth, LastLevelsTest,
                         testing::Values(std::pair{"Level-1-10", GameNames::SceneNames::Entry1}, std::pair{"Level-1-9", "World-1"}));

TEST_F(LevelEndTest, ALockedNextLevelShowsItsPriceAndUnlocksOnlyWithTheCounterAtThePrice)
{
    // Level 5 is locked at a price of 5 and the counter holds 3, so the first click has to be
    // refused. Both are stored before Open.
    StoreLevel(1, 5, 5, true);
    SetCredits(3);
    Open("Level-1-4");
    m_Match->state = 4;
    std::vector<Drawn> drawn = Repaint();
    // Out of reach, the next button is drawn in custom style 10 instead of the skin's button
    // style, at the same place.
    EXPECT_EQ(RectsOf(drawn, Custom(m_ResultSkin, 10)), (std::vector<Rectf>{kNext})) << "out of reach";
    EXPECT_EQ(TextsOf(drawn, Custom(m_ResultSkin, 2)), (std::vector<std::string>{std::string(GameNames::UnlockPricePrefix) + "5" + GameNames::UnlockPriceSuffix}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Result->priceIcon), Rectf(582, 484, 40, 40)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Result->nextIcon), Rectf(487, 509, 50, 50)));
    LogCapture log;
    Click(kNext);
    Wait(2, 0.25);
    EXPECT_FALSE(m_Result->busy) << "nothing happens";
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);

    // Raised on the screen's own counters, not in the store, which still holds 3. Reading 0 from
    // the store afterwards therefore shows that the purchase took 5 - 5 = 0 and saved it.
    m_Result->counters->Credits = 5;
    Click(kNext);
    EXPECT_EQ(SaveManager::LoadCounters()->Credits, 0) << "the price spent and stored";
    EXPECT_FALSE(SaveManager::LoadWorld(1)->Levels->At<LevelRecord*>(4)->IsDefault) << "unlocked and stored";
    EXPECT_TRUE(m_Result->busy);
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-1-5")), 1u);
}

TEST_F(LevelEndTest, AnUnlockedNextLevelHasNoPriceAndLoadsThroughTheBonusPrizeOfAWonLevel)
{
    // The price of 5 stays in the record with the lock off, which shows that the locked flag, not
    // the price, decides whether a price is drawn.
    StoreLevel(1, 5, 5, false);
    Open("Level-1-4");
    BonusPrize* prize = AddPrize();
    prize->outcome = -1;
    m_Match->state = 4;
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, m_ResultSkin->get_button()), (std::vector<Rectf>{kMenu, kReplay, kNext}));
    EXPECT_TRUE(TextsOf(drawn, Custom(m_ResultSkin, 2)).empty()) << "no price text";
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Result->priceIcon)), 0u);
    LogCapture log;
    Click(kNext);
    EXPECT_EQ(m_Match->state, 7);
    EXPECT_EQ(prize->GetOutcome(), 0) << "a won level's prize";
    // 68 frames of 0.25 s are 17 s, past the prize's 16 s. The further 0.4 s outlast the 0.35 s
    // wait even if the overlay had only come up on the last of them.
    Wait(68, 0.25);
    EXPECT_TRUE(m_Overlay->isShown);
    Wait(1, 0.4);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-1-5")), 1u);
}
}
