#include "ScriptingAPI/XRModule/XRModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

#define XR_MODULE "ZelkoEngine.XRModule.dll"

using namespace ZelkoEngine::Experimental;

// No managed subsystem or descriptor is ever created here: clearing has nothing to drop.
void Internal_SubsystemDescriptors::Internal_ClearManagedDescriptors() {}
void Internal_SubsystemInstances::Internal_ClearManagedInstances() {}

ZELKO_BEGIN_MANAGED_CLASS(Internal_SubsystemDescriptors, XR_MODULE, "ZelkoEngine.Experimental", "Internal_SubsystemDescriptors", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(Internal_ClearManagedDescriptors, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Internal_SubsystemInstances, XR_MODULE, "ZelkoEngine.Experimental", "Internal_SubsystemInstances", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(Internal_ClearManagedInstances, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
