#include <gtest/gtest.h>
#include "Runtime/Memory/HandleAllocator.h"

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
