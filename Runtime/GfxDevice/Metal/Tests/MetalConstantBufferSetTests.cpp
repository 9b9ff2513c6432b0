/*
 * Checks how constant buffers that share a block are laid out in scratch memory, written, and
 * bound per stage. Each test adds entries, writes bytes into them, then lets the set report its
 * binds through a callback that collects them in a vector. The order matters: a block that has
 * been bound is not overwritten, so a later write with different bytes goes to a new copy.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferSetMetal.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
struct Bind
{
    int stage;
    int index;
    uint64_t offset;
};

// The context is the test's vector. The buffer pointer is dropped, so the tests compare binds by
// stage, index and offset.
void RecordBind(void* context, int stage, int index, metalsw::MTLBuffer*, uint64_t offset)
{
    static_cast<std::vector<Bind>*>(context)->push_back(Bind{stage, index, offset});
}

class MetalConstantBuffers : public MetalTestDevice
{
};
}

TEST_F(MetalConstantBuffers, BoundCopiesAreWrittenOnlyWhenTheBytesChangeAndThenMoveForward)
{
    MetalScratchBuffer scratch(0, 1 << 20, 4, 1);
    ConstantBufferSetMetal set;
    set.SetScratch(&scratch);
    const int a = set.Add((uint64_t(64) << 32) | 1000, 64, 0, 1, 0);
    const int b = set.Add((uint64_t(100) << 32) | 1001, 100, 0, 2, 3);
    EXPECT_EQ(set.Add((uint64_t(64) << 32) | 1000, 64, 0, 2, 1), a) << "a listed key only gains the stage";
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    EXPECT_TRUE(set.Write(a, 0, matrix, 64));
    EXPECT_EQ(set.GetEntry(size_t(b)).offset, 64u);
    // 64 bytes plus 100 end at 164, which rounds up to 192.
    EXPECT_EQ(set.GetBlock(0).copySize, 192u) << "each buffer at a 64-byte offset";
    std::vector<Bind> binds;
    set.BindChanged(&RecordBind, &binds);
    // The first buffer is bound for stages 1 and 2, the second for stage 2 only.
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0].stage, 1);
    EXPECT_EQ(binds[1].stage, 2);
    EXPECT_EQ(binds[1].index, 1);
    EXPECT_EQ(binds[2].offset - binds[0].offset, 64u);
    const uint32_t firstCopy = set.GetBlock(0).copyOffset;

    // The same matrix into the bound copy costs nothing; another one copies the block forward.
    EXPECT_FALSE(set.Write(a, 0, matrix, 64));
    EXPECT_EQ(set.GetCopyCount(), 0u);
    // One changed float out of sixteen is enough to move the whole block.
    matrix[5] = 50.0f;
    EXPECT_TRUE(set.Write(a, 0, matrix, 64));
    EXPECT_EQ(set.GetCopyCount(), 1u);
    EXPECT_EQ(set.GetBlock(0).copyOffset, firstCopy + 192u);
    EXPECT_EQ(set.GetBlock(0).state, ConstantBufferSetMetal::kWritten);
    EXPECT_EQ(memcmp(set.GetEntryBytes(a), matrix, 64), 0);
    binds.clear();
    set.BindChanged(&RecordBind, &binds);
    // The unchanged second buffer is bound again too, because its offset moved with the block.
    EXPECT_EQ(binds.size(), 3u);
    // Writes past an entry's end are dropped.
    EXPECT_FALSE(set.Write(b, 96, matrix, 8));
    // A buffer added to the bound block lays it out again: the same matrix is written into the new copy.
    set.Add((uint64_t(16) << 32) | 1002, 16, 0, 1, 4);
    EXPECT_TRUE(set.Write(a, 0, matrix, 64));
    EXPECT_EQ(memcmp(set.GetEntryBytes(a), matrix, 64), 0);
}

TEST_F(MetalConstantBuffers, ABlockWithoutScratchMemoryStaysUnusable)
{
    ConstantBufferSetMetal set;
    const int a = set.Add((uint64_t(16) << 32) | 1000, 16, 0, 1, 0);
    const float value[4] = {1, 2, 3, 4};
    LogCapture capture;
    EXPECT_FALSE(set.Write(a, 0, value, 16));
    // A repeated failure returns false again but adds no second log line.
    EXPECT_FALSE(set.Write(a, 0, value, 16));
    EXPECT_EQ(CountOccurrences(capture.Text(), "no scratch memory for the constant buffers"), 1);
    EXPECT_EQ(set.GetEntryBytes(a), nullptr);
    std::vector<Bind> binds;
    set.BindChanged(&RecordBind, &binds);
    EXPECT_TRUE(binds.empty());
}
