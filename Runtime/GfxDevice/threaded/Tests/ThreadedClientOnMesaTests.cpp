#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"

// The OpenGL ES device on Mesa behind the device client: without it, forwarded, and replayed by
// the worker thread, which holds the GL context except inside the ownership brackets.
using namespace glsltest;

namespace
{
constexpr int kSide = 128;
const ColorRGBAf kClear(0.1f, 0.1f, 0.15f, 1.0f);

// The OpenGL ES device on a square back buffer as the engine's device in a mode (0 direct, 1 the
// client without a worker, 2 the client with its worker), for one frame: the client's
// destruction hands the device back from the worker and destroys it.
class ModeDeviceScope
{
public:
    ModeDeviceScope(int mode, std::string& failure) : m_Api(kZelkoApiOpenGLES3)
    {
        m_Real = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        if (m_Real == nullptr)
        {
            failure = log.Text();
            return;
        }
        SetGfxDevice(m_Real);
        ZelkoRecreateSystemFramebufferGLES(kSide, kSide, false);
        m_Real->SetBackBufferActive();
        m_Client = mode != 0 ? ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(m_Real, mode == 2) : nullptr;
        SetCurrentGfxDevice(&Device());
    }
    ~ModeDeviceScope()
    {
        if (m_Client != nullptr)
        {
            ZELKO_DELETE(m_Client, kMemGfxDevice);
            SetCurrentGfxDevice(nullptr);
        }
        else if (m_Real != nullptr)
        {
            SetGfxDevice(nullptr);
            ZELKO_DELETE(m_Real, kMemGfxDevice);
        }
    }
    ModeDeviceScope(const ModeDeviceScope&) = delete;
    ModeDeviceScope& operator=(const ModeDeviceScope&) = delete;
    bool IsMade() const { return m_Real != nullptr; }
    GfxDevice& Device() const { return m_Client != nullptr ? static_cast<GfxDevice&>(*m_Client) : *m_Real; }
    GfxDevice& Real() const { return *m_Real; }

    GraphicsCapsScope caps;
    LogCapture log;

private:
    SelectedAPIScope m_Api;
    GfxDevice* m_Real = nullptr;
    GfxDeviceClient* m_Client = nullptr;
};

// The frame of the GUI quads made in the mode (0 direct, 1 the client without a worker, 2 the
// client with its worker), read from the screen; the log's text on failure.
RGBAImage DrawFrame(int mode, std::string& failure)
{
    RGBAImage frame;
    ModeDeviceScope scope(mode, failure);
    if (!scope.IsMade())
        return frame;
    GfxDevice& device = scope.Device();
    GfxDevice* real = &scope.Real();
    LogCapture& log = scope.log;
    {
        Program program(ShaderText("GuiQuads.glsl"));
        if (program.program == nullptr || !program->IsSupported())
            failure = "the program did not build: " + log.Text();
        const std::vector<ValueParam>& values = program.Parameters().GetValueParams();
        PropertyBuffer properties;
        properties.Values(IndexOf(values, "_Modulate"), 1, {1.0f, 0.9f, 0.8f, 1.0f}).End().Textures({}).Finish();
        VertexDeclaration* declaration = PositionColorUV0VertexFormat.GetVertexDeclaration(device);
        device.BeginFrame();
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
        const uint8_t* streams[kShaderTypeCount] = {};
        streams[kShaderVertex] = properties.Data();
        // The stream's size travels with the set: a client that records copies that many bytes.
        GfxShaderSet shaders = program.Set();
        shaders.streamSizes[kShaderVertex] = properties.Size();
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(shaders, streams);
        DrawGuiQuadChunks(device.GetDynamicVBO(), declaration);
        device.EndFrame();
        // The screen is read with GL: on the thread that holds the context.
        device.AcquireThreadOwnership();
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        if (ZelkoReadSystemFramebufferGLES(&width, &height, pixels))
            frame = RGBAImage::FromBottomUpRows(width, height, pixels.data());
        EXPECT_EQ(real->GetFrameStats().drawCalls, 2);
        device.ReleaseThreadOwnership();
    }
    EXPECT_EQ(log.Text().find("Gfx command not handled"), std::string::npos);
    return frame;
}
}

// GUI quads written through the dynamic buffer: replayed by the worker thread on the OpenGL ES
// device they make the direct device's frame pixel for pixel, and so does the client without a
// worker; the frames match the reference and show the green quad's modulated colour.
TEST(ThreadedClientOnMesa, GUIQuadsThroughTheWorkerDrawTheDirectFramePixelForPixel)
{
    std::string failure;
    const RGBAImage direct = DrawFrame(0, failure);
    ASSERT_EQ(direct.width, kSide) << failure;
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        const RGBAImage frame = DrawFrame(mode, failure);
        ASSERT_EQ(frame.width, kSide) << failure;
        EXPECT_TRUE(frame.pixels == direct.pixels);
        EXPECT_TRUE(MatchesReference(frame, ReferencePath("GlslGuiQuads.png")));
    }
    const uint8_t green[4] = {Byte(60 / 255.0f), Byte(200 / 255.0f * 0.9f), Byte(90 / 255.0f * 0.8f), 255};
    EXPECT_TRUE(PixelIs(direct, int((0.7 + 1.0) * 0.5 * kSide), kSide - 1 - int((-0.5 + 1.0) * 0.5 * kSide), green));
}

namespace
{
constexpr int kTargetSide = 32;
const ColorRGBAf kTargetClear(1.0f, 0.5f, 0.0f, 1.0f);
const uint8_t kMaskShown[4] = {40, 90, 220, 255};

struct SceneFrame
{
    RGBAImage screen;
    // The whole frame as the device's readback gave it, rows top-down.
    RGBAImage readback;
};

// A frame in the mode (0 direct, 1 the client without a worker, 2 with its worker): a render
// texture cleared orange, the back buffer cleared, and a quad whose program samples the render
// texture where an uploaded 2 x 2 mask is red (its left column) and shows the mask elsewhere;
// then the device's readback of the frame and the screen.
SceneFrame DrawRenderTextureFrame(int mode, std::string& failure)
{
    SceneFrame result;
    ModeDeviceScope scope(mode, failure);
    if (!scope.IsMade())
        return result;
    GfxDevice& device = scope.Device();
    LogCapture& log = scope.log;
    {
        Program program(ShaderText("TwoTextures.glsl"));
        if (program.program == nullptr || !program->IsSupported())
            failure = "the program did not build: " + log.Text();
        const TextureID targetTexture(9201), maskTexture(9202);
        RenderSurfaceBase* target = device.CreateRenderColorSurface(targetTexture, kTargetSide, kTargetSide, 1, 1, 0, 0, 0);
        const uint8_t mask[16] = {255, 0, 0, 255, kMaskShown[0], kMaskShown[1], kMaskShown[2], 255,
                                  255, 0, 0, 255, kMaskShown[0], kMaskShown[1], kMaskShown[2], 255};
        device.UploadTexture2D(maskTexture, 2, GraphicsFormat(8), mask, sizeof(mask), 2, 2, 1, 0);
        GfxTextureParams nearest;
        nearest.filterMode = 0;
        nearest.wrapU = nearest.wrapV = 1;
        device.SetTextureParams(maskTexture, nearest);
        device.SetTextureParams(targetTexture, nearest);
        std::vector<TextureBinding> bindings;
        for (const TextureParam& t : program.Parameters().GetTextureParams())
            bindings.push_back(TextureBinding{t.index, -1, 0, t.nameID == FastPropertyName::Make("_MainTex") ? targetTexture : maskTexture});
        PropertyBuffer properties;
        properties.End().Textures(bindings).Finish();
        const float quad[] = {-0.75f, -0.75f, 0, 0, 0.75f, -0.75f, 1, 0, -0.75f, 0.75f, 0, 1, 0.75f, 0.75f, 1, 1};
        const uint16_t indices[] = {0, 2, 1, 2, 3, 1};
        GfxBuffer* vertices = MakeBuffer(device, 1, quad, sizeof(quad), 16);
        GfxBuffer* indexBuffer = MakeBuffer(device, 2, indices, sizeof(indices), 2);
        VertexStreamSource stream{vertices, 16};
        VertexDeclaration* declaration = device.GetVertexDeclaration(Layout({{0, {0, 0, 0, 2}}, {4, {0, 8, 0, 2}}}));

        device.BeginFrame();
        RenderTargetSetup setup;
        memset(&setup, 0, sizeof(setup));
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device.SetRenderTargets(setup);
        device.SetViewport(GfxDisplayRect{0, 0, kTargetSide, kTargetSide});
        device.Clear(kGfxClearColor, kTargetClear, 1.0f, 0);
        device.SetBackBufferActive();
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
        GfxShaderSet shaders = program.Set();
        shaders.streamSizes[kShaderVertex] = properties.Size();
        const uint8_t* streams[kShaderTypeCount] = {};
        streams[kShaderVertex] = properties.Data();
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(shaders, streams);
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
        std::vector<uint8_t> readback(size_t(kSide) * kSide * 4);
        if (!device.ReadbackImage(0, 0, kSide, kSide, readback.data()))
            failure += "the readback failed; ";
        device.EndFrame();
        result.readback = RGBAImage::FromBottomUpRows(kSide, kSide, readback.data());
        // The screen is read with GL: on the thread that holds the context.
        device.AcquireThreadOwnership();
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        if (ZelkoReadSystemFramebufferGLES(&width, &height, pixels))
            result.screen = RGBAImage::FromBottomUpRows(width, height, pixels.data());
        device.ReleaseThreadOwnership();
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(indexBuffer);
        device.DeleteTexture(maskTexture);
        device.DestroyRenderSurface(&target);
    }
    if (log.Text() != "")
        failure += "the run logged: " + log.Text();
    return result;
}
}

// A render texture's clear sampled by a textured draw through a test program, and the frame read
// back through the device: replayed by the worker (which holds the context but in the brackets)
// the frame and its readback are the direct device's pixel for pixel, and so are the pass-through
// client's; all match one reference, and the quad shows the render texture's orange on its left
// half and the mask's own colour on its right.
TEST(ThreadedClientOnMesa, ARenderTextureSampledByADrawAndReadBackDrawsTheDirectFrame)
{
    std::string failure;
    const SceneFrame direct = DrawRenderTextureFrame(0, failure);
    ASSERT_EQ(direct.screen.width, kSide) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(direct.readback.pixels == direct.screen.pixels);
    EXPECT_TRUE(MatchesReference(direct.screen, ReferencePath("ThreadedRenderTextureScene.png")));
    const uint8_t orange[4] = {Byte(kTargetClear.r), Byte(kTargetClear.g), Byte(kTargetClear.b), 255};
    EXPECT_TRUE(PixelIs(direct.screen, kSide / 2 - 16, kSide / 2, orange));
    EXPECT_TRUE(PixelIs(direct.screen, kSide / 2 + 16, kSide / 2, kMaskShown));
    const uint8_t clear[4] = {Byte(kClear.r), Byte(kClear.g), Byte(kClear.b), 255};
    EXPECT_TRUE(PixelIs(direct.screen, 2, 2, clear));
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        failure.clear();
        const SceneFrame frame = DrawRenderTextureFrame(mode, failure);
        ASSERT_EQ(frame.screen.width, kSide) << failure;
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(frame.screen.pixels == direct.screen.pixels);
        EXPECT_TRUE(frame.readback.pixels == direct.readback.pixels);
        EXPECT_TRUE(MatchesReference(frame.screen, ReferencePath("ThreadedRenderTextureScene.png")));
    }
}
