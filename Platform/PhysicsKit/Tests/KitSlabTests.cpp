#include "Platform/PhysicsKit/KitSlab.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

using namespace physkit;
using physkit::internal::KitSlab;

namespace
{
// A slab needs the foundation's allocator; the foundation goes once the test's slab has.
class KitSlabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
    }
    void TearDown() override
    {
        foundation->release();
        EXPECT_EQ(allocator.LiveBlocks(), 0) << "the slab gave every chunk back";
        EXPECT_TRUE(errors.Reports().empty());
    }
    CountingAllocator allocator;
    RecordingErrorCallback errors;
    PxFoundation* foundation = nullptr;
};
}

// Slots of an odd size come on line boundaries, one after another across several chunks; a freed
// slot is handed out first, and once every slot is free the first one comes again, so a level
// loaded after the last one was unloaded has its actors in a row once more.
TEST_F(KitSlabTest, HandsOutAlignedSlotsInARowReusesFreedOnesAndStartsOverWhenEmpty)
{
    {
        KitSlab slab(100);
        std::vector<char*> slots;
        for (int i = 0; i < 200; ++i)
        {
            char* slot = static_cast<char*>(slab.Allocate());
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 64, 0u);
            slots.push_back(slot);
        }
        EXPECT_EQ(slab.GetLiveCount(), 200u);
        EXPECT_EQ(std::set<char*>(slots.begin(), slots.end()).size(), slots.size());
        // Within a chunk, each slot follows the one before by the slot's size in lines.
        for (int i = 1; i < 64; ++i)
            EXPECT_EQ(slots[i] - slots[i - 1], 128);
        // Whole slots: writing all of each one disturbs no other.
        for (size_t i = 0; i < slots.size(); ++i)
            for (int b = 0; b < 100; ++b)
                slots[i][b] = char(i);
        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(slots[i][99], char(i));

        slab.Free(slots[70]);
        slab.Free(slots[5]);
        EXPECT_EQ(slab.Allocate(), slots[5]);
        EXPECT_EQ(slab.Allocate(), slots[70]);
        char* extra = static_cast<char*>(slab.Allocate());
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(std::count(slots.begin(), slots.end(), extra), 0) << "past the slots handed out so far";
        EXPECT_EQ(slab.GetLiveCount(), 201u);

        for (char* slot : slots)
            slab.Free(slot);
        slab.Free(extra);
        EXPECT_EQ(slab.GetLiveCount(), 0u);
        EXPECT_EQ(slab.Allocate(), slots[0]);
        EXPECT_EQ(slab.Allocate(), slots[1]);
        slab.Free(slots[0]);
        slab.Free(slots[1]);
    }
}
