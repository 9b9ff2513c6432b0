#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// A recording device whose state a test can make invalid, as a lost context makes it.
class InvalidatableRecordingDevice : public RecordingGfxDevice
{
public:
    bool IsValidState() const override { return valid.load(); }
    std::atomic<bool> valid{true};
};

// One chunk as a producer writes it: a byte pattern of its own in every vertex and index.
struct ChunkSpec
{
    uint32_t stride;
    uint32_t maxVertices;
    uint32_t maxIndices;
    uint32_t vertices;
    uint32_t indices;
    int renderMode;
    std::vector<DynamicVBOSubRange> ranges;
};

void WriteChunk(DynamicVBO& vbo, const ChunkSpec& spec, uint8_t seed)
{
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.AcquireChunk(spec.stride, spec.maxVertices, 2, spec.maxIndices, spec.renderMode, handle));
    uint8_t* vertices = static_cast<uint8_t*>(handle.vertexPointer);
    for (size_t i = 0; i < size_t(spec.stride) * spec.vertices; ++i)
        vertices[i] = uint8_t(seed + i * 13 + (i >> 11));
    uint16_t* indices = static_cast<uint16_t*>(handle.indexPointer);
    for (uint32_t i = 0; i < spec.indices; ++i)
        indices[i] = uint16_t((i * 7 + seed) % (spec.vertices != 0 ? spec.vertices : 1));
    vbo.CommitChunk(handle, spec.vertices, spec.indices);
    vbo.SubmitChunk(handle, nullptr, spec.ranges.empty() ? nullptr : spec.ranges.data(), int(spec.ranges.size()));
}

// GUI-style chunks: indexed quads, a strip without indices, a chunk drawn in two sub-ranges and
// one larger than the whole ring (9 MiB), so that it passes only while the worker reads.
const std::vector<ChunkSpec>& SampleChunks()
{
    static const std::vector<ChunkSpec> chunks = {
        {24, 16, 24, 8, 12, kDynamicVBOTriangles, {}},
        {20, 4, 0, 4, 0, kDynamicVBOTriangleStrip, {}},
        {32, 12, 18, 12, 18, kDynamicVBOTriangles, {{32, 0, 6, 2, 0, 9}, {32, 192, 6, 2, 18, 9}}},
        {36, 262144, 0, 262144, 0, kDynamicVBOTriangles, {}},
    };
    return chunks;
}

void ExpectSameDynamicDraws(const RecordingGfxDevice& actual, const RecordingGfxDevice& expected)
{
    const std::vector<RecordingGfxDevice::DynamicDraw>& a = actual.GetDynamicDraws();
    const std::vector<RecordingGfxDevice::DynamicDraw>& b = expected.GetDynamicDraws();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].vertexStride, b[i].vertexStride);
        EXPECT_EQ(a[i].topology, b[i].topology);
        EXPECT_TRUE(a[i].vertices == b[i].vertices);
        EXPECT_TRUE(a[i].indices == b[i].indices);
        ASSERT_EQ(a[i].ranges.size(), b[i].ranges.size());
        for (size_t r = 0; r < a[i].ranges.size(); ++r)
            EXPECT_EQ(memcmp(&a[i].ranges[r], &b[i].ranges[r], sizeof(DrawBuffersRange)), 0);
    }
}
}

// The chunks written through the client's buffer reach the real device's buffer with their bytes,
// counts and ranges, as the same chunks written into the real buffer directly: forwarded without
// a worker, and through the ring (in 4,096-byte pieces) with one.
TEST(ThreadedDynamicVBO, ChunksArriveWithTheirBytesAndRangesAsDirectChunksDoInBothModes)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice direct;
    {
        GfxDeviceScope scope(direct);
        uint8_t seed = 1;
        for (const ChunkSpec& spec : SampleChunks())
            WriteChunk(direct.GetDynamicVBO(), spec, seed++);
    }
    ASSERT_EQ(direct.GetDynamicDraws().size(), SampleChunks().size());
    ASSERT_EQ(direct.GetDynamicDraws().back().vertices.size(), 36u * 262144u);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        DynamicVBO& vbo = client.GetDynamicVBO();
        EXPECT_NE(dynamic_cast<ThreadedDynamicVBO*>(&vbo), nullptr);
        EXPECT_FALSE(vbo.IsCreatedOffMainThread());
        uint8_t seed = 1;
        for (const ChunkSpec& spec : SampleChunks())
            WriteChunk(vbo, spec, seed++);
        client.FinishRendering();
        client.AcquireThreadOwnership();
        ExpectSameDynamicDraws(*real, direct);
        client.ReleaseThreadOwnership();
    }
}

// What a chunk sends depends on what was written: nothing for an empty commit or the submits after
// it, nothing for a commit without the indices its acquire asked for, the whole chunk for a submit
// without ranges, nothing for ranges whose first has no vertices; counts above the acquired ones
// are refused, and an acquire no chunk can carry fails.
TEST(ThreadedDynamicVBO, CommitsAndSubmitsSendOnlyWhatWasWrittenAndRefuseWhatTheStagingCannotHold)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    DynamicVBO& vbo = client.GetDynamicVBO();
    ThreadedStreamBuffer& ring = client.GetCommandWriter().GetStream();
    DynamicVBOChunkHandle handle;

    struct Case
    {
        const char* name;
        uint32_t maxVertices, maxIndices, vertices, indices;
        int rangeVertexCount;  // -1: submit without ranges
        bool commitSends;
        bool submitSends;
        bool logs;
    };
    const Case cases[] = {
        {"empty commit, submit without ranges", 4, 0, 0, 0, -1, false, false, false},
        {"vertices without the indices asked for", 4, 6, 4, 0, -1, false, false, false},
        {"whole chunk", 4, 6, 4, 6, -1, true, true, false},
        {"first range without vertices", 4, 0, 4, 0, 0, true, false, false},
        {"more vertices than acquired", 4, 0, 5, 0, -1, false, false, true},
        {"more indices than acquired", 4, 6, 4, 7, -1, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const uint32_t before = ring.GetWriteTotal();
        ASSERT_TRUE(vbo.AcquireChunk(16, c.maxVertices, 2, c.maxIndices, kDynamicVBOTriangles, handle));
        ASSERT_NE(handle.vertexPointer, nullptr);
        EXPECT_EQ(handle.indexPointer != nullptr, c.maxIndices != 0);
        memset(handle.vertexPointer, 0x5A, 16 * c.maxVertices);
        if (handle.indexPointer != nullptr)
            memset(handle.indexPointer, 0, 2 * c.maxIndices);
        vbo.CommitChunk(handle, c.vertices, c.indices);
        const uint32_t afterCommit = ring.GetWriteTotal();
        const DynamicVBOSubRange range{16, 0, uint32_t(c.rangeVertexCount < 0 ? 0 : c.rangeVertexCount), 2, 0, 0};
        vbo.SubmitChunk(handle, nullptr, c.rangeVertexCount < 0 ? nullptr : &range, c.rangeVertexCount < 0 ? 0 : 1);
        EXPECT_EQ(afterCommit != before, c.commitSends);
        EXPECT_EQ(ring.GetWriteTotal() != afterCommit, c.submitSends);
        EXPECT_EQ(log.Text().find("DynamicVBO: a chunk was committed with") != std::string::npos, c.logs) << log.Text();
    }
    // No chunk carries more than 4 GiB of vertex bytes: the acquire fails and lends nothing.
    EXPECT_FALSE(vbo.AcquireChunk(0x10000, 0x10000, 2, 0, kDynamicVBOTriangles, handle));
    EXPECT_EQ(handle.vertexPointer, nullptr);
    client.FinishRendering();
    client.AcquireThreadOwnership();
    // Only the whole chunk and the vertices of the chunk drawn with an empty first range reached
    // the real buffer; the one draw is the whole chunk.
    ASSERT_EQ(real->GetDynamicDraws().size(), 1u);
    EXPECT_EQ(real->GetDynamicDraws()[0].vertices.size(), 64u);
    EXPECT_EQ(real->GetDynamicDraws()[0].indices.size(), 6u);
    client.ReleaseThreadOwnership();
}

// A real device in an invalid state draws none of the chunks sent meanwhile, but their bytes are
// read all the same: the commands after them replay as sent.
TEST(ThreadedDynamicVBO, AnInvalidDeviceStateSkipsTheChunkButConsumesItsData)
{
    GraphicsCapsScope caps;
    InvalidatableRecordingDevice* real = ZELKO_NEW(InvalidatableRecordingDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    DynamicVBO& vbo = client.GetDynamicVBO();
    real->valid = false;
    WriteChunk(vbo, SampleChunks()[0], 3);
    WriteChunk(vbo, SampleChunks()[3], 4);
    client.FinishRendering();
    real->valid = true;
    client.SetViewport(GfxDisplayRect{1, 2, 30, 40});
    WriteChunk(vbo, SampleChunks()[1], 5);
    client.FinishRendering();
    client.AcquireThreadOwnership();
    ASSERT_EQ(real->GetDynamicDraws().size(), 1u);
    EXPECT_EQ(real->GetDynamicDraws()[0].vertexStride, 20u);
    EXPECT_EQ(real->GetViewport().width, 30);
    client.ReleaseThreadOwnership();
}

// A chunk the real buffer filled itself while the main thread held the device (as the geometry
// jobs fill theirs), submitted through the client's buffer afterwards, is drawn from the real
// buffer in both modes, between chunks of the client's own, each with its own bytes.
TEST(ThreadedDynamicVBO, AChunkTheRealBufferFilledInABracketIsDrawnWhenTheClientSubmitsIt)
{
    GraphicsCapsScope caps;
    const ChunkSpec own = {24, 16, 24, 8, 12, kDynamicVBOTriangles, {}};
    const ChunkSpec filled = {32, 12, 18, 12, 18, kDynamicVBOTriangles, {{32, 0, 6, 2, 0, 9}}};
    RecordingGfxDevice direct;
    {
        GfxDeviceScope scope(direct);
        WriteChunk(direct.GetDynamicVBO(), own, 1);
        WriteChunk(direct.GetDynamicVBO(), filled, 2);
        WriteChunk(direct.GetDynamicVBO(), own, 3);
    }
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        DynamicVBO& vbo = client.GetDynamicVBO();
        WriteChunk(vbo, own, 1);
        // Filled on the real buffer in a bracket; the draw is recorded after it.
        DynamicVBOChunkHandle handle;
        client.AcquireThreadOwnership();
        DynamicVBO& realBuffer = real->GetDynamicVBO();
        ASSERT_TRUE(realBuffer.AcquireChunk(filled.stride, filled.maxVertices, 2, filled.maxIndices, filled.renderMode, handle));
        uint8_t* vertices = static_cast<uint8_t*>(handle.vertexPointer);
        for (size_t i = 0; i < size_t(filled.stride) * filled.vertices; ++i)
            vertices[i] = uint8_t(2 + i * 13 + (i >> 11));
        uint16_t* indices = static_cast<uint16_t*>(handle.indexPointer);
        for (uint32_t i = 0; i < filled.indices; ++i)
            indices[i] = uint16_t((i * 7 + 2) % filled.vertices);
        realBuffer.CommitChunk(handle, filled.vertices, filled.indices);
        client.ReleaseThreadOwnership();
        vbo.SubmitChunk(handle, nullptr, filled.ranges.data(), int(filled.ranges.size()));
        WriteChunk(vbo, own, 3);
        client.FinishRendering();
        client.AcquireThreadOwnership();
        ExpectSameDynamicDraws(*real, direct);
        client.ReleaseThreadOwnership();
    }
}
