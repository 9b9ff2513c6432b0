// The data's GUI texture shaders, built from the repository's own sources and loaded as the player
// loads them, drawing a generated checker texture through the GUI's texture drawing on the OpenGL
// ES device on Mesa: plain, under a clip rectangle with the clipping shader, and blended at half
// alpha over the cleared background. Each frame is compared with its reference, and each is also
// checked against what trusts no reference: the centre pixel of every checker cell holds that
// cell's colour exactly (or, outside the clip, the cleared colour), and the blended cells the
// blend of the two within 1.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/Tests/BuiltGUIShaders.h"

namespace
{
constexpr int kSide = 128;
// The checker: 4 x 4 cells of 8 texels, drawn twice its size at (kLeft, kTop).
constexpr int kCells = 4, kCellTexels = 8, kScale = 2;
constexpr int kTexels = kCells * kCellTexels, kCellPixels = kCellTexels * kScale;
constexpr int kLeft = 24, kTop = 16;
const ColorRGBAf kBackground(0.2f, 0.4f, 0.6f, 1.0f);
const uint8_t kBackgroundBytes[4] = {51, 102, 153, 255};

// Cell (column, row), row 0 at the top of the image: a colour of its own in each cell, so that a
// cell drawn in another's place or the image drawn upside down shows.
ColorRGBA32 CellColor(int column, int row)
{
    return ColorRGBA32(uint8_t(40 + 60 * column), uint8_t(230 - 60 * row), (column + row) % 2 == 0 ? 20 : 250, 255);
}

class GUIShadersOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Built = std::make_unique<BuiltGUIShaders>();
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kSide);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();
        ResetGUIClipGlobals();
        ResetGUITextureDrawing();
        m_Checker = CreateObject<Texture2D>();
        ASSERT_TRUE(m_Checker->ValidateAndAllocate(kTexels, kTexels, kTexFormatRGBA32, 0, 1, 1));
        // Texture rows go bottom-up: texel row 0 is the image's bottom row.
        std::vector<ColorRGBA32> texels(size_t(kTexels) * kTexels);
        for (int y = 0; y < kTexels; ++y)
            for (int x = 0; x < kTexels; ++x)
                texels[size_t(y) * kTexels + size_t(x)] = CellColor(x / kCellTexels, kCells - 1 - y / kCellTexels);
        m_Checker->SetPixels32(0, texels.data(), int(texels.size()));
        m_Checker->SetFilterMode(kTexFilterNearest);
        m_Checker->Apply();
    }
    void TearDown() override
    {
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        ResetGUITextureDrawing();
        for (Material* material : {GetGUIClipMaterial(), GetGUIClipTextMaterial()})
            if (material != nullptr)
                DeleteObject(material);
        ResetGUIClipGlobals();
        if (m_Checker != nullptr)
            DeleteObject(m_Checker);
        m_Built->Unload();
        m_Mesa.reset();
        m_Built.reset();
    }

    // The checker drawn with the material (tinted) over the cleared target, the screen read back
    // top row first, as the GUI's rects go. With viewX the quad is placed as the GUI places its
    // text: at viewX to the left in its own coordinates, moved back by the view matrix.
    RGBAImage Draw(Material& material, ColorRGBA32 tint, float viewX = 0.0f)
    {
        GfxDeviceGLES& device = **m_Mesa;
        device.BeginFrame();
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, kBackground, 1.0f, 0);
        // GUI pixels, y down, as the GUI loads them.
        LoadOrthoForRect(Rectf(0, kSide, kSide, -kSide), device, true);
        device.SetWorldMatrix(Matrix4x4f::identity);
        Matrix4x4f view = Matrix4x4f::identity;
        view.Get(0, 3) = viewX;
        device.SetViewMatrix(view);
        const Vector4f none(0, 0, 0, 0);
        DrawGUITextureFull(Rectf(kLeft - viewX, kTop, kTexels * kScale, kTexels * kScale), m_Checker, Rectf(0, 0, 1, 1), 0, 0, 0, 0, tint, none,
                           none, &material, -1);
        device.EndFrame();
        int width = 0, height = 0;
        std::vector<uint8_t> rows;
        EXPECT_TRUE(ZelkoReadSystemFramebufferGLES(&width, &height, rows));
        return RGBAImage::FromBottomUpRows(width, height, rows.data());
    }
    static std::vector<int> CellCentre(const RGBAImage& frame, int column, int row)
    {
        const uint8_t* p = frame.At(kLeft + column * kCellPixels + kCellPixels / 2, kTop + row * kCellPixels + kCellPixels / 2);
        return {p[0], p[1], p[2], p[3]};
    }
    // The upper left 3 x 2 cells in their colours, the others the cleared colour.
    static void ExpectOnlyUpperLeftCells(const RGBAImage& frame)
    {
        for (int row = 0; row < kCells; ++row)
            for (int column = 0; column < kCells; ++column)
            {
                const bool inside = column < 3 && row < 2;
                EXPECT_EQ(CellCentre(frame, column, row), inside ? Bytes(CellColor(column, row)) : Bytes(kBackgroundBytes))
                    << "cell " << column << ", " << row;
            }
    }
    static std::vector<int> Bytes(ColorRGBA32 c) { return {c.r, c.g, c.b, c.a}; }
    static std::vector<int> Bytes(const uint8_t* c) { return {c[0], c[1], c[2], c[3]}; }
    // Appended in steps: GCC's bounds warning misreads a chain of concatenations.
    static std::string Reference(const char* name)
    {
        std::string path = ZELKO_SHADER_REFERENCES_FOLDER;
        path += '/';
        path += name;
        return path;
    }

    std::unique_ptr<BuiltGUIShaders> m_Built;
    std::unique_ptr<MesaDevice> m_Mesa;
    Texture2D* m_Checker = nullptr;
};
}

// "Hidden/Internal-GUITexture": every cell's centre holds its colour, upright, and the frame
// outside the quad the cleared colour.
TEST_F(GUIShadersOnMesa, TheTextureShaderDrawsEveryCheckerCellInItsColour)
{
    Material* material = m_Built->MaterialOf("Hidden/Internal-GUITexture");
    ASSERT_NE(material, nullptr);
    const RGBAImage frame = Draw(*material, ColorRGBA32(255, 255, 255, 255));
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column)
            EXPECT_EQ(CellCentre(frame, column, row), Bytes(CellColor(column, row))) << "cell " << column << ", " << row;
    EXPECT_EQ(Bytes(frame.At(2, 2)), Bytes(kBackgroundBytes));
    EXPECT_EQ(Bytes(frame.At(kLeft + kTexels * kScale + 2, kTop + 4)), Bytes(kBackgroundBytes));
    EXPECT_TRUE(MatchesReference(frame, Reference("GUITextureChecker.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// "Hidden/Internal-GUITextureClip" under a clip rectangle of the checker's upper left 3 x 2
// cells: those cells in their colours, the others and the rest of the frame the cleared colour.
TEST_F(GUIShadersOnMesa, TheClipShaderDrawsOnlyTheCellsInsideTheClipRectangle)
{
    Material* material = m_Built->MaterialOf("Hidden/Internal-GUITextureClip");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(GetGUIClipTexture(), nullptr);
    SetGUIClipRect(Rectf(kLeft, kTop, 3 * kCellPixels, 2 * kCellPixels));
    const RGBAImage frame = Draw(*material, ColorRGBA32(255, 255, 255, 255));
    ExpectOnlyUpperLeftCells(frame);
    EXPECT_TRUE(MatchesReference(frame, Reference("GUITextureClipChecker.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// The clip follows what the GUI draws in view space: a quad placed by the view matrix, as the
// GUI places its text, whose own coordinates lie left of the clip rectangle, is clipped where it
// shows, not where its own coordinates are.
TEST_F(GUIShadersOnMesa, TheClipShaderClipsWhatTheViewMatrixPlaces)
{
    Material* material = m_Built->MaterialOf("Hidden/Internal-GUITextureClip");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(GetGUIClipTexture(), nullptr);
    SetGUIClipRect(Rectf(kLeft, kTop, 3 * kCellPixels, 2 * kCellPixels));
    const RGBAImage frame = Draw(*material, ColorRGBA32(255, 255, 255, 255), kLeft + 2 * kCellPixels);
    ExpectOnlyUpperLeftCells(frame);
    EXPECT_TRUE(MatchesReference(frame, Reference("GUITextureClipChecker.png")));
}

// Tinted to half alpha, the texture shader's blend (source alpha, one minus source alpha) mixes
// each cell with the cleared colour: every channel within 1 of the blend's result.
TEST_F(GUIShadersOnMesa, AHalfAlphaQuadBlendsOverTheClearedBackground)
{
    Material* material = m_Built->MaterialOf("Hidden/Internal-GUITexture");
    ASSERT_NE(material, nullptr);
    const RGBAImage frame = Draw(*material, ColorRGBA32(255, 255, 255, 128));
    const double alpha = 128.0 / 255.0;
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column)
        {
            const std::vector<int> drawn = CellCentre(frame, column, row);
            const std::vector<int> source = Bytes(CellColor(column, row));
            for (int c = 0; c < 3; ++c)
            {
                const double expected = source[size_t(c)] * alpha + kBackgroundBytes[c] * (1.0 - alpha);
                EXPECT_LE(std::fabs(drawn[size_t(c)] - expected), 1.0) << "cell " << column << ", " << row << " channel " << c;
            }
        }
    EXPECT_TRUE(MatchesReference(frame, Reference("GUITextureHalfAlpha.png")));
}
