/*
 * Tests the spheres of every listed culling group against a camera's planes and distance bands in
 * parallel jobs, then lets the groups bound to that camera report changes. CullAndSendEvents
 * copies each group's settings into job data through ScheduleCulling, waits for the jobs, which
 * write straight into the groups' state arrays, and only then calls into scripts. Scripts may
 * disable or dispose groups during those calls, so disposal is put off until the reports end. A
 * group's list index is its membership: -1 means unlisted, and removal can change the order of the
 * list.
 */
#include "Runtime/Camera/CullingGroupManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
CullingGroupManager* s_CullingGroupManager = nullptr;

void CreateCullingGroupManager(void*)
{
    s_CullingGroupManager = ZELKO_NEW(CullingGroupManager, kMemCulling)(kMemCulling);
}

void DestroyCullingGroupManager(void*)
{
    ZELKO_DELETE(s_CullingGroupManager, kMemCulling);
}

InitCleanupRegistry::Node s_CullingGroupManagerNode;
RegisterInitCleanup s_CullingGroupManagerRegistration(s_CullingGroupManagerNode, &CreateCullingGroupManager, &DestroyCullingGroupManager, 0);

enum CullingGroupMode
{
    kCullingGroupModeNone = 0,
    kCullingGroupModeVisibility = 1,
    kCullingGroupModeBands = 2,
    kCullingGroupModeBoth = 3
};

constexpr int64_t kMinSpheresPerJob = 256;

// What the jobs need of one group, copied so that they read no group.
struct GroupJobRecord
{
    // This, the thresholds and the states still point at memory outside the record, so none of
    // them may be replaced until the jobs are done.
    const Vector4f* spheres;
    int32_t mode;
    Vector3f reference;
    const Vector4f* thresholds;
    int32_t bandCount;
    bool pastLastBandInvisible;
    uint8_t* states;
};

struct CullingGroupJobData
{
    explicit CullingGroupJobData(MemLabelId label) : records(label), jobs(label), ranges(label), rangeRecords(label) {}

    Vector4f packedPlanes[12];
    int packedPlaneCount = 0;
    dynamic_array<GroupJobRecord> records;
    dynamic_array<JobBlock> jobs;
    dynamic_array<JobBlockRange> ranges;
    dynamic_array<int64_t> rangeRecords;
};

// The band of a squared distance less the squared radius: how many thresholds it exceeds, at most
// what the state's seven band bits hold, so many thresholds never carry into the visible bit.
uint8_t DistanceBand(const Vector4f& sphere, const Vector3f& reference, const Vector4f* thresholds, int32_t bandCount)
{
    const Vector3f offset(sphere.x - reference.x, sphere.y - reference.y, sphere.z - reference.z);
    // At distance 12 with radius 2 this is 144 - 4 = 140; thresholds set as 10 and 20 are stored
    // as 100 and 400, so the band is 1. A sphere around the reference point gives a negative value
    // and band 0.
    const float u = SqrMagnitude(offset) - sphere.w * sphere.w;
    int32_t band = 0;
    for (int32_t t = 0; t < bandCount; ++t)
        band += u > thresholds[t].x ? 1 : 0;
    return uint8_t(std::min<int32_t>(band, CullingGroup::kBandMask));
}

void CullPiece(const CullingGroupJobData& data, const GroupJobRecord& record, int64_t first, int64_t count)
{
    uint8_t* states = record.states;
    for (int64_t i = first; i < first + count; ++i)
    {
        const Vector4f& s = record.spheres[i];
        if (record.mode == kCullingGroupModeNone)
            states[i] &= uint8_t(~CullingGroup::kVisibleBit);
        // Assigns the whole byte and so clears the visible bit, which is why the bands come before
        // the visibility test: band 2 gives 0x02, and a visible sphere then becomes 0x82.
        if (record.mode == kCullingGroupModeBands || record.mode == kCullingGroupModeBoth)
            states[i] = DistanceBand(s, record.reference, record.thresholds, record.bandCount);
        if (record.mode == kCullingGroupModeVisibility || record.mode == kCullingGroupModeBoth)
        {
            // No occlusion-culling interface exists here: the camera's planes decide.
            const bool visible = IntersectSphereOptimizedPlanes(Sphere(Vector3f(s.x, s.y, s.z), s.w), data.packedPlanes, data.packedPlaneCount);
            states[i] = visible ? uint8_t(states[i] | CullingGroup::kVisibleBit) : uint8_t(states[i] & ~CullingGroup::kVisibleBit);
        }
        // Needs both the band and the visibility settled. With two thresholds a sphere in band 2
        // is past the last, so 0x82 falls back to 0x02. The flag stays false for groups without
        // thresholds, where band 0 would otherwise satisfy 0 >= 0.
        if (record.pastLastBandInvisible && (states[i] & CullingGroup::kBandMask) >= record.bandCount)
            states[i] &= uint8_t(~CullingGroup::kVisibleBit);
    }
}

void CullingGroupJob(void* userData, unsigned index)
{
    const auto& data = *static_cast<const CullingGroupJobData*>(userData);
    const JobBlock& job = data.jobs[index];
    for (int64_t r = job.firstRange; r < job.firstRange + job.rangeCount; ++r)
        CullPiece(data, data.records[size_t(data.rangeRecords[size_t(r)])], data.ranges[size_t(r)].offset, data.ranges[size_t(r)].count);
}

void FreeCullingGroupJobData(void* userData)
{
    auto* data = static_cast<CullingGroupJobData*>(userData);
    ZELKO_DELETE(data, kMemTempJobAlloc);
}
}

CullingGroupManager* GetCullingGroupManagerPtr()
{
    return s_CullingGroupManager;
}

CullingGroupManager::CullingGroupManager(MemLabelId label) : m_Groups(label), m_DisposedDuringReports(label), m_Reporting(false)
{
}

CullingGroupManager::~CullingGroupManager()
{
    // Groups belong to their managed wrappers; the ones still listed only lose their place.
    for (CullingGroup* group : m_Groups)
        group->SetListIndex(-1);
}

void CullingGroupManager::AddGroup(CullingGroup& group)
{
    if (group.GetListIndex() >= 0)
        return;
    group.SetListIndex(int32_t(m_Groups.size()));
    m_Groups.push_back(&group);
}

void CullingGroupManager::RemoveGroup(CullingGroup& group)
{
    const int32_t index = group.GetListIndex();
    if (index < 0)
        return;
    // The last group fills the gap, so removing A from A, B, C leaves C, B. If the group is itself
    // the last, its index is written back here and the -1 at the end still wins, so that line must
    // stay last.
    CullingGroup* last = m_Groups.back();
    m_Groups[size_t(index)] = last;
    last->SetListIndex(index);
    m_Groups.pop_back();
    group.SetListIndex(-1);
}

void CullingGroupManager::DestroyGroup(CullingGroup* group)
{
    if (group == nullptr)
        return;
    // The group may be inside its own report further up the call stack, so it only leaves the list
    // now and is deleted once the reports are over; the search keeps a second call from queuing it
    // twice.
    if (m_Reporting)
    {
        RemoveGroup(*group);
        if (std::find(m_DisposedDuringReports.begin(), m_DisposedDuringReports.end(), group) == m_DisposedDuringReports.end())
            m_DisposedDuringReports.push_back(group);
        return;
    }
    ZELKO_DELETE(group, kMemCulling);
}

bool CullingGroupManager::ScheduleCulling(JobFence& fence, const Plane* planes, int planeCount, int32_t cameraInstanceID,
                                          const SceneCullingParameters&, const dynamic_array<CullingGroup*>& groups, const JobFence& dependsOn)
{
    if (groups.empty())
        return false;
    auto* data = ZELKO_NEW(CullingGroupJobData, kMemTempJobAlloc)(kMemTempJobAlloc);
    data->packedPlaneCount = PrepareOptimizedPlanes(planes, std::min(planeCount, 10), data->packedPlanes);
    int64_t total = 0;
    for (CullingGroup* group : groups)
    {
        const bool bands = group->GetBandCount() > 0;
        GroupJobRecord record{group->GetSpheres(), kCullingGroupModeNone, Vector3f(), nullptr, 0, false, group->GetCurrentStates()};
        if (group->GetTargetCamera() == cameraInstanceID)
            record.mode = bands ? kCullingGroupModeBoth : kCullingGroupModeVisibility;
        else
            record.mode = bands ? kCullingGroupModeBands : kCullingGroupModeNone;
        if (bands)
        {
            record.reference = group->GetReferencePosition();
            record.thresholds = group->GetThresholds();
            record.bandCount = group->GetBandCount();
            record.pastLastBandInvisible = !group->GetKeepBeyondLastBand();
        }
        data->records.push_back(record);
        total += group->GetSphereCount();
    }
    if (total == 0)
    {
        // No job will run to free the data, so it is freed here.
        FreeCullingGroupJobData(data);
        return false;
    }
    const int jobCount = std::max(1, CalculateJobCountForItems(total, kMinSpheresPerJob));
    // Rounded up so that the jobs hold all spheres: 1000 over 3 jobs gives 334 each, the last
    // taking 332.
    const int64_t spheresPerJob = (total + jobCount - 1) / jobCount;
    data->jobs.resize_initialized(size_t(jobCount), JobBlock{0, 0, 0});
    JobBlockAllocator allocator(data->jobs.data(), spheresPerJob);
    for (CullingGroup* group : groups)
        allocator.AddList(group->GetSphereCount(), data->ranges, data->rangeRecords);
    const int usedJobs = int(allocator.GetCurrentJob() + 1);
    ScheduleJobForEachDepends(fence, &CullingGroupJob, data, usedJobs, &FreeCullingGroupJobData, dependsOn);
    return true;
}

void CullingGroupManager::CullAndSendEvents(const Plane* planes, int planeCount, int32_t cameraInstanceID, const SceneCullingParameters& parameters,
                                            const JobFence& dependsOn)
{
    JobFence fence;
    if (ScheduleCulling(fence, planes, planeCount, cameraInstanceID, parameters, m_Groups, dependsOn))
        SyncFence(fence);

    // A copy, because scripts called below can add or remove groups, which reorders or reallocates
    // m_Groups.
    dynamic_array<CullingGroup*> bound(kMemTempAlloc);
    for (CullingGroup* group : m_Groups)
        if (group->GetTargetCamera() == cameraInstanceID)
            bound.push_back(group);
    if (bound.empty())
        return;
    m_Reporting = true;
    for (CullingGroup* group : bound)
    {
        // The pointer is still valid here, since DestroyGroup defers deletion while m_Reporting is
        // set. The test also holds for a group that was merely disabled, which then gets no
        // further batch.
        const auto disposed = [&] {
            return group->GetListIndex() < 0 ||
                   std::find(m_DisposedDuringReports.begin(), m_DisposedDuringReports.end(), group) != m_DisposedDuringReports.end();
        };
        if (disposed())
            continue;
        group->ComputeStateChanges();
        if (disposed())
            continue;
        group->SendStateEvents();
    }
    m_Reporting = false;
    // Each destructor calls RemoveGroup, which returns at once for an index of -1, and does not
    // add to the list being walked.
    for (CullingGroup* group : m_DisposedDuringReports)
        ZELKO_DELETE(group, kMemCulling);
    m_DisposedDuringReports.clear();
}
