#pragma once
// Managed classes and methods of the XR module ("ZelkoEngine.XRModule.dll"): the subsystem registries, the subsystem classes
// and their events, and input tracking.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define XR_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, MethodLogged, "ZelkoEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors") \
    ENTRY(internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor, MethodLogged, "ZelkoEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor") \
    ENTRY(internal_SubsystemInstances_Internal_ClearManagedInstances, MethodLogged, "ZelkoEngine.Experimental", "Internal_SubsystemInstances", "Internal_ClearManagedInstances") \
    ENTRY(internal_SubsystemInstances_Internal_InitializeManagedInstance, MethodLogged, "ZelkoEngine.Experimental", "Internal_SubsystemInstances", "Internal_InitializeManagedInstance") \
    ENTRY(internal_SubsystemInstances_Internal_RemoveInstanceByPtr, MethodLogged, "ZelkoEngine.Experimental", "Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr") \
    ENTRY(subsystem, ClassQuiet, "ZelkoEngine.Experimental", "Subsystem", nullptr) \
    ENTRY(subsystem_1, ClassQuiet, "ZelkoEngine.Experimental", "Subsystem`1", nullptr) \
    ENTRY(subsystemDescriptor_1, ClassQuiet, "ZelkoEngine.Experimental", "SubsystemDescriptor`1", nullptr) \
    ENTRY(subsystemDescriptorBase, ClassQuiet, "ZelkoEngine.Experimental", "SubsystemDescriptorBase", nullptr) \
    ENTRY(boundedPlane, ClassQuiet, "ZelkoEngine.Experimental.XR", "BoundedPlane", nullptr) \
    ENTRY(planeAlignment, ClassQuiet, "ZelkoEngine.Experimental.XR", "PlaneAlignment", nullptr) \
    ENTRY(referencePoint, ClassQuiet, "ZelkoEngine.Experimental.XR", "ReferencePoint", nullptr) \
    ENTRY(trackableId, ClassQuiet, "ZelkoEngine.Experimental.XR", "TrackableId", nullptr) \
    ENTRY(trackableType, ClassQuiet, "ZelkoEngine.Experimental.XR", "TrackableType", nullptr) \
    ENTRY(trackingState, ClassQuiet, "ZelkoEngine.Experimental.XR", "TrackingState", nullptr) \
    ENTRY(xRCameraSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRCameraSubsystem", nullptr) \
    ENTRY(xRCameraSubsystem_InvokeFrameReceivedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRCameraSubsystem", "InvokeFrameReceivedEvent") \
    ENTRY(xRCameraSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRCameraSubsystemDescriptor", nullptr) \
    ENTRY(xRDepthSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRDepthSubsystem", nullptr) \
    ENTRY(xRDepthSubsystem_InvokePointCloudUpdatedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRDepthSubsystem", "InvokePointCloudUpdatedEvent") \
    ENTRY(xRDepthSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRDepthSubsystemDescriptor", nullptr) \
    ENTRY(xRExampleSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRExampleSubsystem", nullptr) \
    ENTRY(xRExampleSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRExampleSubsystemDescriptor", nullptr) \
    ENTRY(xRInputSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRInputSubsystem", nullptr) \
    ENTRY(xRInputSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRInputSubsystemDescriptor", nullptr) \
    ENTRY(xRPlaneSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRPlaneSubsystem", nullptr) \
    ENTRY(xRPlaneSubsystem_InvokePlaneAddedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneAddedEvent") \
    ENTRY(xRPlaneSubsystem_InvokePlaneRemovedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneRemovedEvent") \
    ENTRY(xRPlaneSubsystem_InvokePlaneUpdatedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneUpdatedEvent") \
    ENTRY(xRPlaneSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRPlaneSubsystemDescriptor", nullptr) \
    ENTRY(xRRaycastHit, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRRaycastHit", nullptr) \
    ENTRY(xRRaycastSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRRaycastSubsystem", nullptr) \
    ENTRY(xRRaycastSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRRaycastSubsystemDescriptor", nullptr) \
    ENTRY(xRReferencePointSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRReferencePointSubsystem", nullptr) \
    ENTRY(xRReferencePointSubsystem_InvokeReferencePointUpdatedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent") \
    ENTRY(xRReferencePointSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRReferencePointSubsystemDescriptor", nullptr) \
    ENTRY(xRSessionSubsystem, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRSessionSubsystem", nullptr) \
    ENTRY(xRSessionSubsystem_InvokeTrackingStateChangedEvent, MethodLogged, "ZelkoEngine.Experimental.XR", "XRSessionSubsystem", "InvokeTrackingStateChangedEvent") \
    ENTRY(xRSessionSubsystemDescriptor, ClassQuiet, "ZelkoEngine.Experimental.XR", "XRSessionSubsystemDescriptor", nullptr) \
    ENTRY(inputTracking, ClassLogged, "ZelkoEngine.XR", "InputTracking", nullptr) \
    ENTRY(inputTracking_InvokeTrackingEvent, MethodLogged, "ZelkoEngine.XR", "InputTracking", "InvokeTrackingEvent") \
    ENTRY(xRNodeState, ClassQuiet, "ZelkoEngine.XR", "XRNodeState", nullptr)

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(XRScriptingClasses, XR_SCRIPTING_CLASSES)

// Calls of the record's managed methods. With an exception slot a thrown exception is returned
// there only; without one it is logged.
namespace Internal_SubsystemDescriptorsProxy
{
ScriptingObjectPtr Internal_ClearManagedDescriptors(ScriptingExceptionPtr* exception = nullptr);
}
namespace Internal_SubsystemInstancesProxy
{
ScriptingObjectPtr Internal_ClearManagedInstances(ScriptingExceptionPtr* exception = nullptr);
}
