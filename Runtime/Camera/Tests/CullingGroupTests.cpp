// Script culling groups culled per camera on job workers: distance bands and visibility as one
// table, reports in two batches only to the groups bound to the culled camera, a group bound to
// another camera recomputed without reports, registration order, many spheres cut across jobs,
// band counts past the state's seven bits, and groups disabled or disposed by an earlier report.
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Memory/MemoryManager.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr int32_t kCameraA = 1001, kCameraB = 1002;

struct Batch
{
    CullingGroup* group;
    std::vector<CullingGroup::StateChange> changes;
};
std::vector<Batch> s_Batches;
// What a report does besides being recorded: a script's handler.
std::function<void(CullingGroup&)> s_OnReport;

void RecordBatch(CullingGroup& group, ScriptingObjectPtr, const CullingGroup::StateChange* changes, int32_t count)
{
    s_Batches.push_back(Batch{&group, std::vector<CullingGroup::StateChange>(changes, changes + count)});
    if (s_OnReport)
        s_OnReport(group);
}

class CullingGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = GetCullingGroupManagerPtr();
        ASSERT_NE(m_Manager, nullptr);
        ASSERT_EQ(m_Manager->GetGroupCount(), 0);
        CullingGroup::SetSendFunction(&RecordBatch);
        s_Batches.clear();
        s_OnReport = nullptr;
        // The box -10 <= x, y, z <= 10 as the camera's planes, normals inwards.
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        for (int i = 0; i < 3; ++i)
        {
            m_Planes[2 * i].normal = axes[i];
            m_Planes[2 * i].distance = 10.0f;
            m_Planes[2 * i + 1].normal = -axes[i];
            m_Planes[2 * i + 1].distance = 10.0f;
        }
    }
    void TearDown() override
    {
        s_OnReport = nullptr;
        for (CullingGroup* group : m_Groups)
            if (group != nullptr)
                m_Manager->DestroyGroup(group);
        CullingGroup::SetSendFunction(nullptr);
    }
    CullingGroup* Add(int32_t camera, const std::vector<Vector4f>& spheres, const std::vector<float>& distances = {})
    {
        m_Spheres.push_back(spheres);
        CullingGroup* group = ZELKO_NEW(CullingGroup, kMemCulling)(nullptr);
        group->SetTargetCamera(camera);
        group->SetBoundingSpheres(m_Spheres.back().data(), int32_t(spheres.size()));
        group->SetBoundingDistances(distances.data(), int32_t(distances.size()));
        group->SetEnabled(true);
        m_Groups.push_back(group);
        return group;
    }
    void Cull(int32_t camera) { m_Manager->CullAndSendEvents(m_Planes, 6, camera, m_Parameters, JobFence()); }

    CullingGroupManager* m_Manager = nullptr;
    Plane m_Planes[6];
    SceneCullingParameters m_Parameters;
    std::vector<CullingGroup*> m_Groups;
    // The groups read the spheres where they lie; a vector's elements stay put when the outer one grows.
    std::vector<std::vector<Vector4f>> m_Spheres;
};

TEST_F(CullingGroups, WithoutGroupsNothingIsScheduledOrSent)
{
    JobFence fence;
    EXPECT_FALSE(m_Manager->ScheduleCulling(fence, m_Planes, 6, kCameraA, m_Parameters, m_Manager->GetGroups(), JobFence()));
    Cull(kCameraA);
    EXPECT_TRUE(s_Batches.empty());
}

// Thresholds 3 and 10 (squared 9 and 100), reference at the origin: the band counts the
// thresholds the squared distance less the squared radius exceeds, strictly; visibility is the
// camera's box. Without "keep beyond the last band" a sphere past it is invisible even in view.
TEST_F(CullingGroups, BandsAndVisibilityFollowTheThresholdsAndThePlanes)
{
    const struct
    {
        Vector4f sphere;
        uint8_t keep, drop;  // the state with and without keeping the band past the last
    } cases[] = {
        {Vector4f(3, 0, 0, 0), 0x80, 0x80},                           // exactly 9: band 0
        {Vector4f(5, 5, 0, 0), 0x81, 0x81},                           // 50: band 1
        {Vector4f(9, 9, 0, 0), 0x82, 0x02},                           // 162: past the last band
        {Vector4f(9, 9, 0, 6), 0x82, 0x02},                           // 162 - 36 = 126, still past 100
        {Vector4f(30, 0, 0, 0), 0x02, 0x02},                          // outside the box
        {Vector4f(19, 0, 0, 10), 0x82, 0x02},                         // outside by its centre, inside by its radius
    };
    std::vector<Vector4f> spheres;
    for (const auto& c : cases)
        spheres.push_back(c.sphere);
    for (bool keep : {true, false})
    {
        SCOPED_TRACE(keep ? "keeping the last band" : "dropping the last band");
        CullingGroup* group = Add(kCameraA, spheres, {3.0f, 10.0f});
        group->SetKeepBeyondLastBand(keep);
        Cull(kCameraA);
        for (size_t i = 0; i < spheres.size(); ++i)
        {
            const uint8_t expected = keep ? cases[i].keep : cases[i].drop;
            EXPECT_EQ(int(group->GetCurrentStates()[i]), int(expected)) << "sphere " << i;
        }
        m_Manager->DestroyGroup(group);
        m_Groups.back() = nullptr;
    }
}

// Reports go to the groups bound to the culled camera, visible changes first; a cull by another
// camera recomputes the bands without reporting, and the next cull of the bound camera reports
// against the states last reported. A sphere that becomes visible and changes band is reported
// once, in the first batch.
TEST_F(CullingGroups, OnlyTheBoundCameraReportsAndVisibleChangesComeFirst)
{
    CullingGroup* group = Add(kCameraA, {Vector4f(5, 5, 0, 0), Vector4f(30, 0, 0, 0), Vector4f(0, 0, 0, 0)}, {3.0f, 10.0f});
    Cull(kCameraB);
    EXPECT_TRUE(s_Batches.empty()) << "camera B culls the group but reports nothing to it";
    EXPECT_EQ(int(group->GetCurrentStates()[0]), 0x01) << "bands recomputed, no visibility for B";

    Cull(kCameraA);
    ASSERT_EQ(s_Batches.size(), 2u);
    // Sphere 0: 0 -> 0x81 (visible, band 1); sphere 2: 0 -> 0x80; both in the first batch.
    ASSERT_EQ(s_Batches[0].changes.size(), 2u);
    EXPECT_EQ(s_Batches[0].changes[0].index, 0);
    EXPECT_EQ(int(s_Batches[0].changes[0].previousState), 0);
    EXPECT_EQ(int(s_Batches[0].changes[0].currentState), 0x81);
    EXPECT_EQ(s_Batches[0].changes[1].index, 2);
    // Sphere 1: invisible, band 2: reported in the second batch.
    ASSERT_EQ(s_Batches[1].changes.size(), 1u);
    EXPECT_EQ(s_Batches[1].changes[0].index, 1);
    EXPECT_EQ(int(s_Batches[1].changes[0].currentState), 0x02);

    // Nothing changed: both batches are still sent, empty.
    s_Batches.clear();
    Cull(kCameraA);
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_TRUE(s_Batches[0].changes.empty());
    EXPECT_TRUE(s_Batches[1].changes.empty());
}

// Leaving the list moves the last group into the freed slot.
TEST_F(CullingGroups, RemovingAGroupMovesTheLastIntoItsPlace)
{
    CullingGroup* first = Add(kCameraA, {});
    CullingGroup* middle = Add(kCameraA, {});
    CullingGroup* last = Add(kCameraA, {});
    middle->SetEnabled(false);
    EXPECT_EQ(middle->GetListIndex(), -1);
    ASSERT_EQ(m_Manager->GetGroupCount(), 2);
    EXPECT_EQ(m_Manager->GetGroups()[1], last);
    EXPECT_EQ(last->GetListIndex(), 1);
    EXPECT_EQ(first->GetListIndex(), 0);
    middle->SetEnabled(true);
    middle->SetEnabled(true);
    EXPECT_EQ(m_Manager->GetGroupCount(), 3) << "enabling twice registers once";
}

// Three groups of 700 spheres cut into job pieces: every state equals the plain computation.
TEST_F(CullingGroups, ManySpheresAcrossJobsGetTheStatesOfAPlainComputation)
{
    for (int g = 0; g < 3; ++g)
    {
        std::vector<Vector4f> spheres;
        for (int i = 0; i < 700; ++i)
            spheres.push_back(Vector4f(float((i * 7 + g) % 41) - 20.0f, float((i * 3) % 23) - 11.0f, float(i % 5), float(i % 3)));
        Add(g == 1 ? kCameraB : kCameraA, spheres, {4.0f, 12.0f});
    }
    Cull(kCameraA);
    for (int g = 0; g < 3; ++g)
    {
        const CullingGroup& group = *m_Groups[size_t(g)];
        for (int i = 0; i < 700; ++i)
        {
            const Vector4f& s = m_Spheres[size_t(g)][size_t(i)];
            const float u = s.x * s.x + s.y * s.y + s.z * s.z - s.w * s.w;
            int expected = (u > 16.0f ? 1 : 0) + (u > 144.0f ? 1 : 0);
            const bool inside = std::fabs(s.x) <= 10.0f + s.w && std::fabs(s.y) <= 10.0f + s.w && std::fabs(s.z) <= 10.0f + s.w;
            if (g != 1 && inside)
                expected |= 0x80;
            ASSERT_EQ(int(const_cast<CullingGroup&>(group).GetCurrentStates()[i]), expected) << "group " << g << " sphere " << i;
        }
    }
}

// More thresholds than the band bits hold: the band stops at 127 and never carries into the
// visible bit.
TEST_F(CullingGroups, ABandPastSevenBitsStopsAt127)
{
    const std::vector<float> distances(200, 0.0f);
    CullingGroup* group = Add(kCameraA, {Vector4f(1, 1, 1, 0), Vector4f(40, 0, 0, 0)}, distances);
    Cull(kCameraA);
    EXPECT_EQ(int(group->GetCurrentStates()[0]), 0xFF);
    EXPECT_EQ(int(group->GetCurrentStates()[1]), 0x7F);
}

// A report's script disables one later group and disposes another: neither hears anything, the
// disposed one is freed only after the walk, and a group that disposes itself in its first batch
// gets no second.
TEST_F(CullingGroups, GroupsTakenOutByAnEarlierReportAreSkipped)
{
    CullingGroup* reporter = Add(kCameraA, {Vector4f(0, 0, 0, 0)});
    CullingGroup* disabled = Add(kCameraA, {Vector4f(0, 0, 0, 0)});
    CullingGroup* disposed = Add(kCameraA, {Vector4f(0, 0, 0, 0)});
    CullingGroup* selfDisposing = Add(kCameraA, {Vector4f(0, 0, 0, 0)});
    s_OnReport = [&](CullingGroup& group) {
        if (&group == reporter && disabled->IsEnabled())
        {
            disabled->SetEnabled(false);
            m_Manager->DestroyGroup(disposed);
            m_Groups[2] = nullptr;
        }
        if (&group == selfDisposing)
        {
            m_Manager->DestroyGroup(selfDisposing);
            m_Groups[3] = nullptr;
        }
    };
    Cull(kCameraA);
    std::vector<CullingGroup*> heard;
    for (const Batch& batch : s_Batches)
        heard.push_back(batch.group);
    EXPECT_EQ(heard, (std::vector<CullingGroup*>{reporter, reporter, selfDisposing}));
    EXPECT_EQ(m_Manager->GetGroupCount(), 1) << "only the reporter is left listed";
}
}
