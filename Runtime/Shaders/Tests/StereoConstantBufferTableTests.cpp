/*
 * Compares the stereo constant buffer table, entry by entry, with the expected names and byte
 * sizes, so reordering the table or resizing a buffer fails here.
 */
#include <gtest/gtest.h>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/StereoConstantBufferTable.h"

TEST(StereoConstantBufferTable, HoldsTheInternedIDsAndFixedSizesInOrder)
{
    struct Case
    {
        const char* name;
        int32_t size;
    };
    const Case cases[kStereoConstantBufferCount] = {
        {"ZelkoStereoGlobals", 1088}, {"ZelkoStereoGlobals_LeftRight", 1088}, {"ZelkoStereoEyeIndex", 16},
        {"ZelkoEyeIndex_Left", 16},   {"ZelkoEyeIndex_Right", 16},            {"ZelkoStereoEyeIndices", 32},
        {"ZelkoStereoEyeIndices_LeftRight", 32}, {"ZelkoDrawCallInfo", 16}};
    const StereoConstantBufferTable& table = GetStereoConstantBufferTable();
    for (int i = 0; i < kStereoConstantBufferCount; ++i)
    {
        EXPECT_EQ(table.entries[i].nameID, FastPropertyName::Make(cases[i].name)) << cases[i].name;
        // The equality above would also hold if both sides were the same zero or negative id, so
        // this requires a real one.
        EXPECT_GT(table.entries[i].nameID, 0) << cases[i].name;
        EXPECT_EQ(table.entries[i].size, cases[i].size) << cases[i].name;
    }
    EXPECT_EQ(table.entries[kDrawCallInfo].size, 16);
}
