// The layout engine: measuring and placing groups (margins, gaps, interpolation, stretching,
// rounding, fixed widths), the scroll group, the grid and word-wrap sizers, and the rectangle
// calls against the current event (used events, an overrun, unbalanced groups).
#include <vector>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"

using namespace ZelkoEngine;

namespace
{
// A style that does not stretch in either direction, so an entry grows only by the weight a test
// gives it.
ZelkoEngine::GUIStyle* NewStyle()
{
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    NativeStyleOf(style).m_StretchWidth = 0;
    NativeStyleOf(style).m_StretchHeight = 0;
    return style;
}

// The order is left, right, top, bottom; the callers pass bare numbers, so a swapped pair would
// not be noticed by the compiler.
ZelkoEngine::GUIStyle* MarginStyle(int left, int right, int top, int bottom)
{
    ZelkoEngine::GUIStyle* style = NewStyle();
    SetMargins(style, left, right, top, bottom);
    return style;
}

GUILayoutEntry* Entry(float minW, float maxW, float minH, float maxH, ZelkoEngine::GUIStyle* style, int32_t stretch = 0)
{
    auto* entry = static_cast<GUILayoutEntry*>(AllocateManagedObject(&GUILayoutEntry::s_ManagedClass));
    entry->Ctor(minW, maxW, minH, maxH, style);
    // Set after Ctor, so that the test's weight is the one that counts and not a value the
    // constructor took from the style.
    entry->stretchWidth = stretch;
    return entry;
}

// A null style keeps the one the group's Ctor gave it. The order of the entries is the order in
// which they are placed.
GUILayoutGroup* Group(bool vertical, ZelkoEngine::GUIStyle* style, std::vector<GUILayoutEntry*> entries)
{
    auto* group = static_cast<GUILayoutGroup*>(AllocateManagedObject(&GUILayoutGroup::s_ManagedClass));
    group->Ctor();
    group->isVertical = vertical;
    if (style != nullptr)
        group->set_style(style);
    for (GUILayoutEntry* entry : entries)
        group->Add(entry);
    return group;
}

// The order matters. Each direction is measured before it is placed, and the horizontal one is
// finished first, because a height can depend on the width an entry was given, as with wrapped
// text.
void LayOut(GUILayoutGroup* group, float x, float width, float y, float height)
{
    group->DoCalcWidth();
    group->DoSetHorizontal(x, width);
    group->DoCalcHeight();
    group->DoSetVertical(y, height);
}

TEST(GUILayoutEngine, GroupsMeasureAndPlaceTheirEntriesByMarginsGapsInterpolationStretchAndRounding)
{
    struct Case
    {
        const char* name;
        std::function<GUILayoutGroup*()> make;
        float x, width, y, height;
        // Per entry: x, width, y, height.
        std::vector<std::vector<float>> expected;
        // An optional further check of the group itself; a case without one passes nullptr and the
        // loop skips it.
        std::function<void(GUILayoutGroup*)> extra;
    };
    ZelkoEngine::GUIStyle* four = MarginStyle(4, 4, 4, 4);
    ZelkoEngine::GUIStyle* plain = NewStyle();
    // Interpolation: the minimums add up to 30 and the maximums to 90, so a width of 60 is (60 -
    // 30) / (90 - 30) = 0.5 of the range, giving 10 + 0.5 * 20 = 20 and 20 + 0.5 * 40 = 40.
    // Stretching: 100 - 20 = 80 extra over weights 1 and 3 is 20 per unit, giving 30 and 70.
    // Rounding: the positions 0.5 and 1.5 become 0 and 2.
    const Case cases[] = {
        {"horizontal margins: the larger facing margin between, the outer ones move to the group",
         [&] { return Group(false, nullptr, {Entry(50, 50, 10, 10, four), Entry(50, 50, 10, 10, four)}); }, 0, 200, 0, 10,
         {{0, 50, 0, 10}, {54, 50, 0, 10}},
         [](GUILayoutGroup* g) {
             // The outer margins are passed up to the group, which is why the first entry starts
             // at 0 and not at 4. Between the entries 4 is used once and not 4 + 4, so the second
             // one starts at 50 + 4 = 54.
             EXPECT_EQ(g->groupMargin->get_left(), 4);
             EXPECT_EQ(g->groupMargin->get_right(), 4);
         }},
        {"vertical gaps: the larger of a bottom margin and the next top margin",
         [&] {
             // The gap is the larger of 6 and 2, so the second entry starts at 10 + 6 = 16 and not
             // at 18. The first one's top margin of 2 does not move it from 0.
             return Group(true, nullptr, {Entry(10, 10, 10, 10, MarginStyle(0, 0, 2, 6)), Entry(10, 10, 10, 10, MarginStyle(0, 0, 2, 6))});
         },
         0, 10, 0, 100, {{0, 10, 0, 10}, {0, 10, 16, 10}}, nullptr},
        {"between minimum and maximum every entry gets the same share of its range",
         [&] { return Group(false, nullptr, {Entry(10, 30, 10, 10, plain), Entry(20, 60, 10, 10, plain)}); }, 0, 60, 0, 10,
         {{0, 20, 0, 10}, {20, 40, 0, 10}}, nullptr},
        {"extra width goes to stretching entries by weight",
         [&] { return Group(false, nullptr, {Entry(10, 10, 10, 10, plain, 1), Entry(10, 10, 10, 10, plain, 3)}); }, 0, 100, 0, 10,
         {{0, 30, 0, 10}, {30, 70, 0, 10}}, nullptr},
        {"without stretching entries extra width stays empty",
         [&] { return Group(false, nullptr, {Entry(10, 10, 10, 10, plain), Entry(10, 10, 10, 10, plain)}); }, 0, 100, 0, 10,
         {{0, 10, 0, 10}, {10, 10, 0, 10}}, nullptr},
        {"placed positions round halves to even",
         [&] { return Group(false, nullptr, {Entry(1, 1, 1, 1, plain), Entry(1, 1, 1, 1, plain)}); }, 0.5f, 2, 0, 1,
         {{0, 1, 0, 1}, {2, 1, 0, 1}}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built here and not with the table, so the case's group is new and has not been laid out
        // before.
        GUILayoutGroup* group = c.make();
        LayOut(group, c.x, c.width, c.y, c.height);
        // Stops the test on a mismatch, because the loop indexes the expected values by entry.
        ASSERT_EQ(group->entries->m_Size, int32_t(c.expected.size()));
        for (int32_t i = 0; i < group->entries->m_Size; ++i)
        {
            const Rect r = ManagedListGet(group->entries, i)->rect;
            EXPECT_EQ((std::vector<float>{r.m_XMin, r.m_Width, r.m_YMin, r.m_Height}), c.expected[size_t(i)]) << "entry " << i;
        }
        if (c.extra)
            c.extra(group);
    }
}

TEST(GUILayoutEngine, AFixedWidthStyleFixesTheGroupAndAScrollGroupTooNarrowForItsContentsNeedsAScrollbar)
{
    ZelkoEngine::GUIStyle* fixed = NewStyle();
    // The fixed width wins over the contents: the entry wants 300 to 400, yet the group's minimum
    // and maximum both become 120. Its stretch of 2 is dropped too, as a fixed group cannot grow.
    NativeStyleOf(fixed).m_FixedWidth = 120;
    ZelkoEngine::GUIStyle* plain = NewStyle();
    GUILayoutGroup* group = Group(true, fixed, {Entry(300, 400, 10, 10, plain, 2)});
    group->DoCalcWidth();
    EXPECT_EQ(group->minWidth, 120.0f);
    EXPECT_EQ(group->maxWidth, 120.0f);
    EXPECT_EQ(group->stretchWidth, 0);

    auto* scroll = static_cast<GUIScrollGroup*>(AllocateManagedObject(&GUIScrollGroup::s_ManagedClass));
    scroll->Ctor();
    scroll->Add(Entry(400, 400, 10, 10, plain));
    scroll->DoCalcWidth();
    // The scroll group remembers the 400 its contents need but reports only 32 as its minimum, so
    // the group around it can make it narrower than its contents.
    EXPECT_EQ(scroll->calcMinWidth, 400.0f);
    EXPECT_EQ(scroll->minWidth, 32.0f);
    // 300 is less than the 400 needed: the group itself takes 300, while its contents are laid out
    // over a client width of 400 and reached by scrolling.
    scroll->DoSetHorizontal(0, 300);
    EXPECT_TRUE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->rect.m_Width, 300.0f);
    EXPECT_EQ(scroll->clientWidth, 400.0f);
    EXPECT_EQ(ManagedListGet(scroll->entries, 0)->rect.m_Width, 400.0f);
    // Placing the same group again at 500 must clear the flag of the first call and give the
    // contents the full width.
    scroll->DoSetHorizontal(0, 500);
    EXPECT_FALSE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->clientWidth, 500.0f);
}

TEST(GUILayoutEngine, GridAndWordWrapSizers)
{
    ZelkoEngine::GUIStyle* button = NewStyle();
    // Fixed sizes make each cell 20 by 10 whatever its content or font, so the expected sizes
    // depend only on counts and margins.
    NativeStyleOf(button).m_FixedWidth = 20;
    NativeStyleOf(button).m_FixedHeight = 10;
    SetMargins(button, 2, 2, 2, 2);
    auto contents = [](int n) {
        ManagedArray* array = NewManagedArray(&ZelkoEngine::GUIContent::s_ManagedClass, n);
        for (int i = 0; i < n; ++i)
            array->At<ZelkoEngine::GUIContent*>(i) = ZelkoEngine::GUIContent::get_none();
        return array;
    };
    struct Case
    {
        int count;
        int perRow;
        int rows;
        float width;
        float height;
    };
    // A count per row below 1 sizes nothing instead of dividing by it.
    const Case cases[] = {{5, 2, 3, 2 * 20 + 2, 3 * 10 + 2 * 2}, {4, 4, 1, 4 * 20 + 3 * 2, 10}, {5, 0, 0, 0, 0}, {5, -1, 0, 0, 0},
                          {0, 3, 0, 0, 0}};
    // Five cells in rows of 2 need 3 rows, the last one half filled. The width is 2 * 20 plus one
    // gap of 2 = 42, the height 3 * 10 plus two gaps of 2 = 34. Only gaps between cells count; the
    // outer margins are not part of the size. No cells at all give no rows and no size.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " in rows of " + std::to_string(c.perRow));
        auto* grid = static_cast<GUIGridEntry*>(AllocateManagedObject(&GUIGridEntry::s_ManagedClass));
        grid->Ctor(contents(c.count), c.perRow, button, nullptr);
        EXPECT_EQ(grid->get_rows(), c.rows);
        EXPECT_EQ(grid->minWidth, c.width);
        // The cells have a fixed width, so the grid has no range between its minimum and maximum.
        EXPECT_EQ(grid->maxWidth, c.width);
        EXPECT_EQ(grid->minHeight, c.height);
    }

    ZelkoEngine::GUIStyle* wrapped = NewStyle();
    NativeStyleOf(wrapped).m_WordWrap = 1;
    NativeStyleOf(wrapped).m_FontSize = 10;
    auto* words = static_cast<GUIWordWrapEntry*>(AllocateManagedObject(&GUIWordWrapEntry::s_ManagedClass));
    words->Ctor(wrapped, ZelkoEngine::GUIContent::Temp(GUIText("some words to wrap")), nullptr);
    // Without options no height is forced, and 0 is the value that says so.
    EXPECT_EQ(words->m_ForcedMinHeight, 0.0f);
    // A forced minimum without a forced maximum: the maximum follows the measured height.
    words->m_ForcedMinHeight = 20;
    words->DoCalcWidth();
    float least = 0, widest = 0;
    // The same measurement made directly on the style. The entry rounds both widths up to whole
    // units, so the text never gets less room than it measured.
    wrapped->CalcMinMaxWidth(words->m_WrapContent, &least, &widest);
    EXPECT_EQ(words->minWidth, std::ceil(least));
    EXPECT_EQ(words->maxWidth, std::ceil(widest));
    // The width has to be set first: DoCalcHeight wraps the text at the width the entry was given,
    // here 40.
    words->DoSetHorizontal(0, 40);
    words->DoCalcHeight();
    // The forced value replaces the measured minimum only; the maximum below is the height of the
    // text wrapped at 40.
    EXPECT_EQ(words->minHeight, 20.0f);
    EXPECT_EQ(words->maxHeight, wrapped->CalcHeight(words->m_WrapContent, 40));
}

// Only a second name for the pass fixture, so that these tests get a suite of their own.
typedef GUIPassTest GUILayoutCalls;

TEST_F(GUILayoutCalls, AUsedEventTakesNoRectAMissingOneRaisesAndAnExtraEndIsLogged)
{
    std::vector<std::string> seen;
    bool extraRect = false;
    AddGUI([&](GUIState&, InputEvent& event) {
        ZelkoEngine::GUIStyle* label = GetGUITestSkin()->get_label();
        // Using the event changes its type to Used, which is why this pass is recorded with 12 and
        // not with MouseDown's 0.
        if (event.type == InputEvent::kMouseDown)
            Event::s_Current->Use();
        // During Layout the call adds an entry; during Repaint it takes the next recorded one and
        // moves the cursor. Both events must therefore make the same calls in the same order.
        const Rect first = GUILayoutUtility::GetRect(ZelkoEngine::GUIContent::Temp(GUIText("ab")), label, nullptr);
        seen.push_back(std::to_string(event.type) + ": " + std::to_string(int(first.m_Width)) + "x" +
                       std::to_string(int(first.m_Height)) + " cursor " + std::to_string(GUILayoutUtility::current->topLevel->cursor));
        // Only in Repaint: in Layout the extra call would record an entry of its own, and there
        // would be no overrun to test.
        if (extraRect && event.type == InputEvent::kRepaint)
        {
            // Caught inside the callback, so that the exception does not leave the GUI pass before
            // it is finished.
            try
            {
                GUILayoutUtility::GetRect(ZelkoEngine::GUIContent::Temp(GUIText("cd")), label, nullptr);
                seen.push_back("no exception");
            }
            catch (const ManagedExceptionThrow& thrown)
            {
                seen.push_back(thrown.GetException()->klass == &System::ArgumentException::s_ManagedClass ? "argument exception"
                                                                                                          : "other exception");
            }
        }
    });
    SendMouse(InputEvent::kMouseDown, Rectf{0, 0, 10, 10});
    // Measured outside the pass as the size the Repaint must hand out, cut to whole numbers in the
    // same way as the recorded text.
    const Vector2 size = GetGUITestSkin()->get_label()->CalcSize(ZelkoEngine::GUIContent::Temp(GUIText("ab")));
    const std::string placed = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    // Layout records and answers the used-event rect; the used MouseDown takes none.
    EXPECT_EQ(seen, (std::vector<std::string>{"8: 1x1 cursor 0", "12: 1x1 cursor 0"}));
    seen.clear();
    extraRect = true;
    Repaint();
    EXPECT_EQ(seen, (std::vector<std::string>{"8: 1x1 cursor 0", "7: " + placed + " cursor 1", "argument exception"}));

    LogCapture log;
    // This callback joins the first one, which stays registered and still reads extraRect; the
    // flag is switched off below so that the first one raises nothing here.
    AddGUI([](GUIState&, InputEvent&) {
        GUILayout::EndHorizontal();
        GUILayout::EndHorizontal();
    });
    extraRect = false;
    Repaint();
    // The first end closes the top level itself; each later one is an error in the log.
    EXPECT_GE(log.Entries().size(), 1u);
    // The text is checked as well as the count, so that an unrelated log entry cannot pass for the
    // expected error.
    EXPECT_NE(log.Text().find("group was ended"), std::string::npos);
}
}

namespace
{
TEST_F(GUILayoutCalls, EveryLayoutEventStartsTheOwnersTreeAsNewGroupsThatHoldNothingOfTheLastFrame)
{
    // The groups of the first Layout, kept to find out whether the next one hands out the same
    // objects.
    GUILayoutGroup* firstTop = nullptr;
    GUILayoutGroup* firstWindows = nullptr;
    std::vector<std::string> seen;
    // Counts Layout events only, because the callback returns early for the others; 0 is the frame
    // that leaves things behind.
    int frame = 0;
    AddGUI([&](GUIState&, InputEvent& event) {
        if (event.type != InputEvent::kLayout)
            return;
        GUILayoutGroup* top = GUILayoutUtility::current->topLevel;
        GUILayoutGroup* windows = GUILayoutUtility::current->windows;
        if (frame++ == 0)
        {
            firstTop = top;
            firstWindows = windows;
            // What a frame leaves in its groups: entries, flags, sizes and a margin.
            GUILayoutUtility::GetRect(ZelkoEngine::GUIContent::Temp(GUIText("ab")), GetGUITestSkin()->get_label(), nullptr);
            // Puts the one group into the other, so the windows group has an entry that must be
            // gone in the next frame too.
            windows->Add(top);
            top->isVertical = false;
            top->spacing = 5;
            top->windowID = 7;
            top->minWidth = 30;
            top->stretchCountX = 2;
            top->groupMargin->set_left(9);
            return;
        }
        // The margin of the none style is what a reset group must show again after its left margin
        // was set to 9.
        ZelkoEngine::RectOffset* none = ZelkoEngine::GUIStyle::get_none()->get_margin();
        ZelkoEngine::RectOffset* margin = top->groupMargin;
        // Everything goes into one text, so a failed comparison shows all the values at once.
        seen.push_back(std::string(top == firstTop && windows == firstWindows ? "same groups" : "other groups") + ", entries " +
                       std::to_string(top->entries->m_Size) + "/" + std::to_string(windows->entries->m_Size) +
                       (top->isVertical ? ", vertical" : ", horizontal") + ", spacing " + std::to_string(int(top->spacing)) +
                       ", window " + std::to_string(top->windowID) + ", min width " + std::to_string(int(top->minWidth)) +
                       ", stretch count " + std::to_string(top->stretchCountX) +
                       (margin->get_left() == none->get_left() ? ", margin of none" : ", other margin") +
                       (top->m_Style == ZelkoEngine::GUIStyle::get_none() ? ", style none" : ", other style"));
    });
    Repaint();
    Repaint();
    // One entry, from the second Layout. The groups are the same objects, set back to their
    // starting values: both lists are empty, the direction is vertical again, and the window id
    // and the stretch count return to -1 and 100, not to 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"same groups, entries 0/0, vertical, spacing 0, window -1, min width 0, stretch count 100, "
                                              "margin of none, style none"}));
}
}
