#pragma once
// The managed classes of the XR module ("ZelkoEngine.XRModule.dll") that the engine calls by
// name: the script-side lists of subsystem descriptors and instances, which the engine clears at
// cleanup, and input tracking, whose events the engine raises by name. This program creates no
// subsystems, so the lists are always empty. Main thread.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
namespace Experimental
{
    struct Internal_SubsystemDescriptors : ManagedObject
    {
        static void Internal_ClearManagedDescriptors();
        ZELKO_MANAGED_CLASS();
    };
    struct Internal_SubsystemInstances : ManagedObject
    {
        static void Internal_ClearManagedInstances();
        ZELKO_MANAGED_CLASS();
    };
}
}

namespace ZelkoEngine
{
namespace XR
{
    enum XRNode : int32_t
    {
        kXRNodeLeftEye = 0,
        kXRNodeRightEye = 1,
        kXRNodeCenterEye = 2,
        kXRNodeHead = 3,
        kXRNodeLeftHand = 4,
        kXRNodeRightHand = 5,
        kXRNodeGameController = 6,
        kXRNodeTrackingReference = 7,
        kXRNodeHardwareTracker = 8,
    };
    enum TrackingStateEventType : int32_t
    {
        kTrackingStateNodeAdded = 0,
        kTrackingStateNodeRemoved = 1,
        kTrackingStateTrackingAcquired = 2,
        kTrackingStateTrackingLost = 3,
    };

    // Raises the script-side events of node and tracking changes.
    struct InputTracking : ManagedObject
    {
        // (node, unique id, tracked), no result.
        struct TrackingEventHandler : System::MulticastDelegate
        {
            void Invoke(XRNode node, uint64_t uniqueID, bool tracked) { System::InvokeManagedDelegate<void>(this, node, uniqueID, tracked); }
            ZELKO_MANAGED_CLASS();
        };
        static void InvokeTrackingEvent(TrackingStateEventType eventType, XRNode nodeType, uint64_t uniqueID, bool tracked);

        static TrackingEventHandler* s_TrackingAcquired;
        static TrackingEventHandler* s_TrackingLost;
        static TrackingEventHandler* s_NodeAdded;
        static TrackingEventHandler* s_NodeRemoved;
        ZELKO_MANAGED_CLASS();
    };
}
}
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::XR::XRNode);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::XR::TrackingStateEventType);
