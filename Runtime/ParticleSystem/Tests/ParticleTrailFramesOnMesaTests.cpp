// Trails and ribbons drawn on Mesa through the particle renderer's camera callback, its render
// nodes and the nodes' trail draws with the renderer's second material: above, one red particle
// that crossed the view left to right pulling a straight trail; below, a blue ribbon joining six
// resting particles by age in a zigzag, seen by an orthographic camera over a black clear colour.
// Besides the reference, checks that trust none: pixels along the straight trail computed here
// (lit on its line, dark beside it), and the strips handed to the recording device (stride 24 and
// the vertex counts the trail rules give).
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/ParticleSystem/Tests/ParticleMesaScene.h"
#include "Runtime/Transform/Transform.h"

namespace trail_frames
{
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr int kFrames = 15;
// The trail: from x = -3 at 6 units a second along y = 1.5, 0.4 wide.
constexpr float kTrailY = 1.5f, kTrailStart = -3.0f, kTrailSpeed = 6.0f, kTrailWidth = 0.4f;
constexpr int kRibbonParticles = 6;

class ParticleTrailFramesOnMesa : public ParticleMesaScene
{
protected:
    void SetUp() override
    {
        ParticleMesaScene::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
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

    uint64_t m_TrailPoints = 0;
};

TEST_F(ParticleTrailFramesOnMesa, TrailsAndRibbonsDrawAsCameraFacingStrips)
{
    const RGBAImage frame = RenderFrame([this](GfxDeviceGLES& device) { EXPECT_EQ(RenderScene(device, 1), 2); });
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
        EXPECT_EQ(RenderScene(recording, 1), 2);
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
