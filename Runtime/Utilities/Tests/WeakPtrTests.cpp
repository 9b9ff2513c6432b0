/*
 * Checks that a weak reference reads null as soon as its target dies, while the shared block stays
 * allocated until the last holder lets go. The target's destructor clears and then releases the
 * block, and a static counter raised by the block's destructor shows when it is really freed.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/WeakPtr.h"

namespace
{
// A target that owns its control block, as sample clips and sound instances do.
struct Target
{
    static int blocksFreed;
    struct CountingData : WeakPtr<Target>::SharedData
    {
        using WeakPtr<Target>::SharedData::SharedData;
        ~CountingData() override { ++blocksFreed; }
    };

    Target() : data(ZELKO_NEW(CountingData, kMemAudio)(kMemAudio, this)) {}
    ~Target()
    {
        data->ClearTarget();
        data->Release();
    }
    CountingData* data;
};
int Target::blocksFreed = 0;
}

TEST(WeakPtr, BlockOutlivesTheTargetUntilTheLastHolder)
{
    Target::blocksFreed = 0;
    {
        Target lonely;
        EXPECT_EQ(lonely.data->GetRefCount(), 1);
        EXPECT_EQ(lonely.data->GetMemoryLabel(), kMemAudio);
    }
    EXPECT_EQ(Target::blocksFreed, 1);

    Target* target = new Target;
    WeakPtr<Target> first(target->data);
    WeakPtr<Target> second(first);
    EXPECT_EQ(first.Get(), target);
    EXPECT_EQ(target->data->GetRefCount(), 3);
    // Kept apart because target->data can't be read once the target is deleted; the two holders
    // still keep the block alive.
    WeakPtrSharedData* block = target->data;
    delete target;
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(block->GetTargetPointer(), nullptr);
    EXPECT_EQ(Target::blocksFreed, 1);
    first = WeakPtr<Target>();
    EXPECT_EQ(Target::blocksFreed, 1);
    second = WeakPtr<Target>();
    EXPECT_EQ(Target::blocksFreed, 2);
}
