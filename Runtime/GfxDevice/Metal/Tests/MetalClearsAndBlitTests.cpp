/*
 * Encodes clears, final blits and traced draws through the Metal device and compares the results
 * with what the tests work out themselves. Each test starts inside a frame that the fixture has
 * already begun. Load actions, draw counts and bound state are read from the render pass records
 * as soon as they are encoded; pixels are read only after a commit or a present. The last test
 * compares the whole text of the draw trace instead.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/ClampedBilinear.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalBoundProgramFixture.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/Shader.h"
#include <fstream>
#include <sstream>

using namespace metalsw;

namespace
{
// A frame on the 64 x 32 back buffer with the shared bound program and positions, so that what a
// clear inside the pass puts back shows in the next draw's record.
class MetalClearsAndBlit : public MetalBoundProgramFixture
{
protected:
    // The base set-up has to come first, since BeginFrame needs its device. Test bodies therefore
    // begin with a frame open and do not begin one themselves.
    void SetUp() override
    {
        MetalBoundProgramFixture::SetUp();
        device->BeginFrame();
    }
    // Ends the frame and answers the presented drawable's texture (the caller releases it).
    MTLTexture* PresentAndTakeDrawable()
    {
        // The order matters: the frame is ended and presented, then rendering is finished and the
        // timeline waited for, so that the texture's bytes are final when the caller reads them.
        device->EndFrame();
        device->PresentFrame();
        device->FinishRendering();
        WaitForTimelineIdle();
        std::vector<MTLTexture*> presented = shell.layer->TakePresentedTextures();
        // Anything but exactly one presented texture is a failure. The textures taken are owned
        // here, so they are released before null tells the caller's assertion.
        if (presented.size() != 1)
        {
            for (MTLTexture* texture : presented)
                texture->release();
            return nullptr;
        }
        return presented[0];
    }
};

// BGRA bytes of a colour in 0-255.
struct Bgra
{
    uint8_t b, g, r, a;
    bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

// Holds for formats of four bytes a pixel with blue first, in rows without padding. In a texture
// 64 wide, pixel (2, 1) starts at byte (64 + 2) * 4 = 264.
Bgra PixelAt(const MTLTexture* texture, int x, int y)
{
    const uint8_t* p = texture->imageBytes(0, 0) + (size_t(y) * texture->width() + size_t(x)) * 4;
    return Bgra{p[0], p[1], p[2], p[3]};
}
}  // namespace

TEST_F(MetalClearsAndBlit, AClearRightAfterSettingTargetsIsTheNextPassesLoadActionAndCostsNoDraw)
{
    RenderSurfaceBase* target = NewTarget(16, 8);
    device->SetRenderTargets(SetupOf(target));
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The clear opens the encoder by itself, so a target is cleared even if nothing is drawn into
    // it afterwards.
    ASSERT_TRUE(device->IsRenderEncoderOpen());
    MTLRenderPassRecord& pass = Pass();
    EXPECT_EQ(pass.descriptor->colorAttachments(0)->loadAction, MTLLoadActionClear);
    EXPECT_EQ(pass.draws.size(), 0u);
    EXPECT_EQ(pass.descriptor->colorAttachments(0)->clearColor.red, 1.0);
    DestroyTarget(target);
}

TEST_F(MetalClearsAndBlit, AClearInsideAPassDrawsInsideViewportAndScissorAndPutsEveryStateBack)
{
    // The frame's first pass clears everything (blue, depth 0.5, stencil 9) as it begins.
    device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 1, 1), 0.5f, 9);
    device->SetBlendState(device->CreateBlendState(GfxBlendState()));
    // The cull mode, stencil reference, matrix and rectangles set from here on are distinctive, so
    // a clear that left its own values behind would show in the checks after it.
    GfxRasterState back;
    back.cullMode = 2;
    device->SetRasterState(device->CreateRasterState(back));
    GfxDepthState less;
    less.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(less));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    device->SetStencilState(device->CreateStencilState(stencil), 5);
    Bind();
    Matrix4x4f world;
    // Gives 0, 0.5, 1, 1.5, 2 in turn. Elements 0, 5, 10 and 15 are 0, so the matrix cannot be
    // mistaken for an identity.
    for (int i = 0; i < 16; ++i)
        world.m_Data[i] = float(i % 5) * 0.5f;
    device->SetWorldMatrix(world);
    device->SetViewport(GfxDisplayRect{8, 4, 32, 16});
    device->SetScissorRect(GfxDisplayRect{12, 6, 20, 8});
    // With a draw already in the pass, the clears that follow can no longer become its load action
    // and have to draw.
    DrawTriangle();
    // A copy, because later draws grow the list and could move its elements.
    const MTLDrawRecord before = Pass().draws.back();
    int cb = -1;
    // Finds the program's constant buffer by its size of 144 bytes; cb stays -1, and the assertion
    // stops the test, if there is none.
    for (size_t i = 0; i < device->GetConstantBufferSet().GetEntryCount(); ++i)
        if (device->GetConstantBufferSet().GetEntry(i).size == 144)
            cb = int(i);
    ASSERT_GE(cb, 0);
    // The bytes are copied out now, so that a clear writing its own constants into the entry would
    // show in the comparison.
    const std::vector<uint8_t> constants(device->GetConstantBufferSet().GetEntryBytes(cb),
                                         device->GetConstantBufferSet().GetEntryBytes(cb) + 144);
    // Read before the clears, so the pixel check measures against the rectangles that were set and
    // not against any a clear might leave.
    const GfxDisplayRect viewport = device->GetViewport();
    const GfxDisplayRect scissor = device->GetScissorRect();

    // Colour only, then depth and stencil only (whatever values are asked, far and 0).
    device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 0.25f, 3);
    device->Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1, 0, 0, 1), 0.25f, 3);
    // The triangle and one draw for each clear. The frame's opening clear is not among them, as it
    // became the load action.
    ASSERT_EQ(Pass().draws.size(), 3u) << "both clears drew inside the one pass";

    EXPECT_EQ(device->GetBoundProgram(kShaderVertex), vertex.get());
    EXPECT_EQ(device->GetBoundProgram(kShaderFragment), fragment.get());
    EXPECT_EQ(device->GetStencilRef(), 5);
    EXPECT_EQ(memcmp(device->GetWorldMatrix().m_Data, world.m_Data, sizeof(world.m_Data)), 0);
    EXPECT_FALSE(device->GetWireframe());
    const int after = device->GetConstantBufferSet().Find(device->GetConstantBufferSet().GetEntry(cb).key);
    ASSERT_GE(after, 0);
    EXPECT_EQ(std::vector<uint8_t>(device->GetConstantBufferSet().GetEntryBytes(after), device->GetConstantBufferSet().GetEntryBytes(after) + 144),
              constants);
    DrawTriangle();
    const MTLDrawRecord& again = Pass().draws.back();
    // Pointers are compared: the draw must get the very same pipeline and depth-stencil objects
    // back, not merely equal ones.
    EXPECT_EQ(again.state.pipeline, before.state.pipeline);
    EXPECT_EQ(again.state.depthStencil, before.state.depthStencil);
    EXPECT_EQ(again.state.stencilFrontReference, 5u);
    EXPECT_EQ(again.state.cullMode, before.state.cullMode);

    MTLTexture* drawable = PresentAndTakeDrawable();
    ASSERT_NE(drawable, nullptr);
    // A clear may touch only the overlap of both rectangles. Across, that is max(8, 12) = 12 up to
    // min(40, 32) = 32, so 20 columns.
    const int x0 = std::max(viewport.x, scissor.x), x1 = std::min(viewport.x + viewport.width, scissor.x + scissor.width);
    const int y0 = std::max(viewport.y, scissor.y), y1 = std::min(viewport.y + viewport.height, scissor.y + scissor.height);
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    // Depth is one 32-bit float a pixel and stencil one byte, each in rows of 64 without padding.
    const uint8_t* depthBytes = shell.depth.texture->imageBytes(0, 0);
    const uint8_t* stencilBytes = shell.depth.stencilTexture->imageBytes(0, 0);
    int inside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            inside += in ? 1 : 0;
            ASSERT_EQ(PixelAt(drawable, x, y), in ? (Bgra{0, 255, 0, 255}) : (Bgra{255, 0, 0, 255})) << x << "," << y;
            float depth;
            memcpy(&depth, depthBytes + 4 * (y * 64 + x), 4);
            // Reversed depth: the far end is 0 (up to the projection's rounding), the first pass's
            // 0.5 stays 0.5 outside.
            if (in)
                ASSERT_NEAR(depth, 0.0f, 1e-6f) << x << "," << y;
            else
                ASSERT_EQ(depth, 0.5f) << x << "," << y;
            ASSERT_EQ(stencilBytes[y * 64 + x], in ? 0 : 9) << x << "," << y;
        }
    // Falls short if the overlap reaches beyond the 64 x 32 target. Here it is 20 * 8 = 160
    // pixels.
    EXPECT_EQ(inside, (x1 - x0) * (y1 - y0));
    drawable->release();
}

TEST_F(MetalClearsAndBlit, TheFinalBlitLetterboxesOntoOpaqueBlackWithTheClampedBilinearSample)
{
    MTLTextureDescriptor d;
    d.pixelFormat = MTLPixelFormatRGBA8Unorm;
    d.width = 1280;
    d.height = 720;
    MTLTexture* source = shell.device->newTextureWithDescriptor(&d);
    std::vector<uint8_t> picture(size_t(1280) * 720 * 4);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
        {
            uint8_t* p = &picture[(size_t(y) * 1280 + x) * 4];
            // Red grows to the right and green downwards, so a flip or a shift shows; blue
            // switches between 0 and 200 every 16 pixels, which gives hard edges for the filter.
            // Pixel (16, 0) is red 3, green 0, blue 200.
            p[0] = uint8_t(x * 255 / 1279), p[1] = uint8_t(y * 255 / 719), p[2] = uint8_t((x / 16 + y / 16) % 2 * 200), p[3] = 255;
        }
    source->replaceRegion(MTLRegionMake2D(0, 0, 1280, 720), 0, picture.data(), 1280 * 4);
    d.pixelFormat = MTLPixelFormatBGRA8Unorm;
    d.width = d.height = 1024;
    MTLTexture* destination = shell.device->newTextureWithDescriptor(&d);
    // A colour the letterbox's clear must replace.
    std::vector<uint8_t> stale(size_t(1024) * 1024 * 4, 77);
    destination->replaceRegion(MTLRegionMake2D(0, 0, 1024, 1024), 0, stale.data(), 1024 * 4);

    FinalBlit& blit = device->GetFinalBlit();
    // Prepare names the destination and readies a pipeline for its pixel format, so it has to come
    // before the blit.
    ASSERT_TRUE(blit.Prepare(destination));
    ASSERT_NE(blit.GetPipeline(), nullptr);
    // The last argument asks for the letterbox. Without it the picture covers the whole target and
    // nothing is cleared.
    blit.Blit(*device, source, 0, 0, 0, 0, true);
    EXPECT_FALSE(device->IsRenderEncoderOpen());
    const MTLRenderPassRecord& pass = Pass();
    EXPECT_EQ(pass.descriptor->colorAttachments(0)->loadAction, MTLLoadActionClear);
    ASSERT_EQ(pass.draws.size(), 1u);
    const MTLViewport& v = pass.draws[0].state.viewport;
    // The width decides: 1024 / 1280 = 0.8, so the height is 720 * 0.8 = 576 and each bar is (1024
    // - 576) / 2 = 224 rows.
    EXPECT_EQ((std::vector<double>{v.originX, v.originY, v.width, v.height}), (std::vector<double>{0, 224, 1024, 576}));
    device->Commit(2);

    // The test's own sample: the pixel centre's coordinate in the source, clamped bilinear.
    auto expected = [&](int x, int y, int channel) {
        // Maps a pixel's centre into the source, then takes off half a texel because whole
        // coordinates are texel centres. Pixel (0, 224) gives 0.5 / 1024 * 1280 - 0.5 = 0.125
        // across and 0.5 / 576 * 720 - 0.5 = 0.125 down.
        return ClampedBilinearSample(picture.data(), 1280, 720, (x + 0.5) / 1024.0 * 1280 - 0.5, (y - 224 + 0.5) / 576.0 * 720 - 0.5, channel);
    };
    int worst = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const Bgra p = PixelAt(destination, x, y);
            // The picture's rows end at 224 + 576 = 800.
            if (y < 224 || y >= 800)
            {
                ASSERT_EQ(p, (Bgra{0, 0, 0, 255})) << x << "," << y;
                continue;
            }
            const int got[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, int(std::fabs(got[c] - expected(x, y, c)) + 0.5));
            ASSERT_EQ(p.a, 255);
        }
    // Differences were rounded to whole steps, so a channel may be off by less than 1.5 of 255,
    // which leaves room for rounding in the sampler.
    EXPECT_LE(worst, 1);

    // The same pixel format keeps the pipeline; another builds one; an id blits its texture.
    MTLTexture* second = shell.device->newTextureWithDescriptor(&d);
    ASSERT_TRUE(blit.Prepare(second));
    EXPECT_EQ(blit.GetPipelineBuildCount(), 1);
    d.pixelFormat = MTLPixelFormatRGBA16Float;
    MTLTexture* third = shell.device->newTextureWithDescriptor(&d);
    ASSERT_TRUE(blit.Prepare(third));
    EXPECT_EQ(blit.GetPipelineBuildCount(), 2);
    const TextureID id(4242);
    RegisterTexture(id, source);
    // Goes to the destination prepared last, the third texture.
    blit.BlitById(*device, id, false);
    EXPECT_EQ(Pass().descriptor->colorAttachments(0)->loadAction, MTLLoadActionDontCare) << "the whole target: nothing to clear";
    EXPECT_EQ(Pass().draws.size(), 1u);
    // The record goes before the texture is released, so the id never names a texture that is
    // gone.
    DeleteTextureRecord(id);
    device->Commit(2);
    third->release();
    second->release();
    destination->release();
    source->release();
}

// The letterbox fits the source centred; a level other than 0 is drawn from a 2D view of it, and
// skipped with the message where the device makes no views.
TEST_F(MetalClearsAndBlit, TheLetterboxFitsAndALevelIsDrawnThroughAView)
{
    struct Case
    {
        // The source's size, then the target's; the expected rectangle is left, top, width,
        // height.
        uint32_t w, h, W, H;
        uint32_t rect[4];
    };
    const Case cases[] = {
        {1280, 720, 1024, 1024, {0, 224, 1024, 576}},
        {720, 1280, 1024, 1024, {224, 0, 576, 1024}},
        {100, 100, 64, 32, {16, 0, 32, 32}},
        {0, 720, 1024, 1024, {0, 0, 0, 0}},
        {1280, 0, 1024, 1024, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        uint32_t rect[4];
        // For 100 x 100 into 64 x 32 the height decides: 32 x 32, with (64 - 32) / 2 = 16 on the
        // left. A source with no width or no height gives an empty rectangle instead of a division
        // by zero.
        FinalBlit::FitLetterbox(c.w, c.h, c.W, c.H, rect);
        EXPECT_EQ(std::vector<uint32_t>(rect, rect + 4), std::vector<uint32_t>(c.rect, c.rect + 4)) << c.w << "x" << c.h;
    }

    MTLTextureDescriptor d;
    d.width = d.height = 8;
    d.mipmapLevelCount = 2;
    MTLTexture* source = shell.device->newTextureWithDescriptor(&d);
    MTLTexture* destination = shell.device->newTextureWithDescriptor(&d);
    FinalBlit& blit = device->GetFinalBlit();
    ASSERT_TRUE(blit.Prepare(destination));
    // Passes are counted from here, so that a blit that was skipped can be told from one that was
    // encoded.
    const size_t passes = device->GetCommandBuffer()->renderPasses().size();
    // Level 1 is read through a 2D view of it; where the device makes no views it is skipped.
    blit.Blit(*device, source, 0, 1, 0, 0, true);
    ASSERT_EQ(device->GetCommandBuffer()->renderPasses().size(), passes + 1);
    const MTLTexture* sampled = device->GetCommandBuffer()->renderPasses().back()->draws.at(0).state.textures[1][0];
    ASSERT_NE(sampled, nullptr);
    // The bound texture must be a view made from the source, and its width of 4 is level 1 of 8
    // texels.
    EXPECT_EQ(sampled->parentTexture(), source);
    EXPECT_EQ(sampled->width(), 4u);
    // Only this flag differs from the blit above, so the message and the unchanged pass count come
    // from the missing views.
    GraphicsCaps::Instance().metalHasTextureViews = false;
    LogCapture log;
    blit.Blit(*device, source, 0, 1, 0, 0, true);
    EXPECT_TRUE(log.CountLines("Metal: device doesn't support creating texture view with specific slice and level, skipping blit") == 1);
    EXPECT_EQ(device->GetCommandBuffer()->renderPasses().size(), passes + 1);
    destination->release();
    source->release();
}

// The draw trace's lines of draws the Metal device encodes: the engine's bottom-left viewport and
// scissor (the encoder has them flipped), the index size, "off" without a scissor, the shader's
// blanks as "_", a present's line with the frame's statistics, and nothing once the trace is closed.
TEST_F(MetalClearsAndBlit, TheDrawTraceHasALinePerEncodedDrawInTheEnginesConvention)
{
    TemporaryFolder folder("drawtrace");
    const std::string path = folder.PathOf("trace.txt");
    ASSERT_TRUE(OpenDrawTrace(path.c_str()));
    // The shader pointer below is only a distinct address, with no Shader behind it. This namer
    // ignores its argument; one that called GetName would read through that pointer.
    SetDrawTraceShaderNamer([](const Shader*) { return "Test Shader"; });
    const Shader* someShader = reinterpret_cast<const Shader*>(&shell);
    SetDrawTraceFrame(7);
    Bind();
    device->SetViewport(GfxDisplayRect{8, 4, 32, 16});
    device->SetScissorRect(GfxDisplayRect{12, 6, 20, 8});
    DrawTriangle();
    // Noted after the triangle, so the first line has no shader name and the strips' lines have
    // one.
    NoteDrawTraceShader(someShader);
    device->DisableScissor();
    GfxBufferDesc indexDesc;
    indexDesc.size = 8;
    indexDesc.target = 2;
    indexDesc.stride = 2;
    GfxBuffer* indices = device->CreateBuffer(indexDesc);
    const uint16_t strip[4] = {0, 1, 2, 0};
    device->UpdateBuffer(indices, strip, 0);
    VertexStreamSource stream;
    stream.buffer = positions;
    stream.stride = 12;
    DrawBuffersRange range;
    range.topology = 1;
    range.indexCount = 4;
    range.vertexCount = 3;
    // Fragment slot 1 holds an uploaded texture, slot 0 one never uploaded, slot 2 a deleted one;
    // the vertex stage's bindings are not traced.
    const TextureID uploaded = device->CreateTextureID(), unknown = device->CreateTextureID(), deleted = device->CreateTextureID();
    const uint8_t pixels[4 * 2 * 4] = {};
    const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, true);
    device->UploadTexture2D(uploaded, 2, format, pixels, sizeof(pixels), 4, 2, 1, 0);
    device->UploadTexture2D(deleted, 2, format, pixels, sizeof(pixels), 4, 2, 1, 0);
    device->DeleteTexture(deleted);
    // Given as slots 0, 1 and 2, so only the second of the line's eight texture columns is filled;
    // the never uploaded and the deleted texture read as "-".
    const TextureBinding bindings[3] = {{0, 0, 0, unknown}, {1, 1, 0, uploaded}, {2, 2, 0, deleted}};
    device->SetTextures(kShaderFragment, 3, bindings);
    const TextureBinding vertexBinding[1] = {{3, 3, 0, uploaded}};
    device->SetTextures(kShaderVertex, 1, vertexBinding);
    SetDrawTraceFrame(8);
    device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, 1);
    // The present's line holds the frame's statistics: the two draws since the last reset.
    device->ResetFrameStats();
    // The same draw again, so its line repeats exactly. It is the only draw after the reset, which
    // is why the present's line ends in 1 1.
    device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, 1);
    device->PresentFrame();
    CloseDrawTrace();
    device->DeleteTexture(uploaded);
    // Drawn after the trace was closed, so it must add no line to the file.
    DrawTriangle();
    // Puts back a namer that asks the shader itself, so later traces do not get the test's fixed
    // name.
    SetDrawTraceShaderNamer([](const Shader* shader) { return shader->GetName(); });
    device->DeleteBuffer(indices);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The 4 is the index count and the 2 the index size in bytes; the triangle, drawn without
    // indices, has 3 and 0 there. The format's number is looked up, not written out.
    const std::string stripLine = "8 strip 4 2 1 8,4,32,16 off Test_Shader - 4x2:" + std::to_string(format) + " - - - - - -\n";
    EXPECT_EQ(text.str(), "7 triangles 3 0 1 8,4,32,16 12,6,20,8 - - - - - - - - -\n" + stripLine + stripLine + "8 present 1 1\n");
    EXPECT_FALSE(IsDrawTraceOn());
}
