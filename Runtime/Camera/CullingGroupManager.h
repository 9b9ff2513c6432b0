#pragma once
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Utilities/DynamicArray.h"

class CullingGroup;
struct Plane;
struct SceneCullingParameters;

// The culling groups of scripts. Every camera cull culls all enabled groups' spheres on job
// workers (visibility for groups bound to that camera, distance bands for groups with
// thresholds), waits, and then has each group bound to the camera report its changes. Reports run
// scripts, which may disable or dispose groups: the walk takes the bound groups first, skips one
// an earlier report took out, and frees a group disposed during the walk after it. Made by the
// initializer pass, gone after the cleanup pass. Main thread; the jobs write only their own
// spheres' states.
class CullingGroupManager
{
public:
    explicit CullingGroupManager(MemLabelId label);
    ~CullingGroupManager();

    // The group's registration (its list index); the last group moves into a freed slot.
    void AddGroup(CullingGroup& group);
    void RemoveGroup(CullingGroup& group);
    // Destroys the group, or, while reports are being sent, takes it out and frees it after them.
    void DestroyGroup(CullingGroup* group);

    // Culls every group against the camera's planes and reports to the groups bound to it.
    void CullAndSendEvents(const Plane* planes, int planeCount, int32_t cameraInstanceID, const SceneCullingParameters& parameters,
                           const JobFence& dependsOn);
    // Schedules the culling jobs of the groups; false, with no fence, when no group has a sphere.
    bool ScheduleCulling(JobFence& fence, const Plane* planes, int planeCount, int32_t cameraInstanceID,
                         const SceneCullingParameters& parameters, const dynamic_array<CullingGroup*>& groups, const JobFence& dependsOn);

    const dynamic_array<CullingGroup*>& GetGroups() const { return m_Groups; }
    int GetGroupCount() const { return int(m_Groups.size()); }

private:
    dynamic_array<CullingGroup*> m_Groups;
    // Groups disposed while reports were being sent, freed once the reports end.
    dynamic_array<CullingGroup*> m_DisposedDuringReports;
    bool m_Reporting;
};

// The manager; null outside the initialized span.
CullingGroupManager* GetCullingGroupManagerPtr();
