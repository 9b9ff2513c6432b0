/*
 * Pins down the contract of the hashed sorted containers: keys may be appended in any order and
 * with duplicates, yet iteration, lookup, hashing and comparison see them sorted and unique. The
 * content hash depends on the keys alone, which lets Difference treat equal content as no change.
 * The tests cover the set, then the difference of two sets, then the map, whose values take no
 * part in the hash.
 */
#include <gtest/gtest.h>

#include <vector>
#include "Runtime/GI/Enlighten/HashedSortedSet.h"

namespace hashedsortedset_tests
{
namespace
{
std::vector<Hash128> Keys(HashedSortedSet<Hash128>& set)
{
    return std::vector<Hash128>(set.begin(), set.end());
}

// Appends in the order listed, so disorder and duplicates reach the set exactly as a test writes
// them.
void Fill(HashedSortedSet<Hash128>& set, std::initializer_list<Hash128> keys)
{
    for (const Hash128& key : keys)
        set.Append(key);
}

// A map element: the key, then the value behind it.
struct KeyedValue
{
    Hash128 key;
    uint64_t value[2];
};
} // namespace

TEST(HashedSortedSet, ReadsSortAndDeduplicateWhileAppendsAndRemovalsStayCheap)
{
    HashedSortedSet<Hash128> set;
    // Hash128(0, 0) is the hash of an empty set; the checks below expect it again once the last
    // key is removed and after Clear.
    EXPECT_EQ(Hash128(0, 0), set.GetContentHash());
    Fill(set, {Hash128(3, 0), Hash128(1, 0), Hash128(2, 0), Hash128(1, 0)});
    EXPECT_EQ((std::vector<Hash128>{Hash128(1, 0), Hash128(2, 0), Hash128(3, 0)}), Keys(set));
    EXPECT_NE(Hash128(0, 0), set.GetContentHash());

    // The first word decides, unsigned; the second breaks ties, unsigned too.
    HashedSortedSet<Hash128> words;
    // Read as signed, 0x8000000000000000 would be negative and sort first; here it must come last,
    // after 0x7fffffffffffffff. The two keys with first word 1 repeat the check on the second
    // word.
    Fill(words, {Hash128(0x8000000000000000ull, 0), Hash128(1, 0x8000000000000000ull), Hash128(1, 2), Hash128(0x7fffffffffffffffull, 0)});
    EXPECT_EQ((std::vector<Hash128>{Hash128(1, 2), Hash128(1, 0x8000000000000000ull), Hash128(0x7fffffffffffffffull, 0),
                                    Hash128(0x8000000000000000ull, 0)}),
              Keys(words));
    EXPECT_EQ(Hash128(1, 0x8000000000000000ull), *words.Find(Hash128(1, 0x8000000000000000ull)));
    // Hash128(1, 1) shares its first word with two stored keys, so a lookup comparing only that
    // word would wrongly succeed.
    EXPECT_EQ(words.end(), words.Find(Hash128(1, 1)));

    // Removal of an absent key changes nothing; of a present one it keeps the rest.
    const Hash128 before = set.GetContentHash();
    EXPECT_EQ(set.end(), set.Remove(Hash128(9, 9)));
    EXPECT_EQ(before, set.GetContentHash());
    // Key 1 was appended twice, but one removal is enough because the duplicates have been merged.
    EXPECT_NE(set.end(), set.Remove(Hash128(1, 0)));
    EXPECT_EQ((std::vector<Hash128>{Hash128(2, 0), Hash128(3, 0)}), Keys(set));
    set.Remove(Hash128(2, 0));
    set.Remove(Hash128(3, 0));
    EXPECT_EQ(0u, set.size());
    EXPECT_EQ(Hash128(0, 0), set.GetContentHash());

    HashedSortedSet<Hash128> one;
    one.Append(Hash128(5, 5));
    // No read comes between the append and the removal, so Remove has to find a key that was only
    // just appended.
    one.Remove(Hash128(5, 5));
    EXPECT_TRUE(Keys(one).empty());
    one.Append(Hash128(6, 6));
    one.Clear();
    EXPECT_EQ(Hash128(0, 0), one.GetContentHash());
}

TEST(HashedSortedSet, DifferenceNamesWhatIsNewAndWhatIsGoneAndSeesEqualContentAtOnce)
{
    HashedSortedSet<Hash128> a;
    HashedSortedSet<Hash128> b;
    // Differs from b in order and in a repeated key 1, yet both reduce to 1, 3, 4 and so share one
    // hash.
    Fill(a, {Hash128(4, 0), Hash128(1, 0), Hash128(3, 0), Hash128(1, 0)});
    Fill(b, {Hash128(3, 0), Hash128(4, 0), Hash128(1, 0)});
    EXPECT_EQ(a.GetContentHash(), b.GetContentHash());
    dynamic_array<Hash128> added;
    dynamic_array<Hash128> removed;
    EXPECT_EQ(0u, a.Difference(b, added, removed));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(removed.empty());

    b.Remove(Hash128(1, 0));
    Fill(b, {Hash128(2, 0), Hash128(5, 0)});
    // The result counts both lists. a holds 1, 3, 4 and b now holds 2, 3, 4, 5, so 2 and 5 are
    // added, 1 is removed, and the total is 3. The direction is from a to b.
    EXPECT_EQ(3u, a.Difference(b, added, removed));
    EXPECT_EQ((std::vector<Hash128>{Hash128(2, 0), Hash128(5, 0)}), std::vector<Hash128>(added.begin(), added.end()));
    EXPECT_EQ((std::vector<Hash128>{Hash128(1, 0)}), std::vector<Hash128>(removed.begin(), removed.end()));

    HashedSortedSet<Hash128> empty;
    added.clear();
    removed.clear();
    // Against an empty set each of b's four keys is new.
    EXPECT_EQ(4u, empty.Difference(b, added, removed));
    EXPECT_EQ(4u, added.size());
}

TEST(HashedSortedSet, AMapKeepsItsValuesBehindTheKeysAndHashesOnlyTheKeys)
{
    HashedSortedMap<KeyedValue> map;
    // Append returns a zeroed element in place, and its key is filled in afterwards. The reference
    // is used up before the next Append, so the test does not rely on it staying valid.
    KeyedValue& first = map.Append();
    EXPECT_EQ(Hash128(0, 0), first.key);
    EXPECT_EQ(0u, first.value[0]);
    first = KeyedValue{Hash128(2, 0), {20, 21}};
    map.Append() = KeyedValue{Hash128(1, 0), {10, 11}};
    ASSERT_NE(map.end(), map.Find(Hash128(2, 0)));
    // The elements were appended as 2, then 1; the value 21 shows that the values moved with their
    // keys.
    EXPECT_EQ(21u, map.Find(Hash128(2, 0))->value[1]);

    HashedSortedMap<KeyedValue> sameKeys;
    sameKeys.Append() = KeyedValue{Hash128(1, 0), {0, 0}};
    // Same keys as the first map with other values: an equal hash means a changed value cannot be
    // detected through it.
    sameKeys.Append() = KeyedValue{Hash128(2, 0), {99, 99}};
    EXPECT_EQ(map.GetContentHash(), sameKeys.GetContentHash());
    HashedSortedSet<Hash128> keysOnly;
    Fill(keysOnly, {Hash128(2, 0), Hash128(1, 0)});
    EXPECT_EQ(map.GetContentHash(), keysOnly.GetContentHash());
}
} // namespace hashedsortedset_tests
