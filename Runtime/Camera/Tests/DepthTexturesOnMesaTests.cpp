// The camera's depth, depth-normals and motion-vector programs of the data drawn on the OpenGL ES
// device on Mesa, as the camera's depth pass, its replacement pass and the motion-vector loop bind
// them: boxes seen by an orthographic camera at z = 10 looking down -z over [-4, 4]. The depth
// texture, copied into colour, holds each plane's device depth; the depth-normals frame decodes,
// at a face's pixel, to the face's view-space normal and its distance over the far plane as
// computed here; the motion frame (a half-float target, as the camera's) holds exactly zero over a
// still plate and the motion computed from the two model matrices over a box moving in front of
// it. Each frame also matches its reference.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/CameraOnMesaScope.h"
#include "Runtime/Camera/Tests/MesaTestMeshes.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace depth_textures_on_mesa
{
constexpr int kSide = 128;
constexpr float kHalfView = 4.0f, kEyeZ = 10.0f, kFar = 20.0f;
// The camera's motion-vector colour format: two half channels.
constexpr int kMotionFormat = 13;

std::string ReadProgram(const char* name, const char* define)
{
    std::string text = ReadAssetText((std::string("Content/Shaders/") + name).c_str());
    const size_t line = text.find('\n');
    if (define != nullptr && line != std::string::npos)
        text.insert(line + 1, std::string("#define ") + define + " 1\n");
    return text;
}

// The pixel column or row of a view coordinate, and the coordinate of that pixel's centre.
int PixelOf(float at)
{
    return int((at + kHalfView) / (2.0f * kHalfView) * kSide);
}
float CentreOf(int pixel)
{
    return (float(pixel) + 0.5f) / kSide * 2.0f * kHalfView - kHalfView;
}

// The device on Mesa with one shader whose single pass holds the data's program (depth test and
// write on), the camera's orthographic view, and mesh nodes of boxes drawn through the batch
// renderer as the camera's passes draw them. Skips when the machine's Mesa has no OpenGL ES device.
class DepthTexturesOnMesa : public ::testing::Test
{
protected:
    // The shaders are made before the device, so that their codeless programs stay untouched;
    // withDepthCopy: also the depth copy of the image filters, with the data's copy program.
    void Start(const char* shaderName, const char* program, const char* define, bool withDepthCopy = false)
    {
        Shader::CleanupBuiltinShaders();
        ImageFilters::CleanupBlitMaterials();
        m_Shader = CreateShaderWithPasses(shaderName, 1);
        if (withDepthCopy)
            m_DepthCopy = CreateShaderWithPasses("Hidden/BlitCopyDepth", 1, {"_MainTex"});
        Material::CleanupClass();
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kSide);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        Device().SetBackBufferActive();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        Tessik::Pass& pass = Pass();
        SetMesaOpaqueState(pass.GetState());
        pass.GetState().GetValues().zTest = Tessik::ShaderFloatValue(4.0f);
        pass.GetState().GetValues().zWrite = Tessik::ShaderFloatValue(1.0f);
        const std::string text = ReadProgram(program, define);
        ASSERT_FALSE(text.empty());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), text}});
        if (m_DepthCopy != nullptr)
        {
            Tessik::Pass& copy = *m_DepthCopy->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
            SetMesaOpaqueState(copy.GetState());
            SetMesaStagePrograms(copy, {{ShaderKeywordSet(), ReadProgram("BlitCopy.glsl", "BLIT_DEPTH")}});
        }

        Matrix4x4f view, projection;
        view.SetTranslate(Vector3f(0.0f, 0.0f, -kEyeZ));
        projection.SetOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, 0.1f, kFar);
        MultiplyMatrices4x4(projection, view, m_ViewProjection);
        GfxDeviceGLES& device = Device();
        // The view-projection product is made when the view is set: the projection goes first.
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        int index = -1;
        ASSERT_TRUE(FindBuiltinVector("_ProjectionParams", index));
        builtins.vectors[index] = Vector4f(1.0f, 0.1f, kFar, 1.0f / kFar);
        builtins.dirty = 1;
        m_Box = MakeBox(1.0f);
        MeshBuffers uploaded;
        ASSERT_TRUE(m_Box->GetMeshBuffers(uploaded, kMesaTestMeshChannels, nullptr, 0));
        MeshRenderingData::Init(m_BoxData, *m_Box, nullptr, m_Box->GetInstanceID(), nullptr, nullptr);
        m_Material = Material::CreateFromShader(m_Shader, 0);
        m_SharedData = m_Material->RetainSharedData();
        ASSERT_NE(m_SharedData, nullptr);
    }
    void TearDown() override
    {
        m_Queue.Clear(false);
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            m_BoxData.Release();
            RenderTexture::SetBackBufferActive();
            if (Material* copy = ImageFilters::GetBlitMaterial(ImageFilters::kBlitCopyDepth))
                DestroyObjectImmediately(copy);
            for (RenderTexture* texture : m_Textures)
                DestroyObjectImmediately(texture);
            if (!m_HadRegistry)
                DestroyRenderTextureRegistry();
        }
        if (m_SharedData != nullptr)
            m_SharedData->Release();
        if (m_Material != nullptr)
            DeleteObject(m_Material);
        if (m_Box != nullptr)
            DeleteObject(m_Box);
        Material::CleanupClass();
        Material::InitializeClass();
        Shader::ProcessQueuedShaders();
        ImageFilters::CleanupBlitMaterials();
        // The shaders' render states are the device's: they go first.
        for (Shader* shader : {m_Shader, m_DepthCopy})
            if (shader != nullptr)
                DeleteObject(shader);
        Shader::CleanupBuiltinShaders();
        m_Mesa.reset();
    }

    GfxDeviceGLES& Device() { return **m_Mesa; }
    Tessik::Pass& Pass() { return *m_Shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0); }

    // A box node under the world matrix.
    void AddBox(const Matrix4x4f& world)
    {
        RenderNode node;
        node.worldMatrix = world;
        node.rendererType = 1;
        node.typeFlags[0] = 3;
        node.customData = &m_BoxData;
        node.meshIdentity = m_Box->GetInstanceID();
        node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
        node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
        m_Queue.AppendNode(node);
    }
    // Node i drawn with the pass, after the context's values for it are set.
    void Draw(ShaderContext& context, int node)
    {
        BatchRenderer renderer(nullptr, m_Queue, false, false, false);
        renderer.Bind(PassBind(context, *m_SharedData, Pass(), m_Shader, 0, 3).Drawing(node, 0));
        renderer.Flush();
    }
    // Begins the frame on the target, cleared to the colour (depth to the far plane).
    ::testing::AssertionResult BeginFrameOn(RenderTexture* target, const ColorRGBAf& clear)
    {
        GfxDeviceGLES& device = Device();
        device.BeginFrame();
        if (!RenderTexture::SetActive(target))
            return ::testing::AssertionFailure() << "the target did not become active";
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, clear, 1.0f, 0);
        return ::testing::AssertionSuccess();
    }
    // A render texture of the camera's size with a depth buffer (none for a depth texture, whose
    // depth is its colour).
    RenderTexture* Target(int colorFormat, int depthFormat = 2)
    {
        RenderTexture* texture = CreateSquareRenderTexture(kSide, colorFormat, depthFormat);
        m_Textures.push_back(texture);
        return texture;
    }

    Shader* m_Shader = nullptr;
    Shader* m_DepthCopy = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    Mesh* m_Box = nullptr;
    MeshRenderingData m_BoxData;
    Material* m_Material = nullptr;
    SharedMaterialData* m_SharedData = nullptr;
    RenderNodeQueue m_Queue;
    std::vector<RenderTexture*> m_Textures;
    Matrix4x4f m_ViewProjection;
    bool m_HadRegistry = false;
};

Matrix4x4f Placed(const Vector3f& at, float yawDegrees)
{
    Matrix4x4f world;
    // About y: +z turns towards +x.
    const float half = yawDegrees * float(M_PI) / 360.0f;
    world.SetTR(at, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    return world;
}
}
using namespace depth_textures_on_mesa;

// A box facing the camera and one turned 30 degrees about y, drawn with the depth-normals program
// into an 8-bit target cleared as the camera clears it: at a pixel of each front face the two
// folded normal channels unfold to the face's normal and the two depth channels add up to the
// face's distance over the far plane within one step of the 16 bits they keep; the clear stays
// around them.
TEST_F(DepthTexturesOnMesa, TheDepthNormalsTextureHoldsEachFacesNormalAndDistance)
{
    Start("Hidden/Internal-DepthNormalsTexture", "Internal-DepthNormalsTexture.glsl", nullptr);
    const struct
    {
        Vector3f at;
        float yaw;
    } boxes[] = {{Vector3f(-2.0f, 1.0f, -2.0f), 0.0f}, {Vector3f(1.5f, -1.0f, 0.0f), 30.0f}};
    for (const auto& box : boxes)
        AddBox(Placed(box.at, box.yaw));
    RenderTexture* target = Target(kRTFormatARGB32);
    GfxDeviceGLES& device = Device();
    ASSERT_TRUE(BeginFrameOn(target, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f)));
    ShaderContext context;
    for (int i = 0; i < 2; ++i)
        Draw(context, i);
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
    device.EndFrame();

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("box " + std::to_string(i));
        const float yaw = boxes[i].yaw * float(M_PI) / 180.0f;
        // The front face: normal n through the centre pushed one unit along it; the view only moves.
        const Vector3f n(std::sin(yaw), 0.0f, std::cos(yaw));
        const Vector3f face = boxes[i].at + n;
        const int column = PixelOf(face.x), row = PixelOf(face.y);
        const float x = CentreOf(column);
        const float z = face.z - n.x / n.z * (x - face.x);
        const float distance = (kEyeZ - z) / kFar;
        const std::vector<int> pixel = PixelAt(rows, kSide, column, row);
        const float folded[2] = {n.x / (n.z + 1.0f) / 1.7777f * 0.5f + 0.5f, n.y / (n.z + 1.0f) / 1.7777f * 0.5f + 0.5f};
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(float(pixel[c]), folded[c] * 255.0f, 0.51f) << "normal channel " << c;
        const float decoded = float(pixel[2]) / 255.0f + float(pixel[3]) / (255.0f * 255.0f);
        EXPECT_NEAR(decoded, distance, 1.0f / (255.0f * 255.0f)) << "bytes " << pixel[2] << ", " << pixel[3];
    }
    EXPECT_EQ(PixelAt(rows, kSide, 1, 1), (std::vector<int>{128, 128, 255, 255})) << "the clear";
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/DepthNormalsBoxes.png"));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// A still plate, and in front of it a box that moved one unit along +x since the last frame,
// drawn with the object variant of the motion-vector program into a cleared half-float target
// (the camera's two-channel format) under a still camera: the plate's texels around the box are
// exactly zero, the box's hold half the clip-space step its model matrices make (1 / 8 along x)
// within half precision; a second box that moved as far but is drawn with "_ForceNoMotion" set (a
// renderer of motion mode 2) writes exactly zero; the clear stays where nothing is drawn.
TEST_F(DepthTexturesOnMesa, TheMotionTextureIsZeroOverAStillPlateAndTheComputedStepOverAMovingBox)
{
    Start("Hidden/Internal-MotionVectors", "Internal-MotionVectors.glsl", "OBJECT_MOTION");
    const Vector3f moved(1.5f, 0.0f, 0.0f);
    Matrix4x4f plate;
    plate.SetTRS(Vector3f(0.0f, 0.0f, -3.0f), Quaternionf(), Vector3f(3.5f, 3.5f, 0.2f));
    AddBox(plate);
    AddBox(Placed(moved, 0.0f));
    // Past the plate's corner: where it alone covers the clear, its zero shows it was drawn.
    const Vector3f forced(3.2f, -3.2f, 0.0f);
    AddBox(Placed(forced, 0.0f));
    RenderTexture* target = Target(kMotionFormat);
    GfxDeviceGLES& device = Device();
    // The clear is what no motion draws: it must not read as zero.
    ASSERT_TRUE(BeginFrameOn(target, ColorRGBAf(0.75f, 0.75f, 0.0f, 1.0f)));
    ShaderContext context;
    ShaderPropertySheet& sheet = context.m_Properties;
    auto name = [](const char* text) { return FastPropertyName(FastPropertyName::Make(text)); };
    sheet.SetMatrix(name("_NonJitteredVP"), m_ViewProjection, 0);
    sheet.SetMatrix(name("_PreviousVP"), m_ViewProjection, 0);
    sheet.SetFloat(name("_HasLastPositionData"), 0, 0.0f);
    sheet.SetFloat(name("_ForceNoMotion"), 0, 0.0f);
    sheet.SetFloat(name("_MotionVectorDepthBias"), 0, 0.0f);
    sheet.SetMatrix(name("_PreviousM"), plate, 0);
    Draw(context, 0);
    sheet.SetMatrix(name("_PreviousM"), Placed(moved - Vector3f(1.0f, 0.0f, 0.0f), 0.0f), 0);
    Draw(context, 1);
    sheet.SetMatrix(name("_PreviousM"), Placed(forced - Vector3f(1.0f, 0.0f, 0.0f), 0.0f), 0);
    sheet.SetFloat(name("_ForceNoMotion"), 0, 1.0f);
    Draw(context, 2);
    // Read as floats: the device widens the halves without rounding them.
    std::vector<float> texels(size_t(kSide) * kSide * 4);
    ImageView image;
    image.Init(kSide, kSide, kSide * 16, kTexFormatRGBAFloat, reinterpret_cast<uint8_t*>(texels.data()));
    ASSERT_TRUE(device.ReadPixels(&image, 0, 0, kSide, kSide, 0, 0));
    device.EndFrame();

    auto texel = [&](float x, float y) { return &texels[(size_t(PixelOf(y)) * kSide + size_t(PixelOf(x))) * 4]; };
    // Motion in clip space over two: one unit over the view's half width of 4, halved.
    const float step = 1.0f / kHalfView * 0.5f;
    for (const Vector2f& at : {Vector2f(-2.5f, -2.5f), Vector2f(-2.5f, 0.0f), Vector2f(-0.5f, 0.0f), Vector2f(1.5f, 2.5f), Vector2f(3.0f, -3.0f)})
    {
        const float* s = texel(at.x, at.y);
        EXPECT_EQ(s[0], 0.0f) << "the plate at " << at.x << ", " << at.y;
        EXPECT_EQ(s[1], 0.0f) << "the plate at " << at.x << ", " << at.y;
    }
    for (float dx : {-0.9f, 0.0f, 0.9f})
        for (float dy : {-0.9f, 0.0f, 0.9f})
        {
            const float* m = texel(moved.x + dx, moved.y + dy);
            EXPECT_NEAR(m[0], step, step / 1024.0f) << "the box at " << dx << ", " << dy;
            EXPECT_EQ(m[1], 0.0f) << "the box at " << dx << ", " << dy;
        }
    for (const Vector2f& at : {Vector2f(3.8f, -3.8f), Vector2f(3.2f, -3.2f), Vector2f(2.5f, -2.5f)})
    {
        const float* f = texel(at.x, at.y);
        EXPECT_EQ(f[0], 0.0f) << "the box without motion at " << at.x << ", " << at.y;
        EXPECT_EQ(f[1], 0.0f) << "the box without motion at " << at.x << ", " << at.y;
    }
    const float* corner = texel(-3.9f, 3.9f);
    EXPECT_EQ(corner[0], 0.75f) << "the clear stays where nothing is drawn";

    // The frame as bytes for its reference: x and y motion scaled by 4 about the middle grey.
    std::vector<uint8_t> bytes(texels.size());
    for (size_t i = 0; i < texels.size(); ++i)
        bytes[i] = (i % 4) == 3 ? 255 : uint8_t(std::lround(std::clamp(texels[i] * 4.0f * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, bytes.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/MotionVectorBoxes.png"));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// A box facing the camera before a plate, drawn with the lit shader's caster program into a depth
// texture as the camera's depth pass draws them, then copied into colour through the image
// filters' depth copy: at the plate's and the box face's pixels the copy holds the device depth
// of their planes (linear under the orthographic view, near 0 and far 1) within one step of the
// 8-bit read-back, and the far plane's 1 where nothing was drawn.
TEST_F(DepthTexturesOnMesa, TheDepthTextureCopiedToColourHoldsEachPlanesDeviceDepth)
{
    Start("Hidden/Test Caster", "StandardShadowCaster.glsl", nullptr, true);
    Matrix4x4f plate;
    plate.SetTRS(Vector3f(0.0f, 0.0f, -4.0f), Quaternionf(), Vector3f(3.0f, 3.0f, 0.2f));
    AddBox(plate);
    const Vector3f box(-1.0f, 1.0f, 2.0f);
    AddBox(Placed(box, 0.0f));
    // The camera's depth texture: its colour is its depth; and the colour copy.
    RenderTexture* depth = Target(kRTFormatDepth, 2);
    RenderTexture* colour = Target(kRTFormatARGB32, 0);
    GfxDeviceGLES& device = Device();
    ASSERT_TRUE(BeginFrameOn(depth, ColorRGBAf(0, 0, 0, 0)));
    ShaderContext context;
    for (int i = 0; i < 2; ++i)
        Draw(context, i);
    ImageFilters::Blit(context, depth, colour, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), ImageFilters::kBlitSetTarget);
    ASSERT_TRUE(RenderTexture::SetActive(colour));
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
    device.EndFrame();

    // The device depth of a point at view distance d: (d - near) / (far - near).
    auto deviceDepth = [](float z) { return (kEyeZ - z - 0.1f) / (kFar - 0.1f); };
    const struct
    {
        const char* what;
        float x, y, z;
    } points[] = {{"the plate", 2.0f, -2.0f, -4.0f + 0.2f}, {"the box face", box.x, box.y, box.z + 1.0f}, {"the plate beside the box", 1.0f, 1.0f, -3.8f}};
    for (const auto& p : points)
    {
        const std::vector<int> pixel = PixelAt(rows, kSide, PixelOf(p.x), PixelOf(p.y));
        EXPECT_NEAR(float(pixel[0]), deviceDepth(p.z) * 255.0f, 1.0f) << p.what;
        EXPECT_EQ(pixel[1], pixel[0]) << p.what << ": the depth in every channel";
    }
    EXPECT_EQ(PixelAt(rows, kSide, 1, 1), (std::vector<int>{255, 255, 255, 255})) << "the far plane where nothing was drawn";
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/DepthTextureBoxes.png"));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}
