/*
 * Checks a pool of equally sized blocks from the outside: the sizes it settles on, the order of
 * reuse, its refusals and the list of registered pools. Blocks are cut from larger bubbles, which
 * are opened on demand and not by the constructor. Each test builds its own pools as locals, so
 * the registry is the pool state that the tests share.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Memory/MemoryPool.h"

TEST(MemoryPool, SizesFollowTheConstructionRules)
{
    struct Case { int block, bubble, expectedBlock, expectedBubble, expectedPerBubble; };
    // A block below 8 bytes, even a negative one, is expected to become 8, and 100 or 4097 bytes
    // of bubble to become 4096 or 8192. The count is the whole quotient: 4096 / 24 gives 170 with
    // 16 bytes left over.
    const Case cases[] = {{4, 4096, 8, 4096, 512}, {24, 100, 24, 4096, 170}, {-3, 8192, 8, 8192, 1024}, {100, 4097, 100, 8192, 81}};
    for (const Case& c : cases)
    {
        MemoryPool pool(kMemPoolAlloc, false, "MemPoolAlloc", c.block, c.bubble);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0u);
    }
}

TEST(MemoryPool, FreedBlocksComeBackLastFreedFirst)
{
    MemoryPool pool(kMemPoolAlloc, false, "MemPoolAlloc", 24, 100);
    char* a = static_cast<char*>(pool.Allocate());
    char* b = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(b, a + 24);
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Releasing null must leave the free list alone, or the next two requests would not return b
    // and then a.
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);

    // 170 blocks per bubble: the 171st allocation opens a second bubble.
    for (int i = 2; i < 170; ++i)
        ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);

    // Reset drops the bubbles although 171 blocks are still out; with growth off, nothing is left
    // to serve a request.
    pool.Reset();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    pool.SetAllowGrowth(false);
    EXPECT_EQ(pool.Allocate(), nullptr);
}

TEST(MemoryPool, OversizedRequestIsLoggedAndRefused)
{
    MemoryPool pool(kMemPoolAlloc, false, "MemPoolAlloc", 32, 4096);
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(33), nullptr);
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_NE(capture.Lines()[0].text.find("requested larger amount than block size! requested: 33, blocksize: 32"), std::string::npos);
    EXPECT_NE(pool.Allocate(32), nullptr);

    capture.Clear();
    // An 8192-byte block cannot fit a 4096-byte bubble, so the request must fail without opening
    // one.
    MemoryPool huge(kMemPoolAlloc, false, "MemPoolAlloc", 8192, 4096);
    EXPECT_EQ(huge.Allocate(), nullptr);
    EXPECT_EQ(huge.GetBubbleCount(), 0u);
    EXPECT_FALSE(capture.Lines().empty());
}

TEST(MemoryPool, RegisteredPoolsAreListedInOrder)
{
    InitCleanupRegistry::RunInitializers();
    MemoryPool first(kMemPoolAlloc, false, "MemPoolAlloc", 16, 4096);
    MemoryPool second(kMemPoolAlloc, false, "MemPoolAlloc", 16, 4096);
    const dynamic_array<MemoryPool*>* pools = GetRegisteredMemoryPools();
    ASSERT_NE(pools, nullptr);
    // Other pools may already be listed, so positions are counted from here.
    size_t before = pools->size();
    RegisterMemoryPool(&first);
    RegisterMemoryPool(&second);
    ASSERT_EQ(pools->size(), before + 2);
    EXPECT_EQ((*pools)[before], &first);
    EXPECT_EQ((*pools)[before + 1], &second);
    EXPECT_EQ(pools->get_memory_label(), kMemPoolAlloc);
}
