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
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/ParticleSystem/Tests/ParticleMesaScene.h"
#include "Runtime/Transform/Transform.h"

namespace particle_frames
{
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

class ParticleFramesOnMesa : public ParticleMesaScene
{
protected:
    void SetUp() override
    {
        ParticleMesaScene::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Octahedron = MakeOctahedronMesh(0.5f);
        m_Objects.insert(m_Objects.begin(), m_Octahedron->GetInstanceID());
        for (const SceneSystem& s : kScene)
            m_Renderers.push_back(&MakeSystem(s));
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

    Mesh* m_Octahedron = nullptr;
};

TEST_F(ParticleFramesOnMesa, BillboardsStretchedAndMeshParticlesShowInTheirPlaces)
{
    int draws = 0;
    const RGBAImage frame = RenderFrame([this, &draws](GfxDeviceGLES& device) {
        const int drawsBefore = device.GetFrameStats().drawCalls;
        EXPECT_EQ(RenderScene(device, 0), 3);
        draws = device.GetFrameStats().drawCalls - drawsBefore;
    });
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
        EXPECT_EQ(RenderScene(recording, 0), 3);
    }
    size_t recorded = 0;
    for (const RecordingGfxDevice::DynamicDraw& draw : recording.GetDynamicDraws())
        recorded += draw.ranges.size();
    EXPECT_EQ(size_t(draws), recorded);
    EXPECT_EQ(recorded, 3u);
}
}
