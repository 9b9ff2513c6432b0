#pragma once
// The culling groups of scripts: bounding spheres culled against each camera with events sent
// to the scripts. No script creates a group in this system, so a camera's culling finds none and
// sends nothing. Main thread only.
struct SceneCullingParameters;

class CullingGroupManager
{
public:
    // Culls every group against the camera's parameters and sends the changes.
    void CullAndSendEvents(const SceneCullingParameters& parameters);
    int GetGroupCount() const { return 0; }
};

CullingGroupManager& GetCullingGroupManager();
