/*
 * Checks how a Metal buffer gets, rewrites and moves its memory, and how the device counts uploads
 * in its frame statistics. The first fixture builds BufferMetal objects directly and steps the
 * current and completed frame indices by hand, so a test decides whether the GPU still holds an
 * allocation. The second goes through the device's calls and compares running totals after each
 * step, which makes the order of its steps part of the expected numbers.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
class MetalBuffersTest : public MetalTestDevice
{
protected:
    // Target is a set of bits: here 1 is vertex, 2 index, 3 both, and 4 and 0x10 compute kinds.
    // Usage 0 makes a static buffer, 1 a dynamic one. The id names a compute buffer and is its key
    // in the map.
    static GfxBufferDesc Describe(uint64_t size, uint32_t target, uint32_t usage, uint32_t id = 0)
    {
        GfxBufferDesc description;
        description.size = size;
        description.target = target;
        description.usage = usage;
        description.id = id;
        return description;
    }
    // The completed index is given, not derived: 0 leaves the GPU behind the frame just begun,
    // while a value past an allocation's stamp marks that allocation as finished.
    static void NextFrame(int32_t completed)
    {
        AdvanceCurrentFrameIndex();
        SetCompletedFrameIndex(completed);
    }
};
}  // namespace

TEST_F(MetalBuffersTest, AZeroSizeBufferGetsOneByteAndTheMessageOncePerInitialization)
{
    LogCapture log;
    BufferMetal buffer(Describe(0, 1, 0));
    buffer.Initialize(nullptr, false, nullptr);
    EXPECT_EQ(buffer.GetAllocation().size, 1u);
    EXPECT_EQ(log.CountLines("Metal: buffer with 0 size was requested"), 1);
    // The same object is initialized again, so a count of 2 shows that the message is not limited
    // to once per buffer.
    buffer.Initialize(nullptr, false, nullptr);
    EXPECT_EQ(log.CountLines("Metal: buffer with 0 size was requested"), 2);
}

TEST_F(MetalBuffersTest, StaticBuffersAreWrittenInPlaceEvenWhileTheGpuReadsThem)
{
    NextFrame(0);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    BufferMetal buffer(Describe(16, 1, 0));
    buffer.Initialize(bytes, false, nullptr);
    // The contents pointer alone need not be the buffer's first byte; the allocation's offset has
    // to be added.
    const uint8_t* memory = buffer.GetAllocation().contents + buffer.GetAllocation().offset;
    EXPECT_EQ(memcmp(memory, bytes, 16), 0);
    EXPECT_FALSE(buffer.ReallocatesOnWrite());
    // The GPU is still on this frame: a static buffer writes the same memory, no move, no wait.
    uint8_t* again = static_cast<uint8_t*>(buffer.BeginWrite(4, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, memory + 4);
    EXPECT_EQ(buffer.GetWrittenOffset(), 4u);
    EXPECT_EQ(buffer.GetWrittenSize(), 12u);  // size 0: from the offset to the end
    buffer.EndWrite();
    // All ones means no write is open. 0 could not say that, since an empty range at the end may
    // be opened.
    EXPECT_EQ(buffer.GetWrittenSize(), ~uint64_t(0));
}

TEST_F(MetalBuffersTest, DynamicBuffersMoveOnEveryWriteUntilTheirFrameCompletedAndCarryTheirBytes)
{
    NextFrame(0);
    BufferMetal buffer(Describe(64, 2, 1));
    buffer.Initialize(nullptr, false, nullptr);
    buffer.SetName("Dynamic");
    uint8_t* first = static_cast<uint8_t*>(buffer.BeginWrite(0, 0));
    ASSERT_NE(first, nullptr);
    // A recognizable value in all 64 bytes, so that bytes carried to the next allocation can be
    // told from fresh memory.
    memset(first, 0xAB, 64);
    buffer.EndWrite();
    const ScratchAllocation firstAllocation = buffer.GetAllocation();
    // Opens bytes 8 to 15. The pointer is to byte 8, so second - 8 is the buffer's start,
    // second[-1] is byte 7, second[8] is byte 16 and second[55] is byte 63, the last.
    uint8_t* second = static_cast<uint8_t*>(buffer.BeginWrite(8, 8));
    ASSERT_NE(second, nullptr);
    // Two writes in a frame, two allocations; the second starts with the first's bytes.
    EXPECT_NE(second - 8, first);
    // The bytes around the range are carried; the range itself is the writer's to fill.
    EXPECT_EQ(second[-1], 0xAB);
    EXPECT_EQ(second[8], 0xAB);
    EXPECT_EQ(second[55], 0xAB);
    // The name was set before the move, so the label has to be put on the new allocation as well.
    EXPECT_EQ(buffer.GetAllocation().buffer->label(), "Dynamic");
    buffer.EndWrite();
    // Once the GPU passed the last stamp, writes stay where they are.
    const int32_t stamped = buffer.GetAllocation().frame;
    NextFrame(stamped + 1);
    uint8_t* settled = static_cast<uint8_t*>(buffer.BeginWrite(0, 4));
    EXPECT_EQ(settled, second - 8);
    (void)firstAllocation;
}

TEST_F(MetalBuffersTest, WritesOutsideTheBufferAreRefused)
{
    BufferMetal buffer(Describe(32, 1, 0));
    buffer.Initialize(nullptr, false, nullptr);
    // 16 + 17 = 33, one byte past the 32.
    EXPECT_EQ(buffer.BeginWrite(16, 17), nullptr);
    // Size 0 means up to the end, but an offset already past the end is still refused.
    EXPECT_EQ(buffer.BeginWrite(33, 0), nullptr);
    // The sum wraps to 3, which a plain comparison with 32 would let through.
    EXPECT_EQ(buffer.BeginWrite(~size_t(0) - 4, 8), nullptr);  // offset + size wraps
    EXPECT_NE(buffer.BeginWrite(16, 16), nullptr);
    EXPECT_NE(buffer.BeginWrite(32, 0), nullptr);  // empty range at the end
}

TEST_F(MetalBuffersTest, ComputeBuffersStartZeroFilledWithTheirCounterAndEnterTheMap)
{
    NextFrame(0);
    metalsw::NSAutoreleasePool pool;
    // Declared before the buffers, so it outlives them: a buffer takes its entry out of the map
    // when it is destroyed.
    MetalComputeBufferMap map;
    const uint8_t data[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    {
        BufferMetal buffer(Describe(8, 0x10, 0, 42));
        // The nines are passed to show that they are not copied: all 12 bytes, a 4-byte counter
        // and then 8 of data, read as 0.
        buffer.Initialize(data, false, &map);
        EXPECT_TRUE(buffer.HasCounter());
        EXPECT_EQ(buffer.GetDataOffset(), 4u);
        const ScratchAllocation& allocation = buffer.GetAllocation();
        ASSERT_EQ(allocation.size, 12u);
        const uint8_t* bytes = allocation.contents + allocation.offset;
        EXPECT_TRUE(std::all_of(bytes, bytes + 12, [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(buffer.GetName(), "Compute_42");
        EXPECT_EQ(allocation.buffer->label(), "Compute_42");
        ASSERT_EQ(map.count(42u), 1u);
        EXPECT_EQ(map[42], &buffer);
        EXPECT_NE(buffer.GetNativeBuffer(), nullptr);
    }
    EXPECT_TRUE(map.empty());
    BufferMetal plain(Describe(8, 0x04, 0, 7));
    plain.Initialize(nullptr, false, &map);
    EXPECT_FALSE(plain.HasCounter());
    EXPECT_TRUE(plain.ReallocatesOnWrite());  // compute buffers move even when static
}

namespace
{
// The device's buffer operations with the frame statistics they leave.
class MetalBufferUploadsTest : public MetalDeviceFixture
{
protected:
    GfxBuffer* Make(uint64_t size, uint32_t target, uint32_t usage)
    {
        GfxBufferDesc description;
        description.size = size;
        description.target = target;
        description.usage = usage;
        return device->CreateBuffer(description);
    }
    // Totals since the last reset, not the difference a single step makes.
    struct Uploads
    {
        int32_t vertexCount;
        int64_t vertexBytes;
        int32_t indexCount;
        int64_t indexBytes;
    };
    void ExpectUploads(const Uploads& expected, const char* step) const
    {
        const GfxDeviceStats& stats = device->GetFrameStats();
        EXPECT_EQ(stats.vertexBufferUploads, expected.vertexCount) << step;
        EXPECT_EQ(stats.vertexBufferUploadBytes, expected.vertexBytes) << step;
        EXPECT_EQ(stats.indexBufferUploads, expected.indexCount) << step;
        EXPECT_EQ(stats.indexBufferUploadBytes, expected.indexBytes) << step;
    }
};
}  // namespace

TEST_F(MetalBufferUploadsTest, EachUploadCountsOnceByItsBuffersKindWithTheBytesItWrote)
{
    uint8_t bytes[96] = {};
    device->ResetFrameStats();
    GfxBuffer* vertices = Make(48, 1, 0);
    GfxBuffer* indices = Make(24, 2, 1);
    GfxBuffer* both = Make(10, 3, 0);
    GfxBuffer* compute = Make(32, 4, 0);
    GfxBuffer* empty = Make(20, 1, 1);

    device->UpdateBuffer(vertices, bytes, 0);
    ExpectUploads({1, 48, 0, 0}, "a static vertex buffer made with data: its size");
    device->UpdateBuffer(empty, nullptr, 0);
    ExpectUploads({1, 48, 0, 0}, "memory made without data uploads nothing");
    device->UpdateBuffer(indices, bytes, 0);
    ExpectUploads({1, 48, 1, 24}, "a dynamic index buffer made with data");
    // The range is 8 bytes but the writer reports 6, so the index total goes from 24 to 30.
    void* range = device->BeginBufferWrite(indices, 4, 8);
    ASSERT_NE(range, nullptr);
    device->EndBufferWrite(indices, 6);
    ExpectUploads({1, 48, 2, 30}, "a write counts the bytes the writer says it wrote");
    device->UpdateBufferRanges(vertices, bytes, nullptr, 0);
    ExpectUploads({2, 96, 2, 30}, "ranges rewrite, and count, the whole buffer");
    // Its 10 bytes go into both totals: 96 + 10 = 106 and 30 + 10 = 40.
    device->UpdateBuffer(both, bytes, 0);
    ExpectUploads({3, 106, 3, 40}, "a buffer of both kinds counts in both");
    device->UpdateBuffer(compute, bytes, 0);
    device->SetComputeBufferData(compute, bytes, 16, 0);
    ExpectUploads({3, 106, 3, 40}, "compute buffers are neither kind");
    {
        LogCapture log;
        // 40 + 16 = 56 lies past the 48 bytes. The write is never opened, so ending it must count
        // nothing.
        EXPECT_EQ(device->BeginBufferWrite(vertices, 40, 16), nullptr);
        device->EndBufferWrite(vertices, 16);
        EXPECT_EQ(log.CountLines("lies outside the buffer"), 1) << log.Text();
    }
    device->EndBufferWrite(empty, 20);
    device->UpdateBufferRanges(empty, nullptr, nullptr, 0);
    ExpectUploads({3, 106, 3, 40}, "refused or unopened writes and missing data upload nothing");

    device->ResetFrameStats();
    ExpectUploads({0, 0, 0, 0}, "a new frame's statistics start at 0");
    for (GfxBuffer* buffer : {vertices, indices, both, compute, empty})
        device->DeleteBuffer(buffer);
}
