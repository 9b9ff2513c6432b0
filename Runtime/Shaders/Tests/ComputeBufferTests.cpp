// Compute buffers on the recording device: the device buffer each one makes, data written in
// whole elements, counters, count copies and a device without compute.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ComputeBuffer.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace computebuffertest
{
// Member order matters: scope takes the device and so is declared after it. Destruction runs in
// reverse, which ends the scope while the device still exists.
class ComputeBufferTest : public ::testing::Test
{
protected:
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
    GraphicsCapsScope caps;
    LogCapture log;

    // Set before a test body constructs its buffers, since a ComputeBuffer made without this bit
    // gets no device buffer, as the last test shows.
    ComputeBufferTest() { caps.Caps().shaderCapsFlags |= 0x4000u; }
    // Reads the contents the recording device holds, not the caller's data. The lookup is
    // dereferenced unchecked, so the buffer must have a device buffer.
    const std::vector<uint8_t>& Bytes(const ComputeBuffer& buffer) { return device.GetBuffer(buffer.GetGPUBuffer())->bytes; }
};

TEST_F(ComputeBufferTest, TypeBitsGiveTheDeviceUsageAndTheBufferItsDescriptionAndIdOnce)
{
    struct Case
    {
        uint32_t type;
        uint32_t usage;
    };
    // Bits combine by OR: 257 is 256 | 1 and gives 64 | 8 = 72, while 6 is 2 | 4 and gives 16 | 32
    // | 4 = 52, the shared 4 counted once. Types 1, 256 and 257 go without that 4.
    const Case cases[] = {{0, 4}, {1, 8}, {2, 16 | 4}, {4, 32 | 4}, {256, 64}, {257, 72}, {6, 52}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeBuffer::UsageOfType(c.type), c.usage) << c.type;

    // Ten elements of 12 bytes make the 120 bytes expected below, and type 2 gives the target 16 |
    // 4 = 20.
    ComputeBuffer buffer(10, 12, 2);
    ASSERT_NE(buffer.GetGPUBuffer(), nullptr);
    const GfxBufferDesc& desc = buffer.GetGPUBuffer()->desc;
    EXPECT_EQ(desc.size, 120u);
    EXPECT_EQ(desc.stride, 12u);
    EXPECT_EQ(desc.target, 20u);
    EXPECT_NE(buffer.GetBufferID(), 0u);
    EXPECT_EQ(desc.id, buffer.GetBufferID());
    EXPECT_EQ(device.FindCalls("UpdateBuffer").size(), 1u);
    // Made again after a release, it keeps its id.
    const uint32_t id = buffer.GetBufferID();
    buffer.ReleaseGPUBuffer();
    EXPECT_EQ(buffer.GetGPUBuffer(), nullptr);
    buffer.CreateGPUBuffer();
    EXPECT_EQ(buffer.GetBufferID(), id);
    EXPECT_EQ(buffer.GetGPUBuffer()->desc.id, id);
}

TEST_F(ComputeBufferTest, BuffersJoinTheListOfAllBuffersUntilDestroyed)
{
    std::vector<ComputeBuffer*> seen;
    {
        ComputeBuffer a(1, 4, 0);
        {
            ComputeBuffer b(1, 4, 0);
            ComputeBuffer c(1, 4, 0);
            for (ComputeBuffer* it = ComputeBuffer::GetFirst(); it != nullptr; it = it->GetNext())
                seen.push_back(it);
            // A new buffer enters at the head, so the walk meets the newest first.
            EXPECT_EQ(seen, (std::vector<ComputeBuffer*>{&c, &b, &a}));
        }
        EXPECT_EQ(ComputeBuffer::GetFirst(), &a);
        EXPECT_EQ(a.GetNext(), nullptr);
    }
    // Holds only while no other ComputeBuffer is alive in the process, because the list is shared
    // by all of them.
    EXPECT_EQ(ComputeBuffer::GetFirst(), nullptr);
}

TEST_F(ComputeBufferTest, SetDataWritesWholeElementsThatFitBehindAnAlignedOffset)
{
    ComputeBuffer buffer(4, 4, 0);
    std::vector<uint8_t> data(20);
    // Each byte is its index plus one, so a byte read back tells which source position it came
    // from.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i + 1);
    struct Case
    {
        uint64_t bytes;
        uint64_t offset;
        int written;  // -1: nothing
    };
    // The buffer has 16 bytes in elements of 4. Ten bytes at 0 round down to 8, and 20 bytes at 8
    // are cut to the 8 that remain. Offset 2 splits an element, 3 bytes fill none, and offset 16
    // is the end. For ~0ull at 4, adding offset and size would wrap to 3, yet the 12 remaining
    // bytes must be written.
    const Case cases[] = {{10, 0, 8}, {10, 2, -1}, {20, 8, 8}, {3, 0, -1}, {4, 16, -1}, {0, 0, -1}, {16, 0, 16}, {~0ull, 4, 12}};
    for (const Case& c : cases)
    {
        device.ClearCalls();
        buffer.SetData(device, data.data(), c.bytes, c.offset);
        const std::vector<RecordingGfxDevice::Call> calls = device.FindCalls("SetComputeBufferData");
        if (c.written < 0)
            EXPECT_TRUE(calls.empty()) << c.bytes << " at " << c.offset;
        else
        {
            ASSERT_EQ(calls.size(), 1u) << c.bytes << " at " << c.offset;
            EXPECT_EQ(calls[0].args, std::to_string(c.written) + ", " + std::to_string(c.offset));
        }
    }
    // The last case copied source bytes 0 to 11 to offsets 4 to 15, so byte 15 holds 12. The full
    // write before it had left 16 there.
    EXPECT_EQ(Bytes(buffer)[15], 12);
    buffer.SetData(device, nullptr, 4, 0);
    ComputeBuffer zeroStride(4, 0, 0);
    device.ClearCalls();
    zeroStride.SetData(device, data.data(), 4, 0);
    EXPECT_EQ(device.CountCalls("SetComputeBufferData"), 0);
}

TEST_F(ComputeBufferTest, CountersAreSetOnlyOnCounterBuffersAndCopiedToFourByteAlignedOffsets)
{
    ComputeBuffer plain(4, 4, 0), append(4, 4, ComputeBuffer::kTypeAppend), counter(4, 4, ComputeBuffer::kTypeCounter);
    ComputeBuffer arguments(4, 4, ComputeBuffer::kTypeIndirectArguments);
    plain.SetCounterValue(3);
    append.SetCounterValue(5);
    counter.SetCounterValue(6);
    // The plain buffer has no counter, so its call reaches no device and only the other two are
    // counted.
    EXPECT_EQ(device.CountCalls("SetComputeBufferCounter"), 2);
    EXPECT_EQ(device.GetComputeCounter(append.GetGPUBuffer()), 5u);

    ComputeBuffer::CopyCount(&append, &arguments, 6);
    EXPECT_EQ(log.Text(), "dstOffsetBytes must be a multiple of 4\n");
    // The offset is aligned here, so it is the source without a counter that prevents the copy.
    ComputeBuffer::CopyCount(&plain, &arguments, 4);
    EXPECT_EQ(device.CountCalls("CopyComputeBufferCount"), 0);
    ComputeBuffer::CopyCount(&counter, &arguments, 8);
    ComputeBuffer::CopyCount(&append, nullptr, 8);
    ASSERT_EQ(device.CountCalls("CopyComputeBufferCount"), 1);
    uint32_t copied = 0;
    memcpy(&copied, Bytes(arguments).data() + 8, 4);
    EXPECT_EQ(copied, 6u);
}

TEST_F(ComputeBufferTest, WithoutComputeOrWithASizeNoDeviceAddressesThereIsNoDeviceBuffer)
{
    {
        // 2^40 elements of 2^30 bytes are 2^70 bytes, which wraps to 0 in 64-bit arithmetic, so
        // the plain product would not reveal the excess.
        ComputeBuffer tooLarge(1ull << 40, 1ull << 30, 0);
        EXPECT_EQ(tooLarge.GetGPUBuffer(), nullptr);
        EXPECT_EQ(device.CountCalls("CreateBuffer"), 0);
        EXPECT_NE(log.Text().find("larger than a device buffer can be"), std::string::npos) << log.Text();
    }
    caps.Caps().shaderCapsFlags &= ~0x4000u;
    ComputeBuffer buffer(4, 4, ComputeBuffer::kTypeAppend), other(4, 4, 0);
    EXPECT_EQ(buffer.GetGPUBuffer(), nullptr);
    const uint8_t data[16] = {};
    buffer.SetData(device, data, 16, 0);
    buffer.SetCounterValue(1);
    ComputeBuffer::CopyCount(&buffer, &other, 0);
    // Nothing clears the calls in this test, so the zero covers the oversized buffer as well as
    // both buffers made without compute.
    EXPECT_EQ(device.GetCalls().size(), 0u);
}
}
