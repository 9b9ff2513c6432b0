#include <gtest/gtest.h>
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
    memcpy(&v, blob.data() + offset, sizeof(T));
    return v;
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
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(blob[i], 0);
    EXPECT_EQ(ReadAt<int64_t>(blob, 8), 8);
    EXPECT_EQ(ReadAt<float>(blob, 16), 2.5f);
    const FlagAndPointer* copy = reinterpret_cast<const FlagAndPointer*>(blob.data());
    EXPECT_EQ(*copy->value.Get(), 2.5f);

    FlagAndPointer empty;
    dynamic_array<uint8_t> nullBlob(kMemTempAlloc);
    BlobWriteTransfer nullTransfer(0, &nullBlob, -2);
    nullTransfer.Transfer(empty);
    EXPECT_EQ(nullBlob.size(), 16u);
    EXPECT_EQ(ReadAt<int64_t>(nullBlob, 8), 0);

    dynamic_array<uint8_t> narrowBlob(kMemTempAlloc);
    BlobWriteTransfer narrow(0, &narrowBlob, 9);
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
    EXPECT_NE(copy->first.Get(), copy->second.Get());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(copy->first.Get()), reinterpret_cast<const uint8_t*>(copy->second.Get()));
    ASSERT_NE(copy->items.Get(), nullptr);
    EXPECT_EQ(copy->items.Get()[1].a, 2);
    EXPECT_EQ(copy->items.Get()[1].b, 2.f);
    EXPECT_EQ(blob.size(), sizeof(TwoPointersAndArray) + 4 + 4 + sizeof(items));
}
