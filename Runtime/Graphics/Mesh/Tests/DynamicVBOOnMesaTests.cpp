#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/GenericDynamicVBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

// GUI quads and a nine-slice drawn by the GUI's texture drawing through the OpenGL ES device's
// dynamic vertex buffer, in both buffer modes, into a 256 x 256 back buffer on Mesa, through the
// pass of a GUI texture shader whose GLSL program takes the GUI's pixel positions to clip space
// by the device's matrices.
using namespace glsltest;

namespace
{
constexpr int kVBOSide = 256;
const ColorRGBAf kVBOClear(0.1f, 0.1f, 0.15f, 1.0f);
const ColorRGBA32 kOrange(250, 140, 20, 255), kTeal(20, 180, 170, 255), kViolet(150, 90, 220, 255);

// GL buffer objects made and storages specified while a counting scope lives.
int s_GLBuffersMade = 0;
int s_GLStoragesSpecified = 0;
GLESEntryPoints s_VBORealEntries;

class VBOBufferStorageCount
{
public:
    explicit VBOBufferStorageCount(GfxDeviceGLES& device) : m_Device(device)
    {
        GLESEntryPoints& gl = device.GetApi().gl;
        s_VBORealEntries = gl;
        s_GLBuffersMade = s_GLStoragesSpecified = 0;
        gl.glGenBuffers = [](GLsizei count, GLuint* names) {
            s_GLBuffersMade += count;
            s_VBORealEntries.glGenBuffers(count, names);
        };
        gl.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
            ++s_GLStoragesSpecified;
            s_VBORealEntries.glBufferData(target, size, data, usage);
        };
    }
    ~VBOBufferStorageCount() { m_Device.GetApi().gl = s_VBORealEntries; }
    VBOBufferStorageCount(const VBOBufferStorageCount&) = delete;
    VBOBufferStorageCount& operator=(const VBOBufferStorageCount&) = delete;

private:
    GfxDeviceGLES& m_Device;
};

void DrawScene(Texture2D* texture);

// One frame of the scene on the device, ended as the player ends one: the dynamic buffer starts
// its next frame.
void DrawVBOGUIFrame(GfxDeviceGLES& device, Texture2D* texture)
{
    device.BeginFrame();
    device.SetViewport(GfxDisplayRect{0, 0, kVBOSide, kVBOSide});
    device.Clear(kGfxClearColor | kGfxClearDepthStencil, kVBOClear, 1.0f, 0);
    // GUI pixels, y down, as the GUI loads them.
    LoadOrthoForRect(Rectf(0, kVBOSide, kVBOSide, -kVBOSide), device, true);
    device.SetWorldMatrix(Matrix4x4f::identity);
    DrawScene(texture);
    // The GPU done with the frame: its fence has signalled by the next frame's end, whatever the
    // machine's load, so the frame's buffers are back in the pool by the frame after.
    device.GetApi().gl.glFinish();
    device.EndFrame();
    device.NewDynamicVBOFrame(GetMeshFrameIndex());
    AdvanceMeshFrameIndex();
}

void DrawScene(Texture2D* texture)
{
    const Vector4f none(0, 0, 0, 0);
    DrawGUITextureFull(Rectf{16, 16, 96, 64}, texture, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, kOrange, none, none, nullptr, -1);
    DrawGUITextureFull(Rectf{144, 24, 80, 80}, texture, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, kTeal, none, none, nullptr, -1);
    DrawGUITextureFull(Rectf{40, 120, 176, 112}, texture, Rectf{0, 0, 1, 1}, 12, 12, 12, 12, kViolet, none, none, nullptr, -1);
}
}

TEST(DynamicVBOOnMesa, GUIQuadsAndANineSliceDrawTheSameInBothBufferModes)
{
    for (const bool streaming : {true, false})
    {
        SCOPED_TRACE(streaming ? "mode 2" : "mode 1");
        GraphicsCapsScope caps;
        GlslMesaDevice device(kZelkoApiOpenGLES3, kVBOSide);
        ASSERT_NE(device.device, nullptr) << device.log.Text();
        // The device makes its buffer on first use, by the capability byte of that moment.
        caps.Caps().gles.useStreamBuffers = streaming ? 1 : 0;
        const GenericDynamicVBO* vbo = dynamic_cast<const GenericDynamicVBO*>(&device->GetDynamicVBO());
        ASSERT_NE(vbo, nullptr);
        EXPECT_EQ(vbo->GetBufferMode(), streaming ? 2 : 1);
        EXPECT_EQ(vbo->GetMinVertexBufferSize(), streaming ? 0x100000u : 0u);
        EXPECT_EQ(vbo->GetMinIndexBufferSize(), streaming ? 0x10000u : 0u);

        ResetGUITextureDrawing();
        Shader* shader = CreateShaderWithPasses("Hidden/Internal-GUITexture", 1, {"_MainTex"});
        // The GUI binds the pass of its material: the pass carries the program.
        Tessik::Pass& pass = *shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), ShaderText("GuiPixelQuads.glsl")}});
        Texture2D* texture = CreateObject<Texture2D>();
        ASSERT_TRUE(texture->ValidateAndAllocate(64, 64, kTexFormatRGBA32, 0, 1, 1));

        const int drawsBefore = device->GetFrameStats().drawCalls;
        DrawVBOGUIFrame(*device, texture);
        EXPECT_EQ(device->GetFrameStats().drawCalls - drawsBefore, 3);
        EXPECT_EQ(vbo->GetVertexBuffers().size(), streaming ? 1u : 3u) << "one shared buffer, or one for each chunk";
        const RGBAImage frame = device.ReadScreen();
        EXPECT_TRUE(MatchesReference(frame, ReferencePath("DynamicVBOGUIQuads.png")));
        // The centre of the orange quad has its colour exactly.
        const uint8_t orange[4] = {kOrange.r, kOrange.g, kOrange.b, 255};
        EXPECT_TRUE(PixelIs(frame, 16 + 48, 16 + 32, orange));
        const uint8_t clear[4] = {Byte(kVBOClear.r), Byte(kVBOClear.g), Byte(kVBOClear.b), 255};
        EXPECT_TRUE(PixelIs(frame, 2, 2, clear));

        // Frames after the first write their chunks into storage that exists: the chunks' buffers
        // are kept and the GPU's copies of the last frames come back from the pool, so no GL
        // buffer is made or specified anew, and the buffer lists do not grow.
        for (int warm = 0; warm < 4; ++warm)
            DrawVBOGUIFrame(*device, texture);
        const size_t buffers = vbo->GetVertexBuffers().size() + vbo->GetIndexBuffers().size();
        {
            VBOBufferStorageCount counted(*device);
            for (int steady = 0; steady < 6; ++steady)
                DrawVBOGUIFrame(*device, texture);
        }
        EXPECT_EQ(s_GLBuffersMade, 0);
        EXPECT_EQ(s_GLStoragesSpecified, 0);
        EXPECT_EQ(vbo->GetVertexBuffers().size() + vbo->GetIndexBuffers().size(), buffers);
        EXPECT_TRUE(MatchesReference(device.ReadScreen(), ReferencePath("DynamicVBOGUIQuads.png")));

        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        ResetGUITextureDrawing();
        DeleteObject(texture);
        DeleteObject(shader);
    }
}
