// The clip stack: physical rects and scroll offsets of nested areas, the mouse re-expressed in
// the innermost area, the visible rect, what a Repaint sets on the device, the errors and the
// clip texture.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// Runs each test inside a clip pass that has already begun, with a mouse event and no area pushed.
// Tests that change the event's mouse position or type call Begin again so that the pass starts
// from the new values.
class GUIClipStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGUITextureDrawing();
        m_Event.type = InputEvent::kMouseDown;
        GUIClip::Begin(m_State, m_Event);
    }
    void TearDown() override
    {
        // Some tests leave areas pushed on purpose. Clear drops them, whereas End would log the
        // unbalanced stack for the fixture's mouse event.
        GUIClip::Clear(m_State);
        ResetGUITextureDrawing();
    }

    // Shortens a push to what the tests vary; the fifth argument of GUIClip::Push stays zero
    // throughout.
    void Push(const Rectf& rect, Vector2f scroll = Vector2f(0, 0), bool resetOffset = false)
    {
        GUIClip::Push(m_State, m_Event, rect, scroll, Vector2f(0, 0), resetOffset);
    }
    const GUIClipRecord& Top() const { return m_State.m_GUIClips.back(); }

    GUIClipState m_State;
    InputEvent m_Event;
};

// A child's physical rect is its overlap with the parent, and whatever is cut off at the left or
// top becomes a negative scroll, so that content keeps its place. The child at x -5 with width 20
// spans -5 to 15: it is cut to 0 to 15, width 15, scroll -5. A cut on the right only shortens: 10
// to 110 ends at 50, width 40, scroll 0.
TEST_F(GUIClipStack, ChildrenAreCutByTheirParentAndKeepTheCutAsScroll)
{
    struct Case
    {
        Rectf child;
        Rectf physical;
        Vector2f scroll;
    };
    const Case cases[] = {
        {{10, 10, 100, 50}, {10, 10, 40, 40}, {0, 0}},
        {{-5, 0, 20, 20}, {0, 0, 15, 20}, {-5, 0}},
        // Entirely outside on the right: no width left.
        {{60, 0, 10, 10}, {60, 0, 0, 10}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.child.x << "," << c.child.y);
        // The parent sits at the origin without scroll, so the child's given coordinates and its
        // physical ones can be compared directly.
        Push(Rectf{0, 0, 50, 50});
        Push(c.child);
        EXPECT_EQ(Top().physicalRect, c.physical);
        EXPECT_EQ(Top().givenRect, c.child);
        EXPECT_EQ(Top().scrollOffset, c.scroll);
        EXPECT_EQ(Top().globalScrollOffset, c.scroll);
        GUIClip::Pop(m_State, m_Event);
        GUIClip::Pop(m_State, m_Event);
    }
    // Both areas were popped in every case, so no case started with leftovers of the one before.
    EXPECT_TRUE(m_State.m_GUIClips.empty());
}

TEST_F(GUIClipStack, TheMouseReadsInTheInnermostAreaAndIsRestoredAtTheEnd)
{
    m_Event.mousePosition[0] = 25;
    m_Event.mousePosition[1] = 15;
    m_Event.delta[0] = 2;
    m_Event.delta[1] = 1;
    // SetUp's Begin ran before the mouse was placed. This one starts the pass from (25, 15), the
    // position End must give back.
    GUIClip::Begin(m_State, m_Event);
    // The local position is the mouse minus the area's origin minus the scroll: x is 25 - 20 - 0 =
    // 5 and y is 15 - 10 + 30 = 35.
    Push(Rectf{20, 10, 100, 100}, Vector2f(0, -30));
    EXPECT_FLOAT_EQ(m_Event.mousePosition[0], 5);
    EXPECT_FLOAT_EQ(m_Event.mousePosition[1], 35);
    // The previous position moves with it: the delta stays.
    EXPECT_FLOAT_EQ(m_Event.delta[0], 2);
    EXPECT_FLOAT_EQ(m_Event.delta[1], 1);
    EXPECT_EQ(m_State.m_MouseInVisibleArea, 1);
    // The inner area starts at (100, 100) in the outer one's coordinates while the mouse is at (5,
    // 35) there, so the flag must drop to 0.
    Push(Rectf{100, 100, 10, 10});
    EXPECT_EQ(m_State.m_MouseInVisibleArea, 0);
    GUIClip::Pop(m_State, m_Event);
    GUIClip::Pop(m_State, m_Event);
    GUIClip::End(m_State, m_Event);
    EXPECT_FLOAT_EQ(m_Event.mousePosition[0], 25);
    EXPECT_FLOAT_EQ(m_Event.mousePosition[1], 15);
    EXPECT_FLOAT_EQ(m_Event.delta[0], 2);
    EXPECT_FLOAT_EQ(m_Event.delta[1], 1);
}

// A wheel event's delta is the amount scrolled, not the distance between two mouse positions, so
// moving the position into an area's coordinates must leave it alone.
TEST_F(GUIClipStack, AScrollWheelKeepsItsDelta)
{
    m_Event.type = InputEvent::kScrollWheel;
    m_Event.mousePosition[0] = 30;
    m_Event.delta[1] = 3;
    GUIClip::Begin(m_State, m_Event);
    Push(Rectf{10, 10, 50, 50}, Vector2f(0, -20));
    EXPECT_FLOAT_EQ(m_Event.delta[0], 0);
    EXPECT_FLOAT_EQ(m_Event.delta[1], 3);
}

// The visible rect is in the area's own coordinates: its origin is the negated scroll, here 5 for
// a scroll of -5, and its size is the physical one. With no width left the whole rect becomes
// zero, the height of 50 included.
TEST_F(GUIClipStack, VisibleRectOfAnAreaAndOfAnEmptyOne)
{
    Push(Rectf{20, 10, 100, 50}, Vector2f(-5, 0));
    EXPECT_EQ(m_State.m_VisibleRect, (Rectf{5, 0, 100, 50}));
    GUIClip::Pop(m_State, m_Event);
    Push(Rectf{20, 10, 0, 50});
    EXPECT_EQ(m_State.m_VisibleRect, (Rectf{0, 0, 0, 0}));
}

TEST_F(GUIClipStack, MisuseIsLoggedAndChangesNothing)
{
    {
        LogCapture log;
        GUIClip::Pop(m_State, m_Event);
        EXPECT_EQ(log.Text(), "Invalid GUIClip stack popping\n");
    }
    {
        // A valid matrix goes in first, so that the checks after the refused one can tell "kept
        // the old matrix" from "fell back to identity".
        Matrix4x4f scale;
        scale.SetScale(Vector3f(2, 2, 1));
        GUIClip::SetMatrix(m_State, m_Event, scale);
        Matrix4x4f flat;
        // A zero on the Z axis makes the determinant 1 * 1 * 0 = 0, so the matrix has no inverse
        // to carry the mouse through.
        flat.SetScale(Vector3f(1, 1, 0));
        LogCapture log;
        GUIClip::SetMatrix(m_State, m_Event, flat);
        EXPECT_EQ(log.Text(), "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                              "Did you scale by 0 on Z-axis?\n");
        // The tolerance is zero because the refused call must leave the stored matrix exactly as
        // it was, not merely close to it.
        EXPECT_TRUE(CompareApproximately(m_State.m_Matrix, scale, 0.0f));
        EXPECT_FLOAT_EQ(GUIClip::GetScale(m_State), 2.0f);
    }
    {
        // Unbalanced pushes are reported unless the event was used or ignored.
        Push(Rectf{0, 0, 10, 10});
        m_Event.type = InputEvent::kUsed;
        LogCapture quiet;
        GUIClip::End(m_State, m_Event);
        EXPECT_EQ(quiet.Text(), "");
        // No second push happens here: the quiet End must have left the area on the stack for this
        // one to report it. Only the reporting End is checked to empty the stack.
        m_Event.type = InputEvent::kMouseUp;
        LogCapture log;
        GUIClip::End(m_State, m_Event);
        EXPECT_EQ(log.Text(), "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)\n");
        EXPECT_TRUE(m_State.m_GUIClips.empty());
    }
}

TEST_F(GUIClipStack, EachMatrixOfASequenceReadsTheMouseThroughItsOwnInverse)
{
    // Matrices set one after the other, each also set twice in a row (windows set the matrix in
    // force again before and after every pass), with and without an open area. The mouse and the
    // scale are worked out here from each matrix's scale and offset, trusting no inverse the clip
    // stack keeps.
    struct Case
    {
        float scale;
        float offsetX, offsetY;
        bool area;
    };
    const Case cases[] = {
        {1, 0, 0, false}, {2, 10, 4, false}, {2, 10, 4, false}, {2, 10, 4, true}, {1, 0, 0, true},
        {1, 0, 0, true},  {4, -8, 2, true},  {1, 0, 0, false},  {4, -8, 2, false}, {4, -8, 2, false},
    };
    const Rectf area = {20, 10, 100, 100};
    m_Event.mousePosition[0] = 50;
    m_Event.mousePosition[1] = 30;
    GUIClip::Begin(m_State, m_Event);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " offset " << c.offsetX << "," << c.offsetY << (c.area ? " in the area" : ""));
        Matrix4x4f matrix;
        matrix.SetScale(Vector3f(c.scale, c.scale, 1));
        matrix.SetPosition(Vector3f(c.offsetX, c.offsetY, 0));
        // The area is pushed while the previous case's matrix is still in force, so SetMatrix has
        // to re-express the mouse for an area that is already open.
        if (c.area)
            Push(area);
        GUIClip::SetMatrix(m_State, m_Event, matrix);
        // Undoes the matrix by hand: subtract the offset, then divide by the scale. For scale 2
        // and offset (10, 4) the screen point (50, 30) becomes (20, 13).
        float x = (50 - c.offsetX) / c.scale, y = (30 - c.offsetY) / c.scale;
        if (c.area)
        {
            // The area's rect is in the matrix's coordinates, so its origin comes off after the
            // division. Continuing the example, (20, 13) becomes (0, 3).
            x -= area.x;
            y -= area.y;
        }
        EXPECT_FLOAT_EQ(m_Event.mousePosition[0], x);
        EXPECT_FLOAT_EQ(m_Event.mousePosition[1], y);
        EXPECT_FLOAT_EQ(GUIClip::GetScale(m_State), c.scale);
        // Converts the raw screen point instead of reading the event, and must agree with it; a
        // stale inverse in either path shows up as a difference.
        const Vector2f clip = GUIClip::ScreenToClip(m_State, Vector2f(50, 30));
        EXPECT_FLOAT_EQ(clip.x, x);
        EXPECT_FLOAT_EQ(clip.y, y);
        if (c.area)
            GUIClip::Pop(m_State, m_Event);
    }
    GUIClip::End(m_State, m_Event);
    // The last case leaves a matrix of scale 4 in force, yet End must return the untouched screen
    // position.
    EXPECT_FLOAT_EQ(m_Event.mousePosition[0], 50);
    EXPECT_FLOAT_EQ(m_Event.mousePosition[1], 30);
}

// With the offset reset, the area is shrunk about its middle by the inverse of the scale. At scale
// 2, k is about 0.5: the width goes from 100 to 50, x becomes 100 * 0.5 * 0.5 = 25, the scroll is
// (5, 2) and the render offset in x is 5 + 25 = 30.
TEST_F(GUIClipStack, AResetOffsetAreaKeepsItsUnscaledSize)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 1));
    matrix.SetPosition(Vector3f(10, 4, 0));
    GUIClip::SetMatrix(m_State, m_Event, matrix);
    Push(Rectf{0, 0, 100, 40}, Vector2f(0, 0), true);
    // The small addend can't be left out: EXPECT_FLOAT_EQ allows four units in the last place, and
    // a plain 1 / 2 would put the expected width further off than that.
    const float k = 1.0f / (2.0f + 0.000001f);
    EXPECT_FLOAT_EQ(Top().physicalRect.x, 100 * (1 - k) * 0.5f);
    EXPECT_FLOAT_EQ(Top().physicalRect.width, 100 * k);
    EXPECT_FLOAT_EQ(Top().scrollOffset.x, 10 * k);
    EXPECT_FLOAT_EQ(Top().scrollOffset.y, 4 * k);
    EXPECT_FLOAT_EQ(Top().renderOffset.x, 10 * k + Top().physicalRect.x);
}

// Adds a recording device, a 200 by 100 screen and a drawable texture, so that tests can check
// what a Repaint sends to the device.
class GUIClipRepaint : public GUIClipStack
{
protected:
    void SetUp() override
    {
        // The screen size belongs to a global manager, so it is saved here and put back in
        // TearDown for the tests that follow.
        m_SavedWidth = ScreenManager::Instance().GetWidth();
        m_SavedHeight = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(200, 100);
        GUIClipStack::SetUp();
        // The drawn passes' codeless programs are made as compiled ones would be.
        m_Device.SetCreatesRecordedPrograms(true);
        m_Shader = CreateShaderWithPasses("Hidden/Internal-GUITexture", 1, {"_MainTex"});
        m_Texture = CreateObject<Texture2D>();
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1));
        // The base SetUp has set a mouse event and begun a pass with it. The type changes only
        // afterwards, which is why the Repaint tests start with a Begin of their own.
        m_Event.type = InputEvent::kRepaint;
    }
    void TearDown() override
    {
        // The material goes first, while the GUI texture drawing it is fetched from has not been
        // reset and the shader still exists.
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        GUIClipStack::TearDown();
        DeleteObject(m_Texture);
        DeleteObject(m_Shader);
        ScreenManager::Instance().SetRenderingSize(m_SavedWidth, m_SavedHeight);
    }

    RecordingGfxDevice m_Device;
    // Must stay declared after m_Device: members are built in order and destroyed in reverse, so
    // the scope ends before the device it refers to.
    GfxDeviceScope m_DeviceScope{m_Device};
    Shader* m_Shader = nullptr;
    Texture2D* m_Texture = nullptr;
    int m_SavedWidth = 0;
    int m_SavedHeight = 0;
};

TEST_F(GUIClipRepaint, AreaSetsViewportProjectionAndClipTextureMatrix)
{
    GUIClip::Begin(m_State, m_Event);
    // Drops what Begin recorded, so that the counts of one below belong to the push alone.
    m_Device.ClearRecords();
    Push(Rectf{20, 10, 100, 50}, Vector2f(-5, 0));
    const std::vector<RecordedCall> viewports = m_Device.GetRecordedCalls(RecordedCall::kViewport);
    ASSERT_EQ(viewports.size(), 1u);
    // The viewport stays the full 200 by 100 screen; the area is cut by the clip texture matrix,
    // not by a smaller viewport.
    const GfxDisplayRect& viewport = viewports[0].viewport;
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, 200);
    EXPECT_EQ(viewport.height, 100);
    const std::vector<RecordedCall> clip = m_Device.GetRecordedCalls(RecordedCall::kGUIClipMatrix);
    ASSERT_EQ(clip.size(), 1u);
    // The visible rect maps onto the inner 14 of the clip texture's 16 texels: the scale is 14/16
    // = 0.875 over the size, and the offset is 1/16 = 0.0625. Here x = 5 lands at 0.0625 and x =
    // 105 at 0.9375, so anything outside falls on the border.
    const Matrix4x4f& m = clip[0].matrix;
    // The visible rect went through pixel snapping: a rounding error is allowed.
    EXPECT_NEAR(m.Get(0, 0), 0.875f / 100, 1e-6f);
    EXPECT_NEAR(m.Get(1, 1), 0.875f / 50, 1e-6f);
    EXPECT_EQ(m.Get(2, 2), 0.0f);
    // Row 3 of the shader's view holds the translation: M30 = 0.0625 - x M00.
    EXPECT_NEAR(m.Get(0, 3), 0.0625f - 5 * (0.875f / 100), 1e-5f);
    EXPECT_NEAR(m.Get(1, 3), 0.0625f, 1e-5f);
    ASSERT_EQ(m_Device.GetRecordedCalls(RecordedCall::kViewMatrix).size(), 1u);

    // A texture at the area's origin lands at the area's place on screen, inside its clip.
    DrawGUITexture(Rectf{5, 0, 30, 20}, m_Texture, ColorRGBA32(255, 255, 255, 255));
    const std::vector<GUIDrawRecord> records = ReadGUIDrawRecords(m_Device);
    ASSERT_EQ(records.size(), 1u);
    // Local x 5 plus the scroll of -5 plus the area's x of 20 gives pixel 20. The clip rect below
    // stays in local coordinates and so starts at 5.
    EXPECT_NEAR(records[0].pixelRect.x, 20, 1e-3f);
    EXPECT_NEAR(records[0].pixelRect.y, 10, 1e-3f);
    EXPECT_NEAR(records[0].pixelRect.width, 30, 1e-3f);
    EXPECT_NEAR(records[0].pixelRect.height, 20, 1e-3f);
    EXPECT_NEAR(records[0].clipRect.x, 5, 1e-3f);
    EXPECT_NEAR(records[0].clipRect.width, 100, 1e-3f);
    // In pixels the clip is the area itself.
    EXPECT_NEAR(records[0].pixelClipRect.x, 20, 1e-3f);
    EXPECT_NEAR(records[0].pixelClipRect.y, 10, 1e-3f);
    EXPECT_NEAR(records[0].pixelClipRect.width, 100, 1e-3f);
    EXPECT_NEAR(records[0].pixelClipRect.height, 50, 1e-3f);
    GUIClip::Pop(m_State, m_Event);
    GUIClip::End(m_State, m_Event);
}

TEST_F(GUIClipRepaint, AZeroWidthAreaHasAnInfiniteClipScale)
{
    GUIClip::Begin(m_State, m_Event);
    Push(Rectf{20, 10, 0, 50});
    EXPECT_EQ(m_State.m_VisibleRect, (Rectf{0, 0, 0, 0}));
    // Nothing was cleared after Begin in this test, so the last recorded matrix is taken as the
    // one from the push.
    const Matrix4x4f m = m_Device.GetRecordedCalls(RecordedCall::kGUIClipMatrix).back().matrix;
    // 0.875 divided by a width of zero is infinity in floating point. The test holds the code to
    // that value, so replacing it by a finite one fails here.
    EXPECT_TRUE(std::isinf(m.Get(0, 0)));
    GUIClip::Pop(m_State, m_Event);
    GUIClip::End(m_State, m_Event);
}

TEST(GUIClipTexture, IsSixteenSquareAlpha8WithAZeroBorderAndTheGlobalClipTexture)
{
    // Drops any texture cached by an earlier test, so that the one checked is newly made.
    ResetGUIClipGlobals();
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "ZelkoGUIClip");
    EXPECT_EQ(texture->GetWidth(), 16);
    EXPECT_EQ(texture->GetHeight(), 16);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterNearest);
    EXPECT_EQ(texture->GetWrapModeU(), kTexWrapClamp);
    EXPECT_EQ(texture->GetWrapModeW(), kTexWrapClamp);
    const uint8_t* texels = texture->GetImageData();
    ASSERT_NE(texels, nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The outermost texels are 0 and the wrap mode clamps, so a lookup beyond the texture
            // reads 0, while the inner 14 by 14 texels read 255.
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            ASSERT_EQ(texels[y * 16 + x], border ? 0 : 255) << x << "," << y;
        }
    const FastPropertyName name(FastPropertyName::Make("_GUIClipTexture"));
    const Tessik::TextureBinding* binding = GetGlobalShaderProperties().FindTextureBinding(name);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->textureID, uint32_t(texture->GetTextureID()));
    // A second call must return the cached object, not build another.
    EXPECT_EQ(GetGUIClipTexture(), texture);
    // The texture is deleted before the globals are reset; without the reset a later test could be
    // handed the deleted one.
    DeleteObject(texture);
    ResetGUIClipGlobals();
}
}
