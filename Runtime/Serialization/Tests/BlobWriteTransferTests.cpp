/*
 * Checks that BlobWriteTransfer lays out a structure and the targets of its pointers as one block
 * of memory, and that BlobBounds refuses pointers leading out of such a block. An offset pointer
 * counts from its own position, so a finished blob can be viewed as the structure wherever it
 * lies. The writing tests read single values at known offsets and then follow the pointers through
 * that view; the bounds test plants raw offsets in a local block instead.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace
{
struct IntAndFloat
{
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
    }
    int32_t a = 0;
    float b = 0;
};

// The one-byte flag forces padding ahead of the pointer, which the layout checks below look for.
struct FlagAndPointer
{
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(flag, "flag");
        t.Transfer(value, "value");
    }
    bool flag = false;
    OffsetPtr<float> value;
};

struct TwoPointersAndArray
{
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
        t.Transfer(count, "count");
        // The count says how many elements items leads to, since the pointer itself carries no
        // length.
        t.TransferOffsetArray(items, count, "items");
    }
    OffsetPtr<int32_t> first;
    OffsetPtr<int32_t> second;
    uint32_t count = 0;
    OffsetPtr<IntAndFloat> items;
};

template<class T>
T ReadAt(const dynamic_array<uint8_t>& blob, size_t offset)
{
    T v;
    // Copying bytes works at any offset, with no demand on alignment or on the type stored there.
    memcpy(&v, blob.data() + offset, sizeof(T));
    return v;
}

template<class T>
void StoreOffset(OffsetPtr<T>& pointer, int64_t offset)
{
    // Writes the offset's bytes straight into the pointer, because Set takes a real address and
    // could not produce the impossible offsets tested below.
    memcpy(static_cast<void*>(&pointer), &offset, sizeof(offset));
}
}

TEST(BlobWriteTransfer, PlainStructureKeepsItsLayout)
{
    IntAndFloat root{3, 1.5f};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer transfer(0, &blob, -2);
    transfer.Transfer(root);
    ASSERT_EQ(blob.size(), 8u);
    EXPECT_EQ(ReadAt<int32_t>(blob, 0), 3);
    EXPECT_EQ(ReadAt<float>(blob, 4), 1.5f);
}

TEST(BlobWriteTransfer, OffsetPointersPointAtTheirTargetsCopy)
{
    float target = 2.5f;
    FlagAndPointer root;
    root.flag = true;
    root.value.Set(&target);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer wide(0, &blob, -2);
    wide.Transfer(root);
    ASSERT_EQ(blob.size(), 20u);
    EXPECT_EQ(blob[0], 1);
    // Padding must be zero, so equal structures give equal blobs.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(blob[i], 0);
    // The offset field lies at byte 8 and holds 8, which leads to byte 16, where the float was
    // appended. That makes 16 + 4 = 20 bytes.
    EXPECT_EQ(ReadAt<int64_t>(blob, 8), 8);
    EXPECT_EQ(ReadAt<float>(blob, 16), 2.5f);
    const FlagAndPointer* copy = reinterpret_cast<const FlagAndPointer*>(blob.data());
    EXPECT_EQ(*copy->value.Get(), 2.5f);

    FlagAndPointer empty;
    dynamic_array<uint8_t> nullBlob(kMemTempAlloc);
    BlobWriteTransfer nullTransfer(0, &nullBlob, -2);
    nullTransfer.Transfer(empty);
    // A null pointer is stored as offset 0 and appends no target, so the blob ends with the
    // structure.
    EXPECT_EQ(nullBlob.size(), 16u);
    EXPECT_EQ(ReadAt<int64_t>(nullBlob, 8), 0);

    dynamic_array<uint8_t> narrowBlob(kMemTempAlloc);
    BlobWriteTransfer narrow(0, &narrowBlob, 9);
    // The last constructor argument picks the layout: -2 gave 8-byte offsets above, 9 gives 4-byte
    // ones. This blob is therefore read by offset and not viewed as the host's structure.
    EXPECT_FALSE(narrow.HasWideOffsets());
    narrow.Transfer(root);
    // flag, padding to 8, a 4-byte offset, the structure rounded to 16, then the float
    EXPECT_EQ(ReadAt<int32_t>(narrowBlob, 8), 8);
    EXPECT_EQ(ReadAt<float>(narrowBlob, 16), 2.5f);
}

TEST(BlobWriteTransfer, EqualTargetsAreCopiedTwiceAndArraysFollowInFieldOrder)
{
    int32_t shared = 9;
    IntAndFloat items[2] = {{1, 1.f}, {2, 2.f}};
    TwoPointersAndArray root;
    root.first.Set(&shared);
    root.second.Set(&shared);
    root.count = 2;
    root.items.Set(items);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer transfer(0, &blob, -2);
    transfer.Transfer(root);
    const TwoPointersAndArray* copy = reinterpret_cast<const TwoPointersAndArray*>(blob.data());
    EXPECT_EQ(*copy->first.Get(), 9);
    EXPECT_EQ(*copy->second.Get(), 9);
    // Targets are not shared: each pointer gets a copy of its own, in the order the fields are
    // transferred.
    EXPECT_NE(copy->first.Get(), copy->second.Get());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(copy->first.Get()), reinterpret_cast<const uint8_t*>(copy->second.Get()));
    ASSERT_NE(copy->items.Get(), nullptr);
    EXPECT_EQ(copy->items.Get()[1].a, 2);
    EXPECT_EQ(copy->items.Get()[1].b, 2.f);
    // The two integers and the array follow the structure without gaps: 32 + 4 + 4 + 16 = 56
    // bytes.
    EXPECT_EQ(blob.size(), sizeof(TwoPointersAndArray) + 4 + 4 + sizeof(items));
}

TEST(OffsetPtrBlob, BoundsRefuseOffsetsLeavingTheBlock)
{
    alignas(16) uint64_t block[8] = {};
    const BlobBounds bounds(block, sizeof(block));
    // The field sits at byte 16 of a 64-byte block. Offset 8 leads to byte 24, which leaves 40
    // bytes or five elements; -16 leads to byte 0 and all eight; -24 would start 8 bytes before
    // the block.
    OffsetPtr<uint64_t>& field = *reinterpret_cast<OffsetPtr<uint64_t>*>(&block[2]);
    struct Case
    {
        const char* what;
        int64_t offset;
        uint64_t count;
        bool holds;
    };
    const Case cases[] = {
        {"null with nothing asked", 0, 0, true},
        {"null with one element", 0, 1, false},
        {"the element after the field", 8, 1, true},
        {"the rest of the block", 8, 5, true},
        {"one past the block", 8, 6, false},
        {"the block's first element", -16, 8, true},
        {"before the block", -24, 1, false},
        {"misaligned", 4, 1, false},
        {"the largest offset", INT64_MAX, 1, false},
        {"the smallest offset", INT64_MIN, 1, false},
        {"an offset reaching address 0", -int64_t(reinterpret_cast<uintptr_t>(&block[2])), 1, false},
        {"an offset one below address 0", -int64_t(reinterpret_cast<uintptr_t>(&block[2])) - 8, 1, false},
    };
    // The extreme offsets and those around address 0 make sure that an address sum which wraps is
    // not taken for a place in the block.
    for (const Case& c : cases)
    {
        StoreOffset(field, c.offset);
        EXPECT_EQ(bounds.Holds(field, c.count), c.holds) << c.what;
        // Asking for no elements resolves to null even where Holds agrees.
        EXPECT_EQ(bounds.Resolve(field, c.count) != nullptr, c.holds && c.count != 0) << c.what;
    }
    // A field outside the bounds resolves nothing, whatever it holds.
    OffsetPtr<uint64_t> outside;
    // The target is a good one, so the refusal comes from where the pointer itself lies.
    outside.Set(&block[0]);
    EXPECT_FALSE(bounds.Holds(outside, 1));
}
