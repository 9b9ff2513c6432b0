#pragma once
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/XR/XRInputHub.h"

// The XR input hub's listener that derives tracked nodes (eyes, head, one node per device role)
// from each device's rotation features, watches whether each node is tracked and reports node
// and tracking changes to the managed "InputTracking.InvokeTrackingEvent". Nothing is updated or
// delivered before the first scene load; events queued earlier wait. Engine static; main thread.

enum XRTrackingEventType : uint32_t
{
    kXRTrackingNodeAdded = 0,
    kXRTrackingNodeRemoved = 1,
    kXRTrackingAcquired = 2,
    kXRTrackingLost = 3,
};

struct XRTrackedNode
{
    core::string name;
    uint32_t node;
    uint64_t deviceId;
    XRInputDevice* device;
    // Position, rotation, velocity, angular velocity, acceleration, angular acceleration,
    // "TrackingState", "IsTracked"; -1 when the device lacks the feature.
    int32_t featureIndices[8];
    bool tracked;
};

struct XRTrackingEvent
{
    uint32_t type;
    uint32_t node;
    uint64_t deviceId;
    bool tracked;
};

class XRInputTracking : public IXRInputSubsystemListener
{
public:
    XRInputTracking();
    ~XRInputTracking() override;
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(int32_t updateKind) override;

    const dynamic_array<XRTrackedNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<XRTrackingEvent>& GetPendingEvents() const { return m_Pending; }

    // The flags the engine's callback lists set: a scene load was integrated; the script-class
    // caches were discarded.
    static void SetTrackingEnabled(bool enabled);
    static void MarkScriptClassStale();

private:
    void Queue(uint32_t type, uint32_t node, uint64_t deviceId, bool tracked);
    void Flush();

    ScriptingClassPtr m_Class = nullptr;
    ScriptingMethodPtr m_Method = nullptr;
    dynamic_array<XRTrackedNode> m_Nodes;
    dynamic_array<XRTrackingEvent> m_Pending;
};

XRInputTracking& GetXRInputTracking();
