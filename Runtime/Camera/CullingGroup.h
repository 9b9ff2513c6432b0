#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;

// A script's set of bounding spheres that every camera cull tests: for each sphere a state byte
// of visibility (bit 7) and distance band (bits 0-6: how many of the band thresholds its squared
// distance to the reference point, less its squared radius, exceeds). After the cull of its target
// camera the group reports the spheres whose state changed to its managed object in two batches:
// first those visible and changed, then every other change. The spheres belong to the script
// side; the group owns its states and thresholds. Owned by its managed wrapper, destroyed through
// the culling-group manager. Main thread, except the states, which the manager's culling jobs
// write while the main thread waits.
class CullingGroup
{
public:
    static constexpr uint8_t kVisibleBit = 0x80;
    static constexpr uint8_t kBandMask = 0x7F;

    // The eight-byte record a batch hands the managed group.
    struct StateChange
    {
        int32_t index;
        uint8_t previousState;
        uint8_t currentState;
        uint8_t padding[2];
    };
    static_assert(sizeof(StateChange) == 8, "the managed side reads eight-byte records");

    // Hands one batch to the group's managed object (null once collected); the default invokes the
    // managed class's "SendEvents" with the object, the records and their count, also for none.
    typedef void (*SendFunction)(CullingGroup& group, ScriptingObjectPtr managedObject, const StateChange* changes, int32_t count);
    // Null restores the default.
    static void SetSendFunction(SendFunction function);

    // The managed object is held weakly: the wrapper owns the group, not the other way round.
    explicit CullingGroup(ScriptingObjectPtr managedObject);
    // Leaves the manager's list and releases the handle and the arrays.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Joins the manager's list at its end, or leaves it, the last group moving into the freed slot.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_ListIndex >= 0; }
    int32_t GetListIndex() const { return m_ListIndex; }
    void SetListIndex(int32_t index) { m_ListIndex = index; }

    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }
    // Spheres as centre x, y, z and radius, kept by the caller; every state starts at 0.
    void SetBoundingSpheres(const Vector4f* spheres, int32_t count);
    // Band thresholds as distances, stored squared in four lanes.
    void SetBoundingDistances(const float* distances, int32_t count);
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
    // False: spheres past the last band count as invisible.
    void SetKeepBeyondLastBand(bool keep) { m_KeepBeyondLastBand = keep; }
    bool GetKeepBeyondLastBand() const { return m_KeepBeyondLastBand; }

    // The reference transform's world position while it resolves, else the stored point.
    Vector3f GetReferencePosition() const;
    const Vector4f* GetSpheres() const { return m_Spheres; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    const Vector4f* GetThresholds() const { return m_Thresholds.data(); }
    int32_t GetBandCount() const { return int32_t(m_Thresholds.size()); }
    uint8_t* GetCurrentStates() { return m_CurrentStates.data(); }
    const uint8_t* GetPreviousStates() const { return m_PreviousStates.data(); }

    // The first batch: the visible spheres whose state changed, in index order, each then counted
    // as reported; sent even when empty.
    void ComputeStateChanges();
    // The second batch: every remaining change.
    void SendStateEvents();

private:
    template<class Selects>
    void SendChanges(Selects selects);

    ScriptingGCHandle m_ManagedObject;
    int32_t m_ListIndex;
    int32_t m_TargetCamera;
    const Vector4f* m_Spheres;
    int32_t m_SphereCount;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint;
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<Vector4f> m_Thresholds;
    bool m_KeepBeyondLastBand;
};
