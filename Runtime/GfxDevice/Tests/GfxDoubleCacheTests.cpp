/*
 * Tests a keyed cache whose lookups may run on several threads while one of them inserts, grows or
 * shrinks the table. A lookup takes a key and a creator, runs the creator only when the key is
 * absent, and returns the address of the stored value. Resizing publishes a new table and retires
 * the old one to the end-of-frame callbacks, which are global, so tests that resize run them to
 * leave nothing pending. Counting the creator's runs tells hits from misses.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// Two 32-bit fields leave no padding, so keys that compare equal also have equal bytes.
struct LayoutKey
{
    uint32_t channels;
    uint32_t stream;
    bool operator==(const LayoutKey& other) const { return channels == other.channels && stream == other.stream; }
};

using LayoutCache = GfxDoubleCache<LayoutKey, const int*>;

// Values the caches hand out: the address of an int that holds the key's channels.
struct Values
{
    // Never resized, so the addresses handed out stay valid for as long as this object lives.
    std::vector<int> storage = std::vector<int>(4096);
    std::atomic<int> created{0};
    // The slot depends on channels alone: {7, 0} and {7, 1} get the same int. Tests that tell
    // entries apart therefore compare the addresses returned by the cache, not the values in them.
    const int* Make(const LayoutKey& key)
    {
        created.fetch_add(1);
        storage[key.channels % storage.size()] = int(key.channels);
        return &storage[key.channels % storage.size()];
    }
};

// The end-of-frame queues run twice: every table retired before now is freed.
void EndTwoFrames()
{
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
}

// The flag is set by any instance that dies, a temporary copy included, so the heap object must be
// the only one destroyed.
struct Tracked
{
    bool* destroyed;
    ~Tracked() { *destroyed = true; }
};
}

TEST(GfxDoubleCache, TheCreatorRunsOncePerKeyAndHitsAnswerTheSameAddress)
{
    Values values;
    LayoutCache cache;
    auto make = [&](const LayoutKey& key) { return values.Make(key); };
    // Points to the value inside the cache, hence two dereferences to reach the int.
    const int* const* first = cache.Get({7, 0}, make);
    EXPECT_EQ(**first, 7);
    EXPECT_EQ(cache.Get({7, 0}, make), first);
    EXPECT_NE(cache.Get({7, 1}, make), first) << "every byte of the key counts";
    EXPECT_EQ(values.created.load(), 2);
    EXPECT_EQ(cache.GetSize(), 2u);

    // A creator that makes null: the entry exists, later lookups answer null without it.
    const int* const* none = cache.Get({9, 0}, [](const LayoutKey&) -> const int* { return nullptr; });
    EXPECT_EQ(*none, nullptr);
    // This creator would return a real address; the null answer shows that a stored null counts as
    // a hit.
    EXPECT_EQ(*cache.Get({9, 0}, make), nullptr);
    EXPECT_EQ(values.created.load(), 2);

    cache.Clear();
    EXPECT_EQ(cache.GetSize(), 0u);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    cache.Get({7, 0}, make);
    EXPECT_EQ(values.created.load(), 3) << "made again after Clear";
}

TEST(GfxDoubleCache, TwoThreadsRacingForOneAbsentKeyCreateItOnce)
{
    // A race does not show on each attempt, so it is repeated with a new cache. The barrier
    // releases both threads together.
    for (int round = 0; round < 50; ++round)
    {
        Values values;
        LayoutCache cache;
        std::barrier start(2);
        const int* const* answers[2] = {};
        auto ask = [&](int thread) {
            start.arrive_and_wait();
            answers[thread] = cache.Get({42, 3}, [&](const LayoutKey& key) { return values.Make(key); });
        };
        std::thread other(ask, 1);
        ask(0);
        // Each thread writes its own slot of answers; joining first makes the other one readable
        // here.
        other.join();
        EXPECT_EQ(values.created.load(), 1) << round;
        EXPECT_EQ(answers[0], answers[1]) << round;
        EXPECT_EQ(**answers[0], 42);
    }
}

TEST(GfxDoubleCache, TheSeventeenthKeyPublishesALargerCopyAndTheOldIsFreedAfterTheNextFrame)
{
    EndTwoFrames();  // nothing of another test pending
    Values values;
    LayoutCache cache;
    auto make = [&](const LayoutKey& key) { return values.Make(key); };
    std::vector<const int* const*> addresses;
    for (uint32_t i = 0; i < 16; ++i)
        addresses.push_back(cache.Get({i, 0}, make));
    EXPECT_EQ(cache.GetBucketCount(), 32u) << "16 keys fill 32 buckets half";
    const void* before = cache.GetPublishedTable();
    // Key 17 would pass half of 32 buckets, so the table doubles to 64. The old table is only
    // retired, not yet freed, so the new one cannot have its address.
    cache.Get({16, 0}, make);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_NE(cache.GetPublishedTable(), before);
    for (uint32_t i = 0; i <= 16; ++i)
        EXPECT_EQ(**cache.Get({i, 0}, make), int(i));
    EXPECT_EQ(values.created.load(), 17) << "the copy keeps every value";
    EndTwoFrames();

    // The retirement timing itself: a deletor registered for the next frame survives this frame's
    // end and goes at the next one.
    bool destroyed = false;
    Tracked* tracked = ZELKO_NEW(Tracked, kMemGfxDevice)(Tracked{&destroyed});
    RegisterEndOfFrameCallback(ZELKO_NEW(DelayedDeletor<Tracked>, kMemGfxDevice)(tracked, kMemGfxDevice), true);
    RunEndOfFrameCallbacks();
    EXPECT_FALSE(destroyed) << "still readable until the end of the next frame";
    RunEndOfFrameCallbacks();
    EXPECT_TRUE(destroyed);
}

TEST(GfxDoubleCache, ErasedKeysGoAndAFifthFullTableShrinksAtTheNextInsertion)
{
    Values values;
    LayoutCache cache;
    auto make = [&](const LayoutKey& key) { return values.Make(key); };
    for (uint32_t i = 0; i < 40; ++i)
        cache.Get({i, 0}, make);
    // The table doubles at key 17 to 64 and at key 33 to 128.
    EXPECT_EQ(cache.GetBucketCount(), 128u);
    for (uint32_t i = 0; i < 35; ++i)
        EXPECT_TRUE(cache.Erase({i, 0}));
    EXPECT_FALSE(cache.Erase({0, 0}));
    EXPECT_EQ(cache.GetSize(), 5u);
    EXPECT_EQ(cache.GetBucketCount(), 128u) << "never resized in place";
    // 5 keys are less than a fifth of 128 buckets (25.6), so this insertion publishes a table of
    // 32.
    cache.Get({100, 0}, make);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    for (uint32_t i = 35; i < 40; ++i)
        EXPECT_EQ(**cache.Get({i, 0}, make), int(i));
    cache.Get({3, 0}, make);
    // 40 keys at first, then key 100 and key 3 again: 42.
    EXPECT_EQ(values.created.load(), 42) << "an erased key is made again";
    EndTwoFrames();
}

TEST(GfxDoubleCache, KeysEqualToAMarkerAreRefusedWithANullValue)
{
    Values values;
    LayoutCache cache;
    auto make = [&](const LayoutKey& key) { return values.Make(key); };
    LogCapture console;
    const LayoutKey empty = {0xFEFEFEFEu, 0xFEFEFEFEu};
    const LayoutKey deleted = {0xFFFFFFFFu, 0xFFFFFFFFu};
    const int* const* refused = cache.Get(empty, make);
    // The returned address itself is not null, so callers may dereference it without a check and
    // find a null value.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(*refused, nullptr);
    EXPECT_EQ(*cache.Get(deleted, make), nullptr);
    EXPECT_EQ(values.created.load(), 0);
    EXPECT_EQ(cache.GetSize(), 0u);
    ASSERT_EQ(console.Entries().size(), 2u);
    EXPECT_NE(console.Entries()[0].message.find("empty marker"), std::string::npos);
    EXPECT_NE(console.Entries()[1].message.find("deleted marker"), std::string::npos);
    // Keys that merely contain marker bytes are ordinary.
    const int* const* mixed = cache.Get({0xFEFEFEFEu, 0xFFFFFFFFu}, make);
    EXPECT_NE(*mixed, nullptr);
    EXPECT_EQ(values.created.load(), 1);
}

TEST(GfxDoubleCache, ReadersFindEveryKeyWhileAWriterGrowsTheTable)
{
    Values values;
    LayoutCache cache;
    auto make = [&](const LayoutKey& key) { return values.Make(key); };
    // Present before any reader starts, so the readers' lookups are hits throughout.
    for (uint32_t i = 0; i < 8; ++i)
        cache.Get({i, 0}, make);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire))
                for (uint32_t i = 0; i < 8; ++i)
                    if (**cache.Get({i, 0}, make) != int(i))
                        wrong.fetch_add(1);
        });
    for (uint32_t i = 8; i < 1000; ++i)
        cache.Get({i, 0}, make);
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(values.created.load(), 1000) << "the readers never made a value";
    // 1024 buckets take 512 keys, so key 513 brings 2048, which holds 1000 below half.
    EXPECT_EQ(cache.GetBucketCount(), 2048u);
    // Runs only after the readers have joined, since they might still be reading a retired table.
    EndTwoFrames();
}
