#include <gtest/gtest.h>
#include <vector>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/PropertyNames.h"

namespace
{
std::vector<int32_t> NameOrder(const ShaderPropertySheet& sheet)
{
    std::vector<int32_t> order;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        order.push_back(sheet.GetName(i).index);
    return order;
}
}

TEST(DynamicPropertySheet, FlushWithNothingPendingChangesNothing)
{
    DynamicPropertySheet sheet;
    sheet.SetFloat(PropertyNamed("_DF"), 0, 1.0f);
    const uint64_t stamp = sheet.GetLayoutStamp();
    EXPECT_FALSE(sheet.HasDynamicEntries());
    sheet.Flush();
    EXPECT_EQ(sheet.GetLayoutStamp(), stamp);
    EXPECT_EQ(sheet.GetPropertyCount(), 1);
}

// Pending vectors follow the existing vectors; the matrices move up by their number.
TEST(DynamicPropertySheet, FlushMergesPendingVectorsAfterTheExistingOnes)
{
    DynamicPropertySheet sheet;
    sheet.SetFloat(PropertyNamed("_DF0"), 0, 1.0f);
    // Set as a plain sheet does: these are in their range at once.
    sheet.ShaderPropertySheet::SetVector(PropertyNamed("_DV0"), Vector4f(1, 1, 1, 1), 0);
    sheet.ShaderPropertySheet::SetVector(PropertyNamed("_DV1"), Vector4f(2, 2, 2, 2), 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    sheet.ShaderPropertySheet::SetMatrix(PropertyNamed("_DM0"), identity, 0);
    const size_t valueBytes = sheet.GetValueBytes();

    sheet.SetVector(PropertyNamed("_DP0"), Vector4f(3, 3, 3, 3), 0);
    sheet.SetVector(PropertyNamed("_DP1"), Vector4f(4, 4, 4, 4), 0);
    // An existing vector is set in its range; a pending one again in its pending place.
    sheet.SetVector(PropertyNamed("_DV1"), Vector4f(5, 5, 5, 5), 0);
    sheet.SetVector(PropertyNamed("_DP0"), Vector4f(6, 6, 6, 6), 0);
    EXPECT_TRUE(sheet.HasDynamicEntries());
    EXPECT_EQ(sheet.GetPendingCount(), 2);
    EXPECT_EQ(sheet.FindPending(PropertyNamed("_DP1"), kShaderPropVector), 1);
    EXPECT_EQ(sheet.FindPending(PropertyNamed("_DP1"), kShaderPropFloat), -1);
    EXPECT_EQ(sheet.FindVectorIndex(PropertyNamed("_DP0")), -1);
    EXPECT_EQ(sheet.GetValueBytes(), valueBytes + 32);

    const uint64_t stamp = sheet.GetLayoutStamp();
    sheet.Flush();
    EXPECT_NE(sheet.GetLayoutStamp(), stamp);
    EXPECT_FALSE(sheet.HasDynamicEntries());
    EXPECT_EQ(NameOrder(sheet), (std::vector<int32_t>{PropertyNamed("_DF0").index, PropertyNamed("_DV0").index, PropertyNamed("_DV1").index, PropertyNamed("_DP0").index,
                                                     PropertyNamed("_DP1").index, PropertyNamed("_DM0").index}));
    EXPECT_EQ(sheet.GetRangeBegin(kShaderPropVector), 1);
    EXPECT_EQ(sheet.GetRangeBegin(kShaderPropMatrix), 5);
    EXPECT_EQ(sheet.GetRangeEnd(kShaderPropBuffer), 6);
    EXPECT_EQ(*sheet.FindVector(PropertyNamed("_DP0")), Vector4f(6, 6, 6, 6));
    EXPECT_EQ(*sheet.FindVector(PropertyNamed("_DP1")), Vector4f(4, 4, 4, 4));
    EXPECT_EQ(*sheet.FindVector(PropertyNamed("_DV1")), Vector4f(5, 5, 5, 5));
    EXPECT_EQ(sheet.GetValuePtr(sheet.FindPropertyInRange(PropertyNamed("_DM0"), kShaderPropMatrix))[15], 1.0f);
    EXPECT_EQ(sheet.GetValueBytes(), valueBytes + 32);

    // Render loops clear the sheet keeping its storage and fill it again.
    sheet.Clear(true);
    sheet.SetVector(PropertyNamed("_DP0"), Vector4f(7, 7, 7, 7), 0);
    sheet.Flush();
    EXPECT_EQ(NameOrder(sheet), (std::vector<int32_t>{PropertyNamed("_DP0").index}));
}

// Pending additions of several types land each at the end of its own range, in pending order.
TEST(DynamicPropertySheet, FlushPlacesEachTypeAfterItsOwnRange)
{
    DynamicPropertySheet sheet;
    sheet.SetFloat(PropertyNamed("_EF0"), 0, 1.0f);
    sheet.ShaderPropertySheet::SetVector(PropertyNamed("_EV0"), Vector4f(1, 1, 1, 1), 0);
    sheet.SetBuffer(PropertyNamed("_EB0"), 5, 0);
    int index = 0;
    const int m = sheet.AddDynamicProperty(PropertyNamed("_EPM"), kShaderPropMatrix, 64, 0, index);
    EXPECT_EQ(index, -1);
    const int f = sheet.AddDynamicProperty(PropertyNamed("_EPF"), kShaderPropFloat, 4, 0, index);
    const int v = sheet.AddDynamicProperty(PropertyNamed("_EPV"), kShaderPropVector, 16, 1, index);
    EXPECT_EQ(sheet.AddDynamicProperty(PropertyNamed("_EV0"), kShaderPropVector, 16, 1, index), sheet.GetValueOffset(1));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(sheet.IsGammaMarked(1));
    EXPECT_LT(m, f);
    EXPECT_LT(f, v);
    sheet.Flush();
    EXPECT_EQ(NameOrder(sheet), (std::vector<int32_t>{PropertyNamed("_EF0").index, PropertyNamed("_EPF").index, PropertyNamed("_EV0").index, PropertyNamed("_EPV").index,
                                                     PropertyNamed("_EPM").index, PropertyNamed("_EB0").index}));
    EXPECT_EQ(sheet.GetValueOffset(1), f);
    EXPECT_EQ(sheet.GetValueOffset(3), v);
    EXPECT_TRUE(sheet.IsGammaMarked(3));
    EXPECT_EQ(sheet.GetValueOffset(4), m);
    EXPECT_EQ(sheet.GetBufferValue(5), 5u);
}

// The device layer asks through the plain sheet: a dynamic sheet answers from its waiting
// entries, a plain sheet never has any.
TEST(DynamicPropertySheet, DynamicEntriesAnswerThroughThePlainSheet)
{
    DynamicPropertySheet dynamic;
    ShaderPropertySheet plain;
    EXPECT_EQ(dynamic.GetRefCount(), 1);
    EXPECT_EQ(dynamic.GetMemoryLabel().identifier, kMemTempAlloc.identifier);
    const ShaderPropertySheet* sheets[] = {&dynamic, &plain};
    for (const ShaderPropertySheet* sheet : sheets)
        EXPECT_FALSE(sheet->HasDynamicEntries());
    dynamic.SetVector(PropertyNamed("_Dyn0"), Vector4f(1, 2, 3, 4), 0);
    plain.SetVector(PropertyNamed("_Dyn0"), Vector4f(1, 2, 3, 4), 0);
    EXPECT_TRUE(sheets[0]->HasDynamicEntries());
    EXPECT_FALSE(sheets[1]->HasDynamicEntries());
    dynamic.Flush();
    EXPECT_FALSE(sheets[0]->HasDynamicEntries());
}

namespace
{
// What one drawing job does with its sheet: fill, flush for one draw, fill again and leave with
// entries still waiting (an early exit).
struct DrawJobs
{
    static constexpr int kJobs = 8;
    int answered[kJobs] = {};
    static void Run(void* userData, unsigned index)
    {
        DrawJobs& jobs = *static_cast<DrawJobs*>(userData);
        DynamicPropertySheet sheet;
        for (int i = 0; i < 20; ++i)
            sheet.SetVector(PropertyNamed(i % 2 == 0 ? "_JobA" : "_JobB"), Vector4f(float(index), float(i), 0, 1), 0);
        sheet.Flush();
        if (sheet.FindVector(PropertyNamed("_JobA")) != nullptr && sheet.FindVector(PropertyNamed("_JobA"))->x == float(index))
            ++jobs.answered[index];
        sheet.SetVector(PropertyNamed("_JobC"), Vector4f(1, 1, 1, 1), 0);
        if (sheet.HasDynamicEntries())
            ++jobs.answered[index];
    }
};
}

// Sheets live on the stacks of jobs on the workers: each answers its own values, and leaving the
// job, with entries waiting or not, frees everything (the leak check of the sanitized run).
TEST(DynamicPropertySheet, EachJobKeepsItsOwnSheetOnItsStack)
{
    DrawJobs jobs;
    JobFence fence;
    ScheduleJobForEach(fence, &DrawJobs::Run, &jobs, DrawJobs::kJobs);
    SyncFence(fence);
    for (int answered : jobs.answered)
        EXPECT_EQ(answered, 2);
}
