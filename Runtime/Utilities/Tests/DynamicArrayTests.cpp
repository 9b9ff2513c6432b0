/*
 * Tests a growable array that either owns its block or borrows a caller's buffer. Growth doubles
 * the capacity unless more is needed, and it copies borrowed contents into an owned block, leaving
 * the buffer untouched. Several tests pass the array's own elements back to it, and these must
 * survive the reallocation or shifting they cause.
 */
#include <gtest/gtest.h>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/DynamicArray.h"

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> a(kMemPhysics);
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    {
        a.PushBack(int(i));
        EXPECT_EQ(a.capacity(), expected[i]) << "after " << i + 1 << " elements";
    }
    EXPECT_EQ(a.get_memory_label(), kMemPhysics);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);

    // An element of the array itself survives the growth it causes.
    dynamic_array<int> b;
    // The array is full at capacity 1 and again at 2, so the second and third push both reallocate
    // while their argument refers to the old block.
    b.push_back(7);
    b.push_back(b[0]);
    b.push_back(b[1]);
    EXPECT_EQ(b[2], 7);
}

TEST(DynamicArray, BorrowedStorageSmallerThanItsSizeBreaksTheContractLoudly)
{
    // The test programs build with the engine's assertions live: a broken invariant is reported,
    // not silently carried into a later overrun.
    int buffer[2] = {1, 2};
    LogCapture capture;
    dynamic_array<int> a(kMemTempAlloc);
    // Size 3 over a capacity of 2 is reported as one assertion message and the run continues; the
    // matching 2 and 2 below adds no entry.
    a.AssignExternal(buffer, 3, 2);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "dynamic_array: external storage smaller than its size");
    EXPECT_NE(capture.Entries()[0].mode & kAssert, 0);
    a.AssignExternal(buffer, 2, 2);
    EXPECT_EQ(capture.Entries().size(), 1u);
}

TEST(DynamicArray, BorrowedStorageIsCopiedOnGrowthAndNeverFreed)
{
    int buffer[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> a(kMemTempAlloc);
        a.AssignExternal(buffer, 4, 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 4u);
        // The borrowed buffer is full, so this push copies it into an owned block of 8, and later
        // writes no longer reach the buffer.
        a.PushBack(5);
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(a.capacity(), 8u);
        EXPECT_NE(a.data(), buffer);
        a[0] = 100;
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(a[4], 5);
    }
    {
        // Destroying an array that still wraps the buffer leaves it alone (a free of a stack
        // address would abort).
        dynamic_array<int> a;
        a.assign_external(buffer, buffer + 4);
        a.FreeStorage();
        EXPECT_EQ(a.data(), nullptr);
        a.assign_external(buffer, buffer + 4);
    }
    EXPECT_EQ(buffer[3], 4);
}

TEST(DynamicArray, ResizeGrowthRule)
{
    struct Case { size_t from; size_t capacity; size_t to; bool exact; size_t expected; };
    // Growth takes the larger of the request and double the capacity: from 4, a request for 6
    // gives 8 and one for 10 gives 10. With exact set, 6 gives 6. A request within the capacity
    // leaves it alone, also when shrinking.
    const Case cases[] = {
        {3, 4, 10, false, 10}, {3, 4, 6, false, 8}, {3, 4, 6, true, 6}, {3, 4, 4, false, 4}, {3, 4, 2, false, 4},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> a;
        a.reserve(c.capacity);
        a.ResizeFill(c.from, 1u);
        a.ResizeFill(c.to, 9u, c.exact);
        EXPECT_EQ(a.capacity(), c.expected) << c.from << "->" << c.to;
        ASSERT_EQ(a.size(), c.to);
        // New elements alone get the fill value 9; those that were there before keep their 1.
        for (size_t i = 0; i < c.to; ++i)
            EXPECT_EQ(a[i], i < c.from ? 1u : 9u);
    }
    dynamic_array<uint8_t> bytes;
    bytes.push_back(5);
    bytes.ResizeZeroed(20);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[19], 0);
}

TEST(DynamicArray, CopiesTakeTheSourceLabelAssignmentKeepsItsOwn)
{
    dynamic_array<int> source({1, 2, 3}, kMemAudio);
    dynamic_array<int> copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemAudio);
    EXPECT_EQ(copy.capacity(), 3u);
    dynamic_array<int> assigned(kMemFont);
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemFont);
    ASSERT_EQ(assigned.size(), 3u);
    EXPECT_EQ(assigned[2], 3);
    assigned.ClearDealloc();
    EXPECT_EQ(assigned.data(), nullptr);
    EXPECT_EQ(assigned.capacity(), 0u);
}

TEST(DynamicArray, StringElementsTakeTheArrayLabel)
{
    dynamic_array<core::string> names(kMemShader);
    core::string name("a name long enough for the heap", kMemFont);
    names.PushBack(name);
    // The argument is an element of the array, so it has to stay readable while a push
    // reallocates. Of the 11 strings, erase removes 4 and insert adds 1, which gives 8.
    for (int i = 0; i < 10; ++i)
        names.PushBack(names[0]);
    EXPECT_EQ(names[0].get_memory_label(), kMemShader);
    EXPECT_EQ(names[10], name);
    names.erase(names.begin() + 1, names.begin() + 5);
    names.insert(names.begin(), core::string("first"));
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], "first");
    EXPECT_EQ(names[1], name);
}

TEST(DynamicArray, InsertEraseKeepOrder)
{
    dynamic_array<int> a({0, 1, 2, 3, 4});
    // The inserted range 0, 1 lies in the array itself, so it must stay readable even if the
    // insertion moves the contents to a new block.
    a.insert(a.begin() + 2, a.begin(), a.begin() + 2);
    EXPECT_EQ(a, (dynamic_array<int>({0, 1, 0, 1, 2, 3, 4})));
    a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(a, (dynamic_array<int>({0, 1, 2, 3, 4})));
    // The last element, 4, fills the gap, which avoids shifting the rest but gives up their order.
    a.erase_swap_back(a.begin());
    EXPECT_EQ(a, (dynamic_array<int>({4, 1, 2, 3})));
    // Empty ranges: of an array that never had storage (the sanitized build checks no null reaches
    // memmove), at the end, and the whole tail.
    dynamic_array<int> empty;
    EXPECT_EQ(empty.erase(empty.begin(), empty.end()), empty.begin());
    EXPECT_TRUE(empty.empty());
    a.erase(a.end(), a.end());
    EXPECT_EQ(a, (dynamic_array<int>({4, 1, 2, 3})));
    a.erase(a.begin() + 2, a.end());
    EXPECT_EQ(a, (dynamic_array<int>({4, 1})));
}

TEST(DynamicArrayDeathTest, OutOfMemoryIsFatal)
{
    dynamic_array<int> a;
    EXPECT_DEATH(a.Reserve(size_t(1) << 48), "out of memory");
    // With 4-byte ints, 2^62 elements come to 2^64 bytes, which wraps to 0 in a 64-bit size, so an
    // unchecked product would look like an empty request. The 2^48 case does not wrap; it asks for
    // 2^50 bytes.
    EXPECT_DEATH(a.Reserve(size_t(1) << 62), "out of memory");
}
