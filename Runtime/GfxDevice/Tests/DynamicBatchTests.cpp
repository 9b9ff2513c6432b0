/*
 * Checks three things, mostly on a recording device that keeps buffer contents and draws readable:
 * copying indices with a new base, the default vertex and quad index buffers that a device makes
 * on demand, and dynamic batching. A batch runs from BeginDynamicBatch, which fixes the vertex and
 * index room, through AddDynamicBatchGeometry for the pieces to EndDynamicBatch, which makes the
 * one draw. Draws and statistics are therefore read after the end. The fixtures build a new device
 * for each test, so buffers and counts do not carry over.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// Each index becomes source - sourceBase + destinationBase, cut to 16 bits. A stitched strip with
// a destination base above 0 starts with the index before the destination and its own first index,
// which makes the joining triangles degenerate; an odd count then repeats the last index, so that
// the length stays even and the next strip keeps its winding. For 0, 1, 2 at base 10 after a 7
// that gives 7, 10, 10, 11, 12, 12.
TEST(CopyIndicesWithOffset, WritesRebasedIndicesWithStitchingAsTabled)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> source;
        uint32_t sourceByteOffset;
        uint32_t sourceBase;
        uint32_t destinationBase;
        bool stitch;
        std::vector<uint16_t> expected;  // after the one index before the destination (7)
    };
    const Case cases[] = {
        {"stitched strip after another", {0, 1, 2}, 0, 0, 10, true, {7, 10, 10, 11, 12, 12}},
        {"stitched even strip", {0, 1, 2, 3}, 0, 0, 10, true, {7, 10, 10, 11, 12, 13}},
        {"first strip keeps its winding", {0, 1, 2}, 0, 0, 0, true, {0, 1, 2, 2}},
        {"plain list rebased", {5, 6, 7}, 0, 5, 100, false, {100, 101, 102}},
        {"read from a byte offset", {9, 9, 1, 2}, 4, 0, 3, false, {4, 5}},
        {"wraps within 16 bits", {65535, 0}, 0, 0, 1, false, {0, 1}},
        {"nothing to copy", {}, 0, 0, 10, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> out(16, 0xABCD);
        // Stands for the last index of an earlier strip; the copy starts one element later and
        // reads this one when it stitches.
        out[0] = 7;
        const uint32_t count = uint32_t(c.source.size()) - c.sourceByteOffset / 2;
        const uint32_t written =
            CopyIndicesWithOffset(out.data() + 1, c.source.data(), c.sourceByteOffset, count, c.sourceBase, c.destinationBase, c.stitch);
        ASSERT_EQ(written, c.expected.size());
        EXPECT_EQ(CountIndicesWithOffset(count, c.destinationBase, c.stitch), written);
        EXPECT_EQ(std::vector<uint16_t>(out.begin() + 1, out.begin() + 1 + written), c.expected);
        EXPECT_EQ(out[1 + written], 0xABCD) << "nothing past what it reports";
    }
}

class DeviceBuffers : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Declared after m_Device so that it ends first, while the device it refers to still exists.
    GfxDeviceScope m_Scope{m_Device};

    const std::vector<uint8_t>& Bytes(const GfxBuffer* buffer) { return m_Device.GetBuffer(buffer)->bytes; }
};

TEST_F(DeviceBuffers, DefaultVertexBuffersHoldTheirRecordsAndGrowToPowersOfTwo)
{
    const VertexStreamSource one = m_Device.GetDefaultVertexBuffer(1, 0);
    ASSERT_NE(one.buffer, nullptr);
    EXPECT_EQ(one.stride, 28u);
    ASSERT_EQ(Bytes(one.buffer).size(), 28u);
    const float tangentRecord[7] = {0, 0, -1, 1, 0, 0, -1};
    EXPECT_EQ(memcmp(Bytes(one.buffer).data(), tangentRecord, 28), 0);

    const VertexStreamSource four = m_Device.GetDefaultVertexBuffer(0, 4);
    EXPECT_EQ(four.stride, 16u);
    ASSERT_EQ(Bytes(four.buffer).size(), 64u);
    const uint8_t record[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(memcmp(Bytes(four.buffer).data() + 16 * r, record, 16), 0) << "record " << r;
    EXPECT_EQ(m_Device.GetDefaultVertexBuffer(0, 3).buffer, four.buffer) << "a smaller count keeps the buffer";

    m_Device.ClearCalls();
    // Growing replaces the buffer of this kind, so four.buffer is gone after this call.
    const VertexStreamSource five = m_Device.GetDefaultVertexBuffer(0, 5);
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 1);
    EXPECT_EQ(Bytes(five.buffer).size(), 8u * 16u) << "5 records round up to 8";
    EXPECT_EQ(m_Device.GetDefaultVertexBuffer(1, 1).buffer, one.buffer) << "the kinds are kept apart";

    // A device without default buffers gets the stored one unchanged, without a stride.
    m_Caps.Caps().disableDefaultVertexBuffers = true;
    m_Device.ClearCalls();
    const VertexStreamSource off = m_Device.GetDefaultVertexBuffer(0, 100);
    EXPECT_EQ(off.buffer, five.buffer);
    EXPECT_EQ(off.stride, 0u);
    EXPECT_EQ(m_Device.CountCalls("CreateBuffer"), 0);
}

TEST_F(DeviceBuffers, CreateDefaultVertexBuffersMakesOneRecordOfEachKind)
{
    m_Device.CreateDefaultVertexBuffers();
    EXPECT_EQ(Bytes(m_Device.GetDefaultVertexBuffer(0, 1).buffer).size(), 16u);
    EXPECT_EQ(Bytes(m_Device.GetDefaultVertexBuffer(1, 1).buffer).size(), 28u);
    m_Device.ClearCalls();
    m_Device.DestroyDeviceBuffers();
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 2);
}

TEST_F(DeviceBuffers, QuadIndexBuffersAreSixteenBitUpTo16384QuadsThenNeed32BitIndices)
{
    // The largest count for 16 bits: 16384 quads have 65536 vertices, numbered up to 65535, and
    // 16384 * 6 indices of two bytes fill 196608 bytes.
    GfxBuffer* small = m_Device.GetQuadIndexBuffer(16384);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(Bytes(small).size(), 196608u);
    std::vector<uint16_t> indices(98304);
    memcpy(indices.data(), Bytes(small).data(), Bytes(small).size());
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(std::vector<uint16_t>(indices.end() - 6, indices.end()), (std::vector<uint16_t>{65532, 65533, 65534, 65532, 65534, 65535}));
    EXPECT_EQ(m_Device.GetQuadIndexBuffer(1), small);

    m_Caps.Caps().has32BitIndices = false;
    // One more quad starts at vertex 65536, which 16 bits cannot hold, so the answer is null.
    EXPECT_EQ(m_Device.GetQuadIndexBuffer(16385), nullptr);

    m_Caps.Caps().has32BitIndices = true;
    GfxBuffer* large = m_Device.GetQuadIndexBuffer(16385);
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(Bytes(large).size(), 16385u * 6u * 4u);
    uint32_t last[6];
    memcpy(last, Bytes(large).data() + Bytes(large).size() - sizeof(last), sizeof(last));
    EXPECT_EQ(last[0], 65536u);
    EXPECT_EQ(last[5], 65539u);
    m_Device.ClearCalls();
    EXPECT_EQ(m_Device.GetQuadIndexBuffer(16385), large) << "a count it holds keeps it";
    EXPECT_EQ(m_Device.CountCalls("CreateBuffer"), 0);
    // The 32-bit buffer grows to the exact count, 20000 * 6 * 4 bytes, and not to a power of two
    // as the default vertex buffers do.
    GfxBuffer* larger = m_Device.GetQuadIndexBuffer(20000);
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 1);
    EXPECT_EQ(Bytes(larger).size(), 20000u * 6u * 4u);
}

// Position-only source vertices (12 bytes) copied without further channels.
struct Quad
{
    float positions[4][3];
};

Quad UnitQuad()
{
    return Quad{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
}

Matrix4x4f Translation(float x, float y, float z)
{
    // Column-major: elements 12 to 14 are the fourth column, the translation.
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

class DynamicBatch : public DeviceBuffers
{
protected:
    const uint64_t kLayout = PackBatchSourceLayout(0, 0, 0, 12);

    // The vertex count may be below the four a Quad holds, which lets a test meet one limit of the
    // chunk at a time.
    void Add(const Matrix4x4f& matrix, const Quad& quad, const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount = 4)
    {
        m_Device.AddDynamicBatchGeometry(matrix, reinterpret_cast<const uint8_t*>(quad.positions), 0, vertexCount, indices, indexCount, kLayout, 0,
                                         0xFFFFFFFFu);
    }
};

TEST_F(DynamicBatch, QuadsAreCopiedTransformedAndRebasedIntoOneDraw)
{
    const uint16_t quadIndices[4] = {0, 1, 2, 3};
    // The index room counts source indices: two quads bring 4 + 4 = 8, although the draw ends up
    // with 12 triangle indices.
    m_Device.BeginDynamicBatch(1, 1, 12, nullptr, 8, 8, kDynamicVBOQuads);
    ASSERT_TRUE(m_Device.IsDynamicBatchActive());
    Add(Translation(10, 0, 0), UnitQuad(), quadIndices, 4);
    Add(Translation(0, 20, 0), UnitQuad(), quadIndices, 4);
    m_Device.EndDynamicBatch(0);
    EXPECT_FALSE(m_Device.IsDynamicBatchActive());

    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws()[0];
    EXPECT_EQ(draw.topology, kDynamicVBOTriangles);
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(draw.vertices.size(), 8u * 12u);
    float positions[8][3];
    memcpy(positions, draw.vertices.data(), sizeof(positions));
    // Corner 2 of the first quad, (1, 1), moves by 10 in x to (11, 1); vertex 7 is corner 3 of the
    // second, (0, 1), moved by 20 in y to (0, 21).
    EXPECT_FLOAT_EQ(positions[2][0], 11.0f);
    EXPECT_FLOAT_EQ(positions[2][1], 1.0f);
    EXPECT_FLOAT_EQ(positions[7][0], 0.0f);
    EXPECT_FLOAT_EQ(positions[7][1], 21.0f);
    // The vertices are already in world space, so any other world matrix would transform them
    // twice.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetWorldMatrix()[i], (i % 5 == 0) ? 1.0f : 0.0f) << "the chunk draws under the identity";

    const GfxDeviceStats& stats = m_Device.GetFrameStats();
    EXPECT_EQ(stats.dynamicBatches, 1);
    EXPECT_EQ(stats.dynamicBatchedDrawCalls, 2);
    EXPECT_EQ(stats.dynamicBatchedPrimitives, 4) << "two quads stored as 12 triangle indices";
    EXPECT_EQ(stats.dynamicBatchedVertices, 8);
}

TEST_F(DynamicBatch, StripsAreStitchedIntoOneStrip)
{
    const uint16_t strip[3] = {0, 1, 2};
    m_Device.BeginDynamicBatch(1, 1, 12, nullptr, 8, 16, kDynamicVBOTriangleStrip);
    Add(Translation(0, 0, 0), UnitQuad(), strip, 3, 3);
    Add(Translation(0, 0, 0), UnitQuad(), strip, 3, 3);
    m_Device.EndDynamicBatch(0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    // The first strip is padded to 0, 1, 2, 2. The second adds the joining 2 and 3, then 3, 4, 5
    // and the padding 5. Ten strip indices count as 10 - 2 = 8 primitives, degenerate ones
    // included.
    EXPECT_EQ(m_Device.GetDynamicDraws()[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 5}));
    EXPECT_EQ(m_Device.GetFrameStats().dynamicBatchedPrimitives, 8);
}

TEST_F(DynamicBatch, PrimitiveCountsFollowTheTopologyAndNeverGoBelowZero)
{
    struct Case
    {
        int topology;
        std::vector<uint16_t> indices;
        int primitives;
    };
    // Lists divide the index count by 3, 2 or 1; a line strip has one line fewer than indices and
    // a triangle strip two triangles fewer, with zero as the floor.
    const Case cases[] = {
        {kDynamicVBOTriangles, {0, 1, 2, 0, 2, 3}, 2}, {kDynamicVBOTriangleStrip, {0, 1}, 0}, {kDynamicVBOTriangleStrip, {0}, 0},
        {kDynamicVBOLines, {0, 1, 1, 2}, 2},           {kDynamicVBOLineStrip, {0}, 0},        {kDynamicVBOLineStrip, {0, 1, 2}, 2},
        {kDynamicVBOPoints, {0, 1, 2}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "topology " << c.topology << ", " << c.indices.size() << " indices");
        m_Device.ResetFrameStats();
        m_Device.BeginDynamicBatch(1, 1, 12, nullptr, 4, 8, c.topology);
        Add(Translation(0, 0, 0), UnitQuad(), c.indices.data(), uint32_t(c.indices.size()));
        m_Device.EndDynamicBatch(0);
        EXPECT_EQ(m_Device.GetFrameStats().dynamicBatchedPrimitives, c.primitives);
    }
}

TEST_F(DynamicBatch, GeometryPastTheChunkIsRefusedWithAnErrorAndNothingWritten)
{
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Four vertices and six indices go in first, leaving room for two vertices and three indices.
    // The third piece brings just two vertices, so the index limit alone refuses it.
    m_Device.BeginDynamicBatch(1, 1, 12, nullptr, 6, 9, kDynamicVBOTriangles);
    Add(Translation(0, 0, 0), UnitQuad(), indices, 6);
    {
        LogCapture log;
        Add(Translation(5, 0, 0), UnitQuad(), indices, 6);     // 8 vertices of 6
        Add(Translation(5, 0, 0), UnitQuad(), indices, 6, 2);  // 12 indices of 9
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_NE(log.Entries()[0].message.find("does not fit the batch's chunk"), std::string::npos);
    }
    // A refusal leaves the batch active, and its end still draws the geometry that fitted.
    m_Device.EndDynamicBatch(0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    EXPECT_EQ(m_Device.GetDynamicDraws()[0].indices.size(), 6u);
    EXPECT_EQ(m_Device.GetDynamicDraws()[0].vertices.size(), 4u * 12u);
    EXPECT_EQ(m_Device.GetFrameStats().dynamicBatchedDrawCalls, 1);
}

TEST_F(DynamicBatch, AfterARefusedChunkAddAndEndDoNothing)
{
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // 64 bytes times 0x8000000 vertices is 8 GiB, more than 32 bits can count, so no chunk is
    // acquired and the batch never becomes active.
    m_Device.BeginDynamicBatch(1, 1, 64, nullptr, 0x8000000, 6, kDynamicVBOTriangles);
    EXPECT_FALSE(m_Device.IsDynamicBatchActive());
    Add(Translation(0, 0, 0), UnitQuad(), indices, 6);
    m_Device.EndDynamicBatch(0);
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());
    EXPECT_EQ(m_Device.GetFrameStats().dynamicBatches, 0);
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 0);
}
}
