// The slider handler at its interface, driven by real mouse events in GUI passes: thumb drags,
// trough jumps, page steps, the widened hit area, reversed sliders' thumbs and a trough no longer
// than its thumb.
#include <cmath>
#include <vector>
#include "ScriptingAPI/IMGUIModule/SliderHandler.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"

using namespace ZelkoEngine;

namespace
{
constexpr int32_t kSliderID = 4242;

struct SliderSetup
{
    float trough;       // trough width
    int paddingSide;    // trough padding left and right
    float thumbWidth;   // the thumb's fixed width
    float size;
    float start;
    float end;
};

ZelkoEngine::GUIStyle* TroughStyle(const SliderSetup& setup)
{
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    NativeStyleOf(style).m_Padding.m_Left = NativeStyleOf(style).m_Padding.m_Right = setup.paddingSide;
    NativeStyleOf(style).m_Padding.m_Top = NativeStyleOf(style).m_Padding.m_Bottom = 3;
    return style;
}

ZelkoEngine::GUIStyle* ThumbStyle(float width)
{
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    NativeStyleOf(style).m_FixedWidth = width;
    NativeStyleOf(style).m_FixedHeight = width;
    return style;
}

class SliderHandling : public GUIPassTest
{
public:
    struct Step
    {
        int type;
        float x;
    };

    // Runs the events over a horizontal slider whose value follows each result; the results of the
    // non-Layout events.
    std::vector<float> Run(const SliderSetup& setup, float value, const std::vector<Step>& steps)
    {
        ZelkoEngine::GUIStyle* trough = TroughStyle(setup);
        ZelkoEngine::GUIStyle* thumb = ThumbStyle(setup.thumbWidth);
        std::vector<float> results;
        m_Changed.clear();
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState& state, InputEvent& event) {
            if (event.type == InputEvent::kLayout)
                return;
            state.m_Changed = 0;
            SliderHandler handler;
            handler.Ctor(Rect{0, 0, setup.trough, 20}, value, setup.size, setup.start, setup.end, trough, thumb, true, kSliderID);
            value = handler.Handle();
            results.push_back(value);
            m_Changed.push_back(state.m_Changed != 0);
        });
        for (const Step& step : steps)
            SendMouse(step.type, Rectf{step.x, 10, 0, 0});
        DestroyObjectImmediately(&behaviour);
        return results;
    }

    std::vector<bool> m_Changed;
};

TEST_F(SliderHandling, DragsJumpsAndPageStepsMoveTheValueAsTheMouseAsks)
{
    using I = InputEvent;
    struct Case
    {
        const char* name;
        SliderSetup setup;
        float value;
        std::vector<Step> steps;
        std::vector<float> expected;
    };
    // One pixel per value unit: a 110 wide trough less a 10 wide thumb over 0..100.
    const SliderSetup plain = {110, 0, 10, 0, 0, 100};
    const Case cases[] = {
        {"a press on the thumb starts a drag without changing the value", plain, 50,
         {{I::kMouseDown, 55}, {I::kMouseDrag, 65}, {I::kMouseDrag, 500}, {I::kMouseUp, 500}}, {50, 60, 100, 100}},
        {"a press on the trough jumps to the value under the mouse and drags on from it", plain, 0,
         {{I::kMouseDown, 85}, {I::kMouseDrag, 95}, {I::kMouseUp, 95}}, {80, 90, 90}},
        {"a press beyond the thumb of a slider with a size steps a page of 9 for size 10", {110, 0, 10, 10, 0, 100}, 20,
         {{I::kMouseDown, 80}, {I::kMouseUp, 80}}, {29, 29}},
        {"a press before the thumb steps back", {110, 0, 10, 10, 0, 100}, 20, {{I::kMouseDown, 5}, {I::kMouseUp, 5}}, {11, 11}},
        {"a 4 wide thumb is hit 4 pixels before its left edge", {104, 0, 4, 0, 0, 100}, 50,
         {{I::kMouseDown, 46.5f}, {I::kMouseDrag, 56.5f}, {I::kMouseUp, 56.5f}}, {50, 60, 60}},
        {"and missed 4.5 pixels before it", {104, 0, 4, 0, 0, 100}, 50, {{I::kMouseDown, 45.5f}, {I::kMouseUp, 45.5f}},
         {43.5f, 43.5f}},
        {"a press outside the slider does nothing", plain, 30, {{I::kMouseDown, 200}, {I::kMouseDrag, 50}}, {30, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.setup, c.value, c.steps), c.expected);
        EXPECT_EQ(GetGUIStateForDisplay(0)->GetHotControl(), 0);
    }
}

TEST_F(SliderHandling, ATroughNoLongerThanItsThumbKeepsTheValueInsteadOfDividingByZero)
{
    using I = InputEvent;
    // 20 wide, padding 5 on each side and a 10 wide thumb: no pixels are left for the values.
    const SliderSetup full = {20, 5, 10, 0, 0, 100};
    const std::vector<float> jump = Run(full, 50, {{I::kMouseDown, 18}, {I::kMouseUp, 18}});
    EXPECT_EQ(jump, (std::vector<float>{50, 50}));
    EXPECT_EQ(m_Changed, (std::vector<bool>{false, false}));
    const std::vector<float> drag = Run(full, 50, {{I::kMouseDown, 10}, {I::kMouseDrag, 18}, {I::kMouseUp, 18}});
    EXPECT_EQ(drag, (std::vector<float>{50, 50, 50}));
    for (float value : drag)
        EXPECT_FALSE(std::isnan(value));
}

TEST(SliderThumbs, AReversedHorizontalThumbSpansTheWholeTroughHeightAndAReversedVerticalOneKeepsThePadding)
{
    const SliderSetup setup = {110, 0, 10, 0, 0, 100};
    ZelkoEngine::GUIStyle* trough = TroughStyle(setup);
    ZelkoEngine::GUIStyle* thumb = ThumbStyle(10);
    struct Case
    {
        const char* name;
        bool horizontal;
        float start, end;
        Rect expected;
    };
    const Case cases[] = {
        {"forward horizontal", true, 0, 100, {25, 3, 10, 14}},
        {"reversed horizontal", true, 100, 0, {75, 0, 10, 20}},
        {"forward vertical", false, 0, 100, {}},
        {"reversed vertical", false, 100, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SliderHandler handler;
        // The vertical trough is 116 high less its padding of 3 and 3: one pixel per value too.
        handler.Ctor(c.horizontal ? Rect{0, 0, 110, 20} : Rect{0, 0, 110, 116}, 25, 0, c.start, c.end, trough, thumb, c.horizontal,
                     kSliderID);
        Rect r = handler.ThumbRect();
        if (!c.horizontal)
        {
            // Along the slider: 25 from the start end (forward) or 75 from the top (reversed).
            const float along = c.start < c.end ? 25.0f : 75.0f;
            EXPECT_FLOAT_EQ(r.m_YMin, along + 3);
            EXPECT_FLOAT_EQ(r.m_Height, 10);
            EXPECT_FLOAT_EQ(r.m_XMin, 0);
            EXPECT_FLOAT_EQ(r.m_Width, 110);
            continue;
        }
        EXPECT_FLOAT_EQ(r.m_XMin, c.expected.m_XMin);
        EXPECT_FLOAT_EQ(r.m_YMin, c.expected.m_YMin);
        EXPECT_FLOAT_EQ(r.m_Width, c.expected.m_Width);
        EXPECT_FLOAT_EQ(r.m_Height, c.expected.m_Height);
    }
    // Without either style the handler is inert.
    SliderHandler inert;
    inert.Ctor(Rect{0, 0, 110, 20}, 7, 0, 0, 100, nullptr, thumb, true, kSliderID);
    EXPECT_EQ(inert.Handle(), 7.0f);
}
}
