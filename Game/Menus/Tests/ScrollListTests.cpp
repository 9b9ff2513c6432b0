// The touch-drag scroll lists under scripted touches: the flick threshold and its speed, a
// touch below the last button, two fingers, clicks on the phone player, and the strip's hit
// rectangles and navigation.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Menus/ScrollLists/HorizontalScrollList.h"
#include "Game/Menus/ScrollLists/ScrollLists.h"
#include "Game/Menus/ScrollLists/TouchScrollScreen.h"
#include "Game/Menus/ScrollLists/VerticalScrollList.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include <limits>

using namespace ScreenTestSupport;

namespace
{
// The lists are driven by scripted fingers: a test changes a finger and commits it, one script
// frame then lets the list read the touches, and the test checks the list's offset, selection,
// flick speed or log. Touches are in screen pixels from the bottom left of a 1024 by 768 screen,
// while the lists lay out from the top, so a touch at y lies 768 - y points down. The strip's
// fixture further down builds on this one and adds a screen with its own audio source.
class ScrollListTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_Touches = std::make_unique<ScriptedTouches>(1024, 768);
    }

    // Undoes SetUp in reverse: the scripted touches go first, while the base fixture still stands.
    void TearDown() override
    {
        m_Touches.reset();
        ScreenTest::TearDown();
    }

    // Gives a short column that has already run one frame. With no scrolling, a touch at y falls
    // on item (768 - y - 30) / 50, where 30 is the margin of 20 plus the inset of 10, and the
    // tests' coordinates are worked out from this.
    VerticalScrollList* MakeVertical()
    {
        VerticalScrollList* list = Make("List")->AddComponent<VerticalScrollList>();
        list->skin = NewSkin(1);
        list->selectedStyle = MarkedStyle(NewStyle());
        list->count = 5;
        list->itemWidth = 300;
        list->itemHeight = 50;
        list->marginX = list->marginY = 20;
        list->insetX = list->insetY = 10;
        Frame(1);
        return list;
    }

    // A list of 40 square items of 50 points, scrolled 500 points along its axis.
    template<class List> List* MakeLine(bool alongX)
    {
        // The 40 items take 2000 points, more than either side of the screen, so an offset of 500
        // leaves room to scroll both ways.
        List* list = Make("Line")->AddComponent<List>();
        list->skin = NewSkin(1);
        list->selectedStyle = MarkedStyle(NewStyle());
        list->count = 40;
        list->itemWidth = list->itemHeight = 50;
        list->marginX = list->marginY = 20;
        list->insetX = list->insetY = 10;
        (alongX ? list->scrollX : list->scrollY) = 500;
        // The offset is set before this frame, so the list has already run once with it when a
        // test begins.
        Frame(1);
        return list;
    }

    // One frame of the list after the touch changes (screen pixels from the bottom left), at the
    // touch time of the change.
    void Touch(int phase, float x, float y, double time, long long finger = 1)
    {
        // The touch carries its own time, apart from the frame's step of 0.05 s. Flick speeds
        // follow the touch times: 10 points between 1.25 and 1.5 give 40 a second, not the 200
        // that the frame step would give.
        m_Touches->Change(finger, phase, x, y, 0, time);
        m_Touches->Commit();
        m_Time.RunScriptFrames(1, 0.05);
    }

    void NoTouchFrame(double step = 0.05)
    {
        m_Touches->Commit();
        m_Time.RunScriptFrames(1, step);
    }

public:
    // Public because CheckLineAxis is a free function template and can't reach the fixture's
    // protected helpers.
    void TouchAt(int phase, float x, float y, double time) { Touch(phase, x, y, time); }
    void NoTouchStep() { NoTouchFrame(); }

protected:
    std::unique_ptr<ScriptedTouches> m_Touches;
};

TEST_F(ScrollListTest, ALastMovementOf9PointsDoesNotCoastAnd10PointsFlickAtItsSpeedForAQuarterSecond)
{
    for (float last : {9.0f, 10.0f})
    {
        SCOPED_TRACE(last);
        VerticalScrollList* list = MakeVertical();
        // This touch is 338 points into a list of 250, so it lies below the last button. A drag
        // may start there just as well.
        Touch(kShellTouchBegan, 100, 400, 1.0);
        Touch(kShellTouchMoved, 100, 380, 1.25); // the finger drags the list: the selection goes
        EXPECT_EQ(list->selected, -1);
        const float dragged = list->scrollY;
        // Only the movement since the last touch change counts: 9 or 10 points here, not the 29 or
        // 30 since the finger came down. Without the threshold, 9 points would give -36.
        Touch(kShellTouchEnded, 100, 380 - last, 1.5);
        EXPECT_FLOAT_EQ(list->flickSpeed, last == 10.0f ? -40.0f : 0.0f) << "10 points over 0.25 s, truncated";
        NoTouchFrame();
        if (last == 10.0f)
        {
            EXPECT_LT(list->scrollY, dragged) << "coasting the way the finger moved";
        }
        // Eight frames of 0.05 s make 0.4 s, well past the quarter second of coasting.
        for (int frame = 0; frame < 8; ++frame)
            NoTouchFrame();
        EXPECT_FLOAT_EQ(list->flickSpeed, 0.0f) << "the coasting is over after 0.25 s";
        const float rest = list->scrollY;
        NoTouchFrame();
        EXPECT_FLOAT_EQ(list->scrollY, rest);
        // Each pass builds its own list, so the old one must go before it can react to the next
        // pass's touches.
        Destroy(list->get_gameObject());
    }
}

// The row and the column run the same steps along their own axis: the row's offset runs against
// the touch's x, the column's with its y (the screen's y grows upward), and neither moves across.
template<class List> void CheckLineAxis(ScrollListTest& test, List* list, bool alongX)
{
    // These are references into the list, so later checks read the current offsets without
    // fetching them again.
    float& along = alongX ? list->scrollX : list->scrollY;
    float& across = alongX ? list->scrollY : list->scrollX;
    // Makes sure that the set-up frame left the offset alone, since the item worked out below
    // depends on it.
    ASSERT_FLOAT_EQ(along, 500.0f);
    // The same 20 points of touch movement take the row from 500 to 480 and the column from 500 to
    // 520.
    const float sign = alongX ? -1.0f : 1.0f;
    // 500 + 90 - 20 - 10 = 560 points into the list: item 11 (from y: 768 - 678 = 90 points down).
    const float start = alongX ? 90.0f : 678.0f;
    auto touch = [&](int phase, float offset, double time) {
        test.TouchAt(phase, alongX ? start + offset : 100.0f, alongX ? 400.0f : start + offset, time);
    };
    touch(kShellTouchBegan, 0, 1.0);
    EXPECT_EQ(list->selected, 11);
    touch(kShellTouchMoved, 20, 1.25);
    EXPECT_EQ(list->selected, -1);
    EXPECT_FLOAT_EQ(along, 500.0f + sign * 20.0f) << "dragged by the touch's move";
    touch(kShellTouchEnded, 40, 1.5);
    // The speed is kept in the touch's direction, so it is positive for both lists although the
    // row's offset falls.
    EXPECT_FLOAT_EQ(list->flickSpeed, 80.0f) << "20 points over 0.25 s";
    // A copy, unlike the reference it is taken from, so it keeps the offset at the lift while the
    // list coasts on.
    const float released = along;
    test.NoTouchStep();
    EXPECT_GT(sign * (along - released), 0.0f) << "coasting the way the drag went";
    EXPECT_FLOAT_EQ(across, 0.0f);
}

TEST_F(ScrollListTest, TheRowAndTheColumnSelectScrollAndCoastAlongTheirOwnAxis)
{
    {
        SCOPED_TRACE("row");
        CheckLineAxis(*this, MakeLine<HorizontalScrollList>(true), true);
    }
    {
        SCOPED_TRACE("column");
        CheckLineAxis(*this, MakeLine<VerticalScrollList>(false), false);
    }
}

TEST_F(ScrollListTest, TheRowLaysItsButtonsAlongXAndTheColumnAlongY)
{
    for (bool alongX : {true, false})
    {
        SCOPED_TRACE(alongX ? "row" : "column");
        WindowScrollList* list = alongX ? static_cast<WindowScrollList*>(MakeLine<HorizontalScrollList>(true))
                                        : static_cast<WindowScrollList*>(MakeLine<VerticalScrollList>(false));
        // Undoes the 500 points set by MakeLine, so the strip of buttons is drawn from its start.
        list->scrollX = list->scrollY = 0;
        const std::vector<Rectf> buttons = RectsOfStyle(Repaint(), NativeStyle(list->skin->get_button()));
        // With fewer than two buttons the loop below would compare nothing and the test would
        // pass.
        ASSERT_GE(buttons.size(), 2u);
        for (size_t i = 1; i < buttons.size(); ++i)
        {
            // Neighbours are one item size apart along the list's axis, and the next check holds
            // the other coordinate to that of the first button.
            EXPECT_FLOAT_EQ(alongX ? buttons[i].x - buttons[i - 1].x : buttons[i].y - buttons[i - 1].y, 50.0f) << i;
            EXPECT_FLOAT_EQ(alongX ? buttons[i].y : buttons[i].x, alongX ? buttons[0].y : buttons[0].x) << i;
        }
        Destroy(list->get_gameObject());
    }
}

TEST_F(ScrollListTest, ALiftMeasuredOverNoTimeStartsNoFlick)
{
    VerticalScrollList* list = MakeVertical();
    Touch(kShellTouchBegan, 100, 400, 2.0);
    Touch(kShellTouchMoved, 100, 380, 2.0);
    // The last movement is 80 points, far over the threshold, so it is the zero time alone that
    // prevents the flick.
    Touch(kShellTouchEnded, 100, 300, 2.0);
    EXPECT_FLOAT_EQ(list->flickSpeed, 0.0f);
    float speed = 0, release = 0;
    // The quotient would be about 1e60, beyond both float and int32. A plain C++ cast of such a
    // value is undefined, so the result has to be fixed on purpose. The smallest int32 is a power
    // of two and exact as a float, which allows the exact comparison.
    ScrollTouch::Flick(speed, release, 1e30f, 1e-30f);
    EXPECT_EQ(speed, float(std::numeric_limits<int32_t>::min())) << "out of range converts as the managed runtime does";
}

TEST_F(ScrollListTest, ATouchBelowTheLastButtonGivesTheCountAndItsTapIsLogged)
{
    VerticalScrollList* list = MakeVertical();
    LogCapture log;
    // 768 - 238 - 20 - 10 = 500 points into the list: item 10 of 5.
    Touch(kShellTouchBegan, 100, 238, 3.0);
    // Item 10 is cut back to the count, 5, which is one past the last valid index of 4. Code that
    // uses the selection as an index must allow for that.
    EXPECT_EQ(list->selected, 5);
    Touch(kShellTouchEnded, 100, 238, 3.1);
    EXPECT_EQ(CountLines(log, std::string(GameNames::ScrollTapLogPrefix) + "5"), 1u);
    Touch(kShellTouchBegan, 100, 768 - 30 - 60, 4.0);
    EXPECT_EQ(list->IndexAt(768 - 30 - 60), 1) << "60 points in: the second item";
}

TEST_F(ScrollListTest, TwoFingersClearTheSelectionAndLetARunningFlickCoastOn)
{
    VerticalScrollList* list = MakeVertical();
    Touch(kShellTouchBegan, 100, 400, 1.0);
    Touch(kShellTouchMoved, 100, 420, 1.25);
    Touch(kShellTouchEnded, 100, 440, 1.5);
    // The exact value would be 80; the looser bound is enough, as the test only needs a flick that
    // is running.
    ASSERT_GT(list->flickSpeed, 70.0f) << "about 20 points over 0.25 s";
    m_Touches->Change(2, kShellTouchBegan, 500, 400, 0, 1.55);
    m_Touches->Change(3, kShellTouchBegan, 600, 400, 0, 1.55);
    // Both fingers go into one commit, so the list meets them in the same frame and never sees a
    // single finger that could select or drag.
    m_Touches->Commit();
    const float before = list->scrollY;
    m_Time.RunScriptFrames(1, 0.05);
    EXPECT_EQ(list->selected, -1);
    EXPECT_GT(list->scrollY, before) << "still coasting under two fingers";
}

TEST_F(ScrollListTest, OnThePhonePlayerAButtonClickNeitherLogsNorNavigates)
{
    VerticalScrollList* list = MakeVertical();
    ASSERT_EQ(ZelkoEngine::Application::get_platform(), 8) << "this player is the phone player";
    LogCapture log;
    const std::vector<Drawn> drawn = Repaint();
    // Guards the loop below: with no buttons drawn there would be no clicks, and the count of zero
    // would prove nothing. The five end at 30 + 250 = 280 points, well inside the window.
    EXPECT_EQ(TextsOfStyle(drawn, NativeStyle(list->skin->get_button())).size(), 5u) << "all five buttons fit the window";
    for (const Rectf& button : RectsOfStyle(drawn, NativeStyle(list->skin->get_button())))
        Click(button);
    EXPECT_EQ(CountLines(log, GameNames::ScrollClickLogPrefix), 0u);
}

class TouchStripTest : public ScrollListTest
{
protected:
    // The base set-up must come first, as it prepares the screen and the touches. The strip's
    // areas are relative to its group, so 100 + 50 puts the first button's corner at 150.
    void SetUp() override
    {
        ScrollListTest::SetUp();
        ZelkoEngine::GameObject* holder = Make("Strip");
        m_StripSource = holder->AddComponent<ZelkoEngine::AudioSource>();
        m_Strip = holder->AddComponent<TouchScrollScreen>();
        m_Strip->skin = NewSkin(1);
        m_Strip->selectedStyle = MarkedStyle(NewStyle());
        m_Strip->screenGroup = At(100, 100, 800, 400);
        m_Strip->scrollArea = At(50, 50, 400, 200); // screen (150, 150)
        m_Strip->backButton = At(700, 300, 80, 80); // screen (800, 400)
        m_Strip->count = 10;
        m_Strip->buttonWidth = 200;
        m_Strip->buttonHeight = 150;
        m_Strip->clickClip = NewClip();
        Frame(1);
    }

    TouchScrollScreen* m_Strip = nullptr;
    ZelkoEngine::AudioSource* m_StripSource = nullptr;
};

TEST_F(TouchStripTest, OnlyButtonsDrawnThisPassHaveHitRectanglesAndATapOnOneOpensTheFixedScene)
{
    LogCapture log;
    Repaint();
    // Buttons are 200 wide from x = 150, so 160 falls in button 0 and 360 in button 1, which
    // starts at 350. Button 5 would start at 1150, far outside the scroll area's right edge at
    // 550.
    EXPECT_EQ(m_Strip->IndexOfRectAt(ZelkoEngine::Vector2{160, 160}), 0);
    EXPECT_EQ(m_Strip->IndexOfRectAt(ZelkoEngine::Vector2{360, 160}), 1);
    EXPECT_EQ(m_Strip->IndexOfRectAt(ZelkoEngine::Vector2{1160, 160}), -1) << "button 5 was never drawn";
    // The array has an entry for button 5 too, but with no width, so no point can fall inside it.
    const ZelkoEngine::Rect never = m_Strip->hitRects->At<ZelkoEngine::Rect>(5);
    EXPECT_EQ(never.m_Width, 0.0f);
    // The touch's y is from the bottom: 768 - 200 = 568.
    Touch(kShellTouchBegan, 400, 568, 1.0);
    EXPECT_EQ(m_Strip->selected, 1);
    Touch(kShellTouchEnded, 400, 568, 1.1);
    EXPECT_EQ(CountLines(log, std::string(GameNames::ScrollTapLogPrefix) + "1"), 1u);
    EXPECT_EQ(CountLines(log, GameNames::ScrollTouchBeganLog), 1u);
    EXPECT_EQ(CountLines(log, GameNames::ScrollTouchEndedLog), 1u);
    // The scene is not requested within the tap's own frame alone, so the test gives the
    // navigation 0.4 s. The logged load failure then names the scene that was asked for.
    for (int frame = 0; frame < 8; ++frame)
        NoTouchFrame();
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry1)), 1u);
    EXPECT_EQ(OneShotsOf(m_Strip->clickClip, m_StripSource), 1u) << "the navigation's own click";
}

TEST_F(TouchStripTest, TheBackButtonPlaysTheClickAndItsNavigationPlaysItAgain)
{
    LogCapture log;
    Click(Rectf(800, 400, 80, 80));
    // Counted before any further frame runs: one play comes from the button and one from the
    // navigation it starts.
    EXPECT_EQ(OneShotsOf(m_Strip->clickClip, m_StripSource), 2u);
    for (int frame = 0; frame < 8; ++frame)
        NoTouchFrame();
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
    EXPECT_FALSE(m_Overlay->isShown) << "form B shows no overlay";
}
}
