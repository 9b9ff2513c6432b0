/*
 * Checks that copying an aligned byte buffer carries its settings and bytes over into a separate
 * 64-byte-aligned block, and that copying an empty one leaves the data null.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/AlignedByteBuffer.h"

TEST(AlignedByteBuffer, CopiesTakeLabelCapacitySizeAndOwnerWord)
{
    AlignedByteBuffer buffer(kMemGfxDevice);
    buffer.Resize(100);
    memset(buffer.GetData(), 0x5A, 100);
    buffer.Resize(150);
    // Growing from 100 to 150 doubles the capacity to 200, and the shrink to 120 keeps it, so size
    // and capacity differ when the copy is made.
    EXPECT_EQ(buffer.GetCapacity(), 200u);
    buffer.Resize(120);
    buffer.SetOwnerWord(7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);

    AlignedByteBuffer copy(buffer);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemGfxDevice);
    EXPECT_EQ(copy.GetCapacity(), 200u);
    EXPECT_EQ(copy.GetSize(), 120u);
    EXPECT_EQ(copy.GetOwnerWord(), 7u);
    EXPECT_NE(copy.GetData(), buffer.GetData());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.GetData()) % 64, 0u);
    EXPECT_EQ(copy.GetData()[99], 0x5A);

    AlignedByteBuffer empty(kMemGfxDevice);
    AlignedByteBuffer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);
}
