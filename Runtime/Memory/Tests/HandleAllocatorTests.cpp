#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Reaches the slots, so a test can break the table on purpose.
struct HandleAllocatorTestAccess
{
    static uint32_t& Slot(HandleAllocator& handles, uint32_t index) { return handles.slots[index]; }
    static uint32_t& FreeHead(HandleAllocator& handles) { return handles.freeHead; }
    static void CheckAll(const HandleAllocator& handles) { handles.CheckAfterMutation(); }
};

namespace
{
uint32_t Handle(uint32_t index, uint32_t version) { return index | (version << 24); }
}

TEST(HandleAllocator, IssuesIndexAndVersionAndRefusesStaleHandles)
{
    HandleAllocator handles(kMemGfxDevice);
    EXPECT_FALSE(handles.IsValid(0));
    uint32_t first = handles.Allocate();
    EXPECT_EQ(first, Handle(1, 1));
    EXPECT_EQ(handles.Allocate(), Handle(2, 1));
    EXPECT_TRUE(handles.IsValid(first));

    handles.Free(first);
    EXPECT_FALSE(handles.IsValid(first));
    uint32_t reused = handles.Allocate();
    EXPECT_EQ(reused, Handle(1, 2));
    EXPECT_FALSE(handles.IsValid(first));
    EXPECT_FALSE(handles.IsValid(Handle(7, 1)));
}

TEST(HandleAllocator, DoubleAndStaleFreesAreIgnored)
{
    HandleAllocator handles(kMemGfxDevice);
    uint32_t a = handles.Allocate();
    uint32_t b = handles.Allocate();
    handles.Free(a);
    handles.Free(a);
    uint32_t c = handles.Allocate();
    // The stale a names c's slot with an old version: freeing it must not free c.
    handles.Free(a);
    handles.Free(0);
    handles.Free(Handle(40, 1));
    EXPECT_TRUE(handles.IsValid(c));
    uint32_t d = handles.Allocate();
    uint32_t e = handles.Allocate();
    EXPECT_NE(d, e);
    EXPECT_NE(d & 0xFFFFFF, c & 0xFFFFFF);
    EXPECT_NE(e & 0xFFFFFF, c & 0xFFFFFF);
    EXPECT_NE(d & 0xFFFFFF, b & 0xFFFFFF);

    handles.ReleaseIndex(b & 0xFFFFFF);
    handles.ReleaseIndex(b & 0xFFFFFF);
    EXPECT_EQ(handles.AllocateIndex(), b & 0xFFFFFF);
    EXPECT_NE(handles.AllocateIndex(), b & 0xFFFFFF);
}

TEST(HandleAllocator, FreeAllPutsTheHighestSlotFirst)
{
    HandleAllocator handles(kMemGfxDevice);
    for (int i = 0; i < 3; ++i)
        handles.Allocate();
    handles.FreeAll();
    EXPECT_EQ(handles.AllocateIndex(), 3u);
    EXPECT_EQ(handles.AllocateIndex(), 2u);
    EXPECT_EQ(handles.AllocateIndex(), 1u);

    handles.Clear();
    EXPECT_FALSE(handles.IsValid(Handle(1, 2)));
    EXPECT_EQ(handles.Allocate(), Handle(1, 1));
}

// Each broken rule of the table is found and named; restored, the table passes again. Slots 1-4
// are made, 2 and 4 freed: the free list runs 4, 2, then 5 (the first slot not yet made).
TEST(HandleAllocator, TheTableCheckNamesEachBrokenRule)
{
    HandleAllocator handles(kMemGfxDevice);
    uint32_t made[4];
    for (uint32_t& handle : made)
        handle = handles.Allocate();
    handles.Free(made[1]);
    handles.Free(made[3]);
    using Access = HandleAllocatorTestAccess;
    const uint32_t slot0 = Access::Slot(handles, 0);
    const uint32_t slot1 = Access::Slot(handles, 1);
    const uint32_t slot2 = Access::Slot(handles, 2);
    const uint32_t slot4 = Access::Slot(handles, 4);
    const uint32_t head = Access::FreeHead(handles);
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    Case cases[] = {
        {"reserved slot", [&](bool on) { Access::Slot(handles, 0) = on ? 0u : slot0; }, "slot 0 holds"},
        {"head out of range", [&](bool on) { Access::FreeHead(handles) = on ? 9u : head; }, "outside 1..5"},
        {"list into a used slot", [&](bool on) { Access::Slot(handles, 4) = on ? (slot4 & ~HandleAllocator::kIndexMask) | 1u : slot4; }, "slot 1, which is in use"},
        {"list loops", [&](bool on) { Access::Slot(handles, 2) = on ? (slot2 & ~HandleAllocator::kIndexMask) | 4u : slot2; }, "slot 4 twice"},
        {"slot lost", [&](bool on) { Access::FreeHead(handles) = on ? 2u : head; }, "slot 4 is neither in use nor on the free list"},
        {"used slot with another's handle", [&](bool on) { Access::Slot(handles, 1) = on ? (slot1 & ~HandleAllocator::kIndexMask) | 3u : slot1; }, "slot 1 is neither"},
    };
    for (Case& k : cases)
    {
        core::string problem;
        ASSERT_TRUE(handles.Validate(problem)) << k.name << ": " << problem.c_str();
        k.breakOrRestore(true);
        EXPECT_FALSE(handles.Validate(problem)) << k.name;
        EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << k.name << ": " << problem.c_str();
        {
            // The check that runs after FreeAll reports it as an assertion.
            LogCapture log;
            Access::CheckAll(handles);
            EXPECT_EQ(CountOccurrences(log.Text(), "The handle table is inconsistent: "), EngineChecksAsserts() ? 1 : 0) << k.name << ": " << log.Text();
        }
        k.breakOrRestore(false);
    }
    core::string problem;
    EXPECT_TRUE(handles.Validate(problem)) << problem.c_str();
}

// The check after each change sees a slot that disagrees with the free list's head: with the
// head already (wrongly) on a slot in use, freeing that slot links it to itself.
TEST(HandleAllocator, TheCheckAfterAChangeSeesTheTouchedSlot)
{
    HandleAllocator handles(kMemGfxDevice);
    const uint32_t a = handles.Allocate();
    const uint32_t b = handles.Allocate();
    LogCapture log;
    handles.Free(a);
    handles.Allocate();
    EXPECT_EQ(log.Text(), "");
    HandleAllocatorTestAccess::FreeHead(handles) = b & HandleAllocator::kIndexMask;
    handles.Free(b);
    EXPECT_EQ(CountOccurrences(log.Text(), "The handle table is inconsistent: slot 2 is in use but is the free list's head."),
              EngineChecksAsserts() ? 1 : 0)
        << log.Text();
}
