/*
 * Derives tracked nodes from connected XR devices and reports their changes to a managed method.
 * Connecting or disconnecting a device edits m_Nodes and queues events in m_Pending; OnUpdate adds
 * tracking changes and then flushes the queue in order. Two flags outside the class steer this:
 * s_TrackingEnabled holds back updates and delivery until a scene has been integrated, and
 * s_ClassStale forces a new lookup of the managed class and method.
 */
#include "Runtime/XR/XRInputTracking.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
bool s_TrackingEnabled = false;
bool s_ClassStale = false;

// Ties a device role and a usage prefix to a node number. Nodes 0 to 3 also index kNodeNames,
// while 4 and above take the plain device name.
struct NodeDefinition
{
    int32_t role;
    const char* prefix;
    uint32_t node;
};

// A role 1 device can match several rows and gets a node for each. "CenterEye" and "Camera" share
// number 2, so a device with both rotations has two entries with that number.
const NodeDefinition kNodeDefinitions[10] = {
    {1, "LeftEye", 0}, {1, "RightEye", 1}, {1, "CenterEye", 2}, {1, "Camera", 2}, {1, "Device", 3},
    {2, "Device", 4},  {3, "Device", 5},   {4, "Device", 6},    {5, "Device", 7}, {6, "Device", 8},
};
const char* const kNodeNames[4] = {"Left Eye", "Right Eye", "Center Eye", "Head"};
// The order is relied on: a suffix's position is also its slot in featureIndices, and position 1,
// "Rotation", decides whether a node exists.
const char* const kMotionSuffixes[6] = {"Position", "Rotation", "Velocity", "AngularVelocity", "Acceleration", "AngularAcceleration"};

// The six motion usages of every definition row, then "TrackingState" and "IsTracked".
struct TrackingUsages
{
    XRInputFeatureUsage rows[10][6];
    XRInputFeatureUsage trackingState;
    XRInputFeatureUsage isTracked;
    TrackingUsages()
    {
        // Joins prefix and suffix, so row 0 with suffix 3 becomes "LeftEyeAngularVelocity".
        for (int row = 0; row < 10; ++row)
            for (int i = 0; i < 6; ++i)
                rows[row][i] = MakeXRInputFeatureUsage(Format("%s%s", kNodeDefinitions[row].prefix, kMotionSuffixes[i]).c_str());
        trackingState = MakeXRInputFeatureUsage("TrackingState");
        isTracked = MakeXRInputFeatureUsage("IsTracked");
    }
};

const TrackingUsages& GetTrackingUsages()
{
    static const TrackingUsages usages;
    return usages;
}

void OnSceneIntegrated(int, ZelkoScene*, int)
{
    XRInputTracking::SetTrackingEnabled(true);
}

void OnCachesCleared()
{
    // Only sets a flag; the lookup itself waits until Flush next has events to deliver.
    XRInputTracking::MarkScriptClassStale();
}

XRInputTracking* s_Tracking = nullptr;

void CreateTracking(void*)
{
    GetXRInputTracking();
}

void DestroyTracking(void*)
{
    if (s_Tracking != nullptr)
        ZELKO_DELETE(s_Tracking, kMemVR);
}

InitCleanupRegistry::Node s_TrackingNode;
RegisterInitCleanup s_TrackingRegistration(s_TrackingNode, &CreateTracking, &DestroyTracking, 0);
}

XRInputTracking::XRInputTracking() : m_Nodes(kMemVR), m_Pending(kMemVR)
{
    GetGlobalCallbacks().afterSceneIntegrate.Register(&OnSceneIntegrated);
    GetGlobalCallbacks().clearCaches.Register(&OnCachesCleared);
    CatchUpWithConnectedDevices();
}

XRInputTracking::~XRInputTracking()
{
    GetGlobalCallbacks().afterSceneIntegrate.Unregister(&OnSceneIntegrated);
    GetGlobalCallbacks().clearCaches.Unregister(&OnCachesCleared);
}

void XRInputTracking::SetTrackingEnabled(bool enabled)
{
    s_TrackingEnabled = enabled;
}

void XRInputTracking::MarkScriptClassStale()
{
    s_ClassStale = true;
}

void XRInputTracking::Queue(uint32_t type, uint32_t node, uint64_t deviceId, bool tracked)
{
    m_Pending.push_back(XRTrackingEvent{type, node, deviceId, tracked});
}

void XRInputTracking::OnDeviceConnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    const TrackingUsages& usages = GetTrackingUsages();
    for (int row = 0; row < 10; ++row)
    {
        const NodeDefinition& definition = kNodeDefinitions[row];
        // The rotation feature is required; the others may be missing and are then stored as -1.
        if (definition.role != device->role || FindXRInputFeatureByUsage(*device, usages.rows[row][1]) == -1)
            continue;
        XRTrackedNode node;
        // For a device named "Headset", node 0 is called "Headset - Left Eye" and node 4 just
        // "Headset".
        node.name = definition.node < 4 ? Format("%s - %s", device->deviceName.c_str(), kNodeNames[definition.node]) : device->deviceName;
        node.node = definition.node;
        node.deviceId = device->deviceId;
        node.device = device;
        for (int i = 0; i < 6; ++i)
            node.featureIndices[i] = FindXRInputFeatureByUsage(*device, usages.rows[row][i]);
        node.featureIndices[6] = FindXRInputFeatureByUsage(*device, usages.trackingState);
        node.featureIndices[7] = FindXRInputFeatureByUsage(*device, usages.isTracked);
        // Starting as untracked makes the first enabled update report an acquisition if the node
        // is tracked by then, after the added event queued here.
        node.tracked = false;
        m_Nodes.push_back(node);
        Queue(kXRTrackingNodeAdded, definition.node, device->deviceId, false);
    }
}

void XRInputTracking::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    // One device can own several nodes, so the loop goes on after a match. The index stays put
    // after an erase because the next node has moved into that slot.
    for (size_t i = 0; i < m_Nodes.size();)
    {
        const XRTrackedNode& node = m_Nodes[i];
        if (node.deviceId != device->deviceId)
        {
            ++i;
            continue;
        }
        // A node that is still tracked is reported lost before it is reported removed. Both events
        // are queued before the erase, since node refers to the element being erased.
        if (node.tracked)
            Queue(kXRTrackingLost, node.node, node.deviceId, true);
        Queue(kXRTrackingNodeRemoved, node.node, node.deviceId, node.tracked);
        m_Nodes.erase(m_Nodes.begin() + i);
    }
}

void XRInputTracking::OnUpdate(int32_t)
{
    // Returning here also skips Flush, so events from early connections stay in m_Pending in their
    // original order.
    if (!s_TrackingEnabled)
        return;
    for (XRTrackedNode& node : m_Nodes)
    {
        // A device without an "IsTracked" feature counts as tracked. If the feature exists but
        // cannot be read, the node counts as untracked.
        bool tracked = true;
        if (node.featureIndices[7] != -1)
        {
            bool value = false;
            tracked = ReadXRInputFeatureBool(*node.device, node.featureIndices[7], &value) && value;
        }
        if (tracked != node.tracked)
        {
            Queue(tracked ? kXRTrackingAcquired : kXRTrackingLost, node.node, node.deviceId, tracked);
            node.tracked = tracked;
        }
    }
    Flush();
}

void XRInputTracking::Flush()
{
    dynamic_array<XRTrackingEvent> events(kMemVR);
    // Takes the queue over before any managed code runs. An event queued during a call lands in
    // m_Pending and waits for the next flush, and the array being walked does not change.
    events.swap(m_Pending);
    if (events.empty())
        return;
    // A missing class is looked up again on each flush that has events. If the class is found but
    // the method is not, the next lookup waits for the stale flag.
    if (s_ClassStale || m_Class == nullptr)
    {
        m_Class = GetMonoManager() != nullptr ? FindScriptingClass("ZelkoEngine.dll", "ZelkoEngine.XR", "InputTracking") : nullptr;
        m_Method = m_Class != nullptr ? FindScriptingMethodByName(m_Class, "InvokeTrackingEvent", 4) : nullptr;
        s_ClassStale = false;
    }
    // The events were already taken out of m_Pending, so they are dropped here, not kept for
    // later.
    if (m_Method == nullptr)
        return;
    for (const XRTrackingEvent& event : events)
    {
        // The four arguments match the parameter count used in the lookup, and their order has to
        // follow the managed signature.
        ScriptingInvocation invocation(m_Method);
        invocation.AddEnum(int32_t(event.type));
        invocation.AddEnum(int32_t(event.node));
        invocation.AddUInt64(event.deviceId);
        invocation.AddBoolean(event.tracked);
        ScriptingExceptionPtr exception = SCRIPTING_NULL;
        invocation.Invoke(&exception);
        // An exception is logged and the loop continues, so one failing call does not hold back
        // the remaining events.
        if (exception != SCRIPTING_NULL)
            LogScriptingException(exception, 0, nullptr);
    }
}

XRInputTracking& GetXRInputTracking()
{
    if (s_Tracking == nullptr)
        s_Tracking = ZELKO_NEW(XRInputTracking, kMemVR)();
    return *s_Tracking;
}
