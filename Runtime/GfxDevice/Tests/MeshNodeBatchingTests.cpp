/*
 * Builds small meshes, queues one render node and one batch item for each, and checks what
 * DrawMeshNodesBatched sends to a recording device. AddMesh makes and uploads the meshes, SetNodes
 * fills the queue, and Draw runs the batcher and condenses the recorded calls into a short string
 * such as "A0 D8". Tests that need more than that string read the recorded ranges, vertices and
 * indices afterwards, until the next Draw clears them. One test calls DrawStaticBatchRun directly
 * to check how ranges merge. Single draws reach the device through a global pointer that the
 * fixture sets and clears.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

// The mesh renderers' multi-draw over the recording device: which items become static runs,
// dynamic batches or single draws, and what those calls carry.
namespace
{
// Two channels of three floats, so a batched vertex of these takes 24 bytes.
constexpr uint32_t kPositionNormal = kMeshChannelPosition | kMeshChannelNormal;

// The single-node draws, as the device's call list sees them.
RecordingGfxDevice* s_Device = nullptr;
// A node stores this as a plain function pointer, which carries no state, so the device comes from
// s_Device. The node index is recorded first because Draw reads the text up to the first comma.
void DrawAloneForTest(const RenderNode*, int nodeIndex, uint32_t channelMask, int subMeshIndex)
{
    s_Device->Record("DrawAlone", std::to_string(nodeIndex) + "," + std::to_string(subMeshIndex) + "," + std::to_string(channelMask));
}

// A node's description in a case: which test mesh (-1 none), its submesh and node flags.
struct NodeSpec
{
    // Index into both m_Meshes and m_Data. It has no default, so a case names at least the mesh,
    // as in {quad}.
    int mesh;
    uint32_t subMesh = 0;
    // The cases set 1 to put a node on the static path and leave 0 for dynamic batching.
    uint16_t staticBatch = 0;
    // The cases use 4 for a mirrored node, which does not share a batch with the plain ones.
    uint8_t transformType = 0;
};

class MeshNodeBatching : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Declared after m_Device because it is built from it; members are destroyed in reverse order,
    // so the scope ends before the device goes.
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Mesh*> m_Meshes;
    // Nodes keep raw pointers to these objects. Holding each through its own pointer keeps the
    // addresses fixed when a later AddMesh grows the vector.
    std::vector<std::unique_ptr<MeshRenderingData>> m_Data;
    RenderNodeQueue m_Queue;
    std::vector<BatchItem> m_Items;

    void SetUp() override { s_Device = &m_Device; }
    void TearDown() override
    {
        // The queue goes first, since its nodes point into m_Data; then the rendering data is
        // released, and the meshes are deleted last.
        m_Queue.Clear(false);
        for (std::unique_ptr<MeshRenderingData>& data : m_Data)
            data->Release();
        for (Mesh* mesh : m_Meshes)
            DeleteObject(mesh);
        s_Device = nullptr;
    }

    // A mesh of vertexCount vertices of the channels (positions on a line) with one submesh per
    // index list, of the topology, uploaded to the device; its index in m_Meshes.
    int AddMesh(uint32_t vertexCount, uint32_t channels, const std::vector<std::vector<uint32_t>>& subMeshes, int topology = kPrimitiveTriangles,
                uint32_t baseVertex = 0, bool wideIndices = false)
    {
        Mesh* mesh = Mesh::CreateFromScript(nullptr);
        std::vector<Vector3f> positions(vertexCount);
        // Integer division places the vertices in pairs: 0 at (0, 0), 1 at (1, 0), 2 at (0, 1), 3
        // at (1, 1).
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f(float(v % 2), float(v / 2), 0);
        SetMeshVertices(*mesh, positions.data(), vertexCount, channels);
        // The index format is chosen before any indices are written.
        if (wideIndices)
            mesh->SetIndexFormat(kIndexFormat32);
        mesh->SetSubMeshCount(subMeshes.size(), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndices(subMeshes[s].data(), uint32_t(subMeshes[s].size()), uint32_t(s), topology, kMeshIndicesDontCheckRange,
                                         baseVertex));
        // The call is made for the upload; the returned buffers are not kept.
        MeshBuffers uploaded;
        EXPECT_TRUE(mesh->GetMeshBuffers(uploaded, channels, nullptr, 0));
        m_Meshes.push_back(mesh);
        m_Data.push_back(std::make_unique<MeshRenderingData>());
        MeshRenderingData::Init(*m_Data.back(), *mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
        // Mesh and data were appended together, so one index serves both lists.
        return int(m_Meshes.size()) - 1;
    }
    // Two triangles over four vertices.
    int AddQuad(uint32_t channels = kPositionNormal) { return AddMesh(4, channels, {{0, 1, 2, 0, 2, 3}}); }
    // Returns a mutable reference so that a test can alter submesh records after the upload, for
    // instance to open a gap or claim too many indices.
    SharedMeshData& Shared(int mesh) { return *m_Data[size_t(mesh)]->sharedMeshData; }

    // Replaces the queue and the items. Item i refers to node i, so the numbers in an expected
    // "A2" are positions in the case's node list.
    void SetNodes(const std::vector<NodeSpec>& specs)
    {
        m_Queue.Clear(true);
        m_Items.clear();
        for (size_t i = 0; i < specs.size(); ++i)
        {
            RenderNode node;
            node.worldMatrix.SetIdentity();
            // Element 12 is the x translation: node 0 stays at the origin, node 1 moves to 10 and
            // node 2 to 20, so transformed vertices can be told apart.
            node.worldMatrix[12] = 10.0f * float(i);
            node.rendererType = 1;
            node.staticBatch = specs[i].staticBatch;
            node.transformType = specs[i].transformType;
            node.singleDrawCallback = reinterpret_cast<void*>(&DrawAloneForTest);
            // For -1 the node keeps its default customData and meshIdentity, which makes it a node
            // without mesh data.
            if (specs[i].mesh >= 0)
            {
                node.customData = m_Data[size_t(specs[i].mesh)].get();
                node.meshIdentity = m_Meshes[size_t(specs[i].mesh)]->GetInstanceID();
            }
            m_Queue.AppendNode(node);
            BatchItem item;
            item.nodeIndex = uint32_t(i);
            item.subMeshIndex = specs[i].subMesh;
            m_Items.push_back(item);
        }
    }

    // Draws the items; one word per draw: "S<ranges>" a static run, "D<vertices>" a dynamic
    // batch, "A<node>" a single-node draw.
    std::string Draw(uint32_t channels, bool dynamicAllowed = true, InstancingProps* instancing = nullptr)
    {
        // Clearing first makes index 0 of each recorded list belong to this call.
        m_Device.ClearRecords();
        DrawBatchSettings settings;
        settings.dynamicBatchingAllowed = dynamicAllowed ? 1 : 0;
        settings.instancing = instancing;
        BatchDescription batch;
        batch.items = m_Items.data();
        batch.count = uint32_t(m_Items.size());
        batch.settings = &settings;
        DrawMeshNodesBatched(m_Queue, batch, channels);
        std::string out;
        // The call list holds names and text, while the details lie in two separate lists in the
        // same order. Each counter advances when its kind of call appears.
        size_t bufferDraw = 0, dynamicDraw = 0;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        {
            std::string word;
            if (call.name == "DrawBuffers")
                word = "S" + std::to_string(m_Device.GetBufferDraws().at(bufferDraw++).ranges.size());
            else if (call.name == "DynamicVBO::SubmitChunk")
            {
                const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws().at(dynamicDraw++);
                // The vertices are stored as bytes: 224 bytes at a stride of 28 give 8 vertices.
                word = "D" + std::to_string(draw.vertices.size() / draw.vertexStride);
            }
            else if (call.name == "DrawAlone")
                word = "A" + call.args.substr(0, call.args.find(','));
            // Calls of other names leave the word empty and are skipped.
            if (!word.empty())
                out += (out.empty() ? "" : " ") + word;
        }
        return out;
    }
};

TEST_F(MeshNodeBatching, EachItemIsDrawnAsTheRulesDecide)
{
    // A combined mesh: submeshes 0 and 1 adjacent, 2 after a gap, 3 of lines.
    const int combined = AddMesh(8, kPositionNormal, {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {5, 6, 7}});
    // Each submesh has three 16-bit indices, 6 bytes, so submesh 2 would start at byte 12, right
    // after submesh 1. Moving it to 14 opens the gap.
    Shared(combined).m_SubMeshes[2].firstByte += 2;
    Shared(combined).m_SubMeshes[3].topology = kPrimitiveLines;
    const int quad = AddQuad();
    const int otherQuad = AddQuad();
    const int withUV = AddQuad(kPositionNormal | kMeshChannelTexCoord0);
    // Indices 0 and 300 span 301 vertices, one more than the 300 that still batch in the limits
    // test.
    const int tooMany = AddMesh(301, kPositionNormal, {{0, 1, 300}});
    // The same triangles as a quad, so the index width alone keeps this mesh out of a batch.
    const int wide = AddMesh(4, kPositionNormal, {{0, 1, 2, 0, 2, 3}}, kPrimitiveTriangles, 0, true);
    const int based = AddMesh(8, kPositionNormal, {{0, 1, 2}}, kPrimitiveTriangles, 4);
    const int lineStrip = AddMesh(4, kPositionNormal, {{0, 1, 2, 3}}, kPrimitiveLineStrip);
    // Its submesh claims more indices than its index bytes hold.
    const int overrun = AddQuad();
    // 600 indices of 16 bits need 1,200 bytes, while the quad's six indices fill 12.
    Shared(overrun).m_SubMeshes[0].indexCount = 600;
    // A submesh's vertex count is the span its indices reach.
    // 200 vertices with colour and two texture coordinate sets: 5 batched channels make 1,000
    // products, 4 make 800.
    const int colored = AddMesh(200, kPositionNormal | kMeshChannelColor | kMeshChannelTexCoord0 | (1u << kShaderChannelTexCoord1), {{0, 1, 199}});
    const uint32_t fourChannels = kPositionNormal | kMeshChannelColor | kMeshChannelTexCoord0;
    // Names four channels, but leaves out the first texture coordinate set; the batch is counted
    // with five, so 200 vertices go past the limit.
    const uint32_t twoSetsApart = kPositionNormal | kMeshChannelColor | (1u << kShaderChannelTexCoord1);

    struct Case
    {
        const char* name;
        std::vector<NodeSpec> nodes;
        uint32_t channels;
        bool dynamicAllowed;
        const char* expected;
    };
    // A dynamic batch needs at least two fitting neighbours. With the mirrored node in the middle,
    // nodes 0 and 2 are each left without a partner, hence "A0 A1 A2". With it first, the two
    // after it still batch. In the clamped case submesh 9 becomes 3, so the same line range is
    // drawn twice in one run.
    const Case cases[] = {
        {"adjacent static submeshes merge", {{combined, 0, 1}, {combined, 1, 1}}, kPositionNormal, true, "S1"},
        {"a gap gives a second range", {{combined, 0, 1}, {combined, 2, 1}}, kPositionNormal, true, "S2"},
        {"another topology ends the run", {{combined, 0, 1}, {combined, 3, 1}}, kPositionNormal, true, "S1 S1"},
        {"another combined mesh ends the run", {{combined, 0, 1}, {quad, 0, 1}}, kPositionNormal, true, "S1 S1"},
        {"lines never merge, a clamped index names the last", {{combined, 3, 1}, {combined, 9, 1}}, kPositionNormal, true, "S2"},
        {"small meshes batch", {{quad}, {quad}, {otherQuad}}, kPositionNormal, true, "D12"},
        {"batching not allowed", {{quad}, {quad}}, kPositionNormal, false, "A0 A1"},
        {"no mesh data draws nothing", {{-1}, {quad}, {otherQuad}}, kPositionNormal, true, "D8"},
        {"301 vertices", {{tooMany}, {quad}, {quad}}, kPositionNormal, true, "A0 D8"},
        {"32-bit indices", {{wide}, {quad}, {quad}}, kPositionNormal, true, "A0 D8"},
        {"base vertex", {{based}, {quad}, {quad}}, kPositionNormal, true, "A0 D8"},
        {"line strip", {{lineStrip}, {lineStrip}}, kPositionNormal, true, "A0 A1"},
        {"mirrored first", {{quad, 0, 0, 4}, {quad}, {quad}}, kPositionNormal, true, "A0 D8"},
        {"mirrored second", {{quad}, {quad, 0, 0, 4}, {quad}}, kPositionNormal, true, "A0 A1 A2"},
        {"a static node ends a batch", {{quad}, {quad}, {combined, 0, 1}}, kPositionNormal, true, "D8 S1"},
        {"another channel set", {{quad}, {withUV}}, kPositionNormal | kMeshChannelTexCoord0, true, "A0 A1"},
        {"the same channels requested", {{quad}, {withUV}}, kPositionNormal, true, "D8"},
        {"four batched channels", {{colored}, {colored}}, fourChannels, true, "D400"},
        {"five after widening", {{colored}, {colored}}, twoSetsApart, true, "A0 A1"},
        {"an index range past the bytes first", {{overrun}, {quad}, {quad}}, kPositionNormal, true, "A0 D8"},
        {"an index range past the bytes last", {{quad}, {quad}, {overrun}}, kPositionNormal, true, "D8 A2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetNodes(c.nodes);
        EXPECT_EQ(Draw(c.channels, c.dynamicAllowed), c.expected);
    }
}

TEST_F(MeshNodeBatching, BatchesEndAtTheirVertexAndIndexLimits)
{
    // 218 meshes of 300 vertices make 65,400; the 219th would pass 65,535.
    const int full = AddMesh(300, kPositionNormal, {{0, 1, 299}});
    SetNodes(std::vector<NodeSpec>(219, NodeSpec{full}));
    EXPECT_EQ(Draw(kPositionNormal), "D65400 A218");

    // 9,000 indices each: the fourth would pass 32,000.
    std::vector<uint32_t> many(9000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint32_t(i % 3);
    // Three meshes make 27,000 indices and a fourth would make 36,000. With three vertices each,
    // the batch holds 9 although the index limit ended it.
    const int indexHeavy = AddMesh(3, kPositionNormal, {many});
    SetNodes(std::vector<NodeSpec>(4, NodeSpec{indexHeavy}));
    EXPECT_EQ(Draw(kPositionNormal), "D9 A3");

    // Static runs: three submeshes fill 393,216 indices exactly and a fourth of 3 starts a new run.
    auto triangles = [](size_t count) {
        std::vector<uint32_t> out(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = uint32_t(i % 3);
        return out;
    };
    // 131,073 + 131,073 + 131,070 is 393,216, and each count is a multiple of 3, so the triangles
    // stay whole. The fourth submesh follows directly in the index data, so the limit alone ends
    // the run.
    const int combined = AddMesh(3, kPositionNormal, {triangles(131073), triangles(131073), triangles(131070), triangles(3)});
    SetNodes({{combined, 0, 1}, {combined, 1, 1}, {combined, 2, 1}, {combined, 3, 1}});
    EXPECT_EQ(Draw(kPositionNormal), "S1 S1");
    ASSERT_EQ(m_Device.GetBufferDraws().size(), 2u);
    // All three submeshes were joined into one range, not just placed in one call.
    EXPECT_EQ(m_Device.GetBufferDraws()[0].ranges[0].indexCount, 393216u);
}

TEST_F(MeshNodeBatching, ADynamicBatchHoldsTransformedVerticesRebasedIndicesAndFilledChannels)
{
    const int quad = AddQuad();
    SetNodes({{quad}, {quad}});
    // Colour is requested and missing: the batch writes white, after position and normal.
    EXPECT_EQ(Draw(kPositionNormal | kMeshChannelColor), "D8");
    const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws().at(0);
    // 12 bytes of position, 12 of normal and 4 of colour.
    ASSERT_EQ(draw.vertexStride, 28u);
    // The second quad's indices are raised by 4, the number of vertices already in the batch: 0,
    // 1, 2 become 4, 5, 6.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Vertex 1 of the second node: (1, 0, 0) moved by its 10 along x.
    float position[3];
    // Vertex 5 of the batch begins at byte 140. The data is a byte array, so the floats are copied
    // out instead of read through a cast pointer.
    memcpy(position, draw.vertices.data() + 5 * 28, sizeof(position));
    EXPECT_EQ(position[0], 11.0f);
    EXPECT_EQ(position[1], 0.0f);
    uint8_t color[4];
    // The colour follows 24 bytes of position and normal.
    memcpy(color, draw.vertices.data() + 5 * 28 + 24, 4);
    EXPECT_EQ(std::vector<uint8_t>(color, color + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    // The statistic counts the two nodes that were batched, not the one call that drew them.
    EXPECT_EQ(m_Device.GetFrameStats().dynamicBatchedDrawCalls, 2);
    // The device held each mesh while it batched it and has let go since.
    EXPECT_EQ(Shared(quad).GetRefCount(), 2) << "the mesh's and the node's references, and no other";
}

TEST_F(MeshNodeBatching, StaticRunRangesMergeOnlyWhereTheIndexRangesJoin)
{
    // Triangles 0-1 adjacent, 2 after a gap; quads 3-4 adjacent (their triangle lists too).
    const int combined = AddMesh(12, kPositionNormal, {{0, 1, 2}, {2, 3, 4}, {5, 6, 7}});
    Mesh* quads = m_Meshes[size_t(combined)];
    // Raising the count keeps the three triangle submeshes and adds slots 3 and 4 for the quads.
    quads->SetSubMeshCount(5, false);
    const uint32_t q0[] = {0, 1, 2, 3};
    const uint32_t q1[] = {4, 5, 6, 7};
    ASSERT_TRUE(quads->SetIndices(q0, 4, 3, kPrimitiveQuads, 0, 0));
    ASSERT_TRUE(quads->SetIndices(q1, 4, 4, kPrimitiveQuads, 0, 0));
    MeshBuffers buffers;
    ASSERT_TRUE(quads->GetMeshBuffers(buffers, kPositionNormal, nullptr, 0));
    Shared(combined).m_SubMeshes[2].firstByte += 2;
    // Takes a reference that the Release after the loop gives back; the submesh records are read
    // through it in every case.
    const SharedMeshData& mesh = *quads->AcquireSharedMeshData();
    struct Case
    {
        const char* name;
        std::vector<uint32_t> subMeshes;
        bool tessellation;
        std::vector<std::pair<int, uint32_t>> ranges;  // topology, index count
    };
    // Ranges join when the next one starts where the last one ended, so {1, 0} stays apart
    // although the two touch. A quad of 4 indices is drawn as a list of 6, giving 12 for two; with
    // a hull shader active the quads keep topology 2 and 4 + 4 = 8 indices.
    const Case cases[] = {
        {"adjacent triangles", {0, 1}, false, {{0, 6}}},
        {"a gap", {0, 2}, false, {{0, 3}, {0, 3}}},
        {"not in index order", {1, 0}, false, {{0, 3}, {0, 3}}},
        {"quads as their adjacent triangle lists", {3, 4}, false, {{0, 12}}},
        {"quads under tessellation", {3, 4}, true, {{2, 8}}},
        {"triangles then quads", {1, 3}, false, {{0, 3}, {0, 6}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.ClearRecords();
        // Set for each case, so a tessellation case does not affect the one after it.
        m_Device.SetShaderActiveForTests(kShaderHull, c.tessellation);
        std::vector<BatchItem> items(c.subMeshes.size());
        for (size_t i = 0; i < items.size(); ++i)
            items[i].subMeshIndex = c.subMeshes[i];
        Matrix4x4f world;
        world.SetIdentity();
        // Called without the queue: the matrix is passed in, and the items need nothing but their
        // submesh index.
        DrawStaticBatchRun(m_Device, world, mesh.m_SubMeshes.data(), uint32_t(mesh.m_SubMeshes.size()), buffers, items.data(), uint32_t(items.size()),
                           kPositionNormal);
        ASSERT_EQ(m_Device.GetBufferDraws().size(), 1u);
        std::vector<std::pair<int, uint32_t>> ranges;
        for (const DrawBuffersRange& range : m_Device.GetBufferDraws()[0].ranges)
            ranges.emplace_back(range.topology, range.indexCount);
        EXPECT_EQ(ranges, c.ranges);
    }
    m_Device.SetShaderActiveForTests(kShaderHull, false);
    const_cast<SharedMeshData&>(mesh).Release();

    // Ranges of many items live beyond the stack and are merged all the same.
    std::vector<BatchItem> items(200);
    // Submeshes 0 and 2 join in neither order, one way because of the gap and the other because it
    // runs backwards. All 200 items therefore keep a range of their own, in a single call.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].subMeshIndex = uint32_t(i % 2 == 0 ? 0 : 2);
    m_Device.ClearRecords();
    Matrix4x4f world;
    world.SetIdentity();
    DrawStaticBatchRun(m_Device, world, Shared(combined).m_SubMeshes.data(), 3, buffers, items.data(), 200, kPositionNormal);
    ASSERT_EQ(m_Device.GetBufferDraws().size(), 1u);
    EXPECT_EQ(m_Device.GetBufferDraws()[0].ranges.size(), 200u);
}

TEST_F(MeshNodeBatching, InstancedBatchesDrawThroughTheQueueWithTheirMeshes)
{
    GpuProgramParameters program;
    const int cb = program.AddConstantBuffer("ZelkoInstancing_Draw", 80u * 128u, 0, 1);
    // Each element is a 64-byte matrix and a 16-byte colour, 80 bytes in all; 128 elements set the
    // chunk size.
    const int s = program.AddStruct(cb, "DrawArray", 0, 80, 128);
    program.AddValueParam("zelko_ObjectToWorldArray", 0, 1, 0, 4, 4, cb, s, 0, nullptr);
    program.AddValueParam("_Color", 64, 1, 0, 1, 4, cb, s, 0, nullptr);
    // The list has six slots, and the unused ones are null.
    const GpuProgramParameters* programs[6] = {&program, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps layout;
    layout.InitFromPrograms(programs);
    ASSERT_EQ(GetInstanceItemBlockCount(layout), 1u);

    const int quad = AddQuad();
    const int other = AddQuad();
    std::vector<NodeSpec> nodes(300, NodeSpec{quad});
    // One different mesh in the middle of the second chunk forces a change of mesh there.
    nodes[200].mesh = other;
    SetNodes(nodes);
    // The returned string is ignored because its words do not show instance counts.
    Draw(kPositionNormal, true, &layout);
    std::vector<std::pair<uint32_t, uint32_t>> draws;
    for (const RecordingGfxDevice::BufferDraw& draw : m_Device.GetBufferDraws())
    {
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].indexCount, 6u);
        draws.emplace_back(draw.ranges[0].instanceCount, draw.ranges[0].baseInstance);
    }
    // Nodes 0 to 127 fill the first chunk. The second holds 72 quads, the other mesh at instance
    // 72 and 55 quads from 73, so a change of mesh splits the draw but not the chunk. The last 44
    // start again at 0, and the counts add up to 300.
    EXPECT_EQ(draws, (std::vector<std::pair<uint32_t, uint32_t>>{{128, 0}, {72, 0}, {1, 72}, {55, 73}, {44, 0}}));
    EXPECT_EQ(m_Queue.GetJobFenceCount(), 3) << "one fill per chunk, kept by the queue";
    // Synced here, while the layout and the program, both locals of this test, still exist.
    m_Queue.SyncJobFences();
}
}
