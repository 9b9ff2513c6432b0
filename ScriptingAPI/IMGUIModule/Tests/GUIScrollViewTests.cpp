// Scroll views, scrollbars and the selection grid inside real GUI passes: which scrollbars a view
// needs, the ids it takes, the clamped position and the rounded clip offset, the wheel, the end
// buttons' repeat timing, the scrollbar clamp, and the grid's spacing, styles, drawing order and
// clicks.
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/SliderHandler.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"

using namespace ZelkoEngine;

namespace
{
// The skin's slots of the scrollbars and their part styles.
constexpr int kHorizontalScrollbarSlot = 11;
// Each bar's slot is followed by the slots of its three part styles: 11 with 12 to 14, and 15 with
// 16 to 18. The loop in SetUp depends on this order.
constexpr int kVerticalScrollbarSlot = 15;

// Makes a style with the same margin on its four sides and no background of its own. Ctor has to
// run before SetMargins, which writes through the style's native pointer.
ZelkoEngine::GUIStyle* NewStyle(int margin)
{
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    SetMargins(style, margin, margin, margin, margin);
    return style;
}

// Builds a new array with new content objects at each call, so scripts that call it in OnGUI hand
// the grid different objects in each event.
ManagedArray* Contents(std::initializer_list<const char*> texts)
{
    ManagedArray* contents = NewManagedArray(&ZelkoEngine::GUIContent::s_ManagedClass, int32_t(texts.size()));
    int32_t i = 0;
    for (const char* text : texts)
    {
        auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
        content->Ctor(GUIText(text));
        contents->At<ZelkoEngine::GUIContent*>(i++) = content;
    }
    return contents;
}

// Positive while the time lies ahead, negative once it has passed. A tick is 100 ns, so 10000
// ticks make a millisecond.
int64_t TicksUntil(System::DateTime time) { return time.get_Ticks() - System::DateTime::get_Now().get_Ticks(); }

// Adds scrollbars of known size to the base fixture, so the tests can work out by hand where end
// buttons lie and how much of a view stays visible.
class GUIScrolling : public GUIPassTest
{
public:
    // The base SetUp must run first: it prepares the skin's common styles and clears the GUI state
    // that the changes here build on.
    void SetUp() override
    {
        GUIPassTest::SetUp();
        GUISkin* skin = GetGUITestSkin();
        // 15 thick scrollbars with 10 long end buttons and 10 long thumbs, no margins.
        for (int slot = kHorizontalScrollbarSlot; slot <= kVerticalScrollbarSlot + 3; ++slot)
        {
            ::GUIStyle& native = NativeStyleOf(skin->GetBuiltinStyle(slot));
            native.m_Margin = ::RectOffset();
            native.m_Padding = ::RectOffset();
            // Slot 11 gets 0 x 15, slots 12 to 14 get 10 x 15, slot 15 gets 15 x 0 and slots 16 to
            // 18 get 15 x 10. A 0 leaves the bar free to take its length from the rect it is drawn
            // in.
            native.m_FixedWidth = slot == kHorizontalScrollbarSlot ? 0 : slot < kVerticalScrollbarSlot ? 10 : 15;
            native.m_FixedHeight = slot == kVerticalScrollbarSlot ? 0 : slot < kVerticalScrollbarSlot ? 15 : 10;
        }
        NativeStyleOf(skin->get_horizontalScrollbar()).m_FixedHeight = 15;
        NativeStyleOf(skin->get_verticalScrollbar()).m_FixedWidth = 15;
        // This is static and outlives a test, so a hold left by an earlier one would make the next
        // press look like a continued one.
        GUI::heldScrollerId = 0;
    }

    // Builds the event itself because a wheel event needs a delta. The order is that of SendMouse:
    // queue, send, then clear, so the next send does not deliver this event again.
    static void SendWheel(float x, float y, float deltaY)
    {
        InputEvent event(0);
        event.type = InputEvent::kScrollWheel;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.delta[0] = 0;
        event.delta[1] = deltaY;
        GetGUIEventManager().QueueEvent(event);
        GetGUIManager()->SendQueuedEvents();
        GetGUIEventManager().Clear();
    }
};

// Each case runs one view in a 100 x 100 rect through press, repaint and release, and checks the
// clip pushed, the position returned and the offset applied, as these can differ: a position may
// be fractional while the offset is whole.
TEST_F(GUIScrolling, AScrollViewShowsTheScrollbarsItNeedsClampsItsPositionAndPushesTheRoundedOffset)
{
    struct Case
    {
        const char* name;
        Rect view;
        Vector2 scroll;
        bool alwaysHorizontal, alwaysVertical;
        bool hideHorizontal;      // the horizontal scrollbar style is the empty style
        Rect expectedClip;        // on Repaint
        Vector2 expectedScroll;   // returned on Repaint
        Vector2 expectedOffset;   // the pushed clip's scroll offset on Repaint
    };
    // In the second case 200 > 100 calls for the vertical bar, which leaves 100 - 15 = 85 of
    // width; the 100 wide view no longer fits, so the horizontal bar appears too and the clip is
    // 85 x 85. In the sixth, the limit is 300 - 100 = 200, so 290 becomes 200. The hidden bar of
    // the last case takes no height, so its clip stays 100 tall.
    const Case cases[] = {
        {"a view that fits shows no scrollbar and scrolls back to 0", {0, 0, 50, 50}, {30, 30}, false, false, false,
         {0, 0, 100, 100}, {0, 0}, {0, 0}},
        {"a taller view as wide as the clip needs the vertical bar, whose width forces the horizontal one",
         {0, 0, 100, 200}, {0, 40}, false, false, false, {0, 0, 85, 85}, {0, 40}, {0, -40}},
        {"the always-show flags show both bars over a view that fits", {0, 0, 50, 50}, {0, 0}, true, true, false,
         {0, 0, 85, 85}, {0, 0}, {0, 0}},
        {"scroll x 10.5 pushes -10: the half rounds to even", {0, 0, 300, 50}, {10.5f, 0}, false, false, false,
         {0, 0, 100, 85}, {10.5f, 0}, {-10, 0}},
        {"the view's own origin moves the offset too", {3, 0, 300, 50}, {0, 0}, false, false, false, {0, 0, 100, 85},
         {0, 0}, {-3, 0}},
        {"a scrollbar never scrolls past the view less its size", {0, 0, 300, 50}, {290, 0}, false, false, false,
         {0, 0, 100, 85}, {200, 0}, {-200, 0}},
        {"a hidden horizontal bar keeps the position, clamped to what is scrollable", {0, 0, 300, 50}, {500, 0}, false,
         false, true, {0, 0, 100, 100}, {200, 0}, {-200, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> ids;
        Rectf clip{};
        Vector2f offset{};
        Vector2 result{};
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState& state, InputEvent& event) {
            GUISkin* skin = GetGUITestSkin();
            // The cursor counts the ids handed out so far, so the difference after the call is
            // what BeginScrollView took.
            const int64_t before = state.m_ObjectGUIState->cursor;
            const Vector2 scroll = GUI::BeginScrollView(
                Rect{0, 0, 100, 100}, c.scroll, c.view, c.alwaysHorizontal, c.alwaysVertical,
                c.hideHorizontal ? ZelkoEngine::GUIStyle::get_none() : skin->get_horizontalScrollbar(),
                skin->get_verticalScrollbar(), skin->get_scrollView());
            // Has to stay the same whatever bars are visible: if a hidden bar took no ids,
            // controls after the view would change ids when it appears.
            ids.push_back(state.m_ObjectGUIState->cursor - before);
            if (event.type == InputEvent::kRepaint)
            {
                // The last clip on the stack is the one BeginScrollView has just pushed, so it
                // must be read before EndScrollView removes it.
                clip = state.m_ClipState.m_GUIClips.back().givenRect;
                offset = state.m_ClipState.m_GUIClips.back().scrollOffset;
                result = scroll;
            }
            GUI::EndScrollView();
        });
        // A rect of zero size has its centre at its own corner, so the mouse is at (500, 500),
        // away from the view and its bars. Three sends, each preceded by a Layout, give the six id
        // counts.
        SendMouse(InputEvent::kMouseDown, Rectf{500, 500, 0, 0});
        Repaint();
        SendMouse(InputEvent::kMouseUp, Rectf{500, 500, 0, 0});
        // The script refers to locals of this loop round, so the behaviour must go before the next
        // round begins.
        DestroyObjectImmediately(&behaviour);
        // The view's own id and three per scrollbar, shown or not, in every event.
        EXPECT_EQ(ids, (std::vector<int64_t>{7, 7, 7, 7, 7, 7}));
        EXPECT_EQ((std::vector<float>{clip.x, clip.y, clip.width, clip.height}),
                  (std::vector<float>{c.expectedClip.m_XMin, c.expectedClip.m_YMin, c.expectedClip.m_Width,
                                      c.expectedClip.m_Height}));
        // Exact comparison is fine here, since the expected positions, 10.5 included, have exact
        // float values.
        EXPECT_EQ(result.x, c.expectedScroll.x);
        EXPECT_EQ(result.y, c.expectedScroll.y);
        EXPECT_EQ(offset.x, c.expectedOffset.x);
        EXPECT_EQ(offset.y, c.expectedOffset.y);
    }
}

// Feeds the returned position back in, as a script does, and checks both the movement and whether
// the wheel event was consumed, so that a view not under the mouse leaves it for others.
TEST_F(GUIScrolling, TheWheelOverAViewMovesTheNextPositionBy20WithinTheScrollableRange)
{
    struct Case
    {
        const char* name;
        float start;
        float mouseX;
        float delta;
        float expected;
        bool used;
    };
    // A 100 tall view over 300 units: 0..200 is scrollable.
    const Case cases[] = {
        {"one notch down", 0, 50, 1, 20, true},
        {"stops at the bottom", 190, 50, 1, 200, true},
        {"stops at the top", 10, 50, -1, 0, true},
        {"outside the view nothing moves", 40, 150, 1, 40, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector2 scroll{0, c.start};
        std::vector<int32_t> typesAfterEnd;
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState&, InputEvent& event) {
            // The view is only 50 wide, so it still fits in the 85 left beside the vertical bar.
            // No horizontal bar appears, the clip keeps its height of 100 and 300 - 100 = 200
            // units can be scrolled.
            scroll = GUI::BeginScrollView(Rect{0, 0, 100, 100}, scroll, Rect{0, 0, 50, 300}, false, false);
            GUI::EndScrollView();
            // Read after EndScrollView, so that a wheel event handled anywhere between Begin and
            // End already shows as used.
            typesAfterEnd.push_back(event.type);
        });
        SendWheel(c.mouseX, 50, c.delta);
        // The wheel changes the position handed out next, so another pass is needed before scroll
        // is checked.
        Repaint();
        DestroyObjectImmediately(&behaviour);
        EXPECT_EQ(scroll.y, c.expected);
        ASSERT_EQ(typesAfterEnd.size(), 4u);
        // Index 1 is the wheel event itself; 0 and 2 are the Layout events before it and before
        // the Repaint at 3.
        EXPECT_EQ(typesAfterEnd[1], c.used ? int32_t(InputEvent::kUsed) : int32_t(InputEvent::kScrollWheel));
    }
}

TEST_F(GUIScrolling, EndScrollViewWithoutABeginRaisesTheStacksInvalidOperation)
{
    std::vector<std::string> seen;
    AddGUI([&](GUIState&, InputEvent&) {
        // Caught inside the script, so the exception does not end the pass and the following event
        // runs the script again.
        try
        {
            GUI::EndScrollView();
            seen.push_back("no exception");
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            seen.push_back(thrown.GetException()->klass == &System::InvalidOperationException::s_ManagedClass
                               ? "invalid operation"
                               : "other exception");
        }
    });
    Repaint();
    // One entry for the Layout and one for the Repaint: the call raises in both, not just while
    // drawing.
    EXPECT_EQ(seen, (std::vector<std::string>{"invalid operation", "invalid operation"}));
}

TEST_F(GUIScrolling, AHeldEndButtonStepsAtThePressAfter250MsAndThenEvery30Ms)
{
    // The button's repeat time is moved instead of waiting for it: far ahead means "not yet".
    const System::DateTime later = GUIRepeatTimeAfter(System::DateTime::get_Now(), 3600 * 1000);
    // One second in the past, so the repeat is due at the very next check.
    const System::DateTime earlier = GUIRepeatTimeAfter(System::DateTime::get_Now(), -1000);
    float value = 50;
    std::vector<float> repaints;
    std::vector<int64_t> untilNext;
    // The script stores the returned value and passes it in again, so steps add up from event to
    // event.
    AddGUI([&](GUIState&, InputEvent& event) {
        value = GUI::HorizontalScrollbar(Rect{0, 0, 120, 15}, value, 20, 0, 100, GetGUITestSkin()->get_horizontalScrollbar());
        if (event.type == InputEvent::kRepaint)
        {
            repaints.push_back(value);
            // Taken directly after the scrollbar call, while the time it has just set is still
            // almost whole.
            untilNext.push_back(TicksUntil(GUI::nextRepeatTime));
        }
    });
    // The bar is 120 long with a 10 long button at each end, so the right button covers x 110 to
    // 120 and 115 is its middle.
    const Rectf rightButton{115, 7, 0, 0};
    SendMouse(InputEvent::kMouseDown, rightButton);
    Repaint();   // the press: one step, the next after 250 ms
    GUI::nextRepeatTime = later;
    Repaint();   // too early
    GUI::nextRepeatTime = earlier;
    Repaint();   // due: a step, the next 30 ms on
    // Moves the repeat far ahead again, so the events of the release can't add a step and the
    // value stays at 70.
    GUI::nextRepeatTime = later;
    SendMouse(InputEvent::kMouseUp, rightButton);
    // From 50 the press gives 60, the early repaint leaves 60 and the due one gives 70.
    EXPECT_EQ(repaints, (std::vector<float>{60, 60, 70}));
    ASSERT_EQ(untilNext.size(), 3u);
    // Some time passes between setting the repeat time and measuring it, so the lower bound allows
    // 50 ms for that. The upper bound is exact, since the remaining time can only shrink.
    EXPECT_GT(untilNext[0], 200 * 10000);
    EXPECT_LE(untilNext[0], 250 * 10000);
    // Index 1 is not checked: there the test's own time, an hour ahead, was still in place.
    EXPECT_GT(untilNext[2], 0);
    EXPECT_LE(untilNext[2], 30 * 10000);
    EXPECT_EQ(value, 70);
    // The release ends the hold: the next press is a first press again.
    EXPECT_EQ(GUI::heldScrollerId, 0);
}

TEST_F(GUIScrolling, ScrollbarsClampToTheirRangeLessTheSizeAndStepTheWayTheRangeRuns)
{
    struct Case
    {
        const char* name;
        float value, size, left, right;
        float clickX;   // 0: no click
        float expected;
    };
    // The highest value is the range's end less the size: 100 - 20 = 80. The left button takes 5 -
    // 10 = -5 back to 0. With left 100 and right 0 the same limits of 0 and 80 apply, but the
    // right button goes towards 0, from 50 to 40.
    const Case cases[] = {
        {"0..100 with size 20 never yields more than 80", 95, 20, 0, 100, 0, 80},
        {"the right button steps up by 10", 30, 20, 0, 100, 115, 40},
        {"the left button steps down and stops at the start", 5, 20, 0, 100, 5, 0},
        {"a reversed range clamps to right..left less size", 95, 20, 100, 0, 0, 80},
        {"and its right button steps down", 50, 20, 100, 0, 115, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Makes each case's press a first press, which steps at once instead of waiting for a
        // repeat time set by the case before.
        GUI::heldScrollerId = 0;
        float value = c.value;
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState&, InputEvent&) {
            value = GUI::HorizontalScrollbar(Rect{0, 0, 120, 15}, value, c.size, c.left, c.right,
                                             GetGUITestSkin()->get_horizontalScrollbar());
        });
        // No case clicks at x 0, so that value can stand for no click at all.
        if (c.clickX != 0)
        {
            SendMouse(InputEvent::kMouseDown, Rectf{c.clickX, 7, 0, 0});
            Repaint();
            // Released away from the bar: the hold has to end wherever the mouse is, and no
            // further step may result.
            SendMouse(InputEvent::kMouseUp, Rectf{500, 500, 0, 0});
        }
        else
            Repaint();
        DestroyObjectImmediately(&behaviour);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(GUIScrolling, ASliderWithoutAStyleIsInert)
{
    // A valid style that takes the place of the slider style in the second call, so that exactly
    // one style is null in each.
    ZelkoEngine::GUIStyle* thumb = GetGUITestSkin()->get_horizontalSliderThumb();
    std::vector<float> results;
    AddGUI([&](GUIState&, InputEvent& event) {
        const float a = GUI::Slider(Rect{0, 0, 100, 20}, 30, 0, 0, 100, nullptr, thumb, true, 0);
        const float b = GUI::Slider(Rect{0, 0, 100, 20}, 30, 0, 0, 100, thumb, nullptr, true, 0);
        // Layout is skipped, which leaves the press and the drag: each adds 30 + 30 = 60, the
        // value passed in to both sliders.
        if (event.type != InputEvent::kLayout)
            results.push_back(a + b);
    });
    // Both points lie inside the rect and far from value 30, so a slider that reacted would return
    // something else.
    SendMouse(InputEvent::kMouseDown, Rectf{80, 10, 0, 0});
    SendMouse(InputEvent::kMouseDrag, Rectf{90, 10, 0, 0});
    EXPECT_EQ(results, (std::vector<float>{60, 60}));
    // Neither call may take the mouse; a slider that kept it would block the other controls until
    // a release.
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetHotControl(), 0);
}

// ---- the selection grid -------------------------------------------------------------------------

class SelectionGridTest : public GUIScrolling
{
};

TEST_F(SelectionGridTest, ButtonsAreSpacedByTheirMarginsAndTheSelectedOneIsDrawnLastAndOn)
{
    ZelkoEngine::GUIStyle* style = NewStyle(4);
    // NewStyle gives no backgrounds. With one per state, the texture in a draw record tells which
    // state was drawn, and so whether a button was on.
    m_Drawing.GiveEveryStateABackground(NativeStyleOf(style));
    int32_t selected = 1;
    AddGUI([&](GUIState&, InputEvent&) {
        // The 98 units hold two gaps of 4, which leaves 90 for three buttons of 30, starting at 0,
        // 34 and 68.
        selected = GUI::SelectionGrid(Rect{0, 0, 98, 20}, selected, Contents({"a", "b", "c"}), 3, style);
    });
    Repaint();
    const std::vector<GUIStyleDrawRecord> commands = StyleDraws();
    ASSERT_EQ(commands.size(), 3u);
    std::vector<std::string> drawn;
    // The on states are 4-7.
    for (const GUIStyleDrawRecord& command : commands)
        drawn.push_back(command.text + " " + std::to_string(int(command.rect.x)) + "+" + std::to_string(int(command.rect.width)) +
                        (m_Drawing.StateOfTexture(command.backgroundTexture) >= 4 ? " on" : ""));
    // Three 30 wide buttons 4 apart; "b" (selected) comes last.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a 0+30", "c 68+30", "b 34+30 on"}));
    EXPECT_EQ(selected, 1);
}

TEST_F(SelectionGridTest, AReleaseOverAnotherButtonSelectsItAndSetsChanged)
{
    int32_t selected = 0;
    bool changed = false;
    AddGUI([&](GUIState& state, InputEvent&) {
        // Cleared before the call, so a flag seen afterwards was set by this grid in this event.
        state.m_Changed = 0;
        selected = GUI::SelectionGrid(Rect{0, 0, 90, 20}, selected, Contents({"a", "b", "c"}), 3, NewStyle(0));
        // Keeps a change once seen; the next event clears the flag and would otherwise hide it.
        changed = changed || state.m_Changed != 0;
    });
    // Three buttons of 30 without margins put x 75 in the third, index 2. The press alone must not
    // select it.
    SendMouse(InputEvent::kMouseDown, Rectf{75, 10, 0, 0});
    EXPECT_FALSE(changed);
    SendMouse(InputEvent::kMouseUp, Rectf{75, 10, 0, 0});
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(changed);
    // The release also has to give the mouse back, or the grid would keep it after the click.
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetHotControl(), 0);
}

TEST_F(SelectionGridTest, FirstMiddleAndLastStylesDrawTheirButtonsAndSetTheSpacing)
{
    ZelkoEngine::GUIStyle* first = NewStyle(2);
    ZelkoEngine::GUIStyle* middle = NewStyle(6);
    ZelkoEngine::GUIStyle* last = NewStyle(1);
    // A style stores its background as an instance id, while a draw record holds the texture id,
    // so the second is kept for each style for the comparison.
    std::map<const ZelkoEngine::GUIStyle*, int32_t> textureIDs;
    for (ZelkoEngine::GUIStyle* style : {first, middle, last})
    {
        Texture2D* background = m_Drawing.MakeTexture(8, 8);
        NativeStyleOf(style).m_Normal.m_Background = background->GetInstanceID();
        textureIDs[style] = background->GetTextureID();
    }
    // A single button has no neighbour, so there is no gap. Two buttons use the first and last
    // styles alone: max(2, 1) = 2.
    EXPECT_EQ(GUI::CalcTotalHorizSpacing(1, first, middle, last), 0);
    EXPECT_EQ(GUI::CalcTotalHorizSpacing(2, first, middle, last), 2);
    // max(2, 6) + max(6, 1) + 6 per further middle gap.
    EXPECT_EQ(GUI::CalcTotalHorizSpacing(5, first, middle, last), 24);
    AddGUI([&](GUIState&, InputEvent&) {
        // Index -1 selects nothing, so no button is held back to be drawn last and the draws come
        // in button order. The plain style passed before the three has no background, and its use
        // would show in the records.
        GUI::DoButtonGrid(Rect{0, 0, 200, 20}, -1, Contents({"a", "b", "c", "d"}), nullptr, 4, NewStyle(0), first, middle,
                          last, 0);
    });
    Repaint();
    // Each style shows its own background.
    std::vector<int32_t> backgrounds;
    for (const GUIStyleDrawRecord& command : StyleDraws())
        backgrounds.push_back(command.backgroundTexture);
    EXPECT_EQ(backgrounds, (std::vector<int32_t>{textureIDs[first], textureIDs[middle], textureIDs[middle], textureIDs[last]}));
}

TEST_F(SelectionGridTest, SizeModeOneMeasuresEachButtonAndRowsWrap)
{
    ZelkoEngine::GUIStyle* style = NewStyle(3);
    ManagedArray* contents = Contents({"a", "bbbb", "cc"});
    const float wide = style->CalcSize(contents->At<ZelkoEngine::GUIContent*>(1)).x;
    const float narrow = style->CalcSize(contents->At<ZelkoEngine::GUIContent*>(0)).x;
    // Without a difference in width, measured and fixed columns could not be told apart.
    ASSERT_GT(wide, narrow);
    // The last argument is the size mode and the only difference between the two calls: 1 measures
    // each button, 0 gives each the width 50 passed in.
    ManagedArray* measured = GUI::CalcGridRects(Rect{0, 0, 500, 40}, contents, 2, 50, 10, style, style, style, style, false, 1);
    ManagedArray* fixed = GUI::CalcGridRects(Rect{0, 0, 500, 40}, contents, 2, 50, 10, style, style, style, style, false, 0);
    const Rect& second = measured->At<Rect>(1);
    EXPECT_EQ(second.m_XMin, std::nearbyint(narrow + 3));
    // The edges are rounded, not the width, so neighbours keep meeting on whole units. With narrow
    // 5.4 and wide 20.4 the edges 8.4 and 28.8 become 8 and 29: a width of 21, where rounding 20.4
    // alone would give 20.
    EXPECT_EQ(second.m_Width, std::nearbyint(narrow + 3 + wide) - std::nearbyint(narrow + 3));
    // Two per row: the third button starts the next row, one element height and a margin down.
    for (ManagedArray* rects : {measured, fixed})
    {
        EXPECT_EQ(rects->At<Rect>(2).m_XMin, 0);
        // Element height 10 plus margin 3, in either size mode: measuring changes the widths but
        // not the rows.
        EXPECT_EQ(rects->At<Rect>(2).m_YMin, 13);
    }
    EXPECT_EQ(fixed->At<Rect>(1).m_XMin, 53);
    EXPECT_EQ(fixed->At<Rect>(1).m_Width, 50);
}

TEST_F(SelectionGridTest, ARowLengthBelowOneWarnsAndKeepsTheIndexAndHoveredTooltipsAreRegistered)
{
    LogCapture log;
    std::vector<int32_t> results;
    std::string tooltip;
    AddGUI([&](GUIState& state, InputEvent& event) {
        // The index 2 lies outside the two contents, yet comes back unchanged: with a row length
        // of 0 the grid neither draws nor clamps.
        results.push_back(GUI::SelectionGrid(Rect{0, 0, 90, 20}, 2, Contents({"a", "b"}), 0, NewStyle(0)));
        ManagedArray* contents = Contents({"a", "b"});
        contents->At<ZelkoEngine::GUIContent*>(1)->set_tooltip(GUIText("second"));
        // Two buttons of 45 in the same rect; the second, which alone has a tooltip, covers x 45
        // to 90.
        GUI::SelectionGrid(Rect{0, 0, 90, 20}, 0, contents, 2, NewStyle(0));
        // The tooltip is null while nothing with one is hovered, so it is tested before its
        // characters are copied.
        if (event.type == InputEvent::kRepaint && state.m_MouseTooltip != nullptr)
            tooltip = std::string(state.m_MouseTooltip->data, state.m_MouseTooltip->data + state.m_MouseTooltip->length);
    });
    SendMouse(InputEvent::kMouseDown, Rectf{500, 500, 0, 0});
    // Brings the mouse over the second button without clicking it, since the press was elsewhere.
    // The Repaint that follows then finds it hovered.
    SendMouse(InputEvent::kMouseUp, Rectf{70, 10, 0, 0});
    Repaint();
    EXPECT_EQ(results, (std::vector<int32_t>{2, 2, 2, 2, 2, 2}));
    // One warning for each of the six events; the second grid, with a row length of 2, adds none.
    EXPECT_EQ(log.CountLines("SelectionGrid with zero or less elements"), 6);
    EXPECT_EQ(tooltip, "second");
}

TEST_F(SelectionGridTest, TheLayoutFormPlacesTheGridAndReturnsTheReleasedIndex)
{
    ZelkoEngine::GUIStyle* style = NewStyle(0);
    // The fixed size makes the button positions known in advance, independent of the font's text
    // widths.
    NativeStyleOf(style).m_FixedWidth = 20;
    NativeStyleOf(style).m_FixedHeight = 10;
    int32_t selected = 0;
    AddGUI([&](GUIState&, InputEvent&) {
        // The array must have the managed string class as its element type, since this form takes
        // texts and not contents.
        ManagedArray* texts = NewManagedArray(ManagedClassOf<ManagedString>::Get(), 4);
        for (int32_t i = 0; i < 4; ++i)
            texts->At<ManagedString*>(i) = GUIText(std::to_string(i).c_str());
        selected = GUILayout::SelectionGrid(selected, texts, 2, style, nullptr);
    });
    // Two rows of two 20 x 10 buttons from the top left: the fourth is at (20, 10).
    SendMouse(InputEvent::kMouseDown, Rectf{30, 15, 0, 0});
    // Index 3 is column 1 of row 1, covering 20 to 40 by 10 to 20, with its centre at (30, 15).
    // The Layout sent before each mouse event has placed the grid by then, so press and release
    // meet the same button.
    SendMouse(InputEvent::kMouseUp, Rectf{30, 15, 0, 0});
    EXPECT_EQ(selected, 3);
}
}
