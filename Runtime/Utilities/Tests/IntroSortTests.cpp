#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Utilities/IntroSort.h"

namespace
{
uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

enum KeyMix
{
    kRandomKeys,
    kSixteenKeys,
    kEqualKeys,
    kAscendingKeys,
    kDescendingKeys
};

std::vector<int> MakeKeys(size_t n, KeyMix mix, uint32_t seed)
{
    std::vector<int> keys(n);
    for (size_t i = 0; i < n; ++i)
    {
        switch (mix)
        {
            case kRandomKeys: keys[i] = int(NextRandom(seed) >> 1); break;
            case kSixteenKeys: keys[i] = int(NextRandom(seed) % 16); break;
            case kEqualKeys: keys[i] = 7; break;
            case kAscendingKeys: keys[i] = int(i); break;
            case kDescendingKeys: keys[i] = int(n - i); break;
        }
    }
    return keys;
}

// An element that remembers where it started, so the result can be checked as a permutation.
struct Keyed
{
    int key;
    int origin;
};
}

TEST(IntroSort, OrdersEverySizeAndKeyMixAsAPermutation)
{
    for (size_t n : {0, 1, 2, 3, 31, 32, 33, 64, 65, 66, 200, 10000})
    {
        for (KeyMix mix : {kRandomKeys, kSixteenKeys, kEqualKeys, kAscendingKeys, kDescendingKeys})
        {
            std::vector<int> keys = MakeKeys(n, mix, 0x9E3779B9u + uint32_t(n));
            std::vector<Keyed> values(n);
            for (size_t i = 0; i < n; ++i)
                values[i] = {keys[i], int(i)};
            IntroSort(values.data(), values.data() + n, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

            std::vector<int> expected = keys;
            std::sort(expected.begin(), expected.end());
            std::vector<bool> seen(n, false);
            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ(values[i].key, expected[i]) << "n " << n << " mix " << mix << " at " << i;
                ASSERT_FALSE(seen[size_t(values[i].origin)]) << "n " << n << " mix " << mix;
                seen[size_t(values[i].origin)] = true;
                EXPECT_EQ(values[i].key, keys[size_t(values[i].origin)]);
            }
        }
    }
}

TEST(IntroSort, SplitsLongRunsOfEqualKeysEvenly)
{
    // With scans from both ends every equal key stops both scans, so equal keys cost n log n
    // comparisons; a one-sided scan puts them all on one side and costs n^2 / 62.
    const size_t n = 10000;
    for (KeyMix mix : {kEqualKeys, kSixteenKeys})
    {
        std::vector<int> keys = MakeKeys(n, mix, 77u);
        size_t comparisons = 0;
        IntroSort(keys.data(), keys.data() + n, [&comparisons](int a, int b) {
            ++comparisons;
            return a < b;
        });
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_LT(comparisons, 3 * n * 14) << mix;
    }
}

TEST(IntroSort, ExhaustedBudgetStillOrdersTheRange)
{
    for (ptrdiff_t budget : {0, 1, 2})
    {
        for (size_t n : {32, 65, 1000})
        {
            std::vector<int> keys = MakeKeys(n, kSixteenKeys, uint32_t(n) * 31u + uint32_t(budget));
            std::vector<int> expected = keys;
            std::sort(expected.begin(), expected.end());
            IntroSort(keys.data(), keys.data() + n, budget, [](int a, int b) { return a < b; });
            EXPECT_EQ(keys, expected) << "budget " << budget << " n " << n;
        }
    }
}

TEST(IntroSort, AdversarialInputEndsInHeapSortAndStaysBounded)
{
    // The adversary decides every comparison so that each pivot is as bad as it can be (all
    // undecided elements are "gas", frozen to increasing values as the sort touches them). A plain
    // quicksort degrades to n^2 comparisons; the depth budget must hand the range to heap sort.
    const int n = 10000;
    std::vector<int> value(n, n);
    int frozen = 0;
    int candidate = 0;
    size_t comparisons = 0;
    auto less = [&](int x, int y) {
        ++comparisons;
        if (value[size_t(x)] == n && value[size_t(y)] == n)
            value[size_t(x == candidate ? x : y)] = frozen++;
        if (value[size_t(x)] == n)
            candidate = x;
        else if (value[size_t(y)] == n)
            candidate = y;
        return value[size_t(x)] < value[size_t(y)];
    };
    std::vector<int> items(n);
    for (int i = 0; i < n; ++i)
        items[size_t(i)] = i;
    IntroSort(items.data(), items.data() + n, less);

    for (int i = 1; i < n; ++i)
        ASSERT_LE(value[size_t(items[size_t(i - 1)])], value[size_t(items[size_t(i)])]) << i;
    // n log2 n is about 133,000; quadratic would be tens of millions.
    EXPECT_LT(comparisons, size_t(8) * 133000);
}

TEST(IntroSort, InconsistentOrderNeverLeavesTheRange)
{
    // Guard elements on both sides of the range: no comparison may be handed one, none may be
    // overwritten, and the range stays a permutation of its input.
    struct Element
    {
        float value;
        bool guard;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t n : {5, 31, 32, 64, 65, 1000, 10000})
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            const size_t guard = 8;
            std::vector<Element> storage(n + 2 * guard, Element{-12345.0f, true});
            Element* first = storage.data() + guard;
            Element* last = first + n;
            uint32_t seed = 0xC0FFEEu + uint32_t(n * 3 + size_t(kind));
            for (size_t i = 0; i < n; ++i)
                first[i] = Element{(NextRandom(seed) % 4 == 0) ? nan : float(NextRandom(seed) % 50), false};
            std::vector<Element> before(first, last);
            bool sawGuard = false;
            uint32_t answers = 0x1234567u;
            auto less = [&](const Element& a, const Element& b) {
                sawGuard |= a.guard || b.guard;
                switch (kind)
                {
                    case 0: return a.value > b.value;  // NaN compares false both ways: no strict weak order
                    case 1: return !(a.value <= b.value);  // NaN compares true both ways
                    default: return (NextRandom(answers) & 1) != 0;  // any answer at all
                }
            };
            IntroSort(first, last, less);
            EXPECT_FALSE(sawGuard) << "n " << n << " kind " << kind;
            for (size_t i = 0; i < guard; ++i)
            {
                EXPECT_TRUE(storage[i].guard && storage[i].value == -12345.0f);
                EXPECT_TRUE(storage[guard + n + i].guard && storage[guard + n + i].value == -12345.0f);
            }
            auto byValue = [](const Element& a, const Element& b) {
                if (std::isnan(a.value) || std::isnan(b.value))
                    return !std::isnan(a.value) && std::isnan(b.value);
                return a.value < b.value;
            };
            std::vector<Element> after(first, last);
            std::sort(before.begin(), before.end(), byValue);
            std::sort(after.begin(), after.end(), byValue);
            for (size_t i = 0; i < n; ++i)
            {
                EXPECT_FALSE(after[i].guard);
                EXPECT_TRUE(before[i].value == after[i].value || (std::isnan(before[i].value) && std::isnan(after[i].value))) << i;
            }
        }
    }
}

namespace
{
// A record too large to move cheaply (sorted through indices and swapped in blocks) and one
// small enough to move directly (pivot held in a local copy); both carry a key and their start.
struct LargeRecord
{
    int key;
    int origin;
    unsigned char payload[472];
};

struct SmallRecord
{
    int key;
    int origin;
};

template<class Record>
std::vector<int> SortedOrigins(const std::vector<int>& keys, ptrdiff_t budget, bool answersAtRandom, size_t& comparisons)
{
    std::vector<Record> records(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        std::memset(&records[i], 0, sizeof(Record));
        records[i].key = keys[i];
        records[i].origin = int(i);
    }
    uint32_t answers = 0xBADC0DEu;
    comparisons = 0;
    IntroSort(records.data(), records.data() + records.size(), budget, [&](const Record& a, const Record& b) {
        ++comparisons;
        return answersAtRandom ? (NextRandom(answers) & 1) != 0 : a.key < b.key;
    });
    std::vector<int> origins(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(records[i].key, keys[size_t(records[i].origin)]) << "a record's key and start were torn apart";
        origins[i] = records[i].origin;
    }
    return origins;
}
}

TEST(IntroSort, LargeRecordsComeOutInTheOrderSmallOnesDo)
{
    // Moving large records fewer times must not change which comparisons the sort makes, so ties
    // and even answers that follow no order at all give the same arrangement for every size.
    for (size_t n : {2, 5, 31, 32, 64, 65, 200, 3000})
    {
        for (KeyMix mix : {kRandomKeys, kSixteenKeys, kEqualKeys, kDescendingKeys})
        {
            const std::vector<int> keys = MakeKeys(n, mix, 0xA5A5u + uint32_t(n));
            for (ptrdiff_t budget : {ptrdiff_t(n), ptrdiff_t(1), ptrdiff_t(0)})
            {
                for (bool answersAtRandom : {false, true})
                {
                    size_t largeComparisons = 0, smallComparisons = 0;
                    const std::vector<int> large = SortedOrigins<LargeRecord>(keys, budget, answersAtRandom, largeComparisons);
                    const std::vector<int> small = SortedOrigins<SmallRecord>(keys, budget, answersAtRandom, smallComparisons);
                    EXPECT_EQ(large, small) << "n " << n << " mix " << mix << " budget " << budget << " random " << answersAtRandom;
                    EXPECT_EQ(largeComparisons, smallComparisons) << "n " << n << " mix " << mix << " budget " << budget;
                    std::vector<int> sortedOrigins = large;
                    std::sort(sortedOrigins.begin(), sortedOrigins.end());
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(sortedOrigins[i], int(i)) << "not a permutation: n " << n << " mix " << mix;
                    if (!answersAtRandom)
                    {
                        for (size_t i = 1; i < n; ++i)
                            ASSERT_LE(keys[size_t(large[i - 1])], keys[size_t(large[i])]) << "n " << n << " mix " << mix << " at " << i;
                    }
                }
            }
        }
    }
}
