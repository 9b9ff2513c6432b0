/*
 * Supplies the XR entry points that are called by name, and the records that make them findable.
 * The two clearing calls have empty bodies, while InvokeTrackingEvent turns an event type into one
 * of four static delegate fields and runs it. Those fields are shared by the whole program and
 * start as null, meaning nobody listens. The enum records pair each C++ value with its script-side
 * name.
 */
#include "ScriptingAPI/XRModule/XRModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

#define XR_MODULE "ZelkoEngine.XRModule.dll"

using namespace ZelkoEngine::Experimental;
using namespace ZelkoEngine::XR;

// No managed subsystem or descriptor is ever created here: clearing has nothing to drop.
void Internal_SubsystemDescriptors::Internal_ClearManagedDescriptors() {}
void Internal_SubsystemInstances::Internal_ClearManagedInstances() {}

// Sealed together with abstract is how .NET marks a static class: it can be neither instantiated
// nor derived from. The method stays registered although its body is empty, because the lookup by
// name has to find it.
ZELKO_BEGIN_MANAGED_CLASS(Internal_SubsystemDescriptors, XR_MODULE, "ZelkoEngine.Experimental", "Internal_SubsystemDescriptors", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(Internal_ClearManagedDescriptors, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Internal_SubsystemInstances, XR_MODULE, "ZelkoEngine.Experimental", "Internal_SubsystemInstances", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(Internal_ClearManagedInstances, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

InputTracking::TrackingEventHandler* InputTracking::s_TrackingAcquired = nullptr;
InputTracking::TrackingEventHandler* InputTracking::s_TrackingLost = nullptr;
InputTracking::TrackingEventHandler* InputTracking::s_NodeAdded = nullptr;
InputTracking::TrackingEventHandler* InputTracking::s_NodeRemoved = nullptr;

// The type only selects the field and is not passed on, so a handler attached to two events cannot
// tell them apart by its arguments. For example, type 2 runs s_TrackingAcquired with the node, the
// id and the tracked flag.
void InputTracking::InvokeTrackingEvent(TrackingStateEventType eventType, XRNode nodeType, uint64_t uniqueID, bool tracked)
{
    // Stays null for a value outside the four cases, such as 4, so an unknown event ends quietly
    // at the test below.
    TrackingEventHandler* handler = nullptr;
    switch (eventType)
    {
        case kTrackingStateNodeAdded: handler = s_NodeAdded; break;
        case kTrackingStateNodeRemoved: handler = s_NodeRemoved; break;
        case kTrackingStateTrackingAcquired: handler = s_TrackingAcquired; break;
        case kTrackingStateTrackingLost: handler = s_TrackingLost; break;
    }
    // An event without handlers is normal, and invoking through a null delegate is avoided here.
    if (handler != nullptr)
        handler->Invoke(nodeType, uniqueID, tracked);
}

// Scripts see the names without the kXRNode prefix. A node added to the enum in the header also
// needs a line here to have a script-side name.
ZELKO_BEGIN_MANAGED_ENUM(XRNode, XR_MODULE, "ZelkoEngine.XR", "XRNode")
    ZELKO_ENUM_VALUE("LeftEye", kXRNodeLeftEye)
    ZELKO_ENUM_VALUE("RightEye", kXRNodeRightEye)
    ZELKO_ENUM_VALUE("CenterEye", kXRNodeCenterEye)
    ZELKO_ENUM_VALUE("Head", kXRNodeHead)
    ZELKO_ENUM_VALUE("LeftHand", kXRNodeLeftHand)
    ZELKO_ENUM_VALUE("RightHand", kXRNodeRightHand)
    ZELKO_ENUM_VALUE("GameController", kXRNodeGameController)
    ZELKO_ENUM_VALUE("TrackingReference", kXRNodeTrackingReference)
    ZELKO_ENUM_VALUE("HardwareTracker", kXRNodeHardwareTracker)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(TrackingStateEventType, XR_MODULE, "ZelkoEngine.XR", "TrackingStateEventType")
    ZELKO_ENUM_VALUE("NodeAdded", kTrackingStateNodeAdded)
    ZELKO_ENUM_VALUE("NodeRemoved", kTrackingStateNodeRemoved)
    ZELKO_ENUM_VALUE("TrackingAcquired", kTrackingStateTrackingAcquired)
    ZELKO_ENUM_VALUE("TrackingLost", kTrackingStateTrackingLost)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(InputTracking::TrackingEventHandler, InputTracking, "TrackingEventHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(InputTracking, XR_MODULE, "ZelkoEngine.XR", "InputTracking", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(InputTracking::s_TrackingAcquired, "trackingAcquired", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(InputTracking::s_TrackingLost, "trackingLost", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(InputTracking::s_NodeAdded, "nodeAdded", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(InputTracking::s_NodeRemoved, "nodeRemoved", kManagedFieldPrivate)
    ZELKO_METHOD(InvokeTrackingEvent, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
