/*
 * Drives dynamic vertex buffers through the life of a chunk: the acquire lends pointers to write
 * through, the commit fixes the counts actually written, and the submit records a draw. A handle
 * names its record by a sequence number and a frame word, so ending a frame decides which handles
 * are still known. The fixture fills chunks with byte patterns and reads them back, which shows
 * where in a buffer a chunk really landed. The last test runs the acquire and commit on CPU
 * storage, where a ring of slots takes the place of frames.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/CpuDynamicVBO.h"
#include "Runtime/Graphics/Mesh/GenericDynamicVBO.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"

// The chunk protocol of the dynamic vertex buffer over the recording device: chunks are acquired,
// written, committed and submitted through GenericDynamicVBO, and read back from the recorded
// device buffers at the offsets the chunk records give.
namespace
{
// Its members are public because the scenario lambdas reach them through a DynamicVBOTest
// reference, and a derived test may not use protected members that way.
class DynamicVBOTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Quad chunks then have to be turned into triangles; the test for a device with quads sets
        // the flag back.
        m_Caps.Caps().hasNativeQuads = false;
        // The frame table a handle uses depends on whether the vertex buffer was created on the
        // main thread, so the thread that runs the tests has to count as that one.
        if (!IsMainThread())
            SetCurrentThreadAsMainThread();
    }

    // Acquires a chunk and fills its vertices with the byte pattern first, first + 1, ...; false
    // when the acquire fails.
    static bool Acquire(DynamicVBO& vbo, DynamicVBOChunkHandle& chunk, uint32_t stride, uint32_t vertices, uint32_t indices = 0,
                        int mode = kDynamicVBOTriangles, uint8_t first = 1)
    {
        if (!vbo.AcquireChunk16(stride, vertices, indices, mode, chunk))
            return false;
        uint8_t* bytes = static_cast<uint8_t*>(chunk.vertexPointer);
        // The pattern wraps at 256 and covers the acquired vertices, even if fewer are committed
        // later. Index space is left to the caller.
        for (uint32_t i = 0; i < stride * vertices; ++i)
            bytes[i] = uint8_t(first + i);
        return true;
    }
    // The bytes of a recorded device buffer from an offset on.
    std::vector<uint8_t> Read(const GfxBuffer* buffer, size_t offset, size_t count) const
    {
        const std::vector<uint8_t>& bytes = m_Device.GetBuffer(buffer)->bytes;
        // A range past the end gives an empty vector, so a wrong offset fails the comparison
        // instead of reading outside the bytes.
        if (offset + count > bytes.size())
            return {};
        return std::vector<uint8_t>(bytes.begin() + long(offset), bytes.begin() + long(offset + count));
    }
    std::vector<uint16_t> ReadIndices(const DynamicVBOChunkRecord& record) const
    {
        const std::vector<uint8_t> bytes = Read(record.indexBuffer, record.indexByteOffset, size_t(record.indexCount) * 2);
        std::vector<uint16_t> indices(bytes.size() / 2);
        if (!indices.empty())
            memcpy(indices.data(), bytes.data(), bytes.size());
        return indices;
    }
    // The bytes Acquire writes for the same first value, for comparison with what Read returns.
    static std::vector<uint8_t> Pattern(uint8_t first, size_t count)
    {
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = uint8_t(first + i);
        return bytes;
    }
    // Ends the frame as the device's frame maintenance does.
    static void EndFrame(DynamicVBO& vbo)
    {
        // NewFrame has to get the index of the frame that ends, so the advance comes second. In
        // the other order the records of the wrong frame would be emptied.
        vbo.NewFrame(GetMeshFrameIndex());
        AdvanceMeshFrameIndex();
    }
    size_t DrawCount() const { return m_Device.GetBufferDraws().size(); }

    GraphicsCapsScope m_Caps;
    // Declared before the scope and outside the test bodies, so it outlives both the scope and the
    // vertex buffers that tests create on it as locals.
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};

// A declaration of position in stream 0 and, when asked, a colour read from stream 1.
VertexDeclaration* Declaration(RecordingGfxDevice& device, bool secondStream)
{
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    if (secondStream)
        layout.channels[kShaderChannelColor] = ChannelInfo{1, 8, kVertexFormatUNorm8, 4};
    return device.GetVertexDeclaration(layout);
}

// Each scenario gets its own vertex buffer in mode 2 with 256 bytes for vertices and 256 for
// indices, small enough that a few chunks reach the end of a buffer. A fatal assertion leaves only
// the lambda it stands in, so the scenarios after it still run.
TEST_F(DynamicVBOTest, TheChunkProtocolScenarios)
{
    struct Scenario
    {
        const char* name;
        std::function<void(DynamicVBOTest& t, GenericDynamicVBO& vbo)> run;
    };
    const Scenario scenarios[] = {
        {"strides 12 then 16 in one mode-2 buffer: the second starts at the next multiple of 16",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             DynamicVBOChunkHandle a, b;
             ASSERT_TRUE(Acquire(vbo, a, 12, 5, 0, kDynamicVBOTriangles, 1));
             vbo.CommitChunk(a, 5, 0);
             ASSERT_TRUE(Acquire(vbo, b, 16, 2, 0, kDynamicVBOTriangles, 100));
             vbo.CommitChunk(b, 2, 0);
             const DynamicVBOChunkRecord* first = vbo.GetChunkRecord(a, false);
             const DynamicVBOChunkRecord* second = vbo.GetChunkRecord(b, false);
             ASSERT_TRUE(first != nullptr && second != nullptr);
             EXPECT_EQ(first->vertexByteOffset, 0u);
             // 5 * 12 = 60 bytes are taken, and 60 rounded up to a multiple of 16 is 64. Draws
             // address the chunk by whole vertices of its stride, so it can start only at such a
             // multiple: 64 / 16 = vertex 4.
             EXPECT_EQ(second->vertexByteOffset, 64u);
             EXPECT_EQ(first->vertexBuffer, second->vertexBuffer);
             EXPECT_EQ(t.Read(second->vertexBuffer, 0, 60), Pattern(1, 60));
             EXPECT_EQ(t.Read(second->vertexBuffer, 64, 32), Pattern(100, 32));
             vbo.SubmitChunk(b, nullptr, nullptr, 0);
             ASSERT_EQ(t.DrawCount(), 1u);
             const RecordingGfxDevice::BufferDraw& draw = t.m_Device.GetBufferDraws()[0];
             ASSERT_EQ(draw.ranges.size(), 1u);
             EXPECT_EQ(draw.ranges[0].firstVertex, 4u);
             EXPECT_EQ(draw.ranges[0].vertexCount, 2u);
             EXPECT_EQ(draw.indexBuffer, nullptr);
             ASSERT_EQ(draw.streams.size(), 1u);
             EXPECT_EQ(draw.streams[0].buffer, second->vertexBuffer);
             EXPECT_EQ(draw.streams[0].stride, 16u);
         }},
        {"a chunk that exactly reaches the buffer's end moves to the next buffer",
         [](DynamicVBOTest&, GenericDynamicVBO& vbo) {
             DynamicVBOChunkHandle a, b, c;
             ASSERT_TRUE(Acquire(vbo, a, 16, 8));
             vbo.CommitChunk(a, 8, 0);
             // 128 + 128 would end exactly at byte 256. The comparison is strict, so the chunk
             // goes to a second buffer although it would fit.
             ASSERT_TRUE(Acquire(vbo, b, 16, 8));
             vbo.CommitChunk(b, 8, 0);
             ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
             EXPECT_EQ(vbo.GetChunkRecord(b, false)->vertexBuffer, vbo.GetVertexBuffers()[1]);
             EXPECT_EQ(vbo.GetChunkRecord(b, false)->vertexByteOffset, 0u);
             // One byte short of the end stays.
             ASSERT_TRUE(Acquire(vbo, c, 1, 127));
             vbo.CommitChunk(c, 127, 0);
             EXPECT_EQ(vbo.GetChunkRecord(c, false)->vertexBuffer, vbo.GetVertexBuffers()[1]);
             EXPECT_EQ(vbo.GetChunkRecord(c, false)->vertexByteOffset, 128u);
         }},
        {"ten quads without indices commit as 60 triangle indices; six vertices give one quad",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             // 40 vertices are ten quads, 60 indices. 6 vertices are 6 / 4 = 1 quad, and the two
             // left over are not indexed.
             for (uint32_t vertices : {40u, 6u})
             {
                 DynamicVBOChunkHandle chunk;
                 ASSERT_TRUE(Acquire(vbo, chunk, 12, vertices, 0, kDynamicVBOQuads));
                 // The caller asked for no indices and gets no pointer; the commit generates them.
                 EXPECT_EQ(chunk.indexPointer, nullptr);
                 vbo.CommitChunk(chunk, vertices, 0);
                 const DynamicVBOChunkRecord& record = *vbo.GetChunkRecord(chunk, false);
                 EXPECT_EQ(record.renderMode, kDynamicVBOTriangles);
                 EXPECT_EQ(record.hasIndices, 1);
                 std::vector<uint16_t> expected;
                 for (uint16_t q = 0; q < vertices / 4; ++q)
                     for (uint16_t k : {0, 1, 2, 0, 2, 3})
                         expected.push_back(uint16_t(q * 4 + k));
                 EXPECT_EQ(t.ReadIndices(record), expected) << vertices;
             }
         }},
        {"indexed quads are written into the scratch and become triangle pairs at the commit",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             DynamicVBOChunkHandle chunk;
             ASSERT_TRUE(Acquire(vbo, chunk, 12, 8, 8, kDynamicVBOQuads));
             // The one write is for the vertices. Eight quad indices grow to twelve triangle
             // indices, so the index space is opened by the commit, which knows the final count.
             EXPECT_EQ(t.m_Device.CountCalls("BeginBufferWrite"), 1) << "no index space is mapped at the acquire";
             const uint16_t quads[8] = {7, 6, 5, 4, 0, 2, 1, 3};
             memcpy(chunk.indexPointer, quads, sizeof(quads));
             vbo.CommitChunk(chunk, 8, 8);
             // Each four a, b, c, d become a, b, c, a, c, d: 7, 6, 5, 4 gives 7, 6, 5, 7, 5, 4.
             EXPECT_EQ(t.ReadIndices(*vbo.GetChunkRecord(chunk, false)), (std::vector<uint16_t>{7, 6, 5, 7, 5, 4, 0, 2, 1, 0, 1, 3}));
         }},
        {"failed acquires leave null pointers: quads of 4-byte indices, non-indexed quads past 65,536 vertices, 4 GiB",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             struct Failure
             {
                 uint32_t stride, vertices, indexSize, indices;
                 int mode;
             };
             // Generated quad indices are 16 bits wide, so 65,537 vertices would need index 65536.
             // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits, so the size has to be
             // checked in a wider type. The last row, one byte past 2 GiB, fails too.
             for (const Failure& f : {Failure{12, 4, 4, 6, kDynamicVBOQuads}, Failure{12, 4, 4, 0, kDynamicVBOQuads},
                                      Failure{4, 65537, 2, 0, kDynamicVBOQuads}, Failure{0x10000, 0x10000, 2, 0, kDynamicVBOTriangles},
                                      Failure{1, 0x80000001u, 2, 0, kDynamicVBOTriangles}})
             {
                 DynamicVBOChunkHandle chunk;
                 EXPECT_FALSE(vbo.AcquireChunk(f.stride, f.vertices, f.indexSize, f.indices, f.mode, chunk)) << f.vertices;
                 EXPECT_EQ(chunk.vertexPointer, nullptr);
                 EXPECT_EQ(chunk.indexPointer, nullptr);
                 EXPECT_FALSE(vbo.IsChunkLent());
                 // The handle of a failed acquire names no chunk, and committing or submitting it
                 // has to do nothing.
                 vbo.CommitChunk(chunk, f.vertices, f.indices);
                 vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
             }
             EXPECT_EQ(t.DrawCount(), 0u);
             EXPECT_EQ(t.m_Device.CountCalls("CreateBuffer"), 0) << "no buffer is made for a size none can hold";
             DynamicVBOChunkHandle fits;
             EXPECT_TRUE(Acquire(vbo, fits, 4, 65536, 0, kDynamicVBOQuads));
         }},
        {"empty chunks and one to three quad vertices draw nothing",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             struct Empty
             {
                 uint32_t vertices, indices;
                 int mode;
             };
             // The second row was acquired with six indices and committed with none: it draws
             // nothing and does not turn into a non-indexed draw. One or three quad vertices make
             // 0 quads.
             for (const Empty& e : {Empty{0, 0, kDynamicVBOTriangles}, Empty{4, 0, kDynamicVBOTriangles}, Empty{1, 0, kDynamicVBOQuads},
                                    Empty{3, 0, kDynamicVBOQuads}})
             {
                 DynamicVBOChunkHandle chunk;
                 ASSERT_TRUE(Acquire(vbo, chunk, 12, 4, e.mode == kDynamicVBOQuads ? 0 : 6, e.mode));
                 vbo.CommitChunk(chunk, e.vertices, e.indices);
                 vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
             }
             EXPECT_EQ(t.DrawCount(), 0u);
         }},
        {"a handle of the last frame is renewed; within a frame it keeps its number and record",
         [](DynamicVBOTest&, GenericDynamicVBO& vbo) {
             DynamicVBOChunkHandle chunk, other;
             ASSERT_TRUE(Acquire(vbo, chunk, 12, 4));
             vbo.CommitChunk(chunk, 4, 0);
             const DynamicVBOChunkHandle made = chunk;
             ASSERT_TRUE(Acquire(vbo, chunk, 12, 2));
             EXPECT_EQ(chunk.sequenceIndex, made.sequenceIndex);
             EXPECT_EQ(chunk.frameWord, made.frameWord);
             vbo.CommitChunk(chunk, 2, 0);
             EndFrame(vbo);
             // The sequence counter starts again with the new frame, so this chunk can get the
             // number the old handle still carries. Renewing the old handle keeps the two from
             // sharing a record.
             ASSERT_TRUE(Acquire(vbo, other, 12, 4));
             vbo.CommitChunk(other, 4, 0);
             ASSERT_TRUE(Acquire(vbo, chunk, 24, 3));
             EXPECT_EQ(chunk.frameWord, made.frameWord + 1);
             EXPECT_NE(chunk.sequenceIndex, other.sequenceIndex);
             EXPECT_EQ(vbo.GetChunkRecord(chunk, false)->stride, 24u) << "a record of its own";
             EXPECT_EQ(vbo.GetChunkRecord(other, false)->stride, 12u);
         }},
        {"sub-ranges become draw ranges with the base vertex rounded up, past 62 of them too",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             DynamicVBOChunkHandle pad, chunk, plain;
             // Moves the next chunk off offset zero: 60 vertex bytes round up to 64 for stride 16,
             // and three indices take 6 bytes.
             ASSERT_TRUE(Acquire(vbo, pad, 12, 5, 3));
             vbo.CommitChunk(pad, 5, 3);
             ASSERT_TRUE(Acquire(vbo, chunk, 16, 8, 100));
             vbo.CommitChunk(chunk, 8, 100);
             const DynamicVBOChunkRecord& record = *vbo.GetChunkRecord(chunk, false);
             ASSERT_EQ(record.vertexByteOffset, 64u);
             ASSERT_EQ(record.indexByteOffset, 6u);
             // Range i starts 8 + 16 * (i % 4) bytes into the chunk's vertices and 2 * i bytes
             // into its indices. The 8 is half a vertex, which forces the rounding: for i = 1, (64
             // + 24) / 16 = 5.5 becomes 6.
             std::vector<DynamicVBOSubRange> ranges;
             for (uint32_t i = 0; i < 70; ++i)
                 ranges.push_back(DynamicVBOSubRange{16, 8 + 16 * (i % 4), 3, 2, 2 * i, 3});
             vbo.SubmitChunk(chunk, nullptr, ranges.data(), int(ranges.size()));
             ASSERT_EQ(t.DrawCount(), 1u);
             const RecordingGfxDevice::BufferDraw& draw = t.m_Device.GetBufferDraws()[0];
             ASSERT_EQ(draw.ranges.size(), 70u);
             for (uint32_t i = 0; i < 70; ++i)
             {
                 // (64 + 8 + 16k) / 16 rounded up: 5 + k.
                 EXPECT_EQ(draw.ranges[i].baseVertex, 5 + i % 4) << i;
                 EXPECT_EQ(draw.ranges[i].firstIndexByte, 6 + 2 * i) << i;
                 EXPECT_EQ(draw.ranges[i].indexCount, 3u);
                 EXPECT_EQ(draw.ranges[i].firstVertex, 0u);
             }
             EXPECT_EQ(draw.indexBuffer, record.indexBuffer);
             EXPECT_EQ(t.m_Device.GetBuffer(draw.indexBuffer)->desc.stride, 2u) << "the index size the device reads";
             // Without sub-ranges, a non-indexed chunk starts at its first vertex.
             ASSERT_TRUE(Acquire(vbo, plain, 16, 2));
             vbo.CommitChunk(plain, 2, 0);
             vbo.SubmitChunk(plain, nullptr, nullptr, 0);
             ASSERT_EQ(t.DrawCount(), 2u);
             // After the first 64 bytes and eight vertices of 16 bytes the chunk starts at byte
             // 192, which is vertex 12.
             EXPECT_EQ(t.m_Device.GetBufferDraws()[1].ranges[0].firstVertex, (64 + 8 * 16) / 16u);
         }},
        {"the default-values stream follows the chunk's when the declaration reads one",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             // Both chunks share a buffer, six vertices each. A declaration that reads stream 0
             // alone adds no second stream and asks for no default-values buffer, which is why one
             // request is recorded in the end.
             for (bool second : {false, true})
             {
                 DynamicVBOChunkHandle chunk;
                 ASSERT_TRUE(Acquire(vbo, chunk, 12, 6, 6));
                 vbo.CommitChunk(chunk, 6, 6);
                 vbo.SubmitChunk(chunk, Declaration(t.m_Device, second), nullptr, 0);
             }
             ASSERT_EQ(t.DrawCount(), 2u);
             EXPECT_EQ(t.m_Device.GetBufferDraws()[0].streams.size(), 1u);
             const RecordingGfxDevice::BufferDraw& draw = t.m_Device.GetBufferDraws()[1];
             ASSERT_EQ(draw.streams.size(), 2u);
             EXPECT_EQ(draw.streams[1].buffer, t.m_Device.GetTempBuffer(0));
             EXPECT_EQ(draw.streams[1].stride, 16u);
             // The second chunk starts at vertex 6: the stream covers 6 + 6 vertices.
             ASSERT_EQ(t.m_Device.CountCalls("GetOrCreateTempBuffer"), 1);
             EXPECT_EQ(t.m_Device.FindCalls("GetOrCreateTempBuffer")[0].args, "0, 12, 0, 0");
         }},
        {"counts above the acquired maxima are clamped with an error, and nothing is written past them",
         [](DynamicVBOTest& t, GenericDynamicVBO& vbo) {
             DynamicVBOChunkHandle chunk, next;
             ASSERT_TRUE(Acquire(vbo, chunk, 12, 4, 6));
             t.m_Device.ClearCalls();
             {
                 LogCapture log;
                 vbo.CommitChunk(chunk, 9, 100);
                 EXPECT_NE(log.Text().find("DynamicVBO: a chunk was committed with 9 vertices and 100 indices but acquired for 4 and 6"),
                           std::string::npos)
                     << log.Text();
             }
             // The clamped sizes in bytes: 4 * 12 = 48 of vertices and 6 * 2 = 12 of indices.
             EXPECT_EQ(t.m_Device.CallsText(), "EndBufferWrite(48)\nEndBufferWrite(12)\n");
             const DynamicVBOChunkRecord& record = *vbo.GetChunkRecord(chunk, false);
             EXPECT_EQ(record.vertexCount, 4u);
             EXPECT_EQ(record.indexCount, 6u);
             ASSERT_TRUE(Acquire(vbo, next, 12, 1, 1));
             vbo.CommitChunk(next, 1, 1);
             // The next chunk starts right after the clamped counts, not after the 9 and 100 that
             // were asked for.
             EXPECT_EQ(vbo.GetChunkRecord(next, false)->vertexByteOffset, 48u);
             EXPECT_EQ(vbo.GetChunkRecord(next, false)->indexByteOffset, 12u);
         }},
    };
    for (const Scenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        // The device is shared by the scenarios, so draws and calls of the one before have to go
        // before the counts mean anything.
        m_Device.ClearRecords();
        GenericDynamicVBO vbo(m_Device, 2, 256, 256);
        scenario.run(*this, vbo);
    }
}

TEST_F(DynamicVBOTest, ModeOneGivesEachChunkAnExactBufferAndReplacesOnesOfAnotherSize)
{
    // The buffer sizes are 0 because this mode sizes a buffer by its chunk: 20 * 100 = 2000 bytes,
    // and 6 * 2 = 12 for the indices.
    GenericDynamicVBO vbo(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle a, b, c;
    ASSERT_TRUE(Acquire(vbo, a, 20, 100, 6));
    vbo.CommitChunk(a, 100, 6);
    ASSERT_TRUE(Acquire(vbo, b, 20, 100));
    vbo.CommitChunk(b, 100, 0);
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
    for (const GfxBuffer* buffer : vbo.GetVertexBuffers())
    {
        EXPECT_EQ(buffer->desc.size, 2000u);
        EXPECT_EQ(buffer->desc.target, 1u);
        EXPECT_EQ(buffer->desc.usage, 1u) << "the mode is the usage";
        EXPECT_EQ(buffer->desc.flags, 1u);
    }
    ASSERT_EQ(vbo.GetIndexBuffers().size(), 1u);
    EXPECT_EQ(vbo.GetIndexBuffers()[0]->desc.size, 12u);
    EXPECT_EQ(vbo.GetIndexBuffers()[0]->desc.target, 2u);
    EXPECT_EQ(vbo.GetChunkRecord(b, false)->vertexByteOffset, 0u);

    // The next frame's chunks take the slots after the first again: a 1,000-byte chunk in the slot
    // of a 2,000-byte one replaces that buffer.
    EndFrame(vbo);
    // The next acquire leaves slot 0 alone; comparing this pointer afterwards shows that its
    // buffer was not replaced.
    const GfxBuffer* kept = vbo.GetVertexBuffers()[0];
    m_Device.ClearCalls();
    ASSERT_TRUE(Acquire(vbo, c, 20, 50));
    vbo.CommitChunk(c, 50, 0);
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 1);
    EXPECT_EQ(m_Device.CountCalls("CreateBuffer"), 1);
    EXPECT_EQ(m_Device.FindCalls("UpdateBuffer")[0].args, "0") << "storage allocated without data";
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
    EXPECT_EQ(vbo.GetVertexBuffers()[0], kept);
    EXPECT_EQ(vbo.GetVertexBuffers()[1]->desc.size, 1000u);
    EXPECT_EQ(vbo.GetChunkRecord(c, false)->vertexBuffer, vbo.GetVertexBuffers()[1]);
}

TEST_F(DynamicVBOTest, ModeTwoGrowsInPowersOfTwoAndASteadyFrameCreatesNoBuffer)
{
    GenericDynamicVBO vbo(m_Device, 2, 0x100000, 0x10000);
    // A hundred chunks of 96 vertex bytes and 12 index bytes take 9600 and 1200 bytes, well inside
    // the first buffers, so the frame needs one of each kind. Another first value changes the
    // bytes, which tells the second frame's data from the first's.
    auto frame = [&](uint8_t first) {
        for (int i = 0; i < 100; ++i)
        {
            DynamicVBOChunkHandle chunk;
            ASSERT_TRUE(Acquire(vbo, chunk, 24, 4, 6, kDynamicVBOTriangles, uint8_t(first + i)));
            vbo.CommitChunk(chunk, 4, 6);
            vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
        }
        EndFrame(vbo);
    };
    frame(0);
    ASSERT_EQ(m_Device.CountCalls("CreateBuffer"), 2);
    EXPECT_EQ(vbo.GetVertexBuffers()[0]->desc.size, 0x100000u);
    EXPECT_EQ(vbo.GetVertexBuffers()[0]->desc.usage, 2u);
    EXPECT_EQ(vbo.GetIndexBuffers()[0]->desc.size, 0x10000u);
    m_Device.ClearRecords();
    frame(50);
    EXPECT_EQ(m_Device.CountCalls("CreateBuffer"), 0);
    EXPECT_EQ(m_Device.FindCalls("BeginBufferWrite")[0].args, "0, 96") << "written again from the start";
    ASSERT_EQ(m_Device.GetBufferDraws().size(), 100u);
    EXPECT_EQ(m_Device.GetBufferDraws()[99].ranges[0].baseVertex, 99u * 4);
    EXPECT_EQ(Read(vbo.GetVertexBuffers()[0], 99 * 96, 96), Pattern(uint8_t(50 + 99), 96));

    // A chunk larger than the buffer takes the next one, of the next power of two.
    DynamicVBOChunkHandle large;
    // 16 * 0x18000 is 0x180000 bytes, above the first buffer's 0x100000; the next power of two is
    // 0x200000.
    ASSERT_TRUE(Acquire(vbo, large, 16, 0x18000));
    vbo.CommitChunk(large, 0x18000, 0);
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
    EXPECT_EQ(vbo.GetVertexBuffers()[1]->desc.size, 0x200000u);
    EXPECT_EQ(vbo.GetChunkRecord(large, false)->vertexBuffer, vbo.GetVertexBuffers()[1]);
}

TEST_F(DynamicVBOTest, MainThreadHandlesKeepOneTablePerFrameParity)
{
    GenericDynamicVBO vbo(m_Device, 2, 256, 256);
    EXPECT_FALSE(vbo.IsCreatedOffMainThread());
    // The counter is static and earlier tests may have advanced it, so the frame numbers below are
    // relative to it.
    const uint32_t frame = DynamicVBO::GetMainThreadFrame();
    EXPECT_EQ(frame, GetMeshFrameIndex());
    struct Row
    {
        uint32_t frameWord;
        uint32_t stride;
    };
    const Row rows[] = {{frame, 12}, {frame + 1, 16}};
    for (const Row& row : rows)
    {
        DynamicVBOChunkHandle handle;
        handle.sequenceIndex = 0;
        handle.frameWord = row.frameWord;
        // True makes the record if the handle has none; with false, as below, an unknown handle
        // gives null.
        vbo.GetChunkRecord(handle, true)->stride = row.stride;
    }
    // The same sequence number of two consecutive frames: two records.
    for (const Row& row : rows)
    {
        DynamicVBOChunkHandle handle;
        handle.sequenceIndex = 0;
        handle.frameWord = row.frameWord;
        ASSERT_NE(vbo.GetChunkRecord(handle, false), nullptr);
        EXPECT_EQ(vbo.GetChunkRecord(handle, false)->stride, row.stride);
    }
    // Ending a frame empties only its own table.
    EndFrame(vbo);
    DynamicVBOChunkHandle old, current;
    old.sequenceIndex = current.sequenceIndex = 0;
    old.frameWord = frame;
    current.frameWord = frame + 1;
    EXPECT_EQ(vbo.GetChunkRecord(old, false), nullptr);
    ASSERT_NE(vbo.GetChunkRecord(current, false), nullptr);
    EXPECT_EQ(vbo.GetChunkRecord(current, false)->stride, 16u);
    // The hand-over started the counter again for the next frame.
    EXPECT_EQ(DynamicVBO::GetMainThreadFrame(), frame + 1);
    DynamicVBOChunkHandle fresh;
    ASSERT_TRUE(Acquire(vbo, fresh, 12, 1));
    EXPECT_EQ(fresh.sequenceIndex, 0u);
    EXPECT_EQ(fresh.frameWord, frame + 1);
}

TEST_F(DynamicVBOTest, OffMainThreadHandlesCountFromTheFrameNewFrameStarts)
{
    std::unique_ptr<GenericDynamicVBO> vbo;
    // The thread that constructs the object decides this; the join ends that thread, and the calls
    // below come from the main thread.
    std::thread([&] { vbo = std::make_unique<GenericDynamicVBO>(m_Device, 2, 256, 256); }).join();
    ASSERT_TRUE(vbo->IsCreatedOffMainThread());
    // The argument is the frame that ends: 41 ends, so 42 begins.
    vbo->NewFrame(41);
    EXPECT_EQ(DynamicVBO::GetOffMainThreadFrame(), 42u);
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(Acquire(*vbo, first, 12, 2));
    vbo->CommitChunk(first, 2, 0);
    ASSERT_TRUE(Acquire(*vbo, second, 12, 2));
    vbo->CommitChunk(second, 2, 0);
    // The extra bit keeps these frame words apart from main-thread ones with the same number.
    EXPECT_EQ(first.frameWord, 42u | DynamicVBOChunkHandle::kOffMainThreadBit);
    EXPECT_EQ(first.sequenceIndex, 0u);
    EXPECT_EQ(second.sequenceIndex, 1u);
    vbo->NewFrame(42);
    EXPECT_EQ(vbo->GetChunkRecord(second, false), nullptr) << "the off-main-thread table is emptied";
    ASSERT_TRUE(Acquire(*vbo, second, 12, 2));
    EXPECT_EQ(second.sequenceIndex, 0u);
    EXPECT_EQ(second.frameWord, 43u | DynamicVBOChunkHandle::kOffMainThreadBit);
}

TEST_F(DynamicVBOTest, QuadsAreKeptOnADeviceWithQuads)
{
    // Quads then go to the device as they are, without conversion and without an index buffer.
    m_Caps.Caps().hasNativeQuads = true;
    GenericDynamicVBO vbo(m_Device, 2, 256, 256);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(Acquire(vbo, chunk, 12, 8, 0, kDynamicVBOQuads));
    vbo.CommitChunk(chunk, 8, 0);
    vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
    ASSERT_EQ(m_Device.GetBufferDraws().size(), 1u);
    EXPECT_EQ(m_Device.GetBufferDraws()[0].ranges[0].topology, kDynamicVBOQuads);
    EXPECT_EQ(m_Device.GetBufferDraws()[0].indexBuffer, nullptr);
    EXPECT_TRUE(vbo.GetIndexBuffers().empty());
}
}

namespace
{
// The CPU storage has no frames to end: a chunk stays readable until the ring of kSlotCount slots
// comes round to it again.
TEST_F(DynamicVBOTest, CPUStorageKeepsARingOfChunksWithoutFrames)
{
    CpuDynamicVBO vbo(kMemGfxDevice);
    DynamicVBOChunkHandle kept;
    ASSERT_TRUE(Acquire(vbo, kept, 12, 8, 0, kDynamicVBOQuads, 5));
    vbo.CommitChunk(kept, 8, 0);
    // Starts at 1 because the kept chunk already takes a slot; the loop fills the other kSlotCount
    // - 1.
    for (uint32_t i = 1; i < CpuDynamicVBO::kSlotCount; ++i)
    {
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(Acquire(vbo, chunk, 16, 4, 6, kDynamicVBOTriangles, uint8_t(i)));
        vbo.CommitChunk(chunk, 4, 6);
    }
    // The oldest chunk of the ring still holds its bytes and its triangle indices.
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(kept, false);
    ASSERT_NE(record, nullptr);
    // The record's buffer is a block of CPU memory here, so its bytes come from GetBlockBytes and
    // not from the device; 8 * 12 = 96.
    const std::vector<uint8_t> vertices(CpuDynamicVBO::GetBlockBytes(record->vertexBuffer), CpuDynamicVBO::GetBlockBytes(record->vertexBuffer) + 96);
    EXPECT_EQ(vertices, Pattern(5, 96));
    ASSERT_EQ(record->indexCount, 12u);
    uint16_t indices[12];
    memcpy(indices, CpuDynamicVBO::GetBlockBytes(record->indexBuffer), sizeof(indices));
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // One more chunk takes its slot.
    DynamicVBOChunkHandle next;
    ASSERT_TRUE(Acquire(vbo, next, 12, 1));
    // The reused slot now belongs to another chunk, and the old handle has to give null instead of
    // that chunk's record.
    EXPECT_EQ(vbo.GetChunkRecord(kept, false), nullptr);
}
}
