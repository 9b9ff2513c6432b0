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

// The frame of the GUI quads made in the mode (0 direct, 1 the client without a worker, 2 the
// client with its worker), read from the screen; the log's text on failure.
RGBAImage DrawFrame(int mode, std::string& failure)
{
    GraphicsCapsScope caps;
    SelectedAPIScope api(kZelkoApiOpenGLES3);
    LogCapture log;
    GfxDevice* real = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    if (real == nullptr)
    {
        failure = log.Text();
        return RGBAImage();
    }
    SetGfxDevice(real);
    ZelkoRecreateSystemFramebufferGLES(kSide, kSide, false);
    real->SetBackBufferActive();
    GfxDeviceClient* client = mode != 0 ? ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(real, mode == 2) : nullptr;
    GfxDevice& device = client != nullptr ? static_cast<GfxDevice&>(*client) : *real;
    SetCurrentGfxDevice(&device);
    RGBAImage frame;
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
    if (client != nullptr)
    {
        // The worker hands the device back and the client's destruction destroys it.
        ZELKO_DELETE(client, kMemGfxDevice);
        SetCurrentGfxDevice(nullptr);
    }
    else
    {
        SetGfxDevice(nullptr);
        ZELKO_DELETE(real, kMemGfxDevice);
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
