/*
 * Keeps the subsystem descriptors that plug-ins register and owns the native side of the XR
 * subsystems. Plug-ins get a small function table; a descriptor passed through it is stored only
 * if its id is among the enabled VR devices of the build settings, and it replaces an earlier one
 * with the same id. Ids are compared in lower case throughout. The manager's Teardown stops and
 * deletes the subsystem objects in a fixed order and has the managed side drop its own lists.
 */
#include "Runtime/XR/XRSubsystemManager.h"
#include <cstring>
#include "Modules/XR/XRScriptingClasses.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
XRSubsystemDescriptorRegistry* s_Descriptors = nullptr;
XRSubsystemManager* s_SubsystemManager = nullptr;

core::string ToLowerCopy(const char* text, size_t length)
{
    core::string lowered(text, length, kMemVR);
    for (size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = ToLowerASCII(lowered[i]);
    return lowered;
}

// The id sits at the start of the record's bytes and ends at the first NUL; the length limit keeps
// the scan inside the record.
core::string LoweredId(const XRSubsystemDescriptor& descriptor)
{
    return ToLowerCopy(descriptor.bytes, strnlen(descriptor.bytes, kXRSubsystemDescriptorSize));
}

void* QueryVRDevice()
{
    // This program has no VR device object, and without one there is nothing to answer.
    return nullptr;
}

// Static because the interface registry is given its address, not a temporary.
XRDescriptorPluginInterface s_PluginInterface = {&RegisterXRSubsystemDescriptor, &QueryVRDevice};

void CreateXRStatics(void*)
{
    GetXRSubsystemDescriptorRegistry();
    GetXRSubsystemManager();
    // After the plug-in interface registry itself exists.
    if (PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry())
        registry->RegisterInterfaceSplit(kXRDescriptorPluginInterfaceGUIDHigh, kXRDescriptorPluginInterfaceGUIDLow, &s_PluginInterface);
}

void DestroyXRStatics(void*)
{
    if (s_SubsystemManager != nullptr)
    {
        // The destructor calls Teardown again. By then the arrays are empty, so nothing is deleted
        // twice.
        s_SubsystemManager->Teardown();
        ZELKO_DELETE(s_SubsystemManager, kMemVR);
    }
    if (s_Descriptors != nullptr)
        ZELKO_DELETE(s_Descriptors, kMemVR);
}

InitCleanupRegistry::Node s_XRStaticsNode;
RegisterInitCleanup s_XRStaticsRegistration(s_XRStaticsNode, &CreateXRStatics, &DestroyXRStatics, 1);
}

XRSubsystemDescriptorRegistry& GetXRSubsystemDescriptorRegistry()
{
    if (s_Descriptors == nullptr)
        s_Descriptors = ZELKO_NEW(XRSubsystemDescriptorRegistry, kMemVR)(kMemVR);
    return *s_Descriptors;
}

void RegisterXRSubsystemDescriptor(const XRSubsystemDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return;
    // The id must end inside the record; reading on for a NUL would leave the plug-in's bytes.
    const size_t idLength = strnlen(descriptor->bytes, kXRSubsystemDescriptorSize);
    // A length equal to the record size means that no NUL was found, so the record is refused.
    if (idLength == kXRSubsystemDescriptorSize)
        return;
    const core::string id = ToLowerCopy(descriptor->bytes, idLength);
    BuildSettings* settings = FindBuildSettings();
    // Without build settings the enabled devices are unknown and the descriptor is ignored, so a
    // plug-in has to register after they exist.
    if (settings == nullptr)
        return;
    bool enabled = false;
    // Case does not matter: an enabled "MyDevice" admits a descriptor with the id "mydevice". An
    // empty list admits none.
    for (const core::string& device : settings->enabledVRDevices)
        if (ToLowerCopy(device.c_str(), device.size()) == id)
            enabled = true;
    if (!enabled)
        return;
    XRSubsystemDescriptorRegistry& registry = GetXRSubsystemDescriptorRegistry();
    for (auto it = registry.begin(); it != registry.end(); ++it)
        if (LoweredId(*it) == id)
        {
            // Erasing invalidates the iterator, hence the break. One match is enough, since each
            // registration removes the earlier entry before adding its own, so an id occurs at
            // most once.
            registry.erase(it);
            break;
        }
    // Stores a copy of the record, so the caller's struct is not needed after the call.
    registry.push_back(*descriptor);
}

// Returns the registry's end() when nothing matches. Do not keep the iterator across a
// registration, which may erase the element it points to.
XRSubsystemDescriptorRegistry::iterator FindXRSubsystemDescriptor(const core::string& id)
{
    XRSubsystemDescriptorRegistry& registry = GetXRSubsystemDescriptorRegistry();
    const core::string lowered = ToLowerCopy(id.c_str(), id.size());
    for (auto it = registry.begin(); it != registry.end(); ++it)
        if (LoweredId(*it) == lowered)
            return it;
    return registry.end();
}

XRSubsystemManager::XRSubsystemManager()
    : descriptors(kMemVR), providers(kMemVR), ownedEntries(kMemVR), unownedEntries(kMemVR), instances(kMemVR)
{
}

XRSubsystemManager::~XRSubsystemManager()
{
    Teardown();
}

void XRSubsystemManager::Teardown()
{
    // Read once, so the two managed calls below are either both made or both skipped.
    const bool scripting = GetMonoManager() != nullptr;
    if (scripting)
    {
        ScriptingExceptionPtr exception = SCRIPTING_NULL;
        // Comes before the native deletes, so the managed list is told to let go of the instances
        // while they still exist.
        Internal_SubsystemInstancesProxy::Internal_ClearManagedInstances(&exception);
    }
    for (XRSubsystemInstance* instance : instances)
    {
        // Each instance is stopped before it is deleted. Stop must not add to or remove from
        // instances, as this loop is walking the array.
        instance->Stop();
        ZELKO_DELETE(instance, kMemVR);
    }
    instances.clear();
    for (XRSubsystemDescriptorRecord* record : descriptors)
        ZELKO_DELETE(record, kMemVR);
    descriptors.clear();
    for (XROwnedObject* entry : ownedEntries)
        ZELKO_DELETE(entry, kMemVR);
    ownedEntries.clear();
    // These entries are only forgotten, not deleted, because the manager does not own them.
    unownedEntries.clear();
    if (scripting)
    {
        ScriptingExceptionPtr exception = SCRIPTING_NULL;
        Internal_SubsystemDescriptorsProxy::Internal_ClearManagedDescriptors(&exception);
    }
    // Providers go last, after the instances, descriptor records and owned entries have been
    // deleted.
    for (XROwnedObject* provider : providers)
        ZELKO_DELETE(provider, kMemVR);
    providers.clear();
    // The arrays are already empty here; this gives back their storage as well.
    descriptors.clear_dealloc();
    providers.clear_dealloc();
    ownedEntries.clear_dealloc();
    unownedEntries.clear_dealloc();
    instances.clear_dealloc();
}

XRSubsystemManager& GetXRSubsystemManager()
{
    if (s_SubsystemManager == nullptr)
        s_SubsystemManager = ZELKO_NEW(XRSubsystemManager, kMemVR)();
    return *s_SubsystemManager;
}
