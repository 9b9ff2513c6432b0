#include <gtest/gtest.h>
#include <cstdint>
#include "Runtime/Memory/MemoryManager.h"

TEST(MemoryManager, AllocationsAreAlignedToAtLeastSixteenBytes)
{
    for (uint64_t align : {1, 4, 8, 16, 64})
    {
        void* p = MallocWithLabel(24, align, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (align < 16 ? 16 : align), 0u);
        FreeWithLabel(p, kMemDefault);
    }
}

TEST(MemoryLabels, NamesFollowTheTable)
{
    EXPECT_STREQ(GetMemLabelName(kMemTempAlloc), "TempAlloc");
    EXPECT_STREQ(GetMemLabelName(kMemCachingManager), "CachingManager");
    EXPECT_STREQ(GetMemLabelName(MemLabelId{kMemLabelCount}), "Custom");
}
