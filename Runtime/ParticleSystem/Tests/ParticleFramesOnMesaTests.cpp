// A test scene of three seeded particle systems drawn on Mesa through the particle renderer's
// camera callback, its render nodes and their draws: red billboards on the left, green particles
// stretched along the world's x axis in the middle and blue mesh particles (octahedra) on the
// right, seen by an orthographic
// camera over a black clear colour. Besides the reference, checks that trust none: every lit
// pixel has the colour of the system whose reach holds it, each system lights enough pixels, the
// corner is black, and the device made as many draws as the recording device records for the
// same scene.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

namespace particle_frames
{
constexpr int kWidth = 160, kHeight = 120;
// The view: x in [-4, 4], y in [-3, 3], 20 pixels a unit.
constexpr float kHalfWidth = 4.0f, kHalfHeight = 3.0f;
constexpr int kFrames = 4;
constexpr float kFrameSeconds = 1.0f / 30.0f;

// One system of the scene: where it stands, how it draws, its colour channel and how far from its
// centre its particles can reach (shape radius, travel, size and stretch).
struct SceneSystem
{
    const char* name;
    float x;
    uint16_t renderMode;
    int channel;
    float reach;
};
const SceneSystem kScene[] = {
    {"Billboards", -2.5f, kParticleRenderModeBillboard, 0, 0.5f + 0.1f + 0.25f},
    {"Stretched", 0.0f, kParticleRenderModeStretch, 1, 0.5f + 0.1f + 0.6f + 0.15f},
    {"Meshes", 2.5f, kParticleRenderModeMesh, 2, 0.5f + 0.1f + 0.15f},
};

class ParticleFramesOnMesa : public ParticleSystemTestObjects
{
protected:
    void SetUp() override
    {
        m_Shader = CreateShaderWithPasses("Test/Particle Colour", 1);
        m_Objects.push_back(m_Shader->GetInstanceID());
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kWidth, kHeight);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        // The data's vertex-colour program: the particles' own colour, in world space already.
        const std::string program = ReadAssetText("Content/Shaders/UnlitVertexColor.glsl");
        ASSERT_FALSE(program.empty());
        SetMesaFirstPassProgram(*m_Shader, program);
        m_Material = Material::CreateFromShader(m_Shader, 0);
        m_Objects.push_back(m_Material->GetInstanceID());
        m_Octahedron = MakeOctahedronMesh(0.5f);
        m_Objects.insert(m_Objects.begin(), m_Octahedron->GetInstanceID());
        for (const SceneSystem& s : kScene)
            m_Renderers.push_back(&MakeSystem(s));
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

    // Seeded, played and simulated four frames: about forty particles from a sphere of radius 0.5 (a
// cone of radius 0.3 for the stretched ones).
    ParticleSystemRenderer& MakeSystem(const SceneSystem& s)
    {
        ParticleSystem& system = Make(s.name, "ParticleSystemRenderer");
        system.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(s.x, 0.0f, 0.0f));
        ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterial(m_Material, 0);
        renderer.SetRenderMode(s.renderMode);
        renderer.SetEnableGPUInstancing(false);
        if (s.renderMode == kParticleRenderModeMesh)
        {
            renderer.SetMesh(0, m_Octahedron);
            renderer.UpdateMeshes();
        }
        ColorRGBAf colour(0.0f, 0.0f, 0.0f, 1.0f);
        colour[s.channel] = 1.0f;
        MinMaxGradient start = system.GetModules().initial.startColor;
        start.minMaxState = kMinMaxGradientColor;
        start.maxColor = colour;
        system.SetStartColor(start);
        system.SetStartSpeedMultiplier(0.5f);
        system.SetStartSizeMultiplier(0.3f);
        system.SetStartLifetime(5.0f);
        system.SetRateOverTime(300.0f);
        ShapeModule& shape = system.GetModules().shape;
        shape.SetEnabled(true);
        shape.type = kShapeSphere;
        shape.radius.value = 0.5f;
        if (s.renderMode == kParticleRenderModeStretch)
        {
            // A narrow cone turned to the world's x axis: the quads stretch across the view.
            shape.type = kShapeCone;
            shape.radius.value = 0.3f;
            system.GetGameObject().GetTransformPtr()->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
        }
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 176;
        system.Play();
        for (int frame = 0; frame < kFrames; ++frame)
            Manager().UpdateAllImmediate(kFrameSeconds, kFrameSeconds, double(frame + 1) * kFrameSeconds);
        EXPECT_GT(system.GetParticleCount(), 20) << s.name;
        return renderer;
    }

    // The camera render of the three systems on the current device: their geometry, their nodes
    // and each node's draw with the material's pass. The number of draws the device counted.
    int RenderScene(GfxDevice& device)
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
        int drawn = 0;
        for (size_t i = 0; i < m_Renderers.size(); ++i)
        {
            const int index = queue.GetSize();
            if (!callbacks.prepare(*m_Renderers[i], queue.GetNodes(), index, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
            {
                ADD_FAILURE() << kScene[i].name << " made no node";
                continue;
            }
            queue.SetSize(index + 1);
            reinterpret_cast<void (*)(const RenderNode*, int, uint32_t, int)>(queue.GetNodes()[index].singleDrawCallback)(queue.GetNodes(), index,
                                                                                                                    uint32_t(std::max(channels, 0)), 0);
            ++drawn;
        }
        EXPECT_EQ(drawn, 3);
        queue.Clear(false);
        return drawn;
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Octahedron = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    bool m_HadRegistry = false;
    std::vector<ParticleSystemRenderer*> m_Renderers;
};

TEST_F(ParticleFramesOnMesa, BillboardsStretchedAndMeshParticlesShowInTheirPlaces)
{
    GfxDeviceGLES& device = *m_Mesa->device;
    device.BeginFrame();
    RenderTexture::SetBackBufferActive();
    device.SetViewport(GfxDisplayRect{0, 0, kWidth, kHeight});
    device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const int drawsBefore = device.GetFrameStats().drawCalls;
    RenderScene(device);
    const int draws = device.GetFrameStats().drawCalls - drawsBefore;
    std::vector<uint8_t> rows(size_t(kWidth) * size_t(kHeight) * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kWidth, kHeight, rows.data()));
    device.EndFrame();
    const RGBAImage frame = RGBAImage::FromBottomUpRows(kWidth, kHeight, rows.data());
    EXPECT_TRUE(MatchesReference(frame, ZELKO_PARTICLE_REFERENCES_FOLDER "/ParticleTestScene.png"));

    // Each lit pixel is of one system's colour and inside that system's reach; each system shows.
    int lit[3] = {0, 0, 0};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            const float wx = (float(x) + 0.5f) / kWidth * 2.0f * kHalfWidth - kHalfWidth;
            const float wy = kHalfHeight - (float(y) + 0.5f) / kHeight * 2.0f * kHalfHeight;
            int owner = -1;
            for (int s = 0; s < 3; ++s)
                if (p[kScene[s].channel] > 0)
                    owner = s;
            ASSERT_GE(owner, 0);
            const SceneSystem& s = kScene[owner];
            EXPECT_EQ(int(p[0] > 0) + int(p[1] > 0) + int(p[2] > 0), 1) << "pixel " << x << ", " << y;
            EXPECT_LE(std::fabs(wx - s.x), s.reach + 0.05f) << s.name << " at pixel " << x << ", " << y;
            EXPECT_LE(std::fabs(wy), s.reach + 0.05f) << s.name << " at pixel " << x << ", " << y;
            ++lit[owner];
        }
    for (int s = 0; s < 3; ++s)
        EXPECT_GE(lit[s], 40) << kScene[s].name;
    const uint8_t* corner = frame.At(0, 0);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);

    // The same scene over the recording device: as many draws as the ranges it was handed.
    RecordingGfxDevice recording;
    {
        GfxDeviceScope scope(recording);
        RenderScene(recording);
    }
    size_t recorded = 0;
    for (const RecordingGfxDevice::DynamicDraw& draw : recording.GetDynamicDraws())
        recorded += draw.ranges.size();
    EXPECT_EQ(size_t(draws), recorded);
    EXPECT_EQ(recorded, 3u);
}
}
