/*
 * Runs tables and short sequences of requests against the chained, in-place and heap allocators,
 * with sizes at the edges: 0, an exact fit, one byte more, and close to SIZE_MAX. The chained
 * cases are data: each list of steps runs on a fresh chain, whose block count and tail capacity
 * are compared after every step. The last test joins allocation with serialization: it builds a
 * small tree over three blocks, writes it to one blob, resets the chain and reads the tree back
 * from a copy of the bytes.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/OffsetPtr.h"

using Morvane::memory::ChainedAllocator;
using Morvane::memory::HeapAllocator;
using Morvane::memory::InPlaceAllocator;

namespace
{
bool AlignedTo(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

constexpr size_t kBlock = 256;

// One step on a chained allocator and what it must leave behind.
struct Step
{
    // A reserve uses neither alignment nor null, and a reset does not use size either; the two
    // fields below null are compared after every kind of step.
    enum Kind { kAllocate, kReserve, kReset } kind;
    size_t size;
    size_t alignment;
    bool null;          // Allocate's answer
    size_t blocks;      // blocks in the chain afterwards
    // Capacity of the newest block, 0 while the chain has none. A refused request must leave both
    // this and the block count as they were.
    size_t tailCapacity;
};

struct ChainCase
{
    const char* what;
    std::vector<Step> steps;
};
} // namespace

TEST(ChainedAllocator, EdgeCases)
{
    // In the exact-fill case the 100 bytes go 0 to 4, padding up to 16, 16 to 32, then 68 more to
    // 100, so one further byte needs a new block. The oversize block of 768 is full at once, so
    // the 1 byte after it opens a block of 256 and does not go back to the room left in the first.
    const ChainCase cases[] = {
        {"a first allocation of 0 makes the first block", {{Step::kAllocate, 0, 16, false, 1, kBlock}, {Step::kAllocate, 8, 8, false, 1, kBlock}}},
        {"an oversize request gets a block of its own size, the next small one a fresh block",
         {{Step::kAllocate, 8, 8, false, 1, kBlock}, {Step::kAllocate, 3 * kBlock, 16, false, 2, 3 * kBlock}, {Step::kAllocate, 1, 1, false, 3, kBlock}}},
        {"a reserved block filled exactly, padding included, then one byte more",
         {{Step::kReserve, 100, 0, false, 1, 100},
          {Step::kAllocate, 4, 4, false, 1, 100},
          {Step::kAllocate, 16, 16, false, 1, 100}, // 12 bytes of padding first
          {Step::kAllocate, 68, 4, false, 1, 100},
          {Step::kAllocate, 1, 1, false, 2, kBlock}}},
        {"a reserve after blocks appends", {{Step::kAllocate, 10, 4, false, 1, kBlock}, {Step::kReserve, 50, 0, false, 2, 50}, {Step::kAllocate, 50, 1, false, 2, 50}}},
        {"a reserve of 0 does nothing", {{Step::kReserve, 0, 0, false, 0, 0}}},
        {"reset empties the chain and the next allocation starts again",
         {{Step::kAllocate, 10, 4, false, 1, kBlock}, {Step::kReserve, 50, 0, false, 2, 50}, {Step::kReset, 0, 0, false, 0, 0}, {Step::kAllocate, 1, 64, false, 1, kBlock}}},
        {"a large alignment on a fresh block", {{Step::kAllocate, 1, 4, false, 1, kBlock}, {Step::kAllocate, kBlock, 128, false, 2, kBlock}}},
        // Sizes whose rounded block would not fit in a size_t: refused, never wrapped.
        {"sizes at the top of the range are refused",
         {{Step::kAllocate, SIZE_MAX, 1, true, 0, 0},
          {Step::kAllocate, SIZE_MAX - 20, 16, true, 0, 0},
          {Step::kReserve, SIZE_MAX - 4, 0, false, 0, 0},
          {Step::kAllocate, 8, 8, false, 1, kBlock},
          {Step::kAllocate, SIZE_MAX - 40, 16, true, 1, kBlock},
          {Step::kReserve, SIZE_MAX - 15, 0, false, 1, kBlock},
          {Step::kAllocate, 8, 8, false, 1, kBlock}}},
    };
    for (const ChainCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChainedAllocator chain(kBlock, kMemAnimation);
        // Address and size of each live allocation, kept for the overlap check that ends the case.
        std::vector<std::pair<uint8_t*, size_t>> pieces;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            if (step.kind == Step::kAllocate)
            {
                uint8_t* p = static_cast<uint8_t*>(chain.Allocate(step.size, step.alignment));
                // A request for 0 bytes still has to give a pointer; null is the answer to a
                // refused size only.
                EXPECT_EQ(p == nullptr, step.null);
                if (p != nullptr)
                {
                    EXPECT_TRUE(AlignedTo(p, step.alignment));
                    memset(p, int(i + 1), step.size);
                    pieces.emplace_back(p, step.size);
                }
            }
            else if (step.kind == Step::kReserve)
                chain.Reserve(step.size);
            else
            {
                chain.Reset();
                // The reset ends the life of the earlier pieces, and later ones may get the same
                // addresses, so keeping them would make the overlap check fail wrongly.
                pieces.clear();
            }
            EXPECT_EQ(chain.GetBlockCount(), step.blocks);
            EXPECT_EQ(chain.GetTailCapacity(), step.tailCapacity);
        }
        // Pieces never overlap and keep their bytes until the reset.
        for (size_t a = 0; a < pieces.size(); ++a)
            for (size_t b = a + 1; b < pieces.size(); ++b)
                EXPECT_TRUE(pieces[a].first + pieces[a].second <= pieces[b].first || pieces[b].first + pieces[b].second <= pieces[a].first);
    }
}

TEST(ChainedAllocator, DeallocateKeepsThePiece)
{
    ChainedAllocator chain(kBlock, kMemAnimation);
    RuntimeBaseAllocator& base = chain;
    int32_t* a = base.AllocateArray<int32_t>(4);
    ASSERT_NE(a, nullptr);
    a[3] = 7;
    // Giving a piece back to a chain does not recycle it: the next array of the same size gets
    // another address and the old bytes stay readable.
    base.Deallocate(a);
    int32_t* b = base.AllocateArray<int32_t>(4);
    EXPECT_NE(a, b);
    EXPECT_EQ(a[3], 7);
    // This many four-byte elements do not fit in a size_t, so the byte count must be refused
    // instead of wrapping.
    EXPECT_EQ(base.AllocateArray<int32_t>(SIZE_MAX / 2), nullptr);
}

TEST(InPlaceAllocator, CarvesInOrderAndRefusesWithoutMoving)
{
    // The buffer itself is aligned to 16, which makes the offsets below exact: 10 bytes end at 10,
    // the next piece starts at 16 and ends at 32, and 40 more would end at 72, past the 64
    // available.
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator carve(buffer, sizeof(buffer));
    EXPECT_EQ(carve.Allocate(10, 1), buffer);
    EXPECT_EQ(carve.Allocate(16, 16), buffer + 16);
    EXPECT_EQ(carve.Allocate(40, 8), nullptr);
    EXPECT_EQ(carve.GetUsed(), 32u);
    // Added to the 32 bytes used, SIZE_MAX would wrap to 31 and seem to fit. The refusal must also
    // leave the used count alone, so the last 32 bytes can still be handed out.
    EXPECT_EQ(carve.Allocate(SIZE_MAX, 1), nullptr);
    EXPECT_EQ(carve.Allocate(SIZE_MAX - 8, 64), nullptr);
    EXPECT_EQ(carve.GetUsed(), 32u);
    EXPECT_EQ(carve.Allocate(32, 16), buffer + 32);
    EXPECT_EQ(carve.Allocate(1, 1), nullptr);
    EXPECT_EQ(carve.GetUsed(), 64u);
}

TEST(HeapAllocator, AlignedBlocksGoBack)
{
    HeapAllocator heap(kMemTempAlloc);
    void* p = heap.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AlignedTo(p, 64));
    memset(p, 1, 100);
    heap.Deallocate(p);
    heap.Deallocate(nullptr);
}

namespace
{
// A leaf of the blob: a value and a weight.
struct Leaf
{
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(value, "value");
        t.Transfer(weight, "weight");
    }
    int32_t value = 0;
    float weight = 0;
};

struct Root
{
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        // The count is transferred ahead of the array that takes it as its length.
        t.Transfer(count, "count");
        t.TransferOffsetArray(leaves, count, "leaves");
        t.Transfer(single, "single");
    }
    uint32_t count = 0;
    OffsetPtr<Leaf> leaves;
    OffsetPtr<Leaf> single;
};
} // namespace

TEST(OffsetPtrBlob, ABlobAcrossBlocksReadsTheSameFromItsByteCopy)
{
    // Blocks of 64 bytes force the split: the root takes the first, the 72 bytes of leaves exceed
    // a standard block, and their own block is then full, so the single leaf opens a third.
    ChainedAllocator chain(64, kMemAnimation);
    Root* root = new (chain.Allocate(sizeof(Root), alignof(Root))) Root;
    root->count = 9; // 72 bytes: a block of its own
    Leaf* leaves = chain.AllocateArray<Leaf>(root->count);
    for (uint32_t i = 0; i < root->count; ++i)
        leaves[i] = Leaf{int32_t(i * 3), float(i) * 0.5f};
    root->leaves.Set(leaves);
    Leaf* single = new (chain.Allocate(sizeof(Leaf), alignof(Leaf))) Leaf{-4, 2.25f};
    root->single.Set(single);
    ASSERT_EQ(chain.GetBlockCount(), 3u);

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer write(0, &blob, -2);
    write.Transfer(*root);
    // Whole 64-bit words give the copy the alignment that reading a Root in place needs; the extra
    // word covers a size that is not a multiple of 8.
    std::vector<uint64_t> copy(blob.size() / 8 + 1);
    memcpy(copy.data(), blob.data(), blob.size());
    // With the source blocks given up before the first read, the values below have to come from
    // the copy.
    chain.Reset();

    const Root& moved = *reinterpret_cast<const Root*>(copy.data());
    // The bounds take the blob's own size, not that of the rounded-up copy, so the spare bytes at
    // the end count as outside.
    const BlobBounds bounds(copy.data(), blob.size());
    ASSERT_EQ(moved.count, 9u);
    const Leaf* readLeaves = bounds.Resolve(moved.leaves, moved.count);
    ASSERT_NE(readLeaves, nullptr);
    for (uint32_t i = 0; i < moved.count; ++i)
    {
        EXPECT_EQ(readLeaves[i].value, int32_t(i * 3));
        EXPECT_EQ(readLeaves[i].weight, float(i) * 0.5f);
    }
    const Leaf* readSingle = bounds.Resolve(moved.single, 1);
    ASSERT_NE(readSingle, nullptr);
    EXPECT_EQ(readSingle->value, -4);
    EXPECT_EQ(readSingle->weight, 2.25f);
    // 10000 leaves would take 80000 bytes, far beyond a blob that holds ten.
    EXPECT_FALSE(bounds.Holds(moved.leaves, 10000));
}
