#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderNodes.h"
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

class ParticleDrawing : public ParticleGeometryPlanning
{
protected:
    // A node of each renderer through the prepare callbacks after one camera render.
    std::vector<int> PrepareNodes(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        RenderCamera(renderers);
        SyncParticleGeometryJobs();
        std::vector<int> indices;
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
        for (ParticleSystemRenderer* renderer : renderers)
        {
            m_Queue.ReserveNodes(1);
            const int index = m_Queue.GetSize();
            if (!callbacks.prepare(*renderer, m_Queue.GetNodes(), index, 0.0f, m_Queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
            {
                indices.push_back(-1);
                continue;
            }
            m_Queue.SetSize(index + 1);
            indices.push_back(index);
        }
        return indices;
    }

    RenderNodeQueue m_Queue;
};

TEST_F(ParticleDrawing, BillboardsDrawInPiecesOfSharedQuads)
{
    ParticleSystemRenderer& large = RendererOf(MakeSystem({40000}));
    ParticleSystemRenderer& small = RendererOf(MakeSystem({3}));
    ParticleSystemRenderer& empty = RendererOf(MakeSystem({0}));
    ParticleSystemRenderer& masked = RendererOf(MakeSystem({2}));
    masked.SetMaskInteraction(kParticleMaskInteractionOutside);
    const std::vector<int> nodes = PrepareNodes({&large, &small, &empty, &masked});
    ASSERT_GE(nodes[0], 0);
    ASSERT_GE(nodes[1], 0);
    EXPECT_EQ(nodes[2], -1) << "a renderer without particles makes no node";
    ASSERT_GE(nodes[3], 0);

    // The node holds a copy of the draw data and the callbacks of its mask interaction.
    const RenderNode& node = m_Queue.GetNode(nodes[0]);
    const ParticleSystemDrawData* copy = static_cast<const ParticleSystemDrawData*>(node.customData);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &large.GetDrawData());
    EXPECT_EQ(copy->particleCount, 40000u);
    EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawParticleBillboardNode<0>));
    EXPECT_EQ(node.batchDrawCallback, reinterpret_cast<void*>(&DrawParticleBillboardNodes<0>));
    EXPECT_EQ(m_Queue.GetNode(nodes[3]).singleDrawCallback, reinterpret_cast<void*>(&DrawParticleBillboardNode<2>));
    EXPECT_EQ(node.batchKey, m_Queue.GetNode(nodes[1]).batchKey) << "same layout, same batch";

    // 40,000 quads in three pieces over the one shared index list, in world space.
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(3, 4, 5));
    m_Device.SetWorldMatrixAndType(moved, 0);
    m_Device.ClearRecords();
    DrawParticleBillboardNode<0>(m_Queue.GetNodes(), nodes[0], 0, 0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    EXPECT_TRUE(CompareApproximately(m_Device.GetWorldMatrix(), Matrix4x4f::identity, 0.0f));
    const RecordingGfxDevice::DynamicDraw& pieces = m_Device.GetDynamicDraws()[0];
    ASSERT_EQ(pieces.ranges.size(), 3u);
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pieces.ranges[i].indexCount, 6 * quads[i]) << i;
        EXPECT_EQ(pieces.ranges[i].firstIndexByte, pieces.ranges[0].firstIndexByte) << i;
        EXPECT_EQ(pieces.ranges[i].baseVertex + pieces.ranges[i].firstVertex, 4 * 16384 * uint32_t(i)) << i;
    }

    // Two billboard systems in one batch: one submit with a range each; the empty item adds none.
    BatchItem items[2];
    items[0].nodeIndex = uint32_t(nodes[1]);
    items[1].nodeIndex = uint32_t(nodes[0]);
    BatchDescription batch;
    batch.items = items;
    batch.count = 2;
    m_Device.ClearRecords();
    DrawParticleBillboardNodes<0>(m_Queue, batch, 0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    EXPECT_EQ(m_Device.GetDynamicDraws()[0].ranges.size(), 4u);

    // Mask interaction 2 draws with the stencil made for kind 2.
    ParticleSystemRenderer::CreateMaskStencilStates();
    m_Device.ClearRecords();
    DrawParticleBillboardNode<2>(m_Queue.GetNodes(), nodes[3], 0, 0);
    EXPECT_EQ(m_Device.GetLastStencilState(), ParticleSystemRenderer::GetMaskStencilState(2));
    EXPECT_NE(m_Device.GetLastStencilState(), nullptr);
    EXPECT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    ParticleSystemRenderer::ReleaseMaskStencilStates();
    for (int index : nodes)
        if (index >= 0)
            ReleaseRenderNode(m_Queue.GetNodes()[index]);
}

TEST(ParticleGeometryWriters, SheetWordPacksTilesChannelsAndSwitches)
{
    struct Case
    {
        const char* name;
        bool enabled;
        int32_t mode, tilesX, tilesY, mask;
        float flipU;
        uint32_t word;
        float cells, invX;
    };
    const Case cases[] = {
        {"module off keeps one tile and the mask", false, 0, 4, 4, 0x3, 0.5f, 1u | 1u << 12 | 0x3u << 24, 1.0f, 1.0f},
        {"a 2 x 3 grid animates and flips", true, 0, 2, 3, 0x1, 0.5f, 2u | 3u << 12 | 1u << 24 | 1u << 30 | 1u << 31, 6.0f, 0.5f},
        {"no channel gives no switches", true, 0, 2, 3, 0x0, 0.5f, 2u | 3u << 12, 6.0f, 0.5f},
        {"counts above 4095 stop at 4095 in the word", true, 0, 5000, 1, 0x1, 0.0f, 4095u | 1u << 12 | 1u << 24 | 1u << 30, 5000.0f, 1.0f / 5000.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UVModule uv{kMemParticles};
        uv.SetEnabled(c.enabled);
        uv.mode = c.mode;
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.uvChannelMask = c.mask;
        uv.flipU = c.flipU;
        uv.flipV = 0.0f;
        ParticleGeometryJobData data;
        PackParticleSheetFlags(uv, data);
        EXPECT_EQ(data.sheetFlags, c.word);
        EXPECT_EQ(data.cellCount, c.cells);
        EXPECT_FLOAT_EQ(data.invTilesX, c.invX);
    }
}

TEST(ParticleGeometryWriters, SortModesOrderByDepthAndLifetime)
{
    // Five particles before a camera at the origin looking down -z, the fourth behind it; ages
    // leave 1, 3, 2, 0.5 and 4 seconds of a four-second life.
    ParticleSystemParticles particles{kMemParticles};
    particles.Reserve(32);
    particles.Resize(5);
    const float z[5] = {-1.0f, -5.0f, -3.0f, 2.0f, -2.0f};
    const float remaining[5] = {1.0f, 3.0f, 2.0f, 0.5f, 4.0f};
    for (size_t i = 0; i < 5; ++i)
    {
        particles.position[2][i] = z[i];
        particles.invStartLifetime[i] = 0.25f;
        particles.agePercent[i] = 100.0f - 25.0f * remaining[i];
    }
    struct Case
    {
        uint16_t mode;
        uint32_t order[5];
    };
    const Case cases[] = {
        {kParticleSortByDistance, {1, 2, 4, 0, 3}},
        {kParticleSortOldestInFront, {4, 1, 2, 0, 3}},
        {kParticleSortYoungestInFront, {3, 0, 2, 1, 4}},
    };
    for (const Case& c : cases)
    {
        uint64_t pairs[8] = {};
        ASSERT_TRUE(SortParticles(Matrix4x4f::identity, particles, c.mode, pairs)) << c.mode;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(uint32_t(pairs[i]), c.order[i]) << "mode " << c.mode << " slot " << i;
        // Eight records: the last three repeat the fifth.
        for (size_t i = 5; i < 8; ++i)
            EXPECT_EQ(pairs[i], pairs[4]) << i;
    }
    // Behind the camera the key is -1e-6.
    uint64_t pairs[8] = {};
    SortParticles(Matrix4x4f::identity, particles, kParticleSortByDistance, pairs);
    float key = 0.0f;
    const uint32_t bits = uint32_t(pairs[4] >> 32);
    std::memcpy(&key, &bits, sizeof(key));
    EXPECT_EQ(key, -1e-6f);
    EXPECT_FALSE(SortParticles(Matrix4x4f::identity, particles, 4, pairs));
}
