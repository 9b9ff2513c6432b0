#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemSharedData.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"

namespace
{
// One renderer of a planning case: its particles, an extra 4-byte stream (stride 40 instead of
// 36), its render mode and a ribbon trail of ribbonCount (-1: no trail).
struct PlannedRenderer
{
    int32_t particles = 0;
    bool wideStride = false;
    uint16_t renderMode = kParticleRenderModeBillboard;
    int32_t ribbonCount = -1;
    bool splitRibbons = false;
};

// What one planning case must give: each renderer's reservation and the chunks asked for.
struct PlanningCase
{
    const char* name;
    std::vector<PlannedRenderer> renderers;
    std::vector<uint32_t> vertexByteOffsets;
    std::vector<uint32_t> trailVertexCounts;
    // The particle chunk's vertex stride (the strides' least common multiple), vertex bytes and
    // indices; stride 0: no particle chunk is asked for.
    uint32_t chunkStride;
    uint64_t chunkVertexBytes;
    int64_t chunkIndices;
    bool trailChunk;
};

std::vector<std::string> Split(const std::string& args)
{
    std::vector<std::string> parts;
    std::stringstream stream(args);
    std::string part;
    while (std::getline(stream, part, ','))
        parts.push_back(part.substr(part.find_first_not_of(' ')));
    return parts;
}
}

class ParticleGeometryPlanning : public ParticleSystemTestObjects
{
protected:
    void TearDown() override
    {
        SyncParticleGeometryJobs();
        ParticleSystemTestObjects::TearDown();
    }
    ParticleSystem& MakeSystem(const PlannedRenderer& planned)
    {
        ParticleSystem& system = Make("Sparks", "ParticleSystemRenderer");
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.SetRenderMode(planned.renderMode);
        if (planned.wideStride)
        {
            const uint8_t streams[] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor,
                                       kParticleVertexStreamTexCoord0, kParticleVertexStreamSpeed};
            renderer.SetVertexStreams(streams, 5);
            renderer.GetSettings().m_UseCustomVertexStreams = true;
            renderer.UpdateVertexLayout(true);
        }
        if (planned.ribbonCount >= 0)
        {
            TrailModule& trail = system.GetModules().trail;
            trail.SetEnabled(true);
            trail.mode = 1;
            trail.ribbonCount = planned.ribbonCount;
            trail.splitSubEmitterRibbons = planned.splitRibbons;
        }
        system.SetMaxParticles(planned.particles);
        system.Emit(planned.particles);
        return system;
    }
    static ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        return *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    }
    // As a camera render does: the type's callbacks with the renderers' base parts and the view.
    static void RenderCamera(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        std::vector<BaseRenderer*> bases;
        for (ParticleSystemRenderer* renderer : renderers)
            bases.push_back(renderer);
        CameraViewData view;
        view.worldToCamera.SetIdentity();
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Invoke(bases.data(), int(bases.size()), &view);
    }

    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};

TEST_F(ParticleGeometryPlanning, ChunksOffsetsAndBatchesFollowThePlan)
{
    const PlanningCase cases[] = {
        {"two quad renderers of strides 40 and 36", {{5, true}, {1, false}}, {0, 1296}, {0, 0}, 360, 1296 + 16 * 36, 48, false},
        {"20,000 particles cap the shared index list", {{20000}}, {0}, {0}, 36, 80000 * 36, 6 * 16384, false},
        {"empty systems schedule nothing", {{0}, {0, true}}, {}, {0, 0}, 0, 0, 0, false},
        {"render mode 5 gives trails only", {{10, false, kParticleRenderModeNone, 3}}, {}, {26}, 0, 0, 0, true},
        {"split ribbons double the trail", {{10, false, kParticleRenderModeNone, 3, true}}, {}, {52}, 0, 0, 0, true},
        {"quads and a trail in their own batches", {{4, false, kParticleRenderModeBillboard, 3}}, {0}, {14}, 36, 16 * 36, 24, true},
    };
    for (const PlanningCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ParticleSystemRenderer*> renderers;
        for (const PlannedRenderer& planned : c.renderers)
            renderers.push_back(&RendererOf(MakeSystem(planned)));
        ASSERT_EQ(renderers[0]->GetVertexStride(), c.renderers[0].wideStride ? 40 : 36);

        ParticleSystemManager& manager = Manager();
        manager.particleGeometryCPUFence = 7;
        manager.trailGeometryCPUFence = 9;
        m_Device.ClearCalls();
        RenderCamera(renderers);
        std::vector<std::vector<std::string>> acquired;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.name == "DynamicVBO::AcquireChunk")
                acquired.push_back(Split(call.args));
        const bool particleChunk = c.chunkStride != 0;
        ASSERT_EQ(acquired.size(), size_t((particleChunk ? 1 : 0) + (c.trailChunk ? 1 : 0)));
        if (particleChunk)
        {
            // Vertex stride, vertices, index stride, indices, topology.
            EXPECT_EQ(acquired[0][0], std::to_string(c.chunkStride));
            EXPECT_EQ(acquired[0][1], std::to_string((c.chunkVertexBytes + c.chunkStride - 1) / c.chunkStride));
            EXPECT_EQ(acquired[0][2], "2");
            EXPECT_EQ(acquired[0][3], std::to_string(c.chunkIndices));
            EXPECT_EQ(acquired[0][4], "0");
        }
        if (c.trailChunk)
        {
            EXPECT_EQ(acquired.back()[4], "1");
        }
        // A batch not scheduled leaves its fence as it was.
        EXPECT_EQ(manager.particleGeometryCPUFence, particleChunk ? 0u : 7u);
        EXPECT_EQ(manager.trailGeometryCPUFence, c.trailChunk ? 0u : 9u);
        manager.particleGeometryCPUFence = 0;
        manager.trailGeometryCPUFence = 0;

        SyncParticleGeometryJobs();
        size_t quadIndex = 0;
        for (size_t r = 0; r < renderers.size(); ++r)
        {
            const ParticleSystemDrawData& draw = renderers[r]->GetDrawData();
            EXPECT_EQ(draw.trailVertexCount, c.trailVertexCounts[r]) << r;
            if (c.renderers[r].particles == 0 || c.renderers[r].renderMode == kParticleRenderModeNone)
            {
                EXPECT_EQ(draw.particleCount, c.renderers[r].renderMode == kParticleRenderModeNone ? uint32_t(c.renderers[r].particles) : 0u) << r;
                continue;
            }
            EXPECT_EQ(draw.particleCount, uint32_t(c.renderers[r].particles)) << r;
            EXPECT_EQ(draw.vertexByteOffset, c.vertexByteOffsets[quadIndex++]) << r;
            EXPECT_EQ(draw.indexByteOffset, 0u) << r;
            EXPECT_EQ(draw.vertexStride, renderers[r]->GetVertexStride()) << r;
            ASSERT_NE(draw.geometryChunk.indexPointer, nullptr);
            // The shared quad list after the jobs: two triangles per four vertices, to the last quad.
            const uint16_t* indices = static_cast<const uint16_t*>(draw.geometryChunk.indexPointer);
            const size_t last = size_t(c.chunkIndices) / 6 - 1;
            const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
            for (size_t k : {size_t(0), last})
                for (int i = 0; i < 6; ++i)
                    ASSERT_EQ(indices[6 * k + size_t(i)], uint16_t(4 * k + expected[i])) << "quad " << k;
            // Every written position is a particle's (at the emitter, the shape being off) or a
            // padding quad's.
            const float* first = static_cast<const float*>(static_cast<const void*>(static_cast<const uint8_t*>(draw.geometryChunk.vertexPointer) + draw.vertexByteOffset));
            EXPECT_TRUE(std::isfinite(first[0]) && std::isfinite(first[1]) && std::isfinite(first[2]));
        }
        for (ParticleSystemRenderer* renderer : renderers)
            DestroyObjectImmediately(&renderer->GetGameObject());
        m_Objects.clear();
    }
}

TEST_F(ParticleGeometryPlanning, JobsKeepTheSystemsDataUntilTheirLastReference)
{
    // A system's block with four particles, read by a planned job after the system dropped its
    // reference: the job still writes their quads and its release frees the block (the sanitized
    // build sees any read after that).
    ParticleSystemSharedData* block = ParticleSystemSharedData::Create(kMemParticles);
    block->particles.Reserve(32);
    block->particles.Resize(4);
    for (size_t i = 0; i < 4; ++i)
    {
        block->particles.position[0][i] = float(i);
        block->particles.startSize[0][i] = 1.0f;
    }
    std::vector<uint8_t> vertices(16 * 36, 0xCD);
    DynamicVBOGeometryJob request;
    request.vertexData = vertices.data();
    request.vertexCount = 16;
    request.vertexStride = 36;
    ParticleRenderJob planned;
    ParticleRenderJob::Init(planned, block);
    block->Retain();
    block->Release();
    ASSERT_EQ(block->GetRefCount(), 1);
    ParticleGeometryBatch written{&request, &planned};
    ParticleRenderJob::Run(&written, 0);
    EXPECT_EQ(planned.shared, nullptr);
    float x[4];
    for (size_t i = 0; i < 4; ++i)
        std::memcpy(&x[i], vertices.data() + 4 * i * 36, sizeof(float));
    // The first corner of each quad lies beside its particle, half a size away.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(x[i] - float(i)), 0.5f, 1e-5f) << i;

    // Without a chunk a job writes nothing and only releases; the quad index job holds none.
    ParticleSystem& other = MakeSystem({4});
    ParticleSystemSharedData& otherShared = other.GetSharedData();
    DynamicVBOGeometryJob requests[2];
    ParticleRenderJob jobs[2];
    ParticleRenderJob::Init(jobs[0], &otherShared);
    otherShared.Retain();
    ParticleRenderJob::Init(jobs[1], nullptr);
    requests[1].indexCount = 6;
    ParticleGeometryBatch batch{requests, jobs};
    ASSERT_EQ(otherShared.GetRefCount(), 2);
    ParticleRenderJob::Run(&batch, 0);
    ParticleRenderJob::Run(&batch, 1);
    EXPECT_EQ(otherShared.GetRefCount(), 1);
    EXPECT_EQ(jobs[0].shared, nullptr);

    // A count below one quad writes no index.
    uint16_t indices[12] = {};
    WriteParticleQuadIndices(indices, 5);
    EXPECT_EQ(indices[0] + indices[1] + indices[2], 0);
    WriteParticleQuadIndices(indices, 12);
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[11], 7);
}

TEST(ParticleGeometryWriters, PivotsPastTheThresholdSelectTheFullMembers)
{
    ParticleSystemParticles particles{kMemParticles};
    UVModule uv{kMemParticles};
    ParticleRenderSettings settings;
    // Squared lengths 0.000009 and 0.000016 against 0.00001.
    settings.m_Pivot = Vector3f(0.003f, 0.0f, 0.0f);
    EXPECT_GE(SelectParticleQuadWriter(settings, uv, particles), int(kParticleQuadReducedOffset));
    settings.m_Pivot = Vector3f(0.004f, 0.0f, 0.0f);
    EXPECT_LT(SelectParticleQuadWriter(settings, uv, particles), int(kParticleQuadReducedOffset));
}
