// A two-bone cylinder, its second bone bent by 45 degrees, skinned by its renderer on the CPU, by
// the OpenGL ES device's transform-feedback skinning and by the compute program on Mesa, then drawn
// from the skinned vertex buffer through the mesh's draw buffers into a 128 x 128 back buffer: the
// GPU frames agree with the CPU frame, the CPU frame matches its reference, the bent tip (projected
// here) is drawn where the bones put it and the unbent tip's place stays clear, and the skinned
// buffers hold the same vertices.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <GLES3/gl32.h>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/Tests/ComputeSkinningSources.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"

using namespace glsltest;

namespace SkinnedMeshOnMesaCases
{
constexpr int kSkinnedSide = 128;
constexpr int kSkinnedSegments = 12;
constexpr int kSkinnedRings = 9;
constexpr float kSkinnedRadius = 0.2f;
constexpr float kSkinnedLength = 2.0f;
const ColorRGBAf kSkinnedClear(0.1f, 0.1f, 0.15f, 1.0f);
const ColorRGBA32 kCylinderColor(230, 150, 60, 255);

// The cylinder along y from 0 to 2: bone 0 holds the lower half, bone 1 the upper, blended over
// the middle ring's neighbours; bone 1 starts at y 1 and is then turned 45 degrees about z.
struct BentCylinder
{
    GameObject* root = CreateGameObject("cylinder", true, "Transform", "SkinnedMeshRenderer", nullptr);
    GameObject* lower = CreateGameObject("lower", true, "Transform", nullptr);
    GameObject* upper = CreateGameObject("upper", true, "Transform", nullptr);
    SkinnedMeshRenderer& renderer = *root->QueryComponent<SkinnedMeshRenderer>();
    Mesh* mesh = Mesh::CreateFromScript(nullptr);

    BentCylinder()
    {
        lower->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
        upper->GetTransformPtr()->SetParent(lower->GetTransformPtr(), false);
        upper->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, kSkinnedLength * 0.5f, 0.0f));
        const int count = kSkinnedSegments * kSkinnedRings;
        mesh->ResizeVertices(uint32_t(count), kMeshChannelPosition | kMeshChannelNormal | kMeshChannelColor);
        StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
        StrideIterator<Vector3f> normal = mesh->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
        StrideIterator<ColorRGBA32> color = mesh->GetChannelBegin<ColorRGBA32>(kShaderChannelColor, kVertexFormatColor, 4);
        std::vector<BoneWeights4> weights(static_cast<size_t>(count));
        for (int ring = 0; ring < kSkinnedRings; ++ring)
        {
            const float y = kSkinnedLength * float(ring) / float(kSkinnedRings - 1);
            const float toUpper = std::clamp((y - 0.75f) / 0.5f, 0.0f, 1.0f);
            for (int s = 0; s < kSkinnedSegments; ++s)
            {
                const float angle = 6.2831853f * float(s) / float(kSkinnedSegments);
                const size_t v = size_t(ring * kSkinnedSegments + s);
                position[v] = Vector3f(kSkinnedRadius * std::cos(angle), y, kSkinnedRadius * std::sin(angle));
                normal[v] = Vector3f(std::cos(angle), 0.0f, std::sin(angle));
                color[v] = kCylinderColor;
                weights[v] = BoneWeights4{{1.0f - toUpper, toUpper, 0.0f, 0.0f}, {0, 1, 0, 0}};
            }
        }
        mesh->SetChannelsDirty(kMeshChannelPosition | kMeshChannelNormal | kMeshChannelColor, false);
        std::vector<uint16_t> indices;
        for (int ring = 0; ring + 1 < kSkinnedRings; ++ring)
            for (int s = 0; s < kSkinnedSegments; ++s)
            {
                const uint16_t a = uint16_t(ring * kSkinnedSegments + s), b = uint16_t(ring * kSkinnedSegments + (s + 1) % kSkinnedSegments);
                const uint16_t c = uint16_t(a + kSkinnedSegments), d = uint16_t(b + kSkinnedSegments);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0);
        mesh->SetBoneWeights(weights.data(), uint32_t(weights.size()));
        const Matrix4x4f poses[2] = {lower->GetTransformPtr()->GetWorldToLocalMatrix(), upper->GetTransformPtr()->GetWorldToLocalMatrix()};
        mesh->SetBindPoses(poses, 2);
        mesh->RecalculateBounds();
        renderer.SetSharedMesh(mesh->GetInstanceID());
        const PPtr<Transform> bones[2] = {PPtr<Transform>(lower->GetTransformPtr()->GetInstanceID()),
                                          PPtr<Transform>(upper->GetTransformPtr()->GetInstanceID())};
        renderer.SetBones(bones, 2);
        renderer.SetQuality(2);
        mesh->UploadToDevice();
        upper->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.785398163f)));
    }
    ~BentCylinder()
    {
        DestroyObjectImmediately(root);
        DestroyObjectImmediately(mesh);
    }
};

// The first floats of a device buffer, read through a mapping.
std::vector<float> ReadSkinnedFloats(GfxBuffer* buffer, size_t floats)
{
    std::vector<float> values(floats, -12345.0f);
    DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->GetDataBuffer();
    if (const void* mapped = data != nullptr ? data->Map(0, floats * 4, GL_MAP_READ_BIT) : nullptr)
    {
        std::memcpy(values.data(), mapped, floats * 4);
        data->Unmap();
    }
    return values;
}
// The scene camera (orthographic, looking down -z at the cylinder from the front) with the test
// program, and the skin-and-draw of one frame through the renderer's current path.
struct SkinnedCylinderScene
{
    GlslMesaDevice& device;
    Program program{ShaderText("BuiltinMatrices.glsl")};
    PropertyBuffer properties;
    Matrix4x4f viewProjection;

    explicit SkinnedCylinderScene(GlslMesaDevice& mesa) : device(mesa)
    {
        Matrix4x4f view, projection, world;
        view.SetIdentity();
        projection.SetOrtho(-1.5f, 1.5f, -0.25f, 2.75f, -10.0f, 10.0f);
        world.SetIdentity();
        if (program->IsSupported())
            viewProjection = SetBuiltinMatricesValues(*device, program.Parameters().GetValueParams(), view, projection, world, properties);
    }

    // Skins the cylinder through the path the setting gives, draws it and reads its skinned
    // vertices back.
    RGBAImage SkinAndDraw(BentCylinder& cylinder, PlayerSettings& settings, bool gpu, SkinnedMeshRenderer::SkinPath path,
                          std::vector<float>& vertices)
    {
        const uint32_t channels = kMeshChannelPosition | kMeshChannelColor;
        const int vertexCount = kSkinnedSegments * kSkinnedRings;
        settings.gpuSkinning = gpu;
        EXPECT_EQ(cylinder.renderer.GetSkinPath(), path);
        device->BeginFrame();
        EXPECT_TRUE(cylinder.renderer.SkinForRendering()) << device.log.Text();
        cylinder.renderer.CompleteGeometryJob();
        GfxBuffer* skinned = cylinder.renderer.GetSkinnedVertexBuffer();
        EXPECT_NE(skinned, nullptr);
        MeshRenderingData node;
        MeshRenderingData::Init(node, *cylinder.mesh, nullptr, cylinder.renderer.GetInstanceID(), skinned, nullptr);
        device->SetViewport(GfxDisplayRect{0, 0, kSkinnedSide, kSkinnedSide});
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, kSkinnedClear, 1.0f, 0);
        Apply(*device, program, properties);
        MeshBuffers buffers;
        DrawBuffersRange range;
        EXPECT_TRUE(PrepareMeshDrawBuffers(buffers, range, *device, node, channels, 0, 0));
        device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl, channels);
        device->EndFrame();
        node.Release();
        const uint32_t stride = skinned != nullptr ? skinned->desc.stride : 0;
        vertices = skinned != nullptr ? ReadSkinnedFloats(skinned, size_t(vertexCount) * stride / 4) : std::vector<float>();
        return device.ReadScreen();
    }
};

// This program loads no built-in resources: while it lives, the device's skinning finds the
// shader made here from the engine's kernel sources.
ComputeShader* s_SkinningShader = nullptr;
struct ComputeSkinningShaderScope
{
    const ComputeSkinningHooks saved = GetComputeSkinningHooks();
    ComputeSkinningShaderScope()
    {
        ForgetComputeSkinningShader();
        s_SkinningShader = static_cast<ComputeShader*>(ProduceObject<ComputeShader>(kMemShader, kCreateObjectDefault));
        s_SkinningShader->SetVariantSources(ComputeSkinningSources(ZELKO_ASSETS_FOLDER));
        GetComputeSkinningHooks().findShader = [] { return static_cast<void*>(s_SkinningShader); };
    }
    ~ComputeSkinningShaderScope()
    {
        GetComputeSkinningHooks() = saved;
        ForgetComputeSkinningShader();
        DeleteUnregisteredObject(s_SkinningShader);
        s_SkinningShader = nullptr;
    }
};

void ExpectSameFrameAndVertices(const RGBAImage& gpuFrame, const RGBAImage& cpuFrame, const std::vector<float>& gpuVertices,
                                const std::vector<float>& cpuVertices)
{
    const ImageComparison paths = CompareImages(gpuFrame, cpuFrame);
    EXPECT_TRUE(paths.Passes()) << "the two paths draw the same frame: " << paths.pixelsOverTolerance << " pixels off, by up to "
                                << paths.largestDifference;
    ASSERT_EQ(cpuVertices.size(), gpuVertices.size());
    ASSERT_FALSE(cpuVertices.empty());
    for (size_t i = 0; i < cpuVertices.size(); ++i)
        ASSERT_NEAR(gpuVertices[i], cpuVertices[i], 1e-4f) << "float " << i;
}
}

using namespace SkinnedMeshOnMesaCases;

TEST(SkinnedMeshOnMesa, TheCPUAndTransformFeedbackSkinsOfABentCylinderDrawTheSameFrame)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    ManagerScope<PlayerSettings> settings(kPlayerSettingsSlot);
    // The device's own skinning, not the compute program.
    GraphicsCaps::Instance().gpuSkinningFlags &= ~0x10u;
    ASSERT_NE(GraphicsCaps::Instance().gpuSkinningFlags & 1u, 0u) << "transform feedback is offered from OpenGL ES 3.0 on";
    SkinnedCylinderScene scene(device);
    ASSERT_TRUE(scene.program->IsSupported()) << device.log.Text();

    BentCylinder cylinder;
    std::vector<float> cpuVertices, gpuVertices;
    const RGBAImage cpuFrame = scene.SkinAndDraw(cylinder, *settings, false, SkinnedMeshRenderer::kSkinPathCPU, cpuVertices);
    const RGBAImage gpuFrame = scene.SkinAndDraw(cylinder, *settings, true, SkinnedMeshRenderer::kSkinPathDevice, gpuVertices);
    ASSERT_EQ(cylinder.renderer.GetSkinnedVertexBuffer()->desc.usage, 3u) << "the device skinned into a stream-output buffer";
    EXPECT_TRUE(MatchesReference(cpuFrame, ReferencePath("SkinnedCylinderBent.png")));

    // Trusting no reference: just below the bent tip, on bone 1's axis, is the cylinder's
    // colour; where the unbent tip would be is the background.
    auto pixelOf = [&](const Vector3f& p) {
        const Vector3f clip = scene.viewProjection.MultiplyPoint3(p);
        const int x = int((clip.x + 1.0f) * 0.5f * kSkinnedSide);
        const int y = kSkinnedSide - 1 - int((clip.y + 1.0f) * 0.5f * kSkinnedSide);
        return cpuFrame.At(x, y);
    };
    const float bend = 0.785398163f;
    const Vector3f bentTip(-std::sin(bend) * 0.9f, 1.0f + std::cos(bend) * 0.9f, 0.0f);
    const Vector3f unbentTip(0.0f, 1.9f, 0.0f);
    const uint8_t* tip = pixelOf(bentTip);
    const uint8_t* empty = pixelOf(unbentTip);
    const int lit[3] = {kCylinderColor.r, kCylinderColor.g, kCylinderColor.b};
    const int background[3] = {int(kSkinnedClear.r * 255.0f + 0.5f), int(kSkinnedClear.g * 255.0f + 0.5f), int(kSkinnedClear.b * 255.0f + 0.5f)};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(int(tip[c]), lit[c], 2) << "bent tip, component " << c;
        EXPECT_NEAR(int(empty[c]), background[c], 2) << "unbent tip, component " << c;
    }
    ExpectSameFrameAndVertices(gpuFrame, cpuFrame, gpuVertices, cpuVertices);
}

TEST(SkinnedMeshOnMesa, TheComputeSkinOfABentCylinderDrawsTheCPUFrame)
{
    GlslMesaDevice device(int(kZelkoApiOpenGLES3) + 1);
    if (device.device == nullptr || (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) == 0)
        GTEST_SKIP() << "no OpenGL ES 3.1 context with compute on this machine";
    EXPECT_EQ(GraphicsCaps::Instance().gpuSkinningFlags & 0x11u, 0x11u) << "a device with compute programs skins with them";
    ManagerScope<PlayerSettings> settings(kPlayerSettingsSlot);
    SkinnedCylinderScene scene(device);
    ASSERT_TRUE(scene.program->IsSupported()) << device.log.Text();
    ComputeSkinningShaderScope shader;
    // The four-bone kernel reads the mesh's own skin stream, the one- and two-bone kernels the
    // renderer's upload of their layout; with two influences summing to 1, two and four bones
    // a vertex draw the reference frame.
    for (int bones : {1, 2, 4})
    {
        BentCylinder cylinder;
        cylinder.renderer.SetQuality(bones);
        std::vector<float> cpuVertices, gpuVertices;
        const RGBAImage cpuFrame = scene.SkinAndDraw(cylinder, *settings, false, SkinnedMeshRenderer::kSkinPathCPU, cpuVertices);
        const RGBAImage gpuFrame = scene.SkinAndDraw(cylinder, *settings, true, SkinnedMeshRenderer::kSkinPathCompute, gpuVertices);
        SCOPED_TRACE(std::to_string(bones) + " bones a vertex");
        const GfxBuffer* skinned = cylinder.renderer.GetSkinnedVertexBuffer();
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned->desc.target, 5u) << "the compute program skinned into a buffer it can write";
        if (bones != 1)
        {
            EXPECT_TRUE(MatchesReference(cpuFrame, ReferencePath("SkinnedCylinderBent.png")));
        }
        ExpectSameFrameAndVertices(gpuFrame, cpuFrame, gpuVertices, cpuVertices);
    }
    EXPECT_EQ(device.log.Text().find("rror"), std::string::npos) << device.log.Text();
}
