#include <gtest/gtest.h>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/BuiltinValueSheet.h"

namespace
{
Vector4f Marked(int index)
{
    return Vector4f(float(index), float(index) + 0.25f, float(index) + 0.5f, float(index) + 0.75f);
}

// A block whose every vector and matrix element tells where it sits.
void FillMarked(BuiltinShaderParamValues& builtins, float offset)
{
    for (int v = 0; v < kBuiltinVectorCount; ++v)
        builtins.vectors[v] = Marked(v) + Vector4f(offset, offset, offset, offset);
    for (int m = 0; m < kBuiltinMatrixCount; ++m)
        for (int e = 0; e < 16; ++e)
            builtins.matrices[m].m_Data[e] = float(m * 100 + e) + offset;
}
}

// Runs that sit side by side in the sheet and in the block share a copy; those that do not (a
// gap in the block, a matrix between) keep their own: each refresh must still bring every added
// built-in's current value and nothing else, under its built-in name, without a new layout.
TEST(BuiltinValueSheet, RefreshBringsEveryAddedBuiltinUnderItsNameWithTheLayoutKept)
{
    BuiltinValueSheet sheet(kMemTempAlloc);
    sheet.AddVectors(0, 8);
    sheet.AddVectors(80, 1);
    sheet.AddVectors(81, 1);
    sheet.AddVectors(83, 1);  // after a gap in the block
    sheet.AddMatrix(15);
    sheet.AddVectors(34, 1);
    const uint64_t stamp = sheet.GetLayoutStamp();
    ASSERT_EQ(sheet.GetPropertyCount(), 6);

    BuiltinShaderParamValues builtins;
    for (float offset : {0.0f, 1000.0f})
    {
        SCOPED_TRACE(testing::Message() << "block offset " << offset);
        FillMarked(builtins, offset);
        sheet.Refresh(builtins);
        EXPECT_EQ(sheet.GetLayoutStamp(), stamp);
        const int colors = sheet.FindPropertyInRange(MakeBuiltinVectorName(0), kShaderPropVector);
        ASSERT_GE(colors, 0);
        EXPECT_EQ(sheet.GetArraySize(colors), 8);
        for (int e = 0; e < 8; ++e)
            EXPECT_EQ(memcmp(sheet.GetValuePtr(colors) + 4 * e, &builtins.vectors[e], sizeof(Vector4f)), 0) << "element " << e;
        for (int v : {80, 81, 83, 34})
        {
            const Vector4f* value = sheet.FindVector(MakeBuiltinVectorName(v));
            ASSERT_NE(value, nullptr) << "vector " << v;
            EXPECT_EQ(memcmp(value, &builtins.vectors[v], sizeof(Vector4f)), 0) << "vector " << v;
        }
        EXPECT_EQ(sheet.FindVector(MakeBuiltinVectorName(82)), nullptr) << "the gap is no property";
        const int matrix = sheet.FindPropertyInRange(FastPropertyName(kBuiltinMatrixNameTag | 15), kShaderPropMatrix);
        ASSERT_GE(matrix, 0);
        EXPECT_EQ(memcmp(sheet.GetValuePtr(matrix), builtins.matrices[15].GetPtr(), sizeof(Matrix4x4f)), 0);
    }
}

// A built-in added between refreshes must neither write the block nor lose the values the sheet
// reads; the next refresh reads the block again, the new built-in with it, and sees later changes
// to the block without a copy.
TEST(BuiltinValueSheet, AddingAfterARefreshLeavesTheBlockAndItsValuesAlone)
{
    BuiltinValueSheet sheet(kMemTempAlloc);
    sheet.AddVectors(3, 2);
    BuiltinShaderParamValues builtins;
    FillMarked(builtins, 0.0f);
    sheet.Refresh(builtins);
    BuiltinShaderParamValues expected;
    FillMarked(expected, 0.0f);

    sheet.AddMatrix(20);
    sheet.AddVectors(1, 1);
    EXPECT_EQ(memcmp(builtins.vectors, expected.vectors, sizeof(builtins.vectors)), 0) << "an addition wrote the block's vectors";
    EXPECT_EQ(memcmp(builtins.matrices, expected.matrices, sizeof(builtins.matrices)), 0) << "an addition wrote the block's matrices";
    const int pair = sheet.FindPropertyInRange(MakeBuiltinVectorName(3), kShaderPropVector);
    ASSERT_GE(pair, 0);
    EXPECT_EQ(memcmp(sheet.GetValuePtr(pair), &expected.vectors[3], 2 * sizeof(Vector4f)), 0);

    FillMarked(builtins, 500.0f);
    sheet.Refresh(builtins);
    const uint64_t stamp = sheet.GetValueStamp();
    builtins.vectors[1] = Vector4f(-1.0f, -2.0f, -3.0f, -4.0f);
    builtins.matrices[20].m_Data[7] = -7.0f;
    sheet.Refresh(builtins);
    EXPECT_NE(sheet.GetValueStamp(), stamp);
    const Vector4f* single = sheet.FindVector(MakeBuiltinVectorName(1));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(memcmp(single, &builtins.vectors[1], sizeof(Vector4f)), 0);
    EXPECT_EQ(memcmp(sheet.GetValuePtr(pair), &builtins.vectors[3], 2 * sizeof(Vector4f)), 0);
    const int matrix = sheet.FindPropertyInRange(FastPropertyName(kBuiltinMatrixNameTag | 20), kShaderPropMatrix);
    ASSERT_GE(matrix, 0);
    EXPECT_EQ(memcmp(sheet.GetValuePtr(matrix), builtins.matrices[20].GetPtr(), sizeof(Matrix4x4f)), 0);
}

// Each refusal logs and adds nothing, so a refresh never copies from outside the block.
TEST(BuiltinValueSheet, BuiltinsOutsideTheBlockAreRefused)
{
    BuiltinValueSheet sheet(kMemTempAlloc);
    struct Case
    {
        bool matrix;
        int first;
        int count;
    };
    const Case cases[] = {{false, -1, 1}, {false, kBuiltinVectorCount - 1, 2}, {false, 0, 0}, {true, kBuiltinMatrixCount, 1}, {true, -1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.matrix ? "matrix " : "vectors ") << c.first << " x " << c.count);
        LogCapture log;
        if (c.matrix)
            sheet.AddMatrix(c.first);
        else
            sheet.AddVectors(c.first, c.count);
        EXPECT_NE(log.Text().find("outside the built-in ones"), std::string::npos);
    }
    EXPECT_EQ(sheet.GetPropertyCount(), 0);
    BuiltinShaderParamValues builtins;
    sheet.Refresh(builtins);
}
