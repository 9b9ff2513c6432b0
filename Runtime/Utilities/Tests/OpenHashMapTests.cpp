/*
 * Pins down the open-addressing hash map, together with the set and the string map: bucket sizes,
 * growth, probe order, erased markers, large arrays, iteration and key hashes. Many checks use
 * exact bucket numbers and free counts, so a changed hash or growth rule fails here even where
 * lookups would still work. Most tests use IdMap with the key itself as the pointer value, which
 * lets a lookup prove that it found the right element.
 */
#include <gtest/gtest.h>
#include <xxhash.h>
#include "Runtime/Utilities/OpenHashMap.h"
#include "Runtime/Utilities/OpenHashSet.h"
#include "Runtime/Utilities/StringHashMap.h"

namespace
{
typedef OpenHashMap<int32_t, void*> IdMap;

// The pointers are plain numbers to compare and are not dereferenced.
void* Ptr(intptr_t v) { return reinterpret_cast<void*>(v); }

// Inserts the keys from "from" up to but not including "to", each of which must be new to the map.
void InsertRange(IdMap& map, int from, int to)
{
    for (int i = from; i < to; ++i)
        ASSERT_TRUE(map.Insert(i, Ptr(i)).second);
}

// A hash the test controls: the key itself.
struct IdentityHash
{
    uint32_t operator()(uint32_t key) const { return key; }
};
struct Vector3 { float x, y, z; };
struct CellValues { Vector3 a, b; int32_t c, d; };
}

TEST(OpenHashMap, BucketScaleFollowsTheBucketSize)
{
    // The values fit the largest power of two that divides an unpacked record of hash, key and
    // value. With 8-byte pointers IdMap has 24 bytes, giving 3, while the pointer set has 16 and
    // the CellValues map 48, both giving 4.
    static_assert(IdMap::kShift == 3);
    static_assert(OpenHashMap<uint32_t, uint64_t>::kShift == 3);
    static_assert(OpenHashMap<const char*, void*>::kShift == 3);
    static_assert(StringHashMap<void*>::kShift == 3);
    static_assert(OpenHashSet<void*>::kShift == 4);
    static_assert(OpenHashMap<uint64_t, CellValues, OpenHashHighWordHash>::kShift == 4);
    // The hash, a 4-byte key and an 8-byte value share 16 bytes; the scale stays that of the
    // record layout, so home buckets do not depend on the packing.
    EXPECT_EQ(IdMap().BucketSize(), 16u);
    EXPECT_EQ((OpenHashMap<uint32_t, uint64_t>().BucketSize()), 16u);
    EXPECT_EQ(OpenHashSet<void*>().BucketSize(), 16u);
}

TEST(OpenHashMap, NewContainerIsEmptyAndSharesTheEmptyBucket)
{
    IdMap map;
    EXPECT_EQ(map.Find(5), map.end());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_FALSE(map.Erase(5));
    EXPECT_EQ(map.Size(), 0);
    // The shared bucket counts as one bucket with no free place, so the first insert has to
    // allocate a real table.
    EXPECT_EQ(map.BucketCount(), 1u);
    EXPECT_EQ(map.FreeBeforeGrow(), 0);
    EXPECT_EQ(map.GetMemoryLabel(), kMemHashMap);
}

TEST(OpenHashMap, GrowthRule)
{
    IdMap map;
    map.Insert(0, Ptr(0));
    // A table may fill two thirds of its buckets, rounded down: 64 gives 42, and one is now taken.
    EXPECT_EQ(map.BucketCount(), 64u);
    EXPECT_EQ(map.FreeBeforeGrow(), 41);

    InsertRange(map, 1, 42);
    EXPECT_EQ(map.FreeBeforeGrow(), 0);
    // No place is free, so this insert doubles the table first. Two thirds of 128 is 85, less the
    // 43 elements leaves 42.
    map.Insert(42, Ptr(42));
    EXPECT_EQ(map.BucketCount(), 128u);
    EXPECT_EQ(map.FreeBeforeGrow(), 42);
    for (int i = 0; i <= 42; ++i)
        EXPECT_EQ(map.Find(i)->second, Ptr(i));

    // Mostly deleted markers: rebuilt at the same size.
    IdMap sparse;
    InsertRange(sparse, 0, 42);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(sparse.Erase(i));
    // Erasing gives no free places back, because the markers still count as used: two live
    // elements, yet nothing free.
    EXPECT_EQ(sparse.FreeBeforeGrow(), 0);
    sparse.Insert(1000, Ptr(1000));
    EXPECT_EQ(sparse.BucketCount(), 64u);
    // The rebuild drops the 40 markers, so only the three live elements count: 42 - 3 = 39.
    EXPECT_EQ(sparse.FreeBeforeGrow(), 39);
    EXPECT_EQ(sparse.Size(), 3);
    EXPECT_EQ(sparse.Find(41)->second, Ptr(41));
}

TEST(OpenHashMap, InsertOfPresentKeyRebuildsWhenFullFindOrInsertNever)
{
    IdMap map;
    InsertRange(map, 0, 42);
    // The table is full here. FindOrInsert looks for the key first and leaves the table alone when
    // it finds it.
    map.FindOrInsert(7);
    EXPECT_EQ(map.BucketCount(), 64u);

    // Insert makes room before it looks, so a full table doubles even for a key that is present.
    // The old value stays, and the false result tells the caller so.
    auto result = map.Insert(7, Ptr(99));
    EXPECT_FALSE(result.second);
    EXPECT_EQ(result.first->second, Ptr(7));
    EXPECT_EQ(map.BucketCount(), 128u);

    // A key that FindOrInsert adds starts with a null value.
    EXPECT_EQ(map.FindOrInsert(500), nullptr);
    map[500] = Ptr(5);
    EXPECT_EQ(map.Find(500)->second, Ptr(5));
}

TEST(OpenHashMap, ErasedKeyReturnsToItsBucket)
{
    IdMap map;
    InsertRange(map, 0, 20);
    uint32_t bucket = map.BucketIndex(map.Find(11));
    int32_t freeBefore = map.FreeBeforeGrow();
    ASSERT_TRUE(map.Erase(11));
    EXPECT_EQ(map.Find(11), map.end());
    EXPECT_FALSE(map.Erase(11));
    auto result = map.Insert(11, Ptr(1));
    EXPECT_TRUE(result.second);
    // The new element takes over the marker its predecessor left. That is why the bucket is the
    // same and no further free place is used up.
    EXPECT_EQ(map.BucketIndex(result.first), bucket);
    EXPECT_EQ(map.FreeBeforeGrow(), freeBefore);
}

TEST(OpenHashMap, ProbingByStoredHash)
{
    // Stored hash 288 with s = 3 in 64 buckets: home bucket 36.
    OpenHashMap<uint32_t, void*, IdentityHash> map;
    EXPECT_EQ(map.BucketIndex(map.Insert(288, nullptr).first), 36u);
    // Same home bucket: the next ones go to 37, then 39 (steps of 1, 2, ...).
    EXPECT_EQ(map.BucketIndex(map.Insert(289, nullptr).first), 37u);
    // 289 and 290 also give 36 when shifted right by 3. The third key tries 36, then 36 + 1 = 37,
    // then 37 + 2 = 39.
    EXPECT_EQ(map.BucketIndex(map.Insert(290, nullptr).first), 39u);

    // Keys whose hashes have both low bits set, and colliding chains, survive rebuilds.
    OpenHashMap<uint32_t, uint32_t, IdentityHash> chains;
    // The first four differ only in their two low bits. 3, 7 and 2051 share home bucket 0 in
    // tables of up to 256 buckets, as 2051 >> 3 = 256.
    const uint32_t hashes[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0xFFFFFFFCu, 3, 7, 2048 + 3};
    for (uint32_t h : hashes)
        chains.Insert(h, h ^ 1);
    // Shifted right by 3, these hashes are multiples of 64, so they share very few home buckets: 8
    // in a table of 512. Most elements are found only by probing.
    for (uint32_t i = 0; i < 200; ++i)
        chains.Insert(i << 9, i);
    // Erasing before the resize leaves a marker within a chain. The rebuild must keep the elements
    // beyond it reachable and must not bring 7 back.
    chains.Erase(7);
    chains.Resize(1024);
    for (uint32_t h : hashes)
    {
        if (h != 7)
        {
            EXPECT_EQ(chains.Find(h)->second, h ^ 1);
        }
    }
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(chains.Find(i << 9)->second, i);
    EXPECT_EQ(chains.Find(7), chains.end());
}

TEST(OpenHashMap, InstanceIdMapDoublesAtItsLoadLimit)
{
    IdMap map(kMemBaseObject);
    map.Resize(262144);
    // Two thirds of 262144, rounded down.
    EXPECT_EQ(map.FreeBeforeGrow(), 174762);
    // Adds 174762 keys, exactly the free count, so the table must not grow until the next insert.
    InsertRange(map, 1, 174763);
    EXPECT_EQ(map.BucketCount(), 262144u);
    map.Insert(174763, nullptr);
    EXPECT_EQ(map.BucketCount(), 524288u);
    EXPECT_EQ(map.Size(), 174763);
}

// Arrays of a large page or more start on a large-page boundary inside a bigger block; copying,
// growing and releasing such tables must find the block again (a wrong pointer fails under the
// sanitizers) and keep every element in its bucket.
TEST(OpenHashMap, LargeArraysStartOnLargePagesAndKeepTheirElements)
{
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    // Works back from an element to the start of the array by subtracting its bucket index times
    // the bucket size. The key must be in the map, and the element must lie at the start of its
    // bucket.
    auto arrayStart = [](const IdMap& map, int32_t key) {
        IdMap::const_iterator it = map.Find(key);
        return reinterpret_cast<uintptr_t>(&*it) - uintptr_t(map.BucketIndex(it)) * map.BucketSize();
    };
    IdMap large(kMemBaseObject);
    // 262144 buckets of 16 bytes make 4 MiB, above the 2 MiB limit for large-page alignment.
    large.Resize(262144);
    InsertRange(large, 1, 1001);
    EXPECT_EQ(arrayStart(large, 1) % kLargePage, 0u);
    IdMap copy(large);
    EXPECT_EQ(arrayStart(copy, 1) % kLargePage, 0u);
    // Copying keeps each element in its bucket instead of inserting it anew.
    for (int32_t key : {1, 500, 1000})
        EXPECT_EQ(copy.BucketIndex(copy.Find(key)), large.BucketIndex(large.Find(key)));
    copy.Resize(524288);
    EXPECT_EQ(arrayStart(copy, 1) % kLargePage, 0u);
    for (int32_t key : {1, 500, 1000})
        EXPECT_EQ(copy.Find(key)->second, Ptr(key));
    EXPECT_EQ(copy.Size(), 1000);
    large.Clear();
    EXPECT_EQ(large.Find(1), large.end());
}

TEST(OpenHashMap, IterationVisitsEachLiveElementOnce)
{
    IdMap map;
    InsertRange(map, 0, 100);
    // Erasing through the iterator only marks the bucket and moves nothing, so the loop can step
    // on from it.
    for (IdMap::iterator it = map.begin(); it != map.end(); ++it)
        if (it->first % 2 == 0)
            map.Erase(it);
    int seen = 0;
    int64_t sum = 0;
    for (const auto& element : map)
    {
        ++seen;
        sum += element.first;
    }
    EXPECT_EQ(seen, 50);
    // The odd numbers from 1 to 99 add up to 50 * 50.
    EXPECT_EQ(sum, 2500);

    IdMap copy(map);
    EXPECT_EQ(copy.Size(), 50);
    EXPECT_EQ(copy.Find(99)->second, Ptr(99));
    // Clear goes back to the shared empty bucket instead of keeping the table. The copy has its
    // own array and must not notice.
    map.Clear();
    EXPECT_EQ(map.BucketCount(), 1u);
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(copy.Find(1)->second, Ptr(1));
}

TEST(OpenHashMap, KeyHashes)
{
    struct Case { uint32_t key; uint32_t hash; };
    // Home buckets follow from these hashes, so a different result would move elements even if
    // every lookup still worked.
    for (Case c : {Case{0, 0x6B4ED927u}, Case{1, 0xB48681B6u}, Case{42, 0xC343BB70u}, Case{0xFFFFFFFFu, 0xFE64C182u}})
        EXPECT_EQ(OpenHashIntegerHash()(c.key), c.hash) << c.key;
    EXPECT_EQ(OpenHashPointerHash()(reinterpret_cast<void*>(uintptr_t(0x12345678))), 0xF93DBAD8u);
    EXPECT_EQ(HashFNV1a32(""), 0x811C9DC5u);
    EXPECT_EQ(HashFNV1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(HashFNV1a32("foobar"), 0xBF9CF968u);
    EXPECT_EQ(XXH32("", 0, 0), 0x02CC5D05u);
    core::string name("m_LocalPosition");
    // 15 is the length of the name without its terminator, which is not part of the hash.
    EXPECT_EQ(OpenHashStringHash()(name), XXH32("m_LocalPosition", 15, 0x8F37154Bu));
    // This hash is just the upper 32 bits of the key; keys that differ only in the lower half
    // collide.
    EXPECT_EQ(OpenHashHighWordHash()(0x1234567890ABCDEFull), 0x12345678u);
}

TEST(StringHashMap, KeysAreCopiedWithTheMapLabel)
{
    StringHashMap<int> map(kMemProfiler);
    // The key carries another label than the map, so the check below can tell a copy made for the
    // map from one that kept the key's label.
    core::string key("ProfilerMarker.LongName.Update", kMemTexture);
    map.Insert(key, 1);
    map.FindOrInsert("Short") = 2;
    EXPECT_EQ(map.Find(key)->first.get_memory_label(), kMemProfiler);
    EXPECT_EQ(map.Find("Short")->second, 2);
    EXPECT_EQ(map.Find("short"), map.end());

    StringHashMap<int> copy(map);
    EXPECT_EQ(copy.Find(key)->first.get_memory_label(), kMemProfiler);
    EXPECT_TRUE(copy.Erase("Short"));
    EXPECT_EQ(map.Size(), 2);

    OpenHashMap<const char*, int> names;
    // A separate array with the same characters: the lookup succeeds only if const char* keys are
    // compared by text, not by address.
    char buffer[] = "Transform";
    names.Insert("Transform", 4);
    EXPECT_EQ(names.Find(buffer)->second, 4);
}

TEST(OpenHashSet, InsertFindErase)
{
    OpenHashSet<void*> set;
    // Only the addresses serve as keys; the values are not read.
    int objects[3];
    EXPECT_TRUE(set.Insert(&objects[0]).second);
    EXPECT_TRUE(set.Insert(&objects[1]).second);
    EXPECT_FALSE(set.Insert(&objects[0]).second);
    EXPECT_EQ(set.Size(), 2);
    EXPECT_NE(set.Find(&objects[1]), set.end());
    EXPECT_EQ(set.Find(&objects[2]), set.end());
    EXPECT_TRUE(set.Erase(&objects[1]));
    int count = 0;
    for (void* p : set)
    {
        EXPECT_EQ(p, &objects[0]);
        ++count;
    }
    EXPECT_EQ(count, 1);
}
