/*
 * Checks the particle geometry path from planning to draw calls over a recording device, so no
 * real graphics device is needed. A test emits a set number of particles, runs the renderer type's
 * camera callbacks, which reserve chunks and schedule jobs, and syncs the jobs before it reads the
 * draw data or the written geometry. The drawing tests go on from there: prepare callbacks turn
 * renderers into queue nodes, and the draw callbacks turn nodes into recorded ranges. Other tests
 * call the sort, sheet packing, camera preparation and bounds functions directly with values
 * worked out by hand.
 */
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
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Transform/Transform.h"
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
    // Adds the speed stream to the position, normal, colour and texture coordinate streams. Mixed
    // strides in one case force the planner to align each renderer's start to its own stride.
    bool wideStride = false;
    uint16_t renderMode = kParticleRenderModeBillboard;
    // Zero would still switch the trail on, because MakeSystem tests for >= 0; a negative count
    // leaves the trail module untouched.
    int32_t ribbonCount = -1;
    bool splitRibbons = false;
};

// What one planning case must give: each renderer's reservation and the chunks asked for.
struct PlanningCase
{
    const char* name;
    // One camera render covers all of these together, in this order, so later renderers are placed
    // behind earlier ones in the same chunk.
    std::vector<PlannedRenderer> renderers;
    // Holds entries just for renderers that draw quads, in their order. Empty renderers and those
    // in mode None have no entry, so this list can be shorter than the renderer list.
    std::vector<uint32_t> vertexByteOffsets;
    // Holds one entry per renderer, zero where it has no trail. The expected values fit 2 *
    // (particles + ribbons): 2 * (10 + 3) = 26 and 2 * (4 + 3) = 14, and split ribbons double the
    // first to 52.
    std::vector<uint32_t> trailVertexCounts;
    // The particle chunk's vertex stride (the strides' least common multiple), vertex bytes and
    // indices; stride 0: no particle chunk is asked for.
    uint32_t chunkStride;
    // Counts the gap put in to align a renderer to its stride, and the quads added by rounding
    // each particle count up to a multiple of four.
    uint64_t chunkVertexBytes;
    // Six for each quad of the largest renderer, not of the sum, since the renderers share one
    // list. It stops at 16384 quads, whose 65536 vertices are as many as a 16-bit index can reach.
    int64_t chunkIndices;
    bool trailChunk;
};
}

// Fixture that builds systems from a PlannedRenderer and renders them as a camera would. The
// device is declared before the scope that installs it, so the scope ends first and never outlives
// its device.
class ParticleGeometryPlanning : public ParticleSystemTestObjects
{
protected:
    void TearDown() override
    {
        // Jobs may still be reading particle data and writing vertices, so they have to finish
        // before the base class takes the test objects down.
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
            // The streams, the custom stream switch and the layout update go together: the stride
            // that the planner reads comes from the updated layout, and the planning test asserts
            // 40 for it.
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
        // The limit is set to the same number that is emitted next, so the system ends up holding
        // exactly the planned count, even for the 40,000 particle case.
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
        // Each pointer is converted on its own because an array of derived pointers can't be
        // passed as an array of base pointers; the conversion may change the address.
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
    // In the first case 5 particles round up to 8, giving 32 vertices of 40 bytes, or 1280 bytes.
    // The next multiple of 36 is 1296, where the second renderer starts; its single particle
    // rounds up to 4, which adds 16 * 36 = 576 bytes. The total is 1872. The larger renderer's 8
    // quads need 48 indices, and the least common multiple of 40 and 36 is 360.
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
        // Marker values that differ from each other and from zero, so the checks below can tell a
        // fence that was overwritten from one that was left alone.
        manager.particleGeometryCPUFence = 7;
        manager.trailGeometryCPUFence = 9;
        // Cleared after the systems are made and just before the render, so the acquire calls
        // counted below all belong to this render.
        m_Device.ClearCalls();
        RenderCamera(renderers);
        std::vector<std::vector<std::string>> acquired;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.name == "DynamicVBO::AcquireChunk")
                acquired.push_back(SplitRecordedArgs(call.args));
        // A chunk is acquired once per kind for the whole render, however many renderers use it.
        // When both kinds are present the particle chunk comes first, which is why the trail's is
        // read with back().
        const bool particleChunk = c.chunkStride != 0;
        ASSERT_EQ(acquired.size(), size_t((particleChunk ? 1 : 0) + (c.trailChunk ? 1 : 0)));
        if (particleChunk)
        {
            // Vertex stride, vertices, index stride, indices, topology.
            EXPECT_EQ(acquired[0][0], std::to_string(c.chunkStride));
            // The chunk is asked for in whole vertices of the common stride, so the bytes are
            // rounded up: 1872 bytes at 360 give 6 vertices, not 5.
            EXPECT_EQ(acquired[0][1], std::to_string((c.chunkVertexBytes + c.chunkStride - 1) / c.chunkStride));
            EXPECT_EQ(acquired[0][2], "2");
            EXPECT_EQ(acquired[0][3], std::to_string(c.chunkIndices));
            EXPECT_EQ(acquired[0][4], "0");
        }
        if (c.trailChunk)
        {
            // The trail chunk has another topology value than the particle chunk's 0, which also
            // proves that the two calls weren't swapped.
            EXPECT_EQ(acquired.back()[4], "1");
        }
        // A batch not scheduled leaves its fence as it was.
        EXPECT_EQ(manager.particleGeometryCPUFence, particleChunk ? 0u : 7u);
        EXPECT_EQ(manager.trailGeometryCPUFence, c.trailChunk ? 0u : 9u);
        // The markers don't belong to any real job, so they are taken out before the sync gets to
        // see the fences.
        manager.particleGeometryCPUFence = 0;
        manager.trailGeometryCPUFence = 0;

        // The draw data and the index list below are filled by the jobs, so nothing may be read
        // before this call returns.
        SyncParticleGeometryJobs();
        // Advances only past renderers that have quads, in step with the shorter list of expected
        // offsets.
        size_t quadIndex = 0;
        for (size_t r = 0; r < renderers.size(); ++r)
        {
            const ParticleSystemDrawData& draw = renderers[r]->GetDrawData();
            EXPECT_EQ(draw.trailVertexCount, c.trailVertexCounts[r]) << r;
            if (c.renderers[r].particles == 0 || c.renderers[r].renderMode == kParticleRenderModeNone)
            {
                // Mode None still reports its live particles although it writes no quads. The
                // trail drawing depends on that number: AddTrailRanges adds nothing for a node
                // whose particle count is zero.
                EXPECT_EQ(draw.particleCount, c.renderers[r].renderMode == kParticleRenderModeNone ? uint32_t(c.renderers[r].particles) : 0u) << r;
                continue;
            }
            EXPECT_EQ(draw.particleCount, uint32_t(c.renderers[r].particles)) << r;
            EXPECT_EQ(draw.vertexByteOffset, c.vertexByteOffsets[quadIndex++]) << r;
            // Renderers differ in where their vertices start, not in their indices: each reads the
            // shared list from its beginning.
            EXPECT_EQ(draw.indexByteOffset, 0u) << r;
            EXPECT_EQ(draw.vertexStride, renderers[r]->GetVertexStride()) << r;
            ASSERT_NE(draw.geometryChunk.indexPointer, nullptr);
            // The shared quad list after the jobs: two triangles per four vertices, to the last quad.
            const uint16_t* indices = static_cast<const uint16_t*>(draw.geometryChunk.indexPointer);
            // For 48 indices this is quad 7, which starts at vertex 28. For the capped list it is
            // quad 16383, whose highest index is 4 * 16383 + 3 = 65535, the last value that fits
            // in 16 bits.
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
        // The systems go away with their case, and the fixture's object list is emptied with them,
        // so the next case plans just its own renderers and teardown finds no stale entries.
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
    // Sixteen vertices for four quads. The fill pattern reads as a float of about -4.3e8, so a
    // quad that was not written can't pass the position check below.
    std::vector<uint8_t> vertices(16 * 36, 0xCD);
    DynamicVBOGeometryJob request;
    request.vertexData = vertices.data();
    request.vertexCount = 16;
    request.vertexStride = 36;
    ParticleRenderJob planned;
    // Init stores the block without taking a reference, so the planner must retain it for the job.
    // The count goes from 1 to 2 with Retain and back to 1 when the system's own reference is
    // dropped, leaving the job as the last holder.
    ParticleRenderJob::Init(planned, block);
    block->Retain();
    block->Release();
    ASSERT_EQ(block->GetRefCount(), 1);
    // Requests and jobs are parallel arrays: the index given to Run picks the same entry in both.
    ParticleGeometryBatch written{&request, &planned};
    ParticleRenderJob::Run(&written, 0);
    // Run drops its reference and clears the pointer. The block is gone from here on, so the
    // checks that follow read just the vertex buffer and the test must not touch the block again.
    EXPECT_EQ(planned.shared, nullptr);
    float x[4];
    // Steps four vertices at a time to the first corner of each quad, where the position's x is
    // the first float. The buffer is raw bytes, so the value is copied out and not read through a
    // cast pointer.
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
    // This request keeps its default, empty vertex data, which stands for a chunk that could not
    // be had. The reference must still be given back or the system's block would leak: the count
    // goes from 2 to 1.
    ParticleRenderJob::Init(jobs[0], &otherShared);
    otherShared.Retain();
    ParticleRenderJob::Init(jobs[1], nullptr);
    // Indices are asked for but there is no memory to write them to, so the run must cope with
    // both a null block and a null destination.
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
    // Five indices are less than the six of one quad, so the zeros remain. A written quad would
    // have left 0 + 1 + 2 = 3 here.
    EXPECT_EQ(indices[0] + indices[1] + indices[2], 0);
    WriteParticleQuadIndices(indices, 12);
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[11], 7);
}

// Writers numbered from kParticleQuadReducedOffset up are the reduced ones, which serve pivots too
// short to matter. The limit applies to the squared length, so it lies at a pivot of about
// 0.00316, between the two values tried.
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

// Adds a node queue to the planning fixture, so that tests can follow a renderer from its camera
// render to the recorded draws.
class ParticleDrawing : public ParticleGeometryPlanning
{
protected:
    // A node of each renderer through the prepare callbacks after one camera render.
    std::vector<int> PrepareNodes(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        RenderCamera(renderers);
        // The prepare callbacks copy the draw data into the node, so the jobs are finished first.
        SyncParticleGeometryJobs();
        std::vector<int> indices;
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
        for (ParticleSystemRenderer* renderer : renderers)
        {
            // The callback writes to the slot just past the current size, so room must exist
            // before it runs. The size grows only on success; a refused renderer leaves its slot
            // free for the next one.
            m_Queue.ReserveNodes(1);
            const int index = m_Queue.GetSize();
            if (!callbacks.prepare(*renderer, m_Queue.GetNodes(), index, 0.0f, m_Queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
            {
                // Keeps the result in step with the renderer list, so a caller can use a
                // renderer's position to find its node.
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
    // All four renderers share one camera render and so one chunk, which the batch below relies on
    // to merge its draws into one submit.
    const std::vector<int> nodes = PrepareNodes({&large, &small, &empty, &masked});
    ASSERT_GE(nodes[0], 0);
    ASSERT_GE(nodes[1], 0);
    EXPECT_EQ(nodes[2], -1) << "a renderer without particles makes no node";
    ASSERT_GE(nodes[3], 0);

    // The node holds a copy of the draw data and the callbacks of its mask interaction.
    const RenderNode& node = m_Queue.GetNode(nodes[0]);
    const ParticleSystemDrawData* copy = static_cast<const ParticleSystemDrawData*>(node.customData);
    ASSERT_NE(copy, nullptr);
    // The node must own its copy, since the renderer's draw data may change with another camera
    // render before the node is drawn.
    EXPECT_NE(copy, &large.GetDrawData());
    EXPECT_EQ(copy->particleCount, 40000u);
    EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawParticleBillboardNode<0>));
    EXPECT_EQ(node.batchDrawCallback, reinterpret_cast<void*>(&DrawParticleBillboardNodes<0>));
    EXPECT_EQ(m_Queue.GetNode(nodes[3]).singleDrawCallback, reinterpret_cast<void*>(&DrawParticleBillboardNode<2>));
    EXPECT_EQ(node.batchKey, m_Queue.GetNode(nodes[1]).batchKey) << "same layout, same batch";

    // 40,000 quads in three pieces over the one shared index list, in world space.
    Matrix4x4f moved;
    // A world matrix other than identity is set on purpose: the vertices are already in world
    // space, so the draw has to replace it or the particles would move by (3, 4, 5).
    moved.SetTranslate(Vector3f(3, 4, 5));
    m_Device.SetWorldMatrixAndType(moved, 0);
    m_Device.ClearRecords();
    DrawParticleBillboardNode<0>(m_Queue.GetNodes(), nodes[0], 0, 0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    EXPECT_TRUE(CompareApproximately(m_Device.GetWorldMatrix(), Matrix4x4f::identity, 0.0f));
    const RecordingGfxDevice::DynamicDraw& pieces = m_Device.GetDynamicDraws()[0];
    ASSERT_EQ(pieces.ranges.size(), 3u);
    // 2 * 16384 + 7232 = 40,000. Each piece starts again at the first index and moves its base by
    // 65536 vertices, which is how 16-bit indices reach all 160,000 vertices.
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pieces.ranges[i].indexCount, 6 * quads[i]) << i;
        EXPECT_EQ(pieces.ranges[i].firstIndexByte, pieces.ranges[0].firstIndexByte) << i;
        EXPECT_EQ(pieces.ranges[i].baseVertex + pieces.ranges[i].firstVertex, 4 * 16384 * uint32_t(i)) << i;
    }

    // Two billboard systems in one batch: one submit with a range each; the empty item adds none.
    BatchItem items[2];
    // The small system comes first and gives one range; the large one gives three, hence four in
    // one draw.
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
    // Without this check the comparison above would also pass if both states were null.
    EXPECT_NE(m_Device.GetLastStencilState(), nullptr);
    EXPECT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    ParticleSystemRenderer::ReleaseMaskStencilStates();
    // Nodes hold allocated draw data and have to be released; entries of -1 never got a node.
    for (int index : nodes)
        if (index >= 0)
            ReleaseRenderNode(m_Queue.GetNodes()[index]);
}

// The word holds the column count in bits 0 to 11, the row count from bit 12 and the channel mask
// from bit 24. Bit 30 is set when the module is on and the mask isn't empty; bit 31 needs a flip
// chance as well.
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
        // Cell count and inverse come from the full tile count, not from the one capped for the
        // word: with 5000 columns the word says 4095, yet the cell count stays 5000.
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
    // By distance the farthest is drawn first: -5, -3, -2, -1, then the particle behind the
    // camera. That gives the order 1, 2, 4, 0, 3.
    const float z[5] = {-1.0f, -5.0f, -3.0f, 2.0f, -2.0f};
    const float remaining[5] = {1.0f, 3.0f, 2.0f, 0.5f, 4.0f};
    for (size_t i = 0; i < 5; ++i)
    {
        particles.position[2][i] = z[i];
        particles.invStartLifetime[i] = 0.25f;
        // Age is in percent of the lifetime: with 1 second left of 4, 100 - 25 * 1 = 75. In both
        // lifetime modes the particle meant to be in front comes last, because later quads are
        // drawn over earlier ones.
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
        // Each record has the particle index in its low 32 bits and the bits of a float key in the
        // high 32. The array needs room for the count rounded up to a multiple of four, so 5
        // particles take 8 records.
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
    // Mode 4 is none of the sort modes tried above; the false result tells the caller that there
    // is no order to use.
    EXPECT_FALSE(SortParticles(Matrix4x4f::identity, particles, 4, pairs));
}

class ParticlePreparation : public ParticleSystemTestObjects
{
protected:
    // The initializers run in declaration order while the fixture is constructed, so the system
    // must stay above the renderer that is looked up on its game object.
    ParticleSystem& m_System = Make("Prepared", "ParticleSystemRenderer");
    ParticleSystemRenderer& m_Renderer = *m_System.GetGameObject().QueryComponent<ParticleSystemRenderer>();
};

TEST_F(ParticlePreparation, SizeLimitsFollowTheCameraAndAFarPlaneOfZeroLimitsNothing)
{
    // The limits are fractions of the view width. In perspective the width per unit of depth is 5
    // / 10 = 0.5, giving slopes of 0.05 and 0.25. An orthographic view has the same width at each
    // depth, so 0.1 * 5 = 0.5 and 0.5 * 5 = 2.5 go into the bases and the slopes are zero.
    m_Renderer.SetParticleSizeLimits(0.1f, 0.5f);
    struct Case
    {
        const char* name;
        bool orthographic;
        float width, farClip;
        float minBase, maxBase, minSlope, maxSlope;
    };
    const Case cases[] = {
        {"perspective: the view width per unit of depth", false, 5.0f, 10.0f, 0.0f, 0.0f, 0.05f, 0.25f},
        {"orthographic: the view width itself", true, 5.0f, 10.0f, 0.5f, 2.5f, 0.0f, 0.0f},
        {"a far plane of 0: no minimum, no maximum", false, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f},
        {"nothing wide at a far plane of 0", false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CameraViewData view;
        view.orthographic = c.orthographic;
        view.farPlaneWidth = c.width;
        // A far plane of zero can't be divided by: the result would be infinite, or not a number
        // when the width is zero too. The preparation then gives a maximum slope of -1, which
        // stands for no maximum.
        view.farClip = c.farClip;
        ParticleGeometryJobData data;
        ParticleRenderSettings settings;
        ParticleSystemRenderer::PrepareCameraData(m_Renderer, m_System, &view, data, settings);
        EXPECT_FLOAT_EQ(data.minBase, c.minBase);
        EXPECT_FLOAT_EQ(data.maxBase, c.maxBase);
        EXPECT_FLOAT_EQ(data.minSlope, c.minSlope);
        EXPECT_FLOAT_EQ(data.maxSlope, c.maxSlope);
    }
}

TEST_F(ParticlePreparation, ShapesAlignedToTheirDirectionDrawWithTheEmitterRotation)
{
    ShapeModule& shape = m_System.GetModules().shape;
    shape.SetEnabled(true);
    shape.alignToDirection = true;
    // A quarter turn about z, set straight into the state so that the test needs no simulation
    // step to produce it.
    m_System.GetState().emitterRotation = Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    CameraViewData view;
    ParticleGeometryJobData data;
    ParticleRenderSettings settings;
    ParticleSystemRenderer::PrepareCameraData(m_Renderer, m_System, &view, data, settings);
    EXPECT_EQ(settings.m_RenderAlignment, 2);
    // The alignment is overridden in the settings passed to the job. Writing it to the renderer
    // would make the change outlast this render.
    EXPECT_EQ(m_Renderer.GetSettings().m_RenderAlignment, 0) << "only the job's copy changes";
    // A quarter turn about z takes x to y.
    const Vector3f x = data.localAlignment.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
}

TEST(ParticleGeometryWriters, NormalBendFollowsTheDirectionAndTheRenderMode)
{
    // A camera turned a quarter about y: its axes differ from the world's, so each product shows.
    Matrix4x4f cameraToWorld;
    // Under this turn the camera's z axis is the world's x, and its x axis is the world's negative
    // z.
    cameraToWorld.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f), Vector3f(1.0f, 1.0f, 1.0f));
    struct Case
    {
        uint16_t mode;
        float direction;
        float factor;
        bool bent;
    };
    const Case cases[] = {
        {kParticleRenderModeBillboard, 0.0f, 0.70710677f, false},
        {kParticleRenderModeBillboard, 1.0f, 0.0f, true},
        {kParticleRenderModeHorizontal, 0.0f, 1.0f, false},
        {kParticleRenderModeHorizontal, 1.0f, 0.0f, true},
        {kParticleRenderModeVertical, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " direction " << c.direction);
        ParticleGeometryJobData data;
        data.cameraToWorld = cameraToWorld;
        // Both matrices are inputs of the preparation and have to be inverses of each other,
        // because it takes values across in both directions.
        data.worldToCamera = Matrix4x4f::InverseAffineOrIdentity(cameraToWorld);
        data.cameraVelocity = Vector3f(0.0f, 0.0f, 2.0f);
        // Converts the velocity in place, so calling it twice on the same data would turn the
        // velocity twice. With direction 1 the factor is 0 and the flat normal has unit length;
        // with direction 0 the flat normal stays zero.
        ParticleSystemRenderer::PrepareGeometryJob(data, c.mode, c.direction);
        EXPECT_NEAR(data.normalBend, c.factor, 1e-6f);
        EXPECT_NEAR(Magnitude(data.flatNormal), c.bent ? 1.0f : 0.0f, 1e-5f);
        // The camera velocity is in camera axes: world z is the camera's x after the turn.
        EXPECT_NEAR(std::fabs(data.cameraVelocity.x), 2.0f, 1e-5f);
        if (c.mode == kParticleRenderModeBillboard && c.bent)
        {
            // Billboards bend about the camera's own axis: N = (0, 0, 1) in camera axes.
            const Vector3f axis = cameraToWorld.GetAxisZ();
            EXPECT_NEAR(data.flatNormal.x, axis.x, 1e-5f);
            EXPECT_NEAR(data.flatNormal.z, axis.z, 1e-5f);
        }
        if (c.mode == kParticleRenderModeHorizontal)
        {
            // Horizontal quads lie in the world's x-z plane whatever the camera does.
            const Vector3f a1 = cameraToWorld.MultiplyVector3(data.quadAxis1);
            const Vector3f a2 = cameraToWorld.MultiplyVector3(data.quadAxis2);
            EXPECT_NEAR(a1.x, -1.0f, 1e-5f);
            EXPECT_NEAR(a2.z, 1.0f, 1e-5f);
        }
    }
}

TEST_F(ParticlePreparation, BoundsFollowTheSimulationSpaceAndTheScale)
{
    ParticleSystemState& state = m_System.GetState();
    state.minAABB = Vector3f(-1.0f, -1.0f, -1.0f);
    state.maxAABB = Vector3f(1.0f, 1.0f, 1.0f);
    // The scale is given twice because the state keeps it both inside the matrix and as a vector
    // of its own; the two must agree.
    state.localToWorld.SetScale(Vector3f(1.0f, 2.0f, 4.0f));
    state.matrixScale = Vector3f(1.0f, 2.0f, 4.0f);
    m_System.GetSettings().moveWithTransform = kSimulationSpaceLocal;
    AABB world, local;
    // View-aligned particles turn with the camera: they reach as far as the largest scale.
    m_Renderer.ComputeBounds(Matrix4x4f::identity, world, local);
    EXPECT_TRUE(CompareApproximately(world.m_Extent, Vector3f(4.0f, 4.0f, 4.0f), 1e-6f));
    EXPECT_TRUE(CompareApproximately(local.m_Extent, Vector3f(1.0f, 1.0f, 1.0f), 1e-6f));
    // With this alignment the quads no longer turn with the camera, so each axis uses its own
    // scale: 1, 2 and 4 instead of 4 on all three.
    m_Renderer.GetSettings().m_RenderAlignment = 1;
    m_Renderer.ComputeBounds(Matrix4x4f::identity, world, local);
    EXPECT_TRUE(CompareApproximately(world.m_Extent, Vector3f(1.0f, 2.0f, 4.0f), 1e-6f));

    // A world-space system keeps its box; the local one goes through world-to-local.
    m_System.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    state.worldToLocal.SetTranslate(Vector3f(-3.0f, 0.0f, 0.0f));
    m_Renderer.ComputeBounds(Matrix4x4f::identity, world, local);
    EXPECT_TRUE(CompareApproximately(world.m_Center, Vector3f(0.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(CompareApproximately(local.m_Center, Vector3f(-3.0f, 0.0f, 0.0f), 1e-6f));

    // The transform job writes what it computes, with the transform's world matrix.
    ASSERT_TRUE(GetRendererTypeRegistryPtr()->IsRegistered(kRendererParticleSystem));
    Transform& transform = *m_System.GetGameObject().GetTransformPtr();
    transform.SetPosition(Vector3f(0.0f, 7.0f, 0.0f));
    const TransformAccess access = transform.GetTransformAccess();
    // The third value is the update stamp, which the job writes to each renderer it updates; 5 is
    // looked for below.
    RendererJobDataHeader header{nullptr, nullptr, 5, 0};
    // All 64 bits are set, so the single transform passed here is marked as one to update.
    const uint64_t mask = ~uint64_t(0);
    ParticleSystemRenderer::UpdateRendererBounds(&header, 0, &access, &mask, 1);
    EXPECT_EQ(m_Renderer.GetTransformUpdateStamp(), 5);
    EXPECT_FLOAT_EQ(m_Renderer.GetCachedWorldMatrix().GetPosition().y, 7.0f);
    EXPECT_TRUE(CompareApproximately(m_Renderer.GetCachedLocalAABB().m_Center, Vector3f(-3.0f, 0.0f, 0.0f), 1e-6f));
}

TEST_F(ParticleDrawing, TrailsDrawOnlyBesideLiveParticles)
{
    // Nodes made by hand: a lit trail of 26 vertices at byte 520, without and with live particles.
    ParticleSystemDrawData draws[2];
    RenderNode nodes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        draws[i].trailVertexCount = 26;
        // Lit trail vertices take 52 bytes, so byte 520 is exactly ten vertices into the chunk.
        draws[i].trailVertexByteOffset = 520;
        draws[i].trailHasLightingData = true;
        draws[i].particleCount = uint32_t(i * 10);
        draws[i].trailGeometryChunk.sequenceIndex = uint32_t(40 + i);
        nodes[i].customData = &draws[i];
    }
    BatchItem items[2];
    items[0].nodeIndex = 0;
    items[1].nodeIndex = 1;
    // Material index 1 selects the trail part of the node, so the particle part must stay out of
    // the draw although the second node has ten particles.
    items[0].materialIndex = items[1].materialIndex = 1;
    dynamic_array<DynamicVBOSubRange> ranges(kMemTempAlloc);
    const DynamicVBOChunkHandle* chunk = nullptr;
    // A trail whose particles are all gone still has vertices in its data but adds no range, and
    // the chunk pointer is left as it was. A caller can therefore tell from a null chunk that
    // nothing has been found yet.
    EXPECT_EQ(ParticleSystemRenderer::AddTrailRanges(nodes, items[0], chunk, ranges), 0u);
    EXPECT_EQ(chunk, nullptr);
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(ParticleSystemRenderer::AddTrailRanges(nodes, items[1], chunk, ranges), 26u);
    EXPECT_EQ(chunk, &draws[1].trailGeometryChunk);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].stride, 52u);
    EXPECT_EQ(ranges[0].vertexByteOffset, 520u);
    // Trails are drawn straight from their vertices, with no index list.
    EXPECT_EQ(ranges[0].indexCount, 0u);

    // Through the batch callback: one submit of the one trail, and nothing of the particle part.
    RenderNodeQueue queue;
    queue.ReserveNodes(2);
    // The nodes are copied as plain bytes, so the queue's nodes and the local ones now point to
    // the same draw data.
    std::memcpy(static_cast<void*>(queue.GetNodes()), nodes, sizeof(nodes));
    queue.SetSize(2);
    BatchDescription batch;
    batch.items = items;
    batch.count = 2;
    m_Device.ClearCalls();
    DrawParticleBillboardNodes<0>(queue, batch, 0);
    std::vector<std::string> submits;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.name == "DynamicVBO::SubmitChunk")
            submits.push_back(call.args);
    EXPECT_EQ(submits, std::vector<std::string>{"1"});
    // The draw data lives on this test's stack and not in the queue's memory. Both sets of
    // pointers are cleared and the queue is emptied, so that no cleanup can take that data for its
    // own.
    for (RenderNode& node : nodes)
        node.customData = nullptr;
    queue.GetNodes()[0].customData = queue.GetNodes()[1].customData = nullptr;
    queue.SetSize(0);
}
