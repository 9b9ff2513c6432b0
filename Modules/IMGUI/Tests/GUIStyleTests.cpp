// The native style: measuring from padding, fixed sizes, word wrap and the text measure; the
// draw list (nothing outside Repaint, one command per call, the state flags a control derives);
// cursor positions and indices; the range checks of the state and offset pointers.
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace
{
GUIContent Content(const char* text)
{
    GUIContent content;
    content.m_Text = UTF16String(text, kMemTempAlloc);
    return content;
}

void SetPadding(GUIStyle& style, int left, int right, int top, int bottom)
{
    style.m_Padding.m_Left = left;
    style.m_Padding.m_Right = right;
    style.m_Padding.m_Top = top;
    style.m_Padding.m_Bottom = bottom;
}

TEST(GUIStyleMeasure, SizesComeFromPaddingFixedSizesAndTheTextMeasure)
{
    struct Case
    {
        const char* text;
        int fontSize;
        float fixedWidth, fixedHeight;
        bool padded;
        Vector2f expected;
    };
    // Without a font: half the font size per character, the font size per line, 13 by default.
    const Case cases[] = {
        {"abcd", 0, 0, 0, true, {4 * 6.5f + 5, 13 + 9}},
        {"abcd", 0, 100, 0, true, {100, 13 + 9}},
        {"abcd", 0, 0, 40, true, {4 * 6.5f + 5, 40}},
        {"abcd", 0, 50, 60, true, {50, 60}},
        {"", 0, 0, 0, true, {5, 13 + 9}},
        {"ab", 20, 0, 0, false, {20, 20}},
        {"ab\ncde", 10, 0, 0, false, {15, 20}},
        {"ab\n", 10, 0, 0, false, {10, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GUIStyle style;
        style.m_FontSize = c.fontSize;
        style.m_FixedWidth = c.fixedWidth;
        style.m_FixedHeight = c.fixedHeight;
        if (c.padded)
            SetPadding(style, 2, 3, 4, 5);
        const Vector2f size = style.CalcSize(Content(c.text));
        EXPECT_FLOAT_EQ(size.x, c.expected.x);
        EXPECT_FLOAT_EQ(size.y, c.expected.y);
    }
}

TEST(GUIStyleMeasure, WordWrapBreaksAtSpacesForHeightAndNarrowsTheLeastWidth)
{
    GUIStyle style;
    style.m_FontSize = 10; // 5 per character, 10 per line
    style.m_WordWrap = 1;
    const GUIContent words = Content("aaaa bbbb cc");
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 1000), 10);
    // Six characters fit: "aaaa ", "bbbb ", "cc".
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 30), 30);
    // A word longer than the line is cut where it passes.
    EXPECT_FLOAT_EQ(style.CalcHeight(Content("abcdefgh"), 20), 20);
    SetPadding(style, 2, 3, 1, 1);
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 35), 32);
    style.m_FixedHeight = 7;
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 35), 7);

    GUIStyle wide;
    wide.m_FontSize = 10;
    SetPadding(wide, 2, 3, 0, 0);
    const GUIContent forty = Content("0123456789012345678901234567890123456789");
    Vector2f minMax = wide.CalcMinMaxWidth(forty);
    EXPECT_FLOAT_EQ(minMax.x, 205);
    EXPECT_FLOAT_EQ(minMax.y, 205);
    wide.m_WordWrap = 1;
    minMax = wide.CalcMinMaxWidth(forty);
    EXPECT_FLOAT_EQ(minMax.x, 32 + 5);
    EXPECT_FLOAT_EQ(minMax.y, 205);
    wide.m_FixedWidth = 70;
    minMax = wide.CalcMinMaxWidth(forty);
    EXPECT_FLOAT_EQ(minMax.x, 70);
    EXPECT_FLOAT_EQ(minMax.y, 70);
}

TEST(GUIStyleMeasure, CursorPositionsAndIndicesAreInverse)
{
    GUIStyle style;
    style.m_FontSize = 10;
    SetPadding(style, 2, 0, 3, 0);
    style.m_ContentOffset = Vector2f(1, 1);
    const Rectf rect(10, 20, 200, 50);
    const GUIContent text = Content("hello\nab");
    for (int index = 0; index <= 8; ++index)
    {
        const Vector2f at = style.GetCursorPixelPosition(rect, text, index);
        EXPECT_EQ(style.GetCursorStringIndex(rect, text, at), index) << index;
    }
    const Vector2f second = style.GetCursorPixelPosition(rect, text, 2);
    EXPECT_FLOAT_EQ(second.x, 10 + 2 + 10 + 1);
    EXPECT_FLOAT_EQ(second.y, 20 + 3 + 1);
    const Vector2f nextLine = style.GetCursorPixelPosition(rect, text, 7);
    EXPECT_FLOAT_EQ(nextLine.x, 10 + 2 + 5 + 1);
    EXPECT_FLOAT_EQ(nextLine.y, 20 + 3 + 10 + 1);
    // Outside the text the nearest end is taken; an index beyond it is the end.
    EXPECT_EQ(style.GetCursorStringIndex(rect, text, Vector2f(0, 0)), 0);
    EXPECT_EQ(style.GetCursorStringIndex(rect, text, Vector2f(500, 24)), 5);
    EXPECT_EQ(style.GetCursorStringIndex(rect, text, Vector2f(500, 500)), 8);
    const Vector2f end = style.GetCursorPixelPosition(rect, text, 99);
    EXPECT_FLOAT_EQ(end.x, nextLine.x + 5);
}

class GUIStyleDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_State = GetGUIStateForDisplay(0);
        ASSERT_NE(m_State, nullptr);
        ClearGUIDrawList();
    }
    void TearDown() override
    {
        m_State->m_Enabled = 1;
        m_State->m_GlobalState->m_HotControl = 0;
        m_State->m_GlobalState->m_HoverAllowed = 1;
        m_State->SetKeyboardControl(0);
        m_State->m_CanvasGUIState.m_IsMouseUsed = 0;
        m_State->GetCurrentEvent().type = InputEvent::kIgnore;
        ZELKO_DELETE(m_State->m_MouseTooltip, kMemEditorGui);
        ClearGUIDrawList();
    }
    GUIState* m_State = nullptr;
};

TEST_F(GUIStyleDrawing, OnlyRepaintRecordsOneCommandPerCall)
{
    GUIStyle style;
    style.m_FixedWidth = 30;
    const GUIContent text = Content("label");
    for (int32_t type : {InputEvent::kLayout, InputEvent::kMouseDown, InputEvent::kUsed, InputEvent::kIgnore})
    {
        m_State->GetCurrentEvent().type = type;
        style.Draw(*m_State, Rectf(1, 2, 3, 4), text, true, false, false, false);
        style.DrawForControl(*m_State, Rectf(1, 2, 3, 4), text, 4, false);
        style.DrawCursor(*m_State, Rectf(1, 2, 3, 4), text, 1, ColorRGBAf(1, 1, 1, 1));
        style.DrawWithTextSelection(*m_State, Rectf(1, 2, 3, 4), text, false, false, false, true, false, 0, 2,
                                    ColorRGBAf(), ColorRGBAf());
    }
    EXPECT_EQ(GetGUIDrawList().size(), 0u);

    m_State->GetCurrentEvent().type = InputEvent::kRepaint;
    m_State->m_Color = ColorRGBAf(0.5f, 1, 1, 1);
    style.Draw(*m_State, Rectf(1, 2, 3, 4), text, true, false, true, false);
    style.DrawWithTextSelection(*m_State, Rectf(1, 2, 3, 4), text, false, true, false, true, true, 1, 3,
                                ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    style.DrawCursor(*m_State, Rectf(1, 2, 3, 4), text, 2, ColorRGBAf(0, 1, 0, 1));
    m_State->m_Enabled = 0;
    style.DrawCursor(*m_State, Rectf(1, 2, 3, 4), text, 2, ColorRGBAf(0, 1, 0, 1));
    const dynamic_array<GUIDrawCommand>& list = GetGUIDrawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, GUIDrawCommand::kStyle);
    EXPECT_EQ(list[0].style, &style);
    EXPECT_EQ(list[0].text, "label");
    EXPECT_FLOAT_EQ(list[0].rect.width, 30);
    EXPECT_FLOAT_EQ(list[0].rect.height, 4);
    EXPECT_EQ(list[0].flags, uint32_t(GUIDrawCommand::kHover | GUIDrawCommand::kOn));
    EXPECT_FLOAT_EQ(list[0].color.r, 0.5f);
    EXPECT_EQ(list[1].kind, GUIDrawCommand::kTextSelection);
    EXPECT_EQ(list[1].flags, uint32_t(GUIDrawCommand::kActive | GUIDrawCommand::kKeyboardFocus | GUIDrawCommand::kComposition));
    EXPECT_EQ(list[1].firstIndex, 1);
    EXPECT_EQ(list[1].lastIndex, 3);
    EXPECT_FLOAT_EQ(list[1].selectionColor.b, 1);
    EXPECT_EQ(list[2].kind, GUIDrawCommand::kCursor);
    EXPECT_EQ(list[2].firstIndex, 2);
    EXPECT_FLOAT_EQ(list[2].cursorColor.g, 1);
}

TEST_F(GUIStyleDrawing, AControlsFlagsFollowTheHotAndKeyboardControlsAndTheMouse)
{
    struct Case
    {
        const char* what;
        int32_t hot;
        int32_t keyboard;
        bool inside;
        bool enabled;
        bool hoverAllowed;
        uint32_t expected;
    };
    const uint32_t H = GUIDrawCommand::kHover, A = GUIDrawCommand::kActive, F = GUIDrawCommand::kKeyboardFocus;
    const int32_t id = 7;
    const Case cases[] = {
        {"nothing hot, mouse inside", 0, 0, true, true, true, H},
        {"nothing hot, mouse outside", 0, 0, false, true, true, 0},
        {"hot, mouse inside", id, 0, true, true, true, H | A},
        {"hot, mouse outside", id, 0, false, true, true, 0},
        {"another control hot", 3, 0, true, true, true, 0},
        {"keyboard focus", 0, id, false, true, true, F},
        {"disabled", id, id, true, false, true, H},
        {"hover not allowed", 0, 0, true, true, false, 0},
    };
    GUIStyle style;
    const GUIContent text = Content("x");
    const Rectf rect(10, 10, 20, 20);
    m_State->GetCurrentEvent().type = InputEvent::kRepaint;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearGUIDrawList();
        m_State->m_GlobalState->m_HotControl = c.hot;
        m_State->SetKeyboardControl(c.keyboard);
        m_State->m_Enabled = c.enabled;
        m_State->m_GlobalState->m_HoverAllowed = c.hoverAllowed;
        m_State->m_CanvasGUIState.m_IsMouseUsed = 0;
        m_State->GetCurrentEvent().mousePosition[0] = c.inside ? 15.0f : 40.0f;
        m_State->GetCurrentEvent().mousePosition[1] = 15.0f;
        style.DrawForControl(*m_State, rect, text, id, false);
        ASSERT_EQ(GetGUIDrawList().size(), 1u);
        EXPECT_EQ(GetGUIDrawList()[0].flags, c.expected);
        EXPECT_EQ(m_State->m_CanvasGUIState.m_IsMouseUsed, c.inside ? 1 : 0);
    }
}

TEST_F(GUIStyleDrawing, ATooltipReachesTheStateWhenTheControlIsHotOrUnderTheMouse)
{
    GUIStyle style;
    GUIContent content = Content("x");
    content.m_Tooltip = UTF16String("tip", kMemTempAlloc);
    m_State->GetCurrentEvent().mousePosition[0] = 500;
    style.DrawForControl(*m_State, Rectf(0, 0, 10, 10), content, 3, false);
    EXPECT_EQ(m_State->m_MouseTooltip, nullptr);
    m_State->m_GlobalState->m_HotControl = 3;
    style.DrawForControl(*m_State, Rectf(0, 0, 10, 10), content, 3, false);
    ASSERT_NE(m_State->m_MouseTooltip, nullptr);
    EXPECT_EQ(m_State->m_MouseTooltip->length, 3);
}

TEST(GUIStyleRecords, StateAndOffsetIndicesOutsideTheRecordsAreRefused)
{
    ManagedInternalCall<void*(ManagedObject*, int32_t)> statePtr("ZelkoEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
    ManagedInternalCall<void*(ManagedObject*, int32_t)> offsetPtr("ZelkoEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    GUIStyle& native = *static_cast<GUIStyle*>(style->m_NativeStyle);
    EXPECT_EQ(statePtr(style, 0), &native.m_Normal);
    EXPECT_EQ(statePtr(style, 7), &native.m_OnFocused);
    EXPECT_EQ(offsetPtr(style, 1), &native.m_Margin);
    EXPECT_EQ(offsetPtr(style, 3), &native.m_Overflow);
    for (int32_t index : {-1, 8, 1 << 20})
        EXPECT_EQ(RaisedBy([&] { statePtr(style, index); }).rfind("IndexOutOfRangeException", 0), 0u) << index;
    for (int32_t index : {-1, 4})
        EXPECT_EQ(RaisedBy([&] { offsetPtr(style, index); }).rfind("IndexOutOfRangeException", 0), 0u) << index;
    // A style whose record was released answers like every record holder.
    style->Finalize();
    EXPECT_EQ(RaisedBy([&] { statePtr(style, 0); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
}
}
