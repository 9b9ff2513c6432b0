// The native style through the recording device: which state's background and text colour a draw
// takes, the nine-slice background and the text mesh placed by alignment and padding, content
// placement and image scaling, clipping, the sizes measured through the text-rendering module
// (one cached layout for measuring and drawing), line heights, the font fallback, cursor,
// selection and composition bars, and the range checks of the state and offset pointers.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "Runtime/Misc/Tests/Support/BuiltinTexturesForTests.h"

namespace
{
// The text is allocated with kMemTempAlloc, so a content is meant to live no longer than its test.
// An image of 0 means no image, and the tooltip is left for the caller to set.
GUIContent Content(const char* text, int32_t image = 0)
{
    GUIContent content;
    content.m_Text = UTF16String(text, kMemTempAlloc);
    content.m_Image = image;
    return content;
}

// The order is left, right, top, bottom. Measured widths grow by left + right and heights by top +
// bottom, so SetPadding(style, 2, 3, 4, 5) adds 5 and 9.
void SetPadding(GUIStyle& style, int left, int right, int top, int bottom)
{
    style.m_Padding.m_Left = left;
    style.m_Padding.m_Right = right;
    style.m_Padding.m_Top = top;
    style.m_Padding.m_Bottom = bottom;
}

// Uses EXPECT rather than ASSERT so that one wrong edge does not hide the other three. A failure
// is reported at these lines and not at the caller's, which is why the table-driven tests set a
// SCOPED_TRACE.
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Every test draws on display 0's state in a Repaint event with nothing hot or focused.
class GUIStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Bars draw with the white texture.
        EnsureBuiltinTexturesForTests();
        // This is the state of display 0 itself and not a copy, so what a test writes to it stays
        // there until TearDown puts it back.
        m_State = GetGUIStateForDisplay(0);
        ASSERT_NE(m_State, nullptr);
        m_State->GetCurrentEvent().type = InputEvent::kRepaint;
        // Large enough to hold the rects the tests draw at, so clipping shows up only where a test
        // narrows this rect or turns on the style's own clipping.
        m_State->m_ClipState.m_VisibleRect = Rectf{0, 0, 1000, 1000};
        m_State->m_ClipState.m_MouseInVisibleArea = 1;
    }
    // Undoes what the tests change on the shared state: the enabled flag, colours, hot and
    // keyboard control, hover permission and event type. A test that changes another field of the
    // state has to reset it here as well, or the next test starts from it.
    void TearDown() override
    {
        m_State->m_Enabled = 1;
        m_State->m_Color = m_State->m_BackgroundColor = m_State->m_ContentColor = ColorRGBAf(1, 1, 1, 1);
        m_State->m_GlobalState->m_HotControl = 0;
        m_State->m_GlobalState->m_HoverAllowed = 1;
        m_State->SetKeyboardControl(0);
        m_State->m_CanvasGUIState.m_IsMouseUsed = 0;
        m_State->GetCurrentEvent().type = InputEvent::kIgnore;
        m_State->m_ClipState.m_VisibleRect = Rectf{0, 0, 1, 1};
        // DrawForControl leaves its tooltips on the state, which owns them, so they are freed here
        // with the label they are kept under. Otherwise the test that expects no mouse tooltip at
        // first could find an older one.
        ZELKO_DELETE(m_State->m_MouseTooltip, kMemEditorGui);
        ZELKO_DELETE(m_State->m_KeyboardTooltip, kMemEditorGui);
    }

    GUIState* m_State = nullptr;
    // Built with the fixture, before SetUp runs, and destroyed after TearDown, so the recording
    // device and the test font are there for the whole life of a test.
    GUIDrawingScope m_Scope;
};

// One fixture under two names: gtest takes the suite name from the name given to TEST_F, so
// drawing and measuring tests can be filtered apart while sharing SetUp and TearDown.
typedef GUIStyleTest GUIStyleDrawing;
typedef GUIStyleTest GUIStyleMeasure;

TEST_F(GUIStyleDrawing, TheStateChoiceFollowsHoverFocusActiveOnAndTheEnabledFlag)
{
    // The values are the indices GetStyleState takes, from 0 for normal to 7 for on-focused. The
    // order matters because they index both the backgrounds and the text colours below.
    enum { N, H, A, F, ON, OH, OA, OF };
    struct Case
    {
        const char* what;
        bool hover, active, on, focus, enabled;
        // States left without a background.
        std::vector<int> bare;
        int expected;
    };
    // Each row lists the flags in the order hover, active, on, focus, enabled. The bare rows show
    // the fallback: a state without a background gives way to another one, for example focus to
    // hover and on-normal to normal.
    const Case cases[] = {
        {"nothing", false, false, false, false, true, {}, N},
        {"hover", true, false, false, false, true, {}, H},
        {"hover without a background", true, false, false, false, true, {H}, N},
        {"focus", false, false, false, true, true, {}, F},
        {"focus without its own background takes hover's", false, false, false, true, true, {F}, H},
        {"active needs hover", false, true, false, false, true, {}, N},
        {"hover and active", true, true, false, false, true, {}, A},
        {"hover and active without an active background", true, true, false, false, true, {A}, H},
        {"disabled focused hover", true, true, false, true, false, {}, N},
        {"on", false, false, true, false, true, {}, ON},
        {"on and hover", true, false, true, false, true, {}, OH},
        {"on, hover and active", true, true, true, false, true, {}, OA},
        {"on and focus", false, false, true, true, true, {}, OF},
        {"on, disabled", true, false, true, false, false, {}, ON},
        {"on without on-normal falls to normal", false, false, true, false, true, {ON}, N},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIStyle style;
        // Comes before the loop over the bare states, which then takes single backgrounds away
        // again; the other way round every state would have one.
        m_Scope.GiveEveryStateABackground(style);
        for (int state : c.bare)
            style.GetStyleState(state)->m_Background = 0;
        // The red channel tells the states apart: state 5 gets 0.5, state 7 gets 0.7. A text
        // record's colour therefore shows which state it was taken from.
        for (int i = 0; i < 8; ++i)
            style.GetStyleState(i)->m_TextColor = ColorRGBAf(float(i) / 10.0f, 1, 1, 1);
        m_State->m_Enabled = c.enabled ? 1 : 0;
        m_Scope.ClearRecords();
        style.Draw(*m_State, Rectf(10, 10, 80, 20), Content("x"), c.hover, c.active, c.on, c.focus);
        const std::vector<GUIDrawRecord> records = m_Scope.Records();
        // Background first, then text. This is an ASSERT because both records are indexed right
        // after it.
        ASSERT_EQ(records.size(), 2u);
        // Each state has its own texture, so the texture of the background draw leads back to the
        // index of the state that was picked.
        EXPECT_EQ(m_Scope.StateOfTexture(records[0].textureID), c.expected);
        // A disabled GUI draws background and text at half alpha; the text colour is the state's.
        EXPECT_EQ(records[0].color.a, c.enabled ? 255 : 128);
        ASSERT_TRUE(records[1].isText);
        // The text colour has to come from the same state as the background, also after a
        // fallback: hover without a background expects red 0.0 from normal and not 0.1 from hover.
        EXPECT_EQ(records[1].color, ConvertToColorRGBA(ColorRGBAf(float(c.expected) / 10.0f, 1, 1, c.enabled ? 1.0f : 0.5f)));
    }
}

TEST_F(GUIStyleDrawing, HoverCountsOnlyWhileTheGUIAllowsIt)
{
    GUIStyle style;
    m_Scope.GiveEveryStateABackground(style);
    // The draw below still passes hover as true, so state 0 can only come from this flag
    // overruling the argument. The empty content leaves the background as the single record.
    m_State->m_GlobalState->m_HoverAllowed = 0;
    style.Draw(*m_State, Rectf(0, 0, 10, 10), Content(""), true, false, false, false);
    ASSERT_EQ(m_Scope.Records().size(), 1u);
    EXPECT_EQ(m_Scope.StateOfTexture(m_Scope.Records()[0].textureID), 0);
}

TEST_F(GUIStyleDrawing, ALabelledButtonIsANineSliceBackgroundAndATextMeshPlacedByAlignmentAndPadding)
{
    GUIStyle style;
    Texture2D* background = m_Scope.MakeTexture(32, 32);
    style.m_Normal.m_Background = background->GetInstanceID();
    // RectOffset is filled in the order left, right, top, bottom. The border sets the fixed edges
    // of the nine slices, while the overflow enlarges the drawn background without moving the
    // content.
    style.m_Border = RectOffset{6, 6, 4, 4};
    style.m_Overflow = RectOffset{1, 2, 3, 4};
    SetPadding(style, 10, 20, 5, 5);
    style.m_Alignment = 4; // middle centre
    m_State->m_BackgroundColor = ColorRGBAf(1, 0, 0, 1);
    style.Draw(*m_State, Rectf(100, 50, 200, 40), Content("Play"), false, false, false, false);

    const std::vector<GUIDrawRecord> records = m_Scope.Records();
    ASSERT_EQ(records.size(), 2u);
    const GUIDrawRecord& chunk = records[0];
    EXPECT_EQ(chunk.textureID, background->GetTextureID());
    // A nine-slice is a grid of 4 x 4 vertices with 3 x 3 quads of two triangles each: 16 vertices
    // and 9 * 6 = 54 indices.
    EXPECT_EQ(chunk.vertexCount, 16u);
    EXPECT_EQ(chunk.indexCount, 54u);
    EXPECT_EQ(chunk.materialName, "Hidden/Internal-GUITextureClip");
    EXPECT_EQ(chunk.color, ColorRGBA32(255, 0, 0, 255));
    // Grown by the overflow.
    ExpectRect(chunk.pixelRect, Rectf{99, 47, 203, 47});
    // The records only summarise a draw, so the vertex positions are read from the device's own
    // record of draw 0, the background.
    const RecordedDraw& grid = m_Scope.Device().GetDraws()[0];
    std::vector<GUITextureVertex> v(16);
    // The recorded vertices are raw bytes and are copied into typed ones. With four vertices to a
    // row, v[0] to v[3] run along x and v[4] is the neighbour of v[0] in y.
    std::memcpy(v.data(), grid.vertices.data(), sizeof(GUITextureVertex) * 16);
    // The outer columns keep the border's 6 pixels and the outer row its 4, although the 32 x 32
    // texture is stretched to 203 x 47.
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 6.0f);
    EXPECT_FLOAT_EQ(v[3].x - v[2].x, 6.0f);
    // The first row has the larger y, so the difference is taken from v[0] down to v[4] to come
    // out positive.
    EXPECT_FLOAT_EQ(v[0].y - v[4].y, 4.0f);

    const GUIDrawRecord& text = records[1];
    ASSERT_TRUE(text.isText);
    EXPECT_EQ(text.text, "Play");
    EXPECT_EQ(text.materialName, "Hidden/Internal-GUITextureClipText");
    EXPECT_EQ(text.textureID, m_Scope.FontTextureID());
    // The content rect is (110, 55, 170, 30); the text (4 x 6 wide) is centred in it.
    const Vector2f size = style.CalcSize(Content("Play"));
    // CalcSize includes the padding, 10 + 20 across and 5 + 5 down, so it is taken off again: the
    // width goes from 54 to 24, and the text origin's y is 55 + (30 - 10) / 2 = 65.
    const float textWidth = size.x - 30, textHeight = size.y - 10;
    EXPECT_FLOAT_EQ(textWidth, 24.0f);
    // For a centred text the origin is the middle of the content rect, 110 + 170 / 2 = 195, and
    // not the left edge of the first letter.
    EXPECT_FLOAT_EQ(text.textOrigin.x, 110 + 85);
    EXPECT_FLOAT_EQ(text.textOrigin.y, 55 + (30 - textHeight) / 2);
    EXPECT_NEAR(text.pixelRect.x + text.pixelRect.width / 2, 110 + 85, 3.0f);
    // The view matrix the text was drawn with is put back.
    const Matrix4x4f& view = m_Scope.Device().GetViewMatrix();
    // Elements (0, 3) and (1, 3) hold the translation. If it stayed behind, later draws would be
    // shifted by the position of this text.
    EXPECT_FLOAT_EQ(view.Get(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(view.Get(1, 3), 0.0f);
}

// A test that reads the draws with a tag log learns which GUI code drew each and the content rect
// a style's text was laid out in; a nested drawer gives the outer one back when it ends.
TEST_F(GUIStyleDrawing, ATagLogNamesEachDrawsDrawerAndTheContentRectOfAStylesText)
{
    GUIStyle style;
    style.m_Normal.m_Background = m_Scope.MakeTexture(32, 32)->GetInstanceID();
    SetPadding(style, 10, 20, 5, 5);
    // Has to exist before the first draw, because the tags are noted while drawing and are matched
    // with the recorded draws later.
    GUIDrawTagLog tags(m_Scope.Device());
    {
        // The drawer is set for the lifetime of the scope object, so the braces decide which draws
        // belong to 42, which to 41 and which to none.
        const GUIDrawerScope outer(41);
        {
            const GUIDrawerScope inner(42);
            style.Draw(*m_State, Rectf(100, 50, 200, 40), Content("Play"), false, false, false, false);
        }
        style.Draw(*m_State, Rectf(0, 0, 60, 20), Content("Back"), false, false, false, false);
    }
    style.Draw(*m_State, Rectf(0, 100, 60, 20), Content(""), false, false, false, false);
    // With both scopes ended the tag is back at 0, and the style-text mark is not left set by the
    // last text drawn.
    EXPECT_EQ(GetGUIDrawTag().drawerInstanceID, 0);
    EXPECT_FALSE(GetGUIDrawTag().styleText);

    const std::vector<GUIDrawRecord> records = ReadGUIDrawRecords(m_Scope.Device(), &tags);
    // Two labelled draws give a background and a text each, and the draw with empty content gives
    // a background only: 2 + 2 + 1.
    ASSERT_EQ(records.size(), 5u);
    const int32_t drawers[] = {42, 42, 41, 41, 0};
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].drawerInstanceID, drawers[i]) << i;
        // Only the text records carry a content rect; the backgrounds must not inherit the one of
        // a text drawn before them.
        EXPECT_EQ(records[i].hasStyleTextRect, records[i].isText) << i;
    }
    // The drawn rect less the padding: 100 + 10, 50 + 5, 200 - 30 and 40 - 10. The second label
    // gives 60 - 30 = 30 by 20 - 10 = 10 in the same way.
    ExpectRect(records[1].styleTextRect, Rectf{110, 55, 170, 30});
    ExpectRect(records[3].styleTextRect, Rectf{10, 5, 30, 10});
    EXPECT_EQ(records[1].fontInstanceID, m_Scope.Font().GetInstanceID());
    // The scope's font: 6 pixels a character, lines 12 apart.
    EXPECT_FLOAT_EQ(records[1].layoutBounds.width, 24.0f);
    // Without the log nothing is tagged.
    EXPECT_EQ(m_Scope.Records()[0].drawerInstanceID, 0);
}

// The text is drawn once for every pass of the clip-text material's shader, each with its own
// pass bound and at the same place, and not at all when the shader has no pass.
TEST_F(GUIStyleDrawing, TheTextIsDrawnOnceForEveryPassOfItsMaterial)
{
    GUIStyle style;
    style.m_Normal.m_Background = m_Scope.MakeTexture(8, 8)->GetInstanceID();
    Material* material = GetGUIClipTextMaterial();
    ASSERT_NE(material, nullptr);
    // Kept so that it can be put back at the end, since the material is the one the GUI uses for
    // its text draws.
    Shader* original = material->GetShader();
    ASSERT_NE(original, nullptr);
    for (int passes : {0, 1, 3})
    {
        SCOPED_TRACE(testing::Message() << passes << " passes");
        // Takes over the original's name, so the pass count is what differs between the rounds.
        Shader* shader = CreateShaderWithPasses(original->GetName(), passes, {"_MainTex"});
        material->SetShader(shader);
        m_Scope.ClearRecords();
        style.Draw(*m_State, Rectf(10, 20, 100, 30), Content("Go"), false, false, false, false);
        const std::vector<GUIDrawRecord> records = m_Scope.Records();
        // The background is drawn with another material and always counts as one. With 0 passes it
        // is therefore the only record, and with 3 there are four.
        ASSERT_EQ(records.size(), size_t(1 + passes));
        EXPECT_FALSE(records[0].isText);
        for (int pass = 0; pass < passes; ++pass)
        {
            const GUIDrawRecord& text = records[size_t(1 + pass)];
            ASSERT_TRUE(text.isText);
            EXPECT_EQ(text.text, "Go");
            EXPECT_EQ(text.passIndex, pass);
            EXPECT_EQ(text.materialName, "Hidden/Internal-GUITextureClipText");
            // Every pass is compared with the first text record. A placement that added up from
            // pass to pass would show from the second pass on.
            EXPECT_EQ(text.textOrigin, records[1].textOrigin);
        }
        DeleteObject(shader);
    }
    // Later text draws use this same material, so they need its own shader back.
    material->SetShader(original);
}

TEST_F(GUIStyleDrawing, NothingIsDrawnOutsideRepaint)
{
    GUIStyle style;
    m_Scope.GiveEveryStateABackground(style);
    const GUIContent text = Content("label");
    // Each type is tried with all four drawing calls. Nothing is cleared between the rounds, so
    // the one check after the loop covers all sixteen calls.
    for (int32_t type : {InputEvent::kLayout, InputEvent::kMouseDown, InputEvent::kUsed, InputEvent::kIgnore})
    {
        m_State->GetCurrentEvent().type = type;
        style.Draw(*m_State, Rectf(1, 2, 3, 4), text, true, false, false, false);
        style.DrawForControl(*m_State, Rectf(1, 2, 3, 4), text, 4, false);
        style.DrawCursor(*m_State, Rectf(1, 2, 3, 4), text, 1, ColorRGBAf(1, 1, 1, 1));
        style.DrawWithTextSelection(*m_State, Rectf(1, 2, 3, 4), text, false, false, false, true, false, 0, 2,
                                    ColorRGBAf(), ColorRGBAf());
    }
    EXPECT_TRUE(m_Scope.Device().GetDraws().empty());
}

TEST_F(GUIStyleDrawing, AControlsStateFollowsTheHotAndKeyboardControlsAndTheMouse)
{
    // The same indices as GetStyleState's first four; the on states are not needed because every
    // draw here passes false for on.
    enum { N, H, A, F };
    struct Case
    {
        const char* what;
        int32_t hot;
        int32_t keyboard;
        bool inside;
        bool enabled;
        int expected;
    };
    const int32_t id = 7;
    // The columns after the name are the hot control, the keyboard control, mouse inside and
    // enabled. A hot control shows active only while the mouse is over it, and another hot control
    // takes hover away from this one.
    const Case cases[] = {
        {"nothing hot, mouse inside", 0, 0, true, true, H},
        {"nothing hot, mouse outside", 0, 0, false, true, N},
        {"hot, mouse inside", id, 0, true, true, A},
        {"hot, mouse outside", id, 0, false, true, N},
        {"another control hot", 3, 0, true, true, N},
        {"keyboard focus", 0, id, false, true, F},
        {"disabled", id, id, true, false, N},
    };
    GUIStyle style;
    m_Scope.GiveEveryStateABackground(style);
    const Rectf rect(10, 10, 20, 20);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Scope.ClearRecords();
        m_State->m_GlobalState->m_HotControl = c.hot;
        m_State->SetKeyboardControl(c.keyboard);
        m_State->m_Enabled = c.enabled;
        // The draw sets this flag when the mouse is over the control, so it is cleared in each
        // round; otherwise the first inside case would make the later outside cases fail.
        m_State->m_CanvasGUIState.m_IsMouseUsed = 0;
        // The rect covers 10 to 30 on both axes, so x = 15 is inside and x = 40 outside, while y
        // stays inside throughout.
        m_State->GetCurrentEvent().mousePosition[0] = c.inside ? 15.0f : 40.0f;
        m_State->GetCurrentEvent().mousePosition[1] = 15.0f;
        style.DrawForControl(*m_State, rect, Content(""), id, false);
        ASSERT_EQ(m_Scope.Records().size(), 1u);
        EXPECT_EQ(m_Scope.StateOfTexture(m_Scope.Records()[0].textureID), c.expected);
        // Depends on the mouse position alone: the flag is expected also when the control is
        // disabled or another control is hot.
        EXPECT_EQ(m_State->m_CanvasGUIState.m_IsMouseUsed, c.inside ? 1 : 0);
    }
}

TEST_F(GUIStyleDrawing, ATooltipReachesTheStateWhenTheControlIsHotOrUnderTheMouse)
{
    GUIStyle style;
    GUIContent content = Content("x");
    content.m_Tooltip = UTF16String("tip", kMemTempAlloc);
    // Far outside the 10-pixel-wide rect, and nothing is hot yet, so the first draw has no reason
    // to hand over the tooltip.
    m_State->GetCurrentEvent().mousePosition[0] = 500;
    style.DrawForControl(*m_State, Rectf(0, 0, 10, 10), content, 3, false);
    EXPECT_EQ(m_State->m_MouseTooltip, nullptr);
    // The mouse has not moved, so the tooltip that follows is due to the control being hot and not
    // to hovering.
    m_State->m_GlobalState->m_HotControl = 3;
    style.DrawForControl(*m_State, Rectf(0, 0, 10, 10), content, 3, false);
    ASSERT_NE(m_State->m_MouseTooltip, nullptr);
    EXPECT_EQ(m_State->m_MouseTooltip->length, 3);
    // The keyboard tooltip is kept apart from the mouse one and needs the control to hold the
    // keyboard focus.
    m_State->SetKeyboardControl(3);
    style.DrawForControl(*m_State, Rectf(0, 0, 10, 10), content, 3, false);
    ASSERT_NE(m_State->m_KeyboardTooltip, nullptr);
}

TEST_F(GUIStyleDrawing, ClippedContentLargerThanItsRectIsCutAndAnEmptyClipDrawsTheBackgroundOnly)
{
    GUIStyle style;
    style.m_Normal.m_Background = m_Scope.MakeTexture(8, 8)->GetInstanceID();
    style.m_TextClipping = 1;
    // "abcdefgh" is 48 wide in a 30-wide rect: the text is cut at the content rect.
    style.Draw(*m_State, Rectf(10, 10, 30, 20), Content("abcdefgh"), false, false, false, false);
    std::vector<GUIDrawRecord> records = m_Scope.Records();
    ASSERT_EQ(records.size(), 2u);
    // The background keeps the clip rect of the whole GUI; only the text is cut to the content
    // rect.
    ExpectRect(records[0].clipRect, Rectf{0, 0, 1000, 1000});
    ExpectRect(records[1].clipRect, Rectf{10, 10, 30, 20});
    // The clip rect is put back for what comes next.
    ExpectRect(GetGUIClipRect(), Rectf{0, 0, 1000, 1000});

    m_Scope.ClearRecords();
    // Covers 500 to 600 on both axes and does not meet the content rect at 10 to 40, so their
    // intersection is empty. The text is then not submitted at all, while the background still is.
    m_State->m_ClipState.m_VisibleRect = Rectf{500, 500, 100, 100};
    style.Draw(*m_State, Rectf(10, 10, 30, 20), Content("abcdefgh"), false, false, false, false);
    records = m_Scope.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].isText);

    // Overflow styles draw the whole text.
    m_Scope.ClearRecords();
    style.m_TextClipping = 0;
    style.Draw(*m_State, Rectf(10, 10, 30, 20), Content("abcdefgh"), false, false, false, false);
    // The visible rect is still the distant one. Two records show that a style with m_TextClipping
    // 0 submits its text without testing for that empty intersection.
    EXPECT_EQ(m_Scope.Records().size(), 2u);
}

TEST_F(GUIStyleDrawing, AnImageIsDrawnWithTheContentColourBesideItsText)
{
    GUIStyle style;
    Texture2D* image = m_Scope.MakeTexture(20, 10);
    // Half alpha on the GUI colour, 0.5 * 255 rounded up to 128, has to reach the image.
    m_State->m_Color = ColorRGBAf(1, 1, 1, 0.5f);
    style.Draw(*m_State, Rectf(0, 0, 200, 10), Content("ab", image->GetInstanceID()), false, false, false, false);
    const std::vector<GUIDrawRecord> records = m_Scope.Records();
    ASSERT_EQ(records.size(), 2u);
    // The text is submitted before the image, so the image is the second record even though it is
    // placed to the left.
    EXPECT_TRUE(records[0].isText);
    EXPECT_EQ(records[1].textureID, image->GetTextureID());
    ExpectRect(records[1].pixelRect, Rectf{0, 0, 20, 10});
    EXPECT_EQ(records[1].color.a, 128);
    // The text starts one pixel after the image.
    EXPECT_FLOAT_EQ(records[0].textOrigin.x, 21.0f);
}

TEST(GUIStylePlacement, ImagesAndTextArePlacedByPositionAndAnchor)
{
    // The rect starts at 0, 0, so the expected positions are plain offsets. Anchors 0 to 8 run
    // through the rows from upper left to lower right.
    const Rectf c{0, 0, 100, 60};
    struct Case
    {
        const char* what;
        int position;
        int anchor;
        Vector2f image, text;
        Rectf expectedImage, expectedText;
    };
    // The one-pixel gap is not counted when the pair is anchored. For middle centre, the image is
    // at (100 - (20 + 30)) / 2 = 25 and the text at 25 + 20 + 1 = 46; at the lower right the text
    // ends at 101. The lower of the two is centred on the taller: 24 + (12 - 10) / 2 = 25.
    // Stacked, middle left gives (60 - 22) / 2 = 19 for the image and 29 for the text.
    const Case cases[] = {
        {"image left, upper left", kImageLeft, 0, {20, 10}, {30, 12}, {0, 1, 20, 10}, {21, 0, 30, 12}},
        {"image left, middle centre", kImageLeft, 4, {20, 10}, {30, 12}, {25, 25, 20, 10}, {46, 24, 30, 12}},
        {"image left, lower right", kImageLeft, 8, {20, 10}, {30, 12}, {50, 49, 20, 10}, {71, 48, 30, 12}},
        {"image above, upper centre", kImageAbove, 1, {20, 10}, {30, 12}, {40, 0, 20, 10}, {35, 10, 30, 12}},
        {"image above, middle left", kImageAbove, 3, {20, 10}, {30, 12}, {5, 19, 20, 10}, {0, 29, 30, 12}},
        {"image only, lower centre", kImageOnly, 7, {20, 10}, {30, 12}, {40, 50, 20, 10}, {0, 0, 0, 0}},
        {"text only, upper right", kTextOnly, 2, {20, 10}, {30, 12}, {0, 0, 0, 0}, {70, 0, 30, 12}},
        {"text only, middle right", kTextOnly, 5, {0, 0}, {30, 12}, {0, 0, 0, 0}, {70, 24, 30, 12}},
        {"text only, lower left", kTextOnly, 6, {0, 0}, {30, 12}, {0, 0, 0, 0}, {0, 48, 30, 12}},
        {"an anchor above 8 places at the corner", kTextOnly, 9, {0, 0}, {30, 12}, {0, 0, 0, 0}, {0, 0, 30, 12}},
        // Wider than the room left beside a 50-pixel text: scaled to 50 wide, aspect kept.
        {"image left, scaled", kImageLeft, 0, {200, 100}, {50, 12}, {0, 0, 50, 25}, {51, 6.5f, 50, 12}},
        {"image only, scaled to fit", kImageOnly, 0, {300, 60}, {0, 0}, {0, 0, 100, 20}, {0, 0, 0, 0}},
        {"an unknown position places nothing", 7, 0, {20, 10}, {30, 12}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Rectf image, text;
        // Sizes go in as measured and come out as rects. The part a position does not show gets an
        // all-zero rect, such as the text for kImageOnly.
        PlaceGUIStyleContent(c, k.image, k.text, k.position, k.anchor, Vector2f(0, 0), image, text);
        ExpectRect(image, k.expectedImage);
        ExpectRect(text, k.expectedText);
    }
    // The content offset moves both.
    Rectf image, text;
    // The offset is added after the placement: the first row's image at 0, 1 moves to 3, 5 and its
    // text at 21, 0 to 24, 4. The sizes stay the same.
    PlaceGUIStyleContent(c, Vector2f(20, 10), Vector2f(30, 12), kImageLeft, 0, Vector2f(3, 4), image, text);
    ExpectRect(image, Rectf{3, 5, 20, 10});
    ExpectRect(text, Rectf{24, 4, 30, 12});
}

TEST(GUIStylePlacement, TheAnchorPointOfATextFollowsTheNineAnchors)
{
    const Rectf r{10, 20, 100, 50};
    // x is the left edge, the middle or the right edge of the rect, but y is the top of a text 10
    // high: 20 at the top, 20 + (50 - 10) / 2 = 40 in the middle and 20 + 50 - 10 = 60 at the
    // bottom.
    const Vector2f expected[9] = {{10, 20}, {60, 20}, {110, 20}, {10, 40}, {60, 40}, {110, 40}, {10, 60}, {60, 60}, {110, 60}};
    for (int anchor = 0; anchor < 9; ++anchor)
    {
        const Vector2f p = GetGUIStyleTextAnchorPoint(anchor, r, 10);
        EXPECT_FLOAT_EQ(p.x, expected[anchor].x) << anchor;
        EXPECT_FLOAT_EQ(p.y, expected[anchor].y) << anchor;
    }
    // An anchor out of range gives the zero vector and not the rect's own corner at 10, 20.
    EXPECT_EQ(GetGUIStyleTextAnchorPoint(9, r, 10), Vector2f(0, 0));
}

TEST_F(GUIStyleMeasure, SizesComeFromTheTextLayoutPaddingAndFixedSizes)
{
    struct Case
    {
        const char* text;
        int fontSize;
        float fixedWidth, fixedHeight;
        bool padded;
        Vector2f expected;
    };
    // The test font: 6 per character, 12 per line at its own size 10; one line of text is 10 high
    // (ascent to descent), each further line adds the line spacing.
    const Case cases[] = {
        {"abcd", 0, 0, 0, true, {24 + 5, 10 + 9}},
        {"abcd", 0, 100, 0, true, {100, 10 + 9}},
        {"abcd", 0, 0, 40, true, {24 + 5, 40}},
        {"abcd", 0, 50, 60, true, {50, 60}},
        // An empty content is one line high.
        {"", 0, 0, 0, true, {5, 12 + 9}},
        {"", 20, 0, 0, false, {0, 24}},
        {"ab\ncde", 0, 0, 0, false, {18, 22}},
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
        // A fixed size replaces the measured one, padding included: 100 stays 100 and does not
        // become 105. The empty content uses the line height of 12 instead of the text height of
        // 10, and at font size 20 this scales to 24. Two lines take the longer width, 3 * 6 = 18,
        // and a height of 10 + 12 = 22.
        const Vector2f size = style.CalcSize(Content(c.text));
        EXPECT_FLOAT_EQ(size.x, c.expected.x);
        EXPECT_FLOAT_EQ(size.y, c.expected.y);
    }
}

TEST_F(GUIStyleMeasure, ConstraintsScaleTheImageBesideOrAboveTheText)
{
    Texture2D* image = m_Scope.MakeTexture(40, 20);
    const GUIContent content = Content("abcde", image->GetInstanceID()); // text 30 x 10
    struct Case
    {
        const char* what;
        int position;
        Vector2f maximum;
        Vector2f expected;
    };
    // A maximum of 0 means no limit. Only the image shrinks, with its aspect kept, and the text
    // stays 30 x 10. Left with width 50, the image has 50 - 30 = 20 left and becomes 20 x 10.
    // Above with height 22, it has 22 - 10 = 12 left and becomes 24 x 12, so the text's 30 is the
    // width. Image-only and text-only ignore the limit.
    const Case cases[] = {
        {"image left, free", kImageLeft, {0, 0}, {70, 20}},
        {"image left, height-limited", kImageLeft, {0, 10}, {50, 10}},
        {"image left, width-limited", kImageLeft, {50, 0}, {50, 10}},
        {"image above, free", kImageAbove, {0, 0}, {40, 30}},
        {"image above, height-limited", kImageAbove, {0, 22}, {30, 22}},
        {"image above, width-limited", kImageAbove, {20, 0}, {30, 20}},
        {"image only", kImageOnly, {10, 10}, {40, 20}},
        {"text only", kTextOnly, {10, 10}, {30, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIStyle style;
        style.m_ImagePosition = c.position;
        const Vector2f size = style.CalcSizeWithConstraints(content, c.maximum);
        EXPECT_FLOAT_EQ(size.x, c.expected.x);
        EXPECT_FLOAT_EQ(size.y, c.expected.y);
    }
}

TEST_F(GUIStyleMeasure, WordWrapBreaksForHeightAndNarrowsTheLeastWidth)
{
    GUIStyle style;
    style.m_WordWrap = 1;
    const GUIContent words = Content("aaaa bbbb cc");
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 1000), 10);
    // Five characters of 6 pixels fill a line of 30, so the words break into three lines: 10 + 2 *
    // 12 = 34.
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 30), 34);
    SetPadding(style, 2, 3, 1, 1);
    // The width passed in includes the padding: 35 - 5 leaves the same 30 for the text, and 1 + 1
    // is added to the 34.
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 35), 36);
    style.m_FixedHeight = 7;
    // A fixed height wins over both the wrapped text and the padding.
    EXPECT_FLOAT_EQ(style.CalcHeight(words, 35), 7);

    GUIStyle wide;
    SetPadding(wide, 2, 3, 0, 0);
    // One word without a space to break at, 40 * 6 = 240 wide. Without word wrap the least and the
    // greatest width are therefore the same.
    const GUIContent forty = Content("0123456789012345678901234567890123456789");
    Vector2f minMax = wide.CalcMinMaxWidth(forty);
    EXPECT_FLOAT_EQ(minMax.x, 240 + 5);
    EXPECT_FLOAT_EQ(minMax.y, 240 + 5);
    wide.m_WordWrap = 1;
    minMax = wide.CalcMinMaxWidth(forty);
    // Word wrap lowers only the least width, to 32 plus the padding, even though this word has no
    // place to break. The greatest width still holds the text on one line.
    EXPECT_FLOAT_EQ(minMax.x, 32 + 5);
    EXPECT_FLOAT_EQ(minMax.y, 240 + 5);
    wide.m_FixedWidth = 70;
    // A fixed width replaces both ends of the range, and no padding is added to it.
    minMax = wide.CalcMinMaxWidth(forty);
    EXPECT_FLOAT_EQ(minMax.x, 70);
    EXPECT_FLOAT_EQ(minMax.y, 70);
}

TEST_F(GUIStyleMeasure, MeasuringAndDrawingTheSameLabelShareOneLayout)
{
    GUIStyle style;
    const GUIContent label = Content("Score");
    // Taken as a base because layouts from earlier work may still be cached; only the difference
    // counts.
    const size_t before = TextRendering::GetTextMeshGeneratorCount();
    style.CalcSize(label);
    EXPECT_EQ(TextRendering::GetTextMeshGeneratorCount(), before + 1);
    style.Draw(*m_State, Rectf(0, 0, 100, 20), label, false, false, false, false);
    // The draw finds the layout made by CalcSize, even though it brings a rect of its own. A
    // second generator here would mean that labels are laid out twice.
    EXPECT_EQ(TextRendering::GetTextMeshGeneratorCount(), before + 1);
    // Makes sure the text was really drawn, since an unchanged count would also come from a draw
    // that skipped it.
    EXPECT_NE(FindGUITextDraw(m_Scope.Records(), "Score"), nullptr);
}

TEST_F(GUIStyleMeasure, LineHeightsFollowTheFontAndTheCutSize)
{
    GUIStyle style;
    // A font size of 0 stands for the font's own size, 10, with its line spacing of 12. Other
    // sizes scale that: 20 / 10 * 12 = 24.
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 12);
    style.m_FontSize = 20;
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 24);
    style.m_FontSize = 900;
    // Uncut, size 900 would give 1080. The 600 corresponds to a size of 500, where the size is
    // cut.
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 600);
}

TEST_F(GUIStyleMeasure, WithoutAnyFontTextMeasuresNothingAndTheLookupIsLogged)
{
    GUIStyle::SetDefaultFontInstanceID(0);
    // Set up before the measuring, so that the message of the failing font lookup falls into the
    // capture.
    LogCapture log;
    GUIStyle style;
    SetPadding(style, 2, 3, 4, 5);
    const Vector2f size = style.CalcSize(Content("abc"));
    // The default font is shared by all styles, so it is restored right after the one call that
    // has to go without it.
    GUIStyle::SetDefaultFontInstanceID(m_Scope.Font().GetInstanceID());
    // Only the padding is left, 2 + 3 and 4 + 5; without a font not even an empty line's height is
    // added.
    EXPECT_FLOAT_EQ(size.x, 5);
    EXPECT_FLOAT_EQ(size.y, 9);
    EXPECT_NE(log.Text().find("Couldn't load default font or font material!"), std::string::npos);
}

TEST_F(GUIStyleMeasure, AStylesOwnFontComesFirst)
{
    TextRendering::Font* own = TextRenderingTests::MakeStaticFont();
    // Differs from the 12 of the scope's font, so the line height shows which of the two fonts was
    // used.
    own->m_LineSpacing = 30;
    GUIStyle style;
    style.m_Font = own->GetInstanceID();
    EXPECT_EQ(style.GetFont(), own);
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 30);
    TextRenderingTests::DestroyFont(own);
    // The style holds the font's instance ID and not a pointer. Once the font is destroyed, the ID
    // no longer finds it and the lookup goes on to the default font.
    EXPECT_EQ(style.GetFont(), &m_Scope.Font());
}

TEST_F(GUIStyleMeasure, CursorPositionsAndIndicesAreInverse)
{
    GUIStyle style;
    SetPadding(style, 2, 0, 3, 0);
    style.m_ContentOffset = Vector2f(1, 1);
    const Rectf rect(10, 20, 200, 50);
    const GUIContent text = Content("hello\nab");
    // Eight characters have nine cursor positions. Index 5 is at the end of the first line and 6
    // at the start of the second, so the line break does not make two indices share a position.
    for (int index = 0; index <= 8; ++index)
    {
        const Vector2f at = style.GetCursorPixelPosition(rect, text, index);
        EXPECT_EQ(style.GetCursorStringIndex(rect, text, at), index) << index;
    }
    const Vector2f second = style.GetCursorPixelPosition(rect, text, 2);
    // Rect, left padding, two characters of 6 and the content offset: 25. Index 7 is one character
    // into the second line, which gives x = 19 and a y one line spacing lower.
    EXPECT_FLOAT_EQ(second.x, 10 + 2 + 12 + 1);
    EXPECT_FLOAT_EQ(second.y, 20 + 3 + 1);
    const Vector2f nextLine = style.GetCursorPixelPosition(rect, text, 7);
    EXPECT_FLOAT_EQ(nextLine.x, 10 + 2 + 6 + 1);
    EXPECT_FLOAT_EQ(nextLine.y, 20 + 3 + 12 + 1);
}

TEST_F(GUIStyleDrawing, CursorSelectionAndCompositionBarsAreWhiteQuadsAtTheCursorPositions)
{
    GUIStyle style;
    style.m_TextClipping = 0;
    const Rectf rect(10, 20, 200, 50);
    const GUIContent text = Content("hello\nab");
    const int32_t white = BuiltinTextures::White()->GetTextureID();
    // Bars are picked out by the white texture, which leaves out the text draws. The records are
    // read anew on each call, in the order drawn, so the result covers what came since the last
    // ClearRecords.
    auto bars = [&] {
        std::vector<Rectf> rects;
        for (const GUIDrawRecord& record : m_Scope.Records())
            if (record.textureID == white)
                rects.push_back(record.pixelRect);
        return rects;
    };
    // The cursor: a bar one pixel wide and one line high.
    style.DrawCursor(*m_State, rect, text, 2, ColorRGBAf(1, 0, 0, 1));
    ASSERT_EQ(bars().size(), 1u);
    // No padding is set, so index 2 is at 10 + 2 * 6 = 22.
    ExpectRect(bars()[0], Rectf{22, 20, 1, 12});
    // A selection within one line.
    m_Scope.ClearRecords();
    style.DrawWithTextSelection(*m_State, rect, text, false, false, false, true, false, 1, 3, ColorRGBAf(1, 0, 0, 1),
                                ColorRGBAf(0, 0, 1, 1));
    ASSERT_EQ(bars().size(), 1u);
    // From index 1 at x = 16 to index 3 at x = 28, plus one pixel: 13 wide.
    ExpectRect(bars()[0], Rectf{16, 20, 13, 12});
    // Over two lines: the rest of the first, the whole lines between (none here), the start of the last.
    m_Scope.ClearRecords();
    style.DrawWithTextSelection(*m_State, rect, text, false, false, false, true, false, 2, 7, ColorRGBAf(1, 0, 0, 1),
                                ColorRGBAf(0, 0, 1, 1));
    std::vector<Rectf> drawn = bars();
    ASSERT_EQ(drawn.size(), 3u);
    // Runs from index 2 to the right edge of the rect and not to the end of the text: 210 - 22 =
    // 188.
    ExpectRect(drawn[0], Rectf{22, 20, 188, 12});
    // The middle bar is submitted even when no whole line lies between, with a height of 0, so the
    // count is three for two lines as well.
    ExpectRect(drawn[1], Rectf{10, 32, 200, 0});
    ExpectRect(drawn[2], Rectf{10, 32, 7, 12});
    // The composition underline: thickness max(0.03 L, 1) at 0.95 L minus it, then the cursor at
    // the last index.
    m_Scope.ClearRecords();
    style.DrawWithTextSelection(*m_State, rect, text, false, false, false, true, true, 0, 2, ColorRGBAf(1, 0, 0, 1),
                                ColorRGBAf(0, 0, 1, 1));
    drawn = bars();
    ASSERT_EQ(drawn.size(), 2u);
    // For a line height of 12, 0.03 * 12 = 0.36 is raised to 1, so the underline is at 20 + 11.4 -
    // 1 = 30.4. Its width is two characters plus one pixel.
    ExpectRect(drawn[0], Rectf{10, 20 + 0.95f * 12 - 1, 13, 1});
    ExpectRect(drawn[1], Rectf{22, 20, 1, 12});
    // Without keyboard focus only the style is drawn; disabled, no bars.
    m_Scope.ClearRecords();
    // The fourth flag is the keyboard focus, now false; the selection from 1 to 3 is the one that
    // gave a bar above.
    style.DrawWithTextSelection(*m_State, rect, text, false, false, false, false, false, 1, 3, ColorRGBAf(), ColorRGBAf());
    EXPECT_TRUE(bars().empty());
    m_State->m_Enabled = 0;
    style.DrawCursor(*m_State, rect, text, 2, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(bars().empty());
}

TEST_F(GUIStyleDrawing, ACursorAtTheEndOnTheRightEdgeIsDrawnOnePixelToTheLeft)
{
    GUIStyle style;
    style.m_TextClipping = 0;
    // "abcde" is 30 wide: its end is at the edge of a 30-wide rect.
    style.DrawWithTextSelection(*m_State, Rectf(0, 0, 30, 20), Content("abcde"), false, false, false, true, false, 5, 5,
                                ColorRGBAf(1, 1, 1, 1), ColorRGBAf());
    const std::vector<GUIDrawRecord> records = m_Scope.Records();
    ASSERT_GE(records.size(), 1u);
    // Index 5 is at x = 30, where a one-pixel bar would lie outside the rect, so it is moved to
    // 29. It is record 0 because the cursor is submitted before the text.
    ExpectRect(records[0].pixelRect, Rectf{29, 0, 1, 12});
}

TEST(GUIStyleRecords, StateAndOffsetIndicesOutsideTheRecordsAreRefused)
{
    // The calls are looked up by their full managed signature and take the managed object first,
    // as a script's call would.
    ManagedInternalCall<void*(ManagedObject*, int32_t)> statePtr("ZelkoEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
    ManagedInternalCall<void*(ManagedObject*, int32_t)> offsetPtr("ZelkoEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    // The constructor creates the native style that m_NativeStyle points to; without it the calls
    // would have no record to answer from.
    style->Ctor();
    GUIStyle& native = *static_cast<GUIStyle*>(style->m_NativeStyle);
    // The returned pointers lead into the native style itself, so they are compared with the
    // addresses of its members and are valid only as long as that style is.
    EXPECT_EQ(statePtr(style, 0), &native.m_Normal);
    EXPECT_EQ(statePtr(style, 7), &native.m_OnFocused);
    EXPECT_EQ(offsetPtr(style, 1), &native.m_Margin);
    EXPECT_EQ(offsetPtr(style, 3), &native.m_Overflow);
    // States go from 0 to 7 and offsets from 0 to 3, so 8 and 4 are the first values past the end.
    // The large index checks that the range test is not limited to near misses.
    for (int32_t index : {-1, 8, 1 << 20})
        EXPECT_EQ(RaisedBy([&] { statePtr(style, index); }).rfind("IndexOutOfRangeException", 0), 0u) << index;
    for (int32_t index : {-1, 4})
        EXPECT_EQ(RaisedBy([&] { offsetPtr(style, index); }).rfind("IndexOutOfRangeException", 0), 0u) << index;
    // A style whose record was released answers like every record holder.
    style->Finalize();
    // Index 0 is in range, so the exception can only come from the released record.
    EXPECT_EQ(RaisedBy([&] { statePtr(style, 0); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
}
}
