#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/DynamicArray.h"

class LODGroup;
class Transform;

// What a camera gives the level choice: its projection kind, position, vertical field of view in
// degrees and orthographic size.
struct LODParameters
{
    bool orthographic = false;
    Vector3f cameraPosition;
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
};

// One group's record: its world reference point and size, the distance at which it is culled,
// each level's relative distance and fade code, the group, and a forced mask (0: none).
struct LODGroupData
{
    Vector3f worldReferencePoint;
    float worldSize = 0.0f;
    float cullDistance = 0.0f;
    uint32_t levelCount = 0;
    float levelDistances[8] = {};
    // A positive width, 0, or one of the codes below as a float's bit pattern.
    uint32_t fadeCodes[8] = {};
    LODGroup* group = nullptr;
    Transform* transform = nullptr;
    uint8_t forcedMask = 0;
};

// A camera's active masks and fade values, one per group record, and when it last computed them.
struct LODGroupCameraState
{
    explicit LODGroupCameraState(MemLabelId label) : masks(label), fades(label) {}
    int32_t cameraInstanceID = 0;
    double lastUpdateTime = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

// What a camera's culling gets of one manager.
struct LODDataResult
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int32_t count = 0;
};

// The level-of-detail groups and the settings they are drawn with (the bias that scales the
// screen size each level is chosen at, and the highest level allowed, which the quality settings
// set). The manager keeps one record per group, current from its transform's changes, and for
// each camera, once a frame, the active level mask and fade of every group; animated cross-fades
// carry from frame to frame, and a camera's state is dropped once it has not been updated for the
// fade time. Record 0 is never a group. Made by the initializer pass, gone after the cleanup pass.
// Main thread.
class LODGroupManager
{
public:
    static constexpr uint32_t kFadeWholeLevel = 0x80000000u;
    static constexpr uint32_t kFadeAnimated = 0x80000001u;
    static constexpr uint32_t kFadeAnimatedBothWays = 0x80000003u;
    static constexpr float kFadeTime = 0.5f;

    explicit LODGroupManager(MemLabelId label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return int(m_MaximumLODLevel); }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = uint32_t(level < 0 ? 0 : level); }

    // Gives the group a record (reused from a removed one when any), follows its transform's
    // changes and computes the record now; the group's index is set. Index 0 when out of records.
    uint32_t AddLODGroup(LODGroup& group, Transform& transform);
    // The record goes back to the free list, emptied; the group's index becomes 0.
    void RemoveLODGroup(LODGroup& group);
    // Computes a record from the group's levels at the world point and size.
    void UpdateGroup(uint32_t index, LODGroup& group, const Vector3f& worldPoint, float worldSize);
    // Applies the transform changes since the last call to the records; at each camera's culling.
    void UpdateChangedTransforms();

    // The camera's masks and fades, computed at most once a millisecond (a later call within it
    // answers the same); delta time advances animated fades.
    LODDataResult GetCameraLODData(int32_t cameraInstanceID, const LODParameters& parameters, float deltaTime);
    void DiscardStaleCameraData();
    void RemoveCameraLODData(int32_t cameraInstanceID);

    int32_t GetGroupCount() const { return int32_t(m_Groups.size()); }
    const LODGroupData& GetGroupData(uint32_t index) const { return m_Groups[index]; }
    void SetForcedMask(uint32_t index, uint8_t mask) { m_Groups[index].forcedMask = mask; }
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }

    // The clock camera states are timed by (seconds since start-up); tests give their own.
    typedef double (*Clock)();
    void SetClock(Clock clock);

private:
    void ComputeCameraState(LODGroupCameraState& state, const LODParameters& parameters, float deltaTime);
    void SelectLODForGroup(const LODGroupData& group, uint32_t maxBit, uint8_t& mask, float& fade, float distance, float step) const;

    uint32_t m_ManagerID;
    dynamic_array<LODGroupData> m_Groups;
    dynamic_array<uint32_t> m_FreeRecords;
    float m_LODBias;
    uint32_t m_MaximumLODLevel;
    dynamic_array<LODGroupCameraState*> m_CameraStates;
    TransformChangeSystemHandle m_PositionRotationSystem;
    TransformChangeSystemHandle m_ScaleSystem;
    Clock m_Clock;
};

// The global manager; null before start-up and after shutdown.
LODGroupManager* GetLODGroupManagerPtr();
// The global manager, which must exist.
LODGroupManager& GetLODGroupManager();

// One entry per LOD manager a camera's culling reads, entry 0 the global manager; the terrain's
// would follow unless skipExtra (no terrain exists here).
void CollectLODGroupManagers(dynamic_array<LODGroupManager*>& out, bool skipExtra);

// The LOD fade of a renderer's node from the renderer's level mask, the group's active level mask
// for the camera and the group's fade value f: with one active level -f for f >= 0 (the level
// fades by itself), else 0; with the renderer in every active level, or more than two active
// levels, 0; otherwise f clamped into (0.5, 1) or (0, 0.5), given as 1 - f to the coarser of the
// two levels.
float ComputeLODCrossFade(uint8_t rendererMask, uint8_t activeMask, float fade);
