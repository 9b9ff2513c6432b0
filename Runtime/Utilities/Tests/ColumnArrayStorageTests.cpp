/*
 * Covers index allocation with attached columns, the bit-word helpers used on bit columns, and the
 * splitting of pointer arrays into job ranges. The storage hands out consecutive indices and
 * reuses freed ones. Columns are registered with it, and it sets their pointers and fills their
 * entries as indices are allocated and freed. The range helpers work on plain arrays that may
 * contain nulls.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Utilities/BatchRanges.h"
#include "Runtime/Utilities/BitSetWords.h"
#include "Runtime/Utilities/ColumnArrayStorage.h"

TEST(ColumnArrayStorage, IndicesAreReusedMostRecentFirstWithoutDelay)
{
    ColumnArrayStorage storage;
    EXPECT_EQ(storage.Allocate(), 0u);
    EXPECT_EQ(storage.Allocate(), 1u);
    EXPECT_EQ(storage.Allocate(), 2u);
    storage.Free(1);
    storage.Free(0);
    EXPECT_EQ(storage.Allocate(), 0u);
    EXPECT_EQ(storage.Allocate(), 1u);
    EXPECT_EQ(storage.Allocate(), 3u);
    // Capacity doubles from 1.
    EXPECT_EQ(storage.GetCapacity(), 4);
}

TEST(ColumnArrayStorage, ReuseDelayHandsBackOldestOnlyAfterEnoughFrees)
{
    ColumnArrayStorage storage;
    storage.SetReuseDelay(2);
    for (int i = 0; i < 3; ++i)
        storage.Allocate();
    // Two waiting indices do not exceed the delay of 2, so the next allocation is the new index 3.
    storage.Free(0);
    storage.Free(1);
    EXPECT_EQ(storage.Allocate(), 3u);
    storage.Free(2);
    // Three waiting, more than 2: the oldest comes back, then new indices again.
    EXPECT_EQ(storage.Allocate(), 0u);
    EXPECT_EQ(storage.Allocate(), 4u);
    // Now 1, 2 and 3 wait; 1 has waited longest and is returned, which leaves two.
    storage.Free(3);
    EXPECT_EQ(storage.Allocate(), 1u);
    EXPECT_EQ(storage.GetWaitingFreeCount(), 2u);
}

TEST(ColumnArrayStorage, GrowthAndColumnsFollowEveryIndex)
{
    ColumnArrayStorage storage;
    ColumnArrayBitColumn visible;
    ColumnArraySharedBitColumn dirty;
    float* values = nullptr;
    const float valueForNew = 1.5f;
    const float valueForFreed = -1.0f;
    storage.AddBitColumn(visible, true);
    storage.AddBitColumn(dirty, false);
    // The address of values is passed because the storage itself sets the pointer. Read it afresh
    // after an Allocate, since growth may move the column.
    storage.AddDataColumn(sizeof(float), reinterpret_cast<void**>(&values), &valueForNew, &valueForFreed);

    std::vector<int32_t> capacities;
    for (int i = 0; i < 40; ++i)
    {
        storage.Allocate();
        if (capacities.empty() || capacities.back() != storage.GetCapacity())
            capacities.push_back(storage.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{ 1, 2, 4, 8, 16, 32, 64 }));
    EXPECT_EQ(visible.setCount, 40);
    EXPECT_EQ(storage.GetSharedSetCount(), 0);
    EXPECT_TRUE(IsBitSet(visible.words, 39));
    EXPECT_EQ(values[39], 1.5f);

    // SetBit changes the word but no count. Freeing 5 lowers the shared count for its set bit,
    // from 0 to -1, while 6, whose dirty bit is clear, leaves it alone.
    SetBit(dirty.words, 5);
    storage.Free(5);
    storage.Free(6);
    EXPECT_EQ(visible.setCount, 38);
    EXPECT_FALSE(IsBitSet(visible.words, 5));
    EXPECT_FALSE(IsBitSet(dirty.words, 5));
    EXPECT_EQ(storage.GetSharedSetCount(), -1);
    EXPECT_EQ(values[6], -1.0f);
    // Free lowers the count only for set bits.
    ResetBit(visible.words, 7);
    storage.Free(7);
    EXPECT_EQ(visible.setCount, 38);

    storage.RemoveBitColumn(visible);
    EXPECT_EQ(visible.words, nullptr);
    storage.RemoveBitColumn(dirty);
    storage.RemoveDataColumn(reinterpret_cast<void**>(&values));
    EXPECT_EQ(values, nullptr);
    storage.Clear();
    EXPECT_EQ(storage.GetCount(), 0);
    EXPECT_EQ(storage.Allocate(), 0u);
    // Index 100 lies far beyond the one index allocated since Clear; the call must simply return.
    storage.Free(100);
}

TEST(BitSetWords, WordCountsAndWordOperations)
{
    const int counts[][2] = { {0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3} };
    for (const auto& c : counts)
        EXPECT_EQ(BitWordCount(c[0]), c[1]) << c[0];
    uint32_t a[2], b[2] = { 0x0f0f0f0fu, 0x1u };
    FillWithAllOnes(a, 2);
    EXPECT_EQ(a[1], 0xffffffffu);
    // 33 bits reach into the second word, where bit 0 of b clears bit 0 of a: 0xffffffff becomes
    // 0xfffffffe.
    RemoveBits(b, 33, a);
    EXPECT_EQ(a[0], 0xf0f0f0f0u);
    EXPECT_EQ(a[1], 0xfffffffeu);
    // 40 bits occupy two words, and the second is copied whole: copying just its low 8 bits would
    // leave 0xffffff01 instead of 1.
    CopyBits(b, 40, a);
    EXPECT_EQ(a[1], 1u);
    ClearBits(a, 33);
    EXPECT_EQ(a[0] | a[1], 0u);
}

TEST(BatchRanges, SplitKeepsRunsOfEqualEntriesTogether)
{
    int items[10];
    const void* distinct[10];
    // The ints are never given values, as their addresses alone serve as entries.
    for (int i = 0; i < 10; ++i)
        distinct[i] = &items[i];
    JobRange ranges[8];
    // Ten entries over three jobs round up to 4 per range, giving 4, 4 and 2. Each range also
    // records the number of ranges.
    ASSERT_EQ(SplitIntoBatchRanges(distinct, 10, 3, ranges), 3);
    EXPECT_EQ(ranges[0].rangeSize, 4);
    EXPECT_EQ(ranges[1].startIndex, 4);
    EXPECT_EQ(ranges[2].rangeSize, 2);
    EXPECT_EQ(ranges[2].jobCount, 3);

    // Entries 3..5 are equal: the run crossing the first boundary joins the first range.
    const void* runs[10] = { &items[0], &items[1], &items[2], &items[3], &items[3], &items[3], &items[6], &items[7], &items[8], &items[9] };
    // The boundary after entry 3 falls inside the run, so the first range stretches to 6 entries
    // and the remaining four fit into one more.
    ASSERT_EQ(SplitIntoBatchRanges(runs, 10, 3, ranges), 2);
    EXPECT_EQ(ranges[0].rangeSize, 6);
    EXPECT_EQ(ranges[1].startIndex, 6);
    EXPECT_EQ(ranges[1].rangeSize, 4);

    const void* nulls[4] = { nullptr, nullptr, nullptr, nullptr };
    EXPECT_EQ(SplitIntoBatchRanges(nulls, 4, 2, ranges), 0);
    EXPECT_EQ(SplitIntoBatchRanges(distinct, 0, 2, ranges), 0);
    EXPECT_EQ(SplitIntoBatchRanges(distinct, 10, 0, ranges), 0);
    // The leading null is skipped, so the first range starts at 1. Five entries over two jobs,
    // rounded up, give its size of 3.
    const void* leading[5] = { nullptr, &items[0], &items[1], &items[2], &items[3] };
    ASSERT_EQ(SplitIntoBatchRanges(leading, 5, 2, ranges), 2);
    EXPECT_EQ(ranges[0].startIndex, 1);
    EXPECT_EQ(ranges[0].rangeSize, 3);
}

TEST(BatchRanges, CompactPairsDropsRepeatsAndEmptiesAndResetsInput)
{
    int a = 0, b = 0;
    PointerIntegerPair pairs[4] = { { &a, 1 }, { &a, 1 }, { nullptr, 0 }, { &b, 2 } };
    PointerIntegerPair* pointers[4] = { &pairs[0], &pairs[1], &pairs[2], &pairs[3] };
    PointerIntegerPair out[4];
    // The repeat of a and the null pair are dropped. The inputs are passed by pointer, which lets
    // the call reset them in place.
    ASSERT_EQ(CompactPairs(pointers, 4, out), 2);
    EXPECT_EQ(out[0].pointer, &a);
    EXPECT_EQ(out[1].pointer, &b);
    EXPECT_EQ(out[1].value, 2);
    for (const PointerIntegerPair& pair : pairs)
        EXPECT_TRUE(pair.pointer == nullptr && pair.value == 0);
}
