/*
 * Tests the blitter from its text to its pixels: the generated GLSL is searched for expected
 * pieces, compiled by glslangValidator in a child process, and finally used to draw on a Mesa
 * device. A blitter is initialised with a mode and an sRGB choice, draws a source region into a
 * destination rectangle, and is destroyed with the device it was made on. The drawing test
 * computes the expected colours on the CPU from a gradient whose texels encode their own position.
 * The last tests look at the state given back after a draw and at an Init whose link fails.
 */
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

// The device's blitter: its generated stages, the region's texture coordinates, what it draws on
// Mesa with and without the sRGB curve, the viewport and scissor it gives back, a failed link.
namespace
{
// 256 columns let the red byte hold the column number exactly, from 0 to 255. The target is half
// that size, so the 128 by 256 region used below is drawn 1:1 across and 2:1 down.
constexpr int kSource = 256;
constexpr int kTarget = 128;

// Red the column, green the row pair (two rows share a value, so a sample at a row boundary
// reads the same either side), blue 96.
std::vector<uint8_t> MakeGradient()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSource; ++y)
        for (int x = 0; x < kSource; ++x)
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y & ~1), 96, 255});
    return pixels;
}

// The shader's sRGB curve on one 8-bit channel.
int LinearToSRGB(int value)
{
    // Among the 8-bit inputs only 0 takes the linear branch, as 1/255 is about 0.0039 and already
    // above the limit. For 96 the result is 165: c is 0.3765, the power 0.6656, the encoded value
    // 0.6472.
    const double c = value / 255.0;
    const double encoded = c < 0.003130 ? c * 12.92 : std::pow(c, 0.41666) * 1.055 - 0.055;
    return int(std::lround(std::min(1.0, encoded) * 255.0));
}

// The queried name is ignored, so the length of the info log reads as 0 as well as the link
// status. That is why the failure test expects the "no info log" message.
GLint AnswerLinkFailed(GLuint, GLenum, GLint* value)
{
    *value = 0;  // GL_LINK_STATUS false, and no info log
    return 0;
}
// Has the parameters and the void result of glGetProgramiv, so that it can be put in that
// function's slot.
void ProgramQueryFailingLinks(GLuint program, GLenum name, GLint* value)
{
    AnswerLinkFailed(program, name, value);
}
}

TEST(GLESBlitter, StagesFollowTheDeviceLevel)
{
    // The two stages are joined so that one search covers words of both: the attribute define
    // belongs to the vertex stage, gl_FragColor to the fragment stage. Without a #version line a
    // compiler takes the text as GLSL ES 1.00, which is what ES 2 needs.
    const std::string es2 = GLESBlitter::MakeVertexSource(kGLESDeviceLevelES20) + GLESBlitter::MakeFragmentSource(kGLESDeviceLevelES20, 1, false);
    EXPECT_EQ(es2.find("#version"), std::string::npos);
    for (const char* word : {"#define ATTRIBUTE_IN attribute", "#define VARYING_OUT varying", "gl_FragColor", "texture2D"})
        EXPECT_NE(es2.find(word), std::string::npos) << word;
    // rfind with position 0 can match at the very start alone, so this tests for a prefix. GLSL
    // wants #version ahead of everything but blanks and comments.
    EXPECT_EQ(GLESBlitter::MakeVertexSource(kGLESDeviceLevelES30).rfind("#version 300 es\n", 0), 0u);
    EXPECT_EQ(GLESBlitter::MakeFragmentSource(kGLESDeviceLevelGL45, 0, true).rfind("#version 150\n", 0), 0u);
    struct Case
    {
        int mode;
        bool sRGB;
        const char* color;
    };
    // Mode 0 writes an alpha of 1 and mode 1 keeps the source's. The curve is applied to the
    // colour and never to alpha.
    const Case cases[] = {{0, false, "FRAG_COLOR = vec4(c.rgb, 1.0);"},
                          {1, false, "FRAG_COLOR = c;"},
                          {0, true, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"},
                          {1, true, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"}};
    for (const Case& c : cases)
    {
        const std::string fragment = GLESBlitter::MakeFragmentSource(kGLESDeviceLevelES31, c.mode, c.sRGB);
        EXPECT_NE(fragment.find(c.color), std::string::npos) << fragment;
        // The helper function must be in the text exactly when the curve is asked for.
        EXPECT_EQ(fragment.find("vec3 LinearToSRGB(vec3 c)") != std::string::npos, c.sRGB) << fragment;
    }

    float uv[4];
    GLESBlitter::ComputeUVOffsetAndScale(256, 256, 64, 0, 128, 256, uv);
    // The offset comes first, then the scale: 64/256 = 0.25 and 0/256 = 0, then 128/256 = 0.5 and
    // 256/256 = 1. These are exact in binary, so comparing floats for equality is fine.
    EXPECT_EQ(std::vector<float>(uv, uv + 4), (std::vector<float>{0.25f, 0.0f, 0.5f, 1.0f}));
}

TEST(GLESBlitter, StagesAreValidGLSLESForTheReferenceCompiler)
{
    TemporaryFolder folder("blitter");
    // Runs on across both levels, so the ten files, one vertex and four fragment stages per level,
    // get different names.
    int index = 0;
    for (int level : {int(kGLESDeviceLevelES20), int(kGLESDeviceLevelES30)})
    {
        // The file extension matters: glslangValidator takes the shader stage from .vert or .frag.
        std::vector<std::string> files = {folder.Write("v" + std::to_string(index++) + ".vert", GLESBlitter::MakeVertexSource(level))};
        for (int mode : {0, 1})
            for (bool sRGB : {false, true})
                files.push_back(folder.Write("f" + std::to_string(index++) + ".frag", GLESBlitter::MakeFragmentSource(level, mode, sRGB)));
        for (const std::string& file : files)
        {
            const ChildRun run = RunWithOwnUserFolders(folder.Path(), folder.PathOf("home"), "glslangValidator '" + file + "'");
            EXPECT_EQ(run.exitCode, 0) << file << ":\n" << run.output;
        }
    }
}

using GLESBlitterOnMesa = MesaDeviceTest;

TEST_F(GLESBlitterOnMesa, DrawsARegionIntoTheTargetWithAndWithoutTheSRGBCurve)
{
    const std::vector<uint8_t> gradient = MakeGradient();
    const TextureID texture = device->CreateTextureID();
    device->UploadTexture2D(texture, 2, 8, gradient.data(), gradient.size(), kSource, kSource, 1, 0);
    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), kTarget, kTarget, 1, 1, 0, 0, 0);
    struct Case
    {
        bool sRGB;
        const char* reference;
    };
    for (const Case& c : {Case{false, "BlitterRegion.png"}, Case{true, "BlitterRegionSRGB.png"}})
    {
        SCOPED_TRACE(c.reference);
        GLESBlitter blitter;
        ASSERT_TRUE(blitter.Init(*device, 1, c.sRGB));
        device->SetRenderTargets(OneTarget(target, nullptr));
        // Cleared to zero including alpha, so the 255 expected in alpha below has to come from the
        // draw.
        device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        // Setting the render targets only notes them; this makes the change take effect before the
        // draw and before the current framebuffer is read back.
        device->GetFramebuffers().ApplyPending(false);
        blitter.DrawToRectangle(*device, kSource, kSource, texture, 64, 0, 128, 256, GfxDisplayRect{0, 0, kTarget, kTarget});
        const std::vector<uint8_t> pixels = ReadFramebuffer(device->GetApi(), device->GetFramebuffers().GetCurrentFramebuffer(), kTarget, kTarget);
        // Target pixel (x, y) samples texel (64 + x, 2y + 1) of the source.
        for (int y : {32, 96})
            for (int x : {32, 96})
            {
                // Row y maps to 2y + 1, the border between rows 2y and 2y + 1. Both hold the green
                // value 2y, so the filter and the rounding do not matter. Pixel (32, 32) gives red
                // 64 + 32 = 96, green 65 & ~1 = 64 and blue 96.
                const int r = 64 + x, g = (2 * y + 1) & ~1, b = 96;
                const std::vector<int> expected =
                    c.sRGB ? std::vector<int>{LinearToSRGB(r), LinearToSRGB(g), LinearToSRGB(b), 255} : std::vector<int>{r, g, b, 255};
                const std::vector<int> actual = PixelAt(pixels, kTarget, x, y);
                // Without the curve the bytes must come through exactly. With it a difference of 1
                // is allowed, since the GPU's power function and rounding may differ slightly from
                // the CPU's.
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_NEAR(actual[channel], expected[channel], c.sRGB ? 1 : 0) << x << ", " << y << " channel " << channel;
            }
        // GL reads rows from the bottom up, hence the conversion before the comparison with the
        // stored picture.
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kTarget, kTarget, pixels.data()), ReferencePath(c.reference)));
        blitter.Destroy(*device);
        EXPECT_EQ(blitter.GetProgram(), 0u);
    }
    // The target is still the active one, so the device is moved off it before the surface is
    // destroyed.
    device->SetBackBufferActive();
    const TextureID targetID = target->textureID;
    device->DestroyRenderSurface(&target);
    device->FreeTextureID(targetID);
    device->DeleteTexture(texture);
    device->FreeTextureID(texture);
    EXPECT_TRUE(EndedCleanly(device));
}

// The draw needs its own viewport and no scissor, so it has to put the caller's back. Both
// starting states are tried, as turning the scissor on again without looking would break the
// first.
TEST_F(GLESBlitterOnMesa, DrawsToARectangleGiveViewportAndScissorBack)
{
    GLESBlitter blitter;
    ASSERT_TRUE(blitter.Init(*device, 0, false));
    device->GetFramebuffers().ApplyPending(false);
    const GfxDisplayRect viewport = {1, 2, 30, 40};
    const GfxDisplayRect scissor = {3, 4, 5, 6};
    device->SetViewport(viewport);
    device->DisableScissor();
    blitter.DrawToRectangle(*device, 16, 16, 0, 0, 0, 16, 16, GfxDisplayRect{0, 0, 8, 8});
    EXPECT_FALSE(device->IsScissorEnabled()) << "a disabled scissor stays disabled";
    EXPECT_EQ(device->GetViewport().width, 30);
    EXPECT_EQ(device->GetViewport().y, 2);

    device->SetScissorRect(scissor);
    // Attached after the scissor is set, so the log holds the calls of the second draw alone.
    GLCallLog calls(device->GetApi());
    blitter.DrawToRectangle(*device, 16, 16, 0, 0, 0, 16, 16, GfxDisplayRect{0, 0, 8, 8});
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect().x, 3);
    EXPECT_EQ(device->GetScissorRect().height, 6);
    // The draw ran without the scissor, in the destination's viewport.
    EXPECT_EQ(calls.Count("glDrawElements"), 1);
    const std::vector<GLCallLog::Call> viewports = calls.CallsOf("glViewport");
    ASSERT_FALSE(viewports.empty());
    // The first viewport call is the one for the destination rectangle; giving back the caller's
    // comes after the draw.
    EXPECT_EQ(viewports[0].arguments, (std::vector<int64_t>{0, 0, 8, 8}));

    // An id past the map's range is logged and draws nothing.
    LogCapture log;
    calls.Clear();
    // 0x100000 is 1048576, one more than the largest id the map takes.
    blitter.DrawFull(*device, 0x100000);
    EXPECT_EQ(calls.Count("glDrawElements"), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
    blitter.Destroy(*device);
}

// A failed Init must clean up after itself and leave a blitter whose draws do nothing, so that a
// caller that goes on does not draw with program 0.
TEST_F(GLESBlitterOnMesa, AFailedLinkLeavesNoProgramAndDrawsNothing)
{
    GLESApiLayer& api = device->GetApi();
    GLCallLog calls(api);
    // The pointer is kept so that the slot can be restored right after Init; a later link on this
    // device would otherwise fail too.
    const auto query = api.gl.glGetProgramiv;
    api.gl.glGetProgramiv = &ProgramQueryFailingLinks;
    GLESBlitter blitter;
    LogCapture log;
    EXPECT_FALSE(blitter.Init(*device, 1, false));
    api.gl.glGetProgramiv = query;
    EXPECT_EQ(blitter.GetProgram(), 0u);
    EXPECT_EQ(calls.Count("glDeleteProgram"), 1) << "the failed program is deleted";
    // Init gives up at the link, before it fills the buffers for its geometry.
    EXPECT_EQ(calls.Count("glBufferData"), 0) << "and nothing else is made";
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "-------- GLSL link failed, no info log provided.");
    calls.Clear();
    blitter.DrawFull(*device, 0);
    EXPECT_TRUE(calls.CommandNames().empty());
    // Destroy must also cope with a blitter whose Init failed and which therefore holds no
    // program.
    blitter.Destroy(*device);
}
