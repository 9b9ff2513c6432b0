// A mesh's own sub-meshes drawn on the recording device: the index clamped to the last sub-mesh,
// nothing for a mesh without sub-meshes, every sub-mesh for -1 under a matrix that is given back;
// text meshes by renderer type; line batches on and past the stack's records.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/LineRenderNode.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawRoutines.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Members are built in this order and destroyed in reverse. The device exists before the scope
// that takes it, and the scope ends before the device goes, so the order of these fields matters.
struct MeshDrawRoutinesScope
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
};
} // namespace

// Each case draws one sub-mesh and checks three things against each other: the returned flag, the
// number of recorded draws, and the byte at which the drawn range starts.
TEST(MeshDrawRoutines, ASubMeshIndexIsClampedAndAMeshWithoutSubMeshesDrawsNothing)
{
    MeshDrawRoutinesScope s;
    Mesh* mesh = MakeOneTriangleSubMeshesMesh(3);
    struct Case
    {
        int subMesh;
        bool drawn;
        uint32_t firstIndexByte;
    };
    // A sub-mesh here is three 16-bit indices, 6 bytes, so sub-mesh 2 starts at byte 2 × 6 = 12.
    // Index 7 is past the end and gives the same 12. Index -2 is negative without being the -1
    // that stands for every sub-mesh, and draws nothing.
    const Case cases[] = {{0, true, 0}, {2, true, 12}, {7, true, 12}, {-2, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        s.device.ClearCalls();
        EXPECT_EQ(DrawMeshSubMesh(kMeshChannelPosition, *mesh, c.subMesh), c.drawn);
        EXPECT_EQ(s.device.CountCalls("DrawBuffers"), c.drawn ? 1 : 0);
        if (c.drawn)
        {
            // Looked at only where a draw is expected, as the case of -2 records none of its own
            // for back() to return.
            EXPECT_EQ(s.device.GetBufferDraws().back().ranges.at(0).firstIndexByte, c.firstIndexByte);
        }
    }

    Mesh* empty = Mesh::CreateFromScript(nullptr);
    const Vector3f points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    SetMeshVertices(*empty, points, 3);
    // The vertices stay in place, so the missing sub-meshes are what stops the draw, not an empty
    // mesh.
    empty->SetSubMeshCount(0, false);
    ASSERT_EQ(empty->GetSubMeshCount(), 0u);
    s.device.ClearCalls();
    EXPECT_FALSE(DrawMeshSubMesh(kMeshChannelPosition, *empty, 0));
    EXPECT_EQ(s.device.CountCalls("DrawBuffers"), 0);
    DestroyObjectImmediately(empty);
    DestroyObjectImmediately(mesh);
}

TEST(MeshDrawRoutines, AllSubMeshesDrawUnderTheMatrixAndTheWorldMatrixComesBack)
{
    MeshDrawRoutinesScope s;
    Mesh* mesh = MakeOneTriangleSubMeshesMesh(3);
    Matrix4x4f before;
    // The two matrices are chosen to be told apart: this one moves without scaling, the one passed
    // to the draw scales by 2 without moving.
    before.SetTranslate(Vector3f(1, 2, 3));
    s.device.SetWorldMatrix(before);
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 2));
    s.device.ClearCalls();
    // The result is the number of sub-meshes drawn: 3 for -1, and 1 for the single index further
    // down.
    EXPECT_EQ(DrawMeshWithMatrix(kMeshChannelPosition, *mesh, matrix, -1), 3);
    EXPECT_EQ(s.device.CountCalls("DrawBuffers"), 3);
    // The world matrix recorded with the last draw has the scale of 2. Afterwards the device must
    // again have the translation's y of 2 and a scale of 1, so a matrix left behind by the draw
    // would fail both checks.
    EXPECT_EQ(s.device.GetBufferDraws().back().world.Get(0, 0), 2.0f);
    EXPECT_EQ(s.device.GetWorldMatrix().GetPosition().y, 2.0f);
    EXPECT_EQ(s.device.GetWorldMatrix().Get(0, 0), 1.0f);
    EXPECT_EQ(DrawMeshWithMatrix(kMeshChannelPosition, *mesh, matrix, 1), 1);
    DestroyObjectImmediately(mesh);
}

// The same three meshes are drawn under different renderer types, and the recorded calls tell
// which route was taken: a submitted chunk for the dynamic buffer, DrawBuffers for the mesh's own
// buffers.
TEST(MeshDrawRoutines, ATextMeshGoesThroughTheDynamicBufferOnlyOnTheMetalClassRenderers)
{
    MeshDrawRoutinesScope s;
    const Vector3f positions[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const ColorRGBA32 colors[4] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12), ColorRGBA32(13, 14, 15, 16)};
    const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    Mesh* text = Mesh::CreateFromScript(nullptr);
    SetMeshVertexData(*text, positions, colors, uvs, 4);
    SetMeshTriangles(*text, 0, indices, 6);
    // Positions only: not the record's layout.
    Mesh* plain = Mesh::CreateFromScript(nullptr);
    SetMeshVertices(*plain, positions, 4);
    SetMeshTriangles(*plain, 0, indices, 6);
    Mesh* unindexed = Mesh::CreateFromScript(nullptr);
    SetMeshVertexData(*unindexed, positions, colors, uvs, 4);
    unindexed->SetSubMeshCount(0, false);

    struct Case
    {
        int renderer;
        Mesh* mesh;
        int chunks;
        int bufferDraws;
    };
    // The last two numbers are the expected chunks and buffer draws. On the renderers that use the
    // dynamic buffer, the positions-only mesh is not drawn at all instead of falling back to
    // DrawBuffers; the mesh without sub-meshes draws on neither route.
    const Case cases[] = {{kGfxRendererMetal, text, 1, 0}, {18, text, 1, 0},       {23, text, 1, 0},        {kGfxRendererOpenGLES3x, text, 0, 1},
                          {kGfxRendererMetal, plain, 0, 0}, {kGfxRendererOpenGLES3x, plain, 0, 1}, {kGfxRendererMetal, unindexed, 0, 0},
                          {kGfxRendererOpenGLES3x, unindexed, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << (c.mesh == text ? " text" : c.mesh == plain ? " plain" : " unindexed"));
        s.device.SetRendererForTests(c.renderer);
        s.device.ClearCalls();
        const size_t before = s.device.GetDynamicDraws().size();
        // The routine must return true exactly when one of the two routes drew: 1 + 0 and 0 + 1
        // give true, 0 + 0 gives false.
        EXPECT_EQ(DrawTextMesh(kMeshChannelsPositionColorUV0, *c.mesh, PositionColorUV0VertexFormat), c.chunks + c.bufferDraws == 1);
        EXPECT_EQ(s.device.CountCalls("DynamicVBO::SubmitChunk"), c.chunks);
        EXPECT_EQ(s.device.CountCalls("DrawBuffers"), c.bufferDraws);
        // The list's size is compared with the size taken before the draw, so that back() is this
        // case's draw and not one from an earlier case.
        if (c.chunks == 1 && s.device.GetDynamicDraws().size() == before + 1)
        {
            // The mesh's own bytes: 24-byte vertices and its six indices.
            const RecordingGfxDevice::DynamicDraw& draw = s.device.GetDynamicDraws().back();
            EXPECT_EQ(draw.vertexStride, 24u);
            ASSERT_EQ(draw.vertices.size(), 4u * 24u);
            EXPECT_EQ(std::memcmp(draw.vertices.data(), text->GetVertexData().GetData(), draw.vertices.size()), 0);
            EXPECT_EQ(draw.indices, std::vector<uint16_t>(indices, indices + 6));
        }
    }
    s.device.SetRendererForTests(kGfxRendererNull);
    DestroyObjectImmediately(unindexed);
    DestroyObjectImmediately(plain);
    DestroyObjectImmediately(text);
}

TEST(MeshDrawRoutines, LineBatchesOnAndPastTheStackRecordsDrawInOneCall)
{
    MeshDrawRoutinesScope s;
    constexpr uint32_t kNodes = 84;
    constexpr uint32_t kVertices = 4;
    DynamicVBO& vbo = s.device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // One chunk holds the vertices of every node: 84 × 4 = 336 vertices of 24 bytes. Sharing it is
    // what lets the batch go out as one submit with many ranges.
    ASSERT_TRUE(vbo.AcquireChunk(24, kNodes * kVertices, 0, 0, kDynamicVBOTriangleStrip, chunk));
    vbo.CommitChunk(chunk, kNodes * kVertices, 0);
    std::vector<LineRenderNodeGeometry> geometries(kNodes);
    std::vector<BatchItem> items(kNodes);
    RenderNodeQueue queue;
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        geometries[i].chunk = chunk;
        // The offset is in bytes, while the recorded range counts vertices. Node 82 starts at 82 ×
        // 4 × 24 = 7872 bytes, which is vertex 328.
        geometries[i].vertexOffset = int32_t(i * kVertices * 24);
        geometries[i].vertexCount = kVertices;
        RenderNode node{};
        // The node keeps a bare pointer into the vector. The vector has its full size from the
        // start and must not grow while the queue is in use.
        node.customData = &geometries[i];
        queue.AppendNode(node);
        items[i].nodeIndex = i;
    }
    // 83 records fit on the stack, 84 take a temporary array: one submit either way.
    for (const uint32_t count : {83u, 84u})
    {
        SCOPED_TRACE(count);
        s.device.ClearCalls();
        const size_t before = s.device.GetDynamicDraws().size();
        BatchDescription batch;
        batch.items = items.data();
        batch.count = count;
        DrawLineRenderNodes(queue, batch, 0);
        EXPECT_EQ(s.device.CountCalls("DynamicVBO::SubmitChunk"), 1);
        ASSERT_EQ(s.device.GetDynamicDraws().size(), before + 1);
        const RecordingGfxDevice::DynamicDraw& draw = s.device.GetDynamicDraws().back();
        ASSERT_EQ(draw.ranges.size(), size_t(count));
        // The last range shows that no record was lost or shifted: vertex 82 × 4 = 328 for 83
        // nodes and 83 × 4 = 332 for 84.
        EXPECT_EQ(draw.ranges.back().firstVertex, (count - 1) * kVertices);
        EXPECT_EQ(draw.ranges.back().vertexCount, kVertices);
    }
    queue.Clear(false);
}
