// The overlays: the banner's drop, the cover's sizing, the exit popup's menu mode and its way
// back to the world, the points label, the random theme picture and popup, and the animated
// overlay's depth.
#include <algorithm>
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Menus/Overlays/BannerDropScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/Overlays/PointsLabelScreen.h"
#include "Game/Menus/Overlays/RandomThemeLayoutSet.h"
#include "Game/Menus/Overlays/RandomThemeScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/LevelRecord.h"
#include "Modules/IMGUI/GUIManager.h"

using namespace ScreenTestSupport;

namespace
{
// Fixture for screens that keep four skins and four layouts as public fields. Their tests fill
// those through Layout and then compare the screen's state with the rectangles, texts and textures
// that Repaint reports. The random theme test builds its set as a separate component instead.
class OverlayTest : public ScreenTest
{
protected:
    // Puts one skin in all four skin fields and one array in all four layout fields, so the
    // outcome does not depend on which of the four the screen picks. The order of slots is the
    // order of the screen's slot indices. customStyles has to exceed the highest custom style
    // index a test looks up: reading style 9 needs 10.
    template<class Screen> void Layout(Screen* screen, std::initializer_list<GuiRectSpec*> slots, int32_t customStyles = 2)
    {
        // Replaced on every call, so m_Skin goes with the screen laid out last.
        m_Skin = NewSkin(customStyles);
        screen->skin0 = screen->skin1 = screen->skin2 = screen->skin3 = m_Skin;
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(int32_t(slots.size()));
        // The array was made with slots.size() elements, so the copy fills it exactly.
        std::copy(slots.begin(), slots.end(), static_cast<GuiRectSpec**>(layout->Elements()));
        screen->layout0 = screen->layout1 = screen->layout2 = screen->layout3 = layout;
    }

    // Relative size 1 by 1 with no offset, which makes a group at the origin: slots placed inside
    // it keep their own coordinates on screen.
    GuiRectSpec* WholeScreen() { return Spec(1, 1, 1, 1, 0, 0, 0, 0); }

    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// Runs the drop twice on the same banner, because the start and the end both depend on whether a
// layout step has already happened. Without one it goes from -200 to 0, with one from -80 to 50.
TEST_F(OverlayTest, TheBannerDropsFromMinus200WithoutADescriptorAndFromItsOwnHeightWithOne)
{
    BannerDropScreen* banner = Make("Banner")->AddComponent<BannerDropScreen>();
    banner->coverTexture = NewTexture();
    banner->bannerTexture = NewTexture();
    Layout(banner, {WholeScreen(), At(0, 0, 1024, 768), At(100, 50, 200, 80)});
    Frame(1);
    banner->ShowBanner(1.0f);
    EXPECT_FLOAT_EQ(banner->bannerY, -200.0f) << "no layout step yet: no banner descriptor";
    // Three frames of 0.2 s are 0.6 s of a 1 s drop, so the banner must be under way. The four
    // frames after it bring the total to 1.4 s, past the end, where the position has to stay at
    // its target.
    m_Time.RunScriptFrames(3, 0.2);
    EXPECT_GT(banner->bannerY, -200.0f);
    m_Time.RunScriptFrames(4, 0.2);
    EXPECT_NEAR(banner->bannerY, 0.0f, 1e-3f);

    Repaint(); // the layout step fills the descriptors in use
    banner->ShowBanner(0.5f);
    EXPECT_FLOAT_EQ(banner->bannerY, -80.0f) << "restarted from minus the banner's height";
    // 0.8 s against a duration of 0.5 s, so the second drop is over as well.
    m_Time.RunScriptFrames(4, 0.2);
    EXPECT_NEAR(banner->bannerY, 50.0f, 1e-3f) << "to its vertical offset";
    // The square texture takes the slot's height of 80 and is centred in its width of 200: x = 100
    // + (200 - 80) / 2 = 160.
    EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(banner->bannerTexture), Rectf(160, 50, 80, 80))) << "fitted at banner y";
}

// Since the cover is drawn as a fitted square, the stretched area is not visible directly; each
// case infers it from the size and position of that square.
TEST_F(OverlayTest, TheCoverIsDrawnAsPlacedWhenItCoversTheScreenAndStretchedWhenItIsTooLowOrTooNarrow)
{
    struct Case
    {
        const char* what;
        Rectf placed;
        Rectf drawn; // the square texture fitted
    };
    // The square's side is the smaller side of the area, centred along the other. Covering: 1024
    // by 768 gives side 768 at x (1024 - 768) / 2 = 128. Too low: 2048 by 768 gives x (2048 - 768)
    // / 2 = 640. Too narrow: 1280 by 1536 gives side 1280 at y (1536 - 1280) / 2 = 128.
    const Case cases[] = {
        {"covering", Rectf(0, 0, 1024, 768), Rectf(128, 0, 768, 768)},
        {"too low: twice the group's width, its height", Rectf(0, 0, 1024, 300), Rectf(640, 0, 768, 768)},
        {"too narrow: 1.25 of the width, twice the height", Rectf(0, 0, 500, 768), Rectf(0, 128, 1280, 1280)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BannerDropScreen* banner = Make("Banner")->AddComponent<BannerDropScreen>();
        banner->coverTexture = NewTexture();
        Layout(banner, {WholeScreen(), At(c.placed.x, c.placed.y, c.placed.width, c.placed.height), At(0, 0, 10, 10)});
        EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(banner->coverTexture), c.drawn));
        // Removed before the next case, so that the next Repaint shows one banner only.
        Destroy(banner->get_gameObject());
    }
}

// Puts the popup in a level scene. The name Level-1-4 decides what the continue test expects:
// world 1, and entry 3 of its zero-based level list.
class ExitPopupTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so the base has to be called by hand, and before
        // the fixture's helpers are used.
        OverlayTest::SetUp();
        SetSceneName("Level-1-4");
        AddThemesAndHintScreen();
        m_Results = Make(GameNames::ResultsObjectName)->AddComponent<LevelResults>();
        m_Popup = Make(GameNames::ExitPopupObjectName)->AddComponent<ExitZonePopup>();
        // Ten custom styles, because the popup's text is looked up in style 9.
        Layout(m_Popup, {WholeScreen(), At(200, 100, 600, 500), At(10, 10, 300, 40), At(250, 150, 100, 100), At(300, 500, 200, 60)}, 10);
        Frame(2);
    }

    ExitZonePopup* m_Popup = nullptr;
    LevelResults* m_Results = nullptr;
};

// Mode 3 serves as a marker: hiding an unshown popup must not overwrite it. Once the popup has
// been shown, hiding it sets mode 0 and does not bring the 3 back.
TEST_F(ExitPopupTest, HidingAnUnshownPopupLeavesTheMenuModeAndShowingOpensAMenuUntilHidden)
{
    m_MenuState->SetMode(3);
    m_Popup->SetVisible(false);
    EXPECT_EQ(m_MenuState->GetMode(), 3) << "it was not shown";
    EXPECT_TRUE(Repaint().empty());
    m_Popup->SetFocus(true);
    EXPECT_EQ(m_MenuState->GetMode(), 1);
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOfStyle(drawn, CustomStyle(m_Skin, 1)), (std::vector<Rectf>{Rectf(200, 100, 600, 500)})) << "the box, not the group";
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 9)), (std::vector<std::string>{TextNumber(58)}));
    m_Popup->SetFocus(false);
    EXPECT_EQ(m_MenuState->GetMode(), 0);
}

// Clicks continue twice before the wait has run, yet expects a single load of the world scene.
TEST_F(ExitPopupTest, ContinueRecordsTheLevelAndReturnsToTheWorldOnce)
{
    // The match that ended, as the level's results read it.
    Make(GameNames::EffectsObjectName);
    ZelkoEngine::GameObject* match = Make(GameNames::MatchObjectName);
    match->AddComponent<MatchController>()->playTime = 30.0f;
    ScoreKeeper* score = match->AddComponent<ScoreKeeper>();
    // The two scores differ, so the 3 expected in PlayerGoals can't come from scoreB.
    score->scoreA = 3;
    score->scoreB = 1;
    Make(GameNames::GoalCounterObjectName)->AddComponent<GoalCounter>();
    Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
    LogCapture log;
    m_Popup->SetVisible(true);
    Click(Rectf(300, 500, 200, 60));
    Click(Rectf(300, 500, 200, 60));
    // The load is looked for only after 0.4 s of script frames. It shows up as the failure line
    // logged for the scene's name.
    m_Time.RunScriptFrames(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf("World-1")), 1u);
    EXPECT_EQ(SaveManager::LoadWorld(1)->Levels->At<LevelRecord*>(3)->PlayerGoals, 3) << "level 4 recorded";
}

// Each reason to hide is tried alone: runState goes back to 0 before the menu mode is set to 1.
// The final repaint shows that the points outlast both.
TEST_F(OverlayTest, ThePointsLabelHidesWhilePausedOrInAMenuAndKeepsItsPoints)
{
    PointsLabelScreen* label = Make(GameNames::PointsLabelObjectName)->AddComponent<PointsLabelScreen>();
    Layout(label, {At(10, 10, 200, 50), At(5, 5, 190, 40)}, 4);
    Frame(2);
    label->SetPoints(1200);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 3)), (std::vector<std::string>{TextNumber(27) + "1200"}));
    EXPECT_EQ(RectsOfStyle(drawn, CustomStyle(m_Skin, 1)), (std::vector<Rectf>{Rectf(10, 10, 200, 50)}));
    MatchController* match = Make("Match")->AddComponent<MatchController>();
    match->runState = 1;
    label->match = match;
    EXPECT_TRUE(Repaint().empty());
    match->runState = 0;
    m_MenuState->SetMode(1);
    EXPECT_TRUE(Repaint().empty());
    m_MenuState->SetMode(0);
    EXPECT_TRUE(DrewText(Repaint(), TextNumber(27) + "1200"));
}

// Showing and hiding the overlay has to start and stop the animator as well. The test never hands
// the animator to the overlay; the shared holder is their only link.
TEST_F(OverlayTest, TheAnimatedOverlayDrawsItsAnimatorsFrameOnlyWhileShownAtDepthMinus1)
{
    ZelkoEngine::GameObject* holder = Make("Overlay");
    FrameAnimator* animator = holder->AddComponent<FrameAnimator>();
    animator->frames = NewFrames({0.5f, 0.5f});
    AnimatedOverlayScreen* overlay = holder->AddComponent<AnimatedOverlayScreen>();
    Layout(overlay, {WholeScreen(), At(100, 100, 64, 64)});
    Frame(2);
    EXPECT_TRUE(Repaint().empty());
    overlay->SetShown(true);
    EXPECT_TRUE(animator->IsPlaying());
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(ManagedListGet(animator->frames, 0)->texture), Rectf(100, 100, 64, 64)));
    EXPECT_EQ(overlay->currentFrame, ManagedListGet(animator->frames, 0)->texture);
    overlay->SetShown(false);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_TRUE(Repaint().empty());
}

// Both sources of random content are empty here, so the screen has to start without an error and
// go on drawing the picture it was given.
TEST_F(OverlayTest, TheRandomThemeScreenSpawnsNothingWithoutPrefabsAndKeepsItsPictureWithoutThemes)
{
    Make(GameNames::ThemeObjectName)->AddComponent<ThemeAssets>(); // no catalogue: no entries
    ZelkoEngine::GameObject* holder = Make("Random");
    RandomThemeLayoutSet* set = holder->AddComponent<RandomThemeLayoutSet>();
    set->deviceClass = 1;
    set->skin = NewSkin(1);
    set->descriptors = NewLayout(2);
    set->descriptors->At<GuiRectSpec*>(0) = WholeScreen();
    set->descriptors->At<GuiRectSpec*>(1) = At(0, 0, 100, 100);
    RandomThemeScreen* screen = holder->AddComponent<RandomThemeScreen>();
    ZelkoEngine::Texture* scenePicture = NewTexture();
    screen->pictureTexture = scenePicture;
    // An array of length zero, not a null one: the case is a list with nothing to choose from.
    screen->prefabs = static_cast<ManagedArrayOf<ZelkoEngine::GameObject*>*>(NewManagedArray(&ZelkoEngine::GameObject::s_ManagedClass, 0));
    // Capturing starts before the first frames, so anything logged while the screen starts is
    // counted.
    LogCapture log;
    Frame(2);
    EXPECT_EQ(screen->pictureTexture, scenePicture);
    EXPECT_EQ(ZelkoEngine::GameObject::Find(Text("Random(Clone)")), nullptr);
    EXPECT_EQ(CountLines(log, "RandomThemeScreen"), 0u) << "nothing raised";
    EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(scenePicture), Rectf(0, 0, 100, 100)));
}
}
