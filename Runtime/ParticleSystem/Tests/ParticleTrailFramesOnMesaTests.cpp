// Trails and ribbons drawn on Mesa through the particle renderer's camera callback, its render
// nodes and the nodes' trail draws with the renderer's second material: above, one red particle
// that crossed the view left to right pulling a straight trail; below, a blue ribbon joining six
// resting particles by age in a zigzag, seen by an orthographic camera over a black clear colour.
// Besides the reference, checks that trust none: pixels along the straight trail computed here
// (lit on its line, dark beside it), and the strips handed to the recording device (stride 24 and
// the vertex counts the trail rules give).
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

namespace trail_frames
{
constexpr int kWidth = 160, kHeight = 120;
// The view: x in [-4, 4], y in [-3, 3], 20 pixels a unit.
constexpr float kHalfWidth = 4.0f, kHalfHeight = 3.0f;
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr int kFrames = 15;
// The trail: from x = -3 at 6 units a second along y = 1.5, 0.4 wide.
constexpr float kTrailY = 1.5f, kTrailStart = -3.0f, kTrailSpeed = 6.0f, kTrailWidth = 0.4f;
constexpr int kRibbonParticles = 6;

class ParticleTrailFramesOnMesa : public ParticleSystemTestObjects
{
protected:
    void SetUp() override
    {
        m_Shader = CreateShaderWithPasses("Test/Trail Colour", 1);
        m_Objects.push_back(m_Shader->GetInstanceID());
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kWidth, kHeight);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        const std::string program = ReadAssetText("Content/Shaders/UnlitVertexColor.glsl");
        ASSERT_FALSE(program.empty());
        SetMesaFirstPassProgram(*m_Shader, program);
        m_Material = Material::CreateFromShader(m_Shader, 0);
        m_Objects.push_back(m_Material->GetInstanceID());

        ParticleSystem& trail = MakeSystem("Trail", 0, kTrailY);
        ParticleSystem& ribbon = MakeSystem("Ribbon", 1, -1.5f);
        ParticleSystemParticle particle = {};
        particle.position = Vector3f(kTrailStart, 0.0f, 0.0f);
        particle.velocity = Vector3f(kTrailSpeed, 0.0f, 0.0f);
        particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
        particle.color = ColorRGBA32(255, 0, 0, 255);
        particle.randomSeed = 3;
        particle.startLifetime = particle.remainingLifetime = 5.0f;
        trail.EmitParticle(particle);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            // The ribbon's particles come one a frame along a zigzag and stay where they are.
            if (frame < kRibbonParticles)
            {
                ParticleSystemParticle resting = particle;
                resting.position = Vector3f(-3.0f + 1.2f * float(frame), frame % 2 == 0 ? 0.6f : -0.6f, 0.0f);
                resting.velocity = Vector3f(0.0f, 0.0f, 0.0f);
                resting.color = ColorRGBA32(0, 0, 255, 255);
                resting.randomSeed = uint32_t(10 + frame);
                ribbon.EmitParticle(resting);
            }
            Manager().UpdateAllImmediate(kFrameSeconds, kFrameSeconds, double(frame + 1) * kFrameSeconds);
        }
        ASSERT_EQ(trail.GetParticleCount(), 1);
        ASSERT_EQ(ribbon.GetParticleCount(), kRibbonParticles);
        m_TrailPoints = trail.GetParticles().trailData.pointCount[0];
    }
    void TearDown() override
    {
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            SyncParticleGeometryJobs();
            for (ParticleSystemRenderer* renderer : m_Renderers)
                DestroyObjectImmediately(&renderer->GetGameObject());
            RenderTexture::SetBackBufferActive();
            if (!m_HadRegistry)
                DestroyRenderTextureRegistry();
        }
        ParticleSystemTestObjects::TearDown();
        m_Mesa.reset();
    }

    // A played system of no emission of its own at (0, y), whose renderer draws its trails with
    // the vertex-colour material; its particles are left to the test.
    ParticleSystem& MakeSystem(const char* name, int32_t mode, float y)
    {
        ParticleSystem& system = Make(name, "ParticleSystemRenderer");
        system.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.0f, y, 0.0f));
        ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterialCount(2);
        renderer.SetMaterial(m_Material, 0);
        renderer.SetMaterial(m_Material, 1);
        renderer.SetEnableGPUInstancing(false);
        system.GetModules().shape.SetEnabled(false);
        TrailModule& trail = system.GetModules().trail;
        trail.SetEnabled(true);
        trail.mode = mode;
        trail.minVertexDistance = 0.2f;
        trail.widthOverTrail.Reset(kMinMaxCurveConstant, kTrailWidth);
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 187;
        system.Play();
        m_Renderers.push_back(&renderer);
        return system;
    }

    // The camera render of both systems and each node's trail draw (material 1).
    void RenderScene(GfxDevice& device)
    {
        Matrix4x4f view, projection;
        view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        projection.SetOrtho(-kHalfWidth, kHalfWidth, -kHalfHeight, kHalfHeight, 0.1f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        CameraViewData camera;
        camera.viewMatrix = camera.worldToCamera = view;
        camera.orthographic = true;
        camera.farPlaneWidth = 2.0f * kHalfWidth;
        camera.farClip = 100.0f;
        std::vector<BaseRenderer*> visible(m_Renderers.begin(), m_Renderers.end());
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Invoke(visible.data(), int(visible.size()), &camera);
        SyncParticleGeometryJobs();
        RenderNodeQueue queue;
        queue.ReserveNodes(int(m_Renderers.size()));
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
        const int channels = m_Material->SetPassWithShader(0, GetGlobalShaderContext(), 0);
        EXPECT_GE(channels, 0);
        for (ParticleSystemRenderer* renderer : m_Renderers)
        {
            const int index = queue.GetSize();
            ASSERT_TRUE(callbacks.prepare(*renderer, queue.GetNodes(), index, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1));
            queue.SetSize(index + 1);
            reinterpret_cast<void (*)(const RenderNode*, int, uint32_t, int)>(queue.GetNodes()[index].singleDrawCallback)(queue.GetNodes(), index,
                uint32_t(std::max(channels, 0)), 1);
        }
        queue.Clear(false);
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    bool m_HadRegistry = false;
    std::vector<ParticleSystemRenderer*> m_Renderers;
    uint64_t m_TrailPoints = 0;
};

TEST_F(ParticleTrailFramesOnMesa, TrailsAndRibbonsDrawAsCameraFacingStrips)
{
    GfxDeviceGLES& device = *m_Mesa->device;
    device.BeginFrame();
    RenderTexture::SetBackBufferActive();
    device.SetViewport(GfxDisplayRect{0, 0, kWidth, kHeight});
    device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderScene(device);
    std::vector<uint8_t> rows(size_t(kWidth) * size_t(kHeight) * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kWidth, kHeight, rows.data()));
    device.EndFrame();
    const RGBAImage frame = RGBAImage::FromBottomUpRows(kWidth, kHeight, rows.data());
    EXPECT_TRUE(MatchesReference(frame, ZELKO_PARTICLE_REFERENCES_FOLDER "/ParticleTrailScene.png"));

    // Along the straight trail, from a little behind where the particle stands back to where it
    // started, the pixels on its line are red and those a trail width beside it are dark.
    const auto pixelAt = [&frame](float wx, float wy) {
        const int x = int((wx + kHalfWidth) / (2.0f * kHalfWidth) * kWidth);
        const int y = int((kHalfHeight - wy) / (2.0f * kHalfHeight) * kHeight);
        return frame.At(x, y);
    };
    const float head = kTrailStart + kTrailSpeed * kFrameSeconds * float(kFrames);
    int red = 0;
    for (float wx = kTrailStart + 0.3f; wx < head - 0.3f; wx += 0.25f)
    {
        const uint8_t* on = pixelAt(wx, kTrailY);
        EXPECT_GT(on[0], 200) << "on the trail at x " << wx;
        EXPECT_EQ(on[1] + on[2], 0) << "on the trail at x " << wx;
        red += on[0] > 200;
        const uint8_t* beside = pixelAt(wx, kTrailY + kTrailWidth);
        EXPECT_EQ(beside[0] + beside[1] + beside[2], 0) << "beside the trail at x " << wx;
    }
    EXPECT_GT(red, 8);
    const uint8_t* ahead = pixelAt(head + 0.5f, kTrailY);
    EXPECT_EQ(ahead[0] + ahead[1] + ahead[2], 0) << "nothing ahead of the particle";
    // The ribbon passes through its first two particles' midpoint.
    const uint8_t* ribbon = pixelAt(-2.4f, -1.5f);
    EXPECT_GT(ribbon[2], 200);

    // The same scene over the recording device: two strips of 24-byte vertices, 2D + 4 for the
    // trail of D points and 2 × (6 + 1) for the ribbon.
    RecordingGfxDevice recording;
    {
        GfxDeviceScope scope(recording);
        RenderScene(recording);
    }
    std::vector<uint32_t> counts;
    for (const RecordingGfxDevice::DynamicDraw& draw : recording.GetDynamicDraws())
    {
        EXPECT_EQ(draw.topology, int(kDynamicVBOTriangleStrip));
        EXPECT_EQ(draw.vertexStride, 24u);
        for (const DrawBuffersRange& range : draw.ranges)
            counts.push_back(range.vertexCount);
    }
    ASSERT_GE(m_TrailPoints, 5u);
    EXPECT_EQ(counts, (std::vector<uint32_t>{uint32_t(2 * m_TrailPoints + 4), 2u * (kRibbonParticles + 1)}));
}
}
