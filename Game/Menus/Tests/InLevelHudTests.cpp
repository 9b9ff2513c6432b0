/*
 * Checks four in-level HUD components by running them on a test stage and comparing what a repaint
 * draws with exact pixel rectangles, textures and texts. The fixtures build on one another: the
 * base stage comes first, then a match, then a component with its layout, skin and textures, and
 * last two frames that let it start up. A test then changes the match, the menu mode or the
 * component's own fields and repaints again, since a list of drawn items shows only the moment it
 * was taken. The expected coordinates follow from the layout numbers in the fixtures, so the two
 * must change together.
 */
#include <gtest/gtest.h>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include "Game/Menus/InLevelHud/StockCountHud.h"
#include "Game/Menus/InLevelHud/StockCountLayout.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/SaveManager.h"
#include "Runtime/Misc/TimeManager.h"

using namespace ScreenTestSupport;

namespace
{
// Adds a match to the base stage. The HUD fixtures below derive from this one and call its SetUp
// before creating their component, so the match already exists when the component starts. The
// tests treat runState 0 as running; 1 and 2 both hide HUD parts.
class InLevelHudTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        AddMatch();
    }
};

// ---- the pause button -------------------------------------------------------------------------

class PauseScreenTest : public InLevelHudTest
{
protected:
    void SetUp() override
    {
        InLevelHudTest::SetUp();
        m_Screen = Make("Pause")->AddComponent<PauseScreen>();
        // The layout is indexed by the component's slot constants. The button is pinned to the
        // right edge and moved by (-10, 10), so on a 1024-pixel-wide screen its x is 1024 - 80 -
        // 10 = 934. The icon is centred in the button: 934 + (80 - 40) / 2 = 954 and 10 + 20 = 30,
        // the place the test expects.
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(PauseScreen::kSlotCount);
        layout->At<GuiRectSpec*>(PauseScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(PauseScreen::kButton) = Spec(80, 80, 0, 0, 2, 0, 2, 0, -10, 10); // (934, 10)
        layout->At<GuiRectSpec*>(PauseScreen::kIcon) = Spec(40, 40, 0, 0, 1, 1, 1, 1);
        m_Skin = GiveInlineSets(m_Screen, layout, 4);
        m_Screen->pauseIcon = NewTexture();
        Frame(2);
    }

    // Must agree with the kButton descriptor above, because it serves both as the expected
    // rectangle and as the place to click.
    const Rectf kButton = Rectf(934, 10, 80, 80);
    PauseScreen* m_Screen = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(PauseScreenTest, TheButtonPausesTheMatchAndIsGoneFromTheNextEventOnAndShowsOnlyWhileRunningWithoutAHint)
{
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, m_Skin->get_button()), (std::vector<Rectf>{kButton}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->pauseIcon), Rectf(954, 30, 40, 40)));

    Click(kButton);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_EQ(m_Match->state, 1);
    EXPECT_EQ(m_Match->runState, 1);
    // Pausing also stops the game clock, so the time scale has to be checked along with the two
    // state fields.
    EXPECT_EQ(GetTimeManager().GetTimeScale(), 0.0f);
    drawn = Repaint();
    EXPECT_TRUE(RectsOf(drawn, m_Skin->get_button()).empty()) << "runState 1";
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Screen->pauseIcon)), 0u);

    // The match is resumed before the hint is tried, so that from here on the menu mode alone can
    // be what hides the button.
    m_Match->Resume();
    EXPECT_EQ(GetTimeManager().GetTimeScale(), 1.0f);
    m_MenuState->SetMode(1);
    EXPECT_TRUE(RectsOf(Repaint(), m_Skin->get_button()).empty()) << "a hint is up";
    m_MenuState->SetMode(0);
    EXPECT_EQ(RectsOf(Repaint(), m_Skin->get_button()).size(), 1u);
}

// ---- the fill bar -----------------------------------------------------------------------------

class FillBarHudTest : public InLevelHudTest
{
protected:
    void SetUp() override
    {
        InLevelHudTest::SetUp();
        m_Bar = Make("FillBar")->AddComponent<FillBarHud>();
        m_Layout = NewLayout(FillBarHud::kSlotCount);
        // The background fills this 400 x 40 area at (100, 50), and the bar's offset (10, 10)
        // counts from its corner, which puts the bar at (110, 60).
        m_Layout->At<GuiRectSpec*>(FillBarHud::kScreen) = Spec(400, 40, 0, 0, 0, 0, 0, 0, 100, 50);
        m_Layout->At<GuiRectSpec*>(FillBarHud::kBackground) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        m_Layout->At<GuiRectSpec*>(FillBarHud::kBar) = Spec(200, 20, 0, 0, 0, 0, 0, 0, 10, 10);
        GiveInlineSets(m_Bar, m_Layout, 1);
        m_Bar->backgroundTexture = NewTexture();
        m_Bar->barTexture = NewTexture();
        Frame(2);
    }

    // Repaints on each call, so the result reflects the fields as they are now. It picks out the
    // bar by its texture, which keeps the background out of the list; an empty list means that the
    // bar was not drawn.
    std::vector<Rectf> BarRects()
    {
        std::vector<Rectf> rects;
        for (const Drawn& d : Repaint())
            if (d.kind == Drawn::kTexture && d.texture == IdOf(m_Bar->barTexture))
                rects.push_back(d.rect);
        return rects;
    }

    FillBarHud* m_Bar = nullptr;
    ManagedArrayOf<GuiRectSpec*>* m_Layout = nullptr;
};

TEST_F(FillBarHudTest, TheBarIsTheDescriptorsOwnWidthTimesTheFillInEitherModeOnceVisibleAndWhileRunning)
{
    // The fill is set while the bar is still hidden and must survive until it is shown: 200 x 0.5
    // gives the 100-pixel width expected below.
    m_Bar->SetFill(0.5f);
    EXPECT_TRUE(BarRects().empty()) << "hidden until the timed switch shows it";
    m_Bar->SetVisible(true);
    EXPECT_TRUE(m_Bar->IsVisible());
    EXPECT_EQ(BarRects(), (std::vector<Rectf>{{110, 60, 100, 20}}));
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Bar->backgroundTexture), Rectf(100, 50, 400, 40)));

    GuiRectSpec* bar = m_Layout->At<GuiRectSpec*>(FillBarHud::kBar);
    // With widthMode 1 the layout would read 300 as a multiple of the parent's width. The bar
    // still takes the plain number, 300 x 0.5 = 150, and its position and height stay as they
    // were.
    bar->width = 300;
    bar->widthMode = 1; // a fraction of the 400-pixel parent for the layout, but the bar ignores it
    EXPECT_EQ(BarRects(), (std::vector<Rectf>{{110, 60, 150, 20}}));

    // SetVisible is not called again, so runState alone takes away both the bar and its
    // background.
    m_Match->runState = 2;
    EXPECT_TRUE(BarRects().empty());
    EXPECT_EQ(CountTexture(Repaint(), IdOf(m_Bar->backgroundTexture)), 0u);
}

// ---- the exploding balls ----------------------------------------------------------------------

class ExplosiveBallHudTest : public InLevelHudTest
{
protected:
    void SetUp() override
    {
        InLevelHudTest::SetUp();
        m_Hud = Make(GameNames::BreakerScreenObjectName)->AddComponent<ExplosiveBallHud>();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(ExplosiveBallHud::kSlotCount);
        layout->At<GuiRectSpec*>(ExplosiveBallHud::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(ExplosiveBallHud::kSlot) = Spec(60, 60, 0, 0, 0, 0, 0, 0, 20, 100);
        layout->At<GuiRectSpec*>(ExplosiveBallHud::kButton) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // Label and icon are placed inside the 60 x 60 slot. The icon is centred, (60 - 30) / 2 =
        // 15 pixels in from the slot's corner on both axes.
        layout->At<GuiRectSpec*>(ExplosiveBallHud::kLabel) = Spec(60, 20, 0, 0, 0, 2, 0, 2);
        layout->At<GuiRectSpec*>(ExplosiveBallHud::kFrame) = Spec(50, 50, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(ExplosiveBallHud::kIcon) = Spec(30, 30, 0, 0, 1, 1, 1, 1);
        m_Skin = GiveInlineSets(m_Hud, layout, 7);
        m_Hud->frameTexture = NewTexture();
        m_Hud->valueIcons = static_cast<ManagedArrayOf<ZelkoEngine::Texture*>*>(
            NewManagedArray(&ZelkoEngine::Texture::s_ManagedClass, ExplosiveBallHud::kValueIcons));
        for (int32_t i = 0; i < ExplosiveBallHud::kValueIcons; ++i)
            m_Hud->valueIcons->At<ZelkoEngine::Texture*>(i) = NewTexture();
        Frame(2);
    }

    // Makes a ball without registering it; the tests pass it to Register themselves, so they
    // control the order in which positions are taken. slotMode decides which position the ball may
    // get, and value is the number the HUD writes on it.
    ExplosiveBall* NewBall(int32_t slotMode, int32_t value)
    {
        ExplosiveBall* ball = Make("Piece")->AddComponent<ExplosiveBall>();
        ball->set_enabled(false);
        ball->SetKind(slotMode);
        ball->SetSpawnCount(value);
        return ball;
    }

    // Copies the HUD's list entry by entry, keeping nulls, so that an index in the result is the
    // position on screen.
    std::vector<ExplosiveBall*> Positions()
    {
        std::vector<ExplosiveBall*> balls;
        for (int32_t i = 0; i < m_Hud->balls->m_Size; ++i)
            balls.push_back(ManagedListGet<ExplosiveBall*>(m_Hud->balls, i));
        return balls;
    }

    ExplosiveBallHud* m_Hud = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// Kind 0 balls fill positions from 1 upwards and leave 0 null. The fourth ball takes position 2
// only because the second was destroyed first; the list stays at four entries instead of growing
// to five.
TEST_F(ExplosiveBallHudTest, SlotsAreReusedOnlyOnceTheirBallIsGoneAndPositionZeroWaitsForTheFusedPiece)
{
    ExplosiveBall* first = NewBall(0, 1);
    ExplosiveBall* second = NewBall(0, 2);
    ExplosiveBall* third = NewBall(0, 3);
    for (ExplosiveBall* ball : {first, second, third})
        m_Hud->Register(ball);
    EXPECT_EQ(Positions(), (std::vector<ExplosiveBall*>{nullptr, first, second, third}));
    Destroy(second->get_gameObject());
    ExplosiveBall* fourth = NewBall(0, 4);
    m_Hud->Register(fourth);
    EXPECT_EQ(Positions(), (std::vector<ExplosiveBall*>{nullptr, first, fourth, third}));
    m_Hud->Register(NewBall(5, 1));
    EXPECT_EQ(Positions().size(), 4u) << "modes other than 0 and 1 take no slot";
    ExplosiveBall* fused = NewBall(1, 5);
    m_Hud->Register(fused);
    EXPECT_EQ(Positions(), (std::vector<ExplosiveBall*>{fused, first, fourth, third}));
    // The earlier fused ball is still alive here. Unlike the other positions, position 0 is handed
    // over without waiting for its ball to be destroyed.
    ExplosiveBall* again = NewBall(1, 6);
    m_Hud->Register(again);
    EXPECT_EQ(Positions().front(), again) << "a new fused piece takes position 0 over the last";
    EXPECT_EQ(Positions().size(), 4u);
}

TEST_F(ExplosiveBallHudTest, EachShownBallDrawsAtItsPositionsPlaceWithItsNumberAndAnIconOnlyForOneToSix)
{
    ExplosiveBall* first = NewBall(0, 0);
    ExplosiveBall* hidden = NewBall(0, 2);
    ExplosiveBall* third = NewBall(0, 3);
    ExplosiveBall* seventh = NewBall(0, 7);
    for (ExplosiveBall* ball : {first, hidden, third, seventh})
        m_Hud->Register(ball);
    // A hidden ball keeps its position. The third ball therefore stays at x 200 and does not move
    // up to 140.
    hidden->hudHidden = true;
    const std::vector<Drawn> drawn = Repaint();
    // Position i at x 20 + (50 + 10) i: positions 1, 3 and 4 (0 is empty, 2 hidden).
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 6)), (std::vector<Rectf>{{80, 100, 60, 60}, {200, 100, 60, 60}, {260, 100, 60, 60}}));
    EXPECT_EQ(TextsOf(drawn, Custom(m_Skin, 3)), (std::vector<std::string>{"0", "3", "7"}));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Hud->frameTexture)), 3u);
    // Icons are indexed by value minus one, so value 3 uses entry 2.
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Hud->valueIcons->At<ZelkoEngine::Texture*>(2)), Rectf(200 + 15, 115, 30, 30)));
    // The sum runs over the whole icon array, so an icon drawn for the wrong value would be
    // counted too. Value 2 adds nothing because its ball is hidden.
    size_t icons = 0;
    for (int32_t i = 0; i < ExplosiveBallHud::kValueIcons; ++i)
        icons += CountTexture(drawn, IdOf(m_Hud->valueIcons->At<ZelkoEngine::Texture*>(i)));
    EXPECT_EQ(icons, 1u) << "values 0 and 7 show their number without an icon";

    m_Match->runState = 1;
    EXPECT_TRUE(RectsOf(Repaint(), Custom(m_Skin, 6)).empty());
}

// ---- the stock counts -------------------------------------------------------------------------

class StockCountHudTest : public InLevelHudTest
{
protected:
    void SetUp() override
    {
        InLevelHudTest::SetUp();
        // The counts are written to the saved progress before the HUD is created, as that is where
        // it reads them. The zero is deliberate data: the test expects it to be drawn as "0".
        ProgressFlagsRecord* flags = m_Progress->GetProgressFlags();
        flags->Balance = 12;
        flags->StockA = 3;
        flags->StockB = 0;
        m_Progress->SetProgressFlags(flags);
        Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        ZelkoEngine::GameObject* object = Make("Stocks");
        m_Frames = object->AddComponent<FrameAnimator>();
        m_Frames->frames = NewFrames({0.5f});
        m_Hud = object->AddComponent<StockCountHud>();
        // Four layouts with the same geometry sit on the HUD's own object, each with its own skin.
        // The rectangles cannot tell them apart, but the skin's styles can, so the test looks for
        // the styles of class 1, the one kept in m_Layout.
        for (int32_t deviceClass : {0, 1, 2, 3})
        {
            StockCountLayout* layout = object->AddComponent<StockCountLayout>();
            layout->deviceClass = deviceClass;
            layout->skin = NewSkin(4);
            layout->descriptors = NewLayout(StockCountHud::kSlotCount);
            layout->descriptors->At<GuiRectSpec*>(StockCountHud::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
            for (int32_t count = 0; count < 3; ++count)
            {
                // A count takes three consecutive slots: a 100 x 100 group, a 60 x 60 box in its
                // top left corner and a 30 x 30 icon in its bottom right. Groups are 110 pixels
                // apart, so count 2 starts at x 10 + 220 = 230 and its icon lies at 230 + 100 - 30
                // = 300, measured from the group and not from the box.
                const int32_t first = StockCountHud::kGroupA + 3 * count;
                layout->descriptors->At<GuiRectSpec*>(first) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 10 + 110.0f * count, 10);
                layout->descriptors->At<GuiRectSpec*>(first + 1) = Spec(60, 60, 0, 0, 0, 0, 0, 0);
                layout->descriptors->At<GuiRectSpec*>(first + 2) = Spec(30, 30, 0, 0, 2, 2, 2, 2);
            }
            if (deviceClass == 1)
                m_Layout = layout;
        }
        m_Hud->iconA = NewTexture();
        m_Hud->iconB = NewTexture();
        m_Hud->iconC = NewTexture();
        Frame(2);
    }

    StockCountHud* m_Hud = nullptr;
    FrameAnimator* m_Frames = nullptr;
    StockCountLayout* m_Layout = nullptr;
};

TEST_F(StockCountHudTest, ShowsTheThreeCountsOfTheSavedProgressWithTheirIconsAndTheAnimationOverTheFirst)
{
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, Custom(m_Layout->skin, 0)), (std::vector<Rectf>{{10, 10, 60, 60}, {120, 10, 60, 60}, {230, 10, 60, 60}}));
    EXPECT_EQ(TextsOf(drawn, Custom(m_Layout->skin, 3)), (std::vector<std::string>{"12", "3", "0"}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Hud->iconC), Rectf(300, 80, 30, 30)));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Frames->GetCurrentTexture())), 0u) << "not playing";

    m_Hud->PlayAnimation();
    // Without showAll only the first count remains, and the animation covers that count's 60 x 60
    // box. Both other icons must be gone, since a sum of two counts is 0 only when each is 0.
    m_Hud->showAll = false;
    drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Frames->GetCurrentTexture()), Rectf(10, 10, 60, 60)));
    EXPECT_EQ(TextsOf(drawn, Custom(m_Layout->skin, 3)), (std::vector<std::string>{"12"}));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Hud->iconB)) + CountTexture(drawn, IdOf(m_Hud->iconC)), 0u);
}
}
