#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The plug-in side of XR subsystem declaration and the manager of subsystem descriptors and
// instances. Main thread: plug-ins register descriptors from the main thread (the vector has no
// lock); the manager is torn down at engine cleanup.

// The 832-byte record a plug-in hands in: a NUL-terminated id (the subsystem's name, compared
// without regard to ASCII case) at offset 0, then bytes owned by the plug-in, copied whole.
constexpr size_t kXRSubsystemDescriptorSize = 832;
struct XRSubsystemDescriptor
{
    char bytes[kXRSubsystemDescriptorSize];
};

// The accepted descriptors in acceptance order (label VR).
typedef dynamic_array<XRSubsystemDescriptor> XRSubsystemDescriptorRegistry;
XRSubsystemDescriptorRegistry& GetXRSubsystemDescriptorRegistry();

// Keeps a copy of the descriptor when its id names one of the build's enabled VR devices; an
// older descriptor of the same id is replaced (the new one goes to the end). A descriptor whose
// id has no NUL within its 832 bytes is refused.
void RegisterXRSubsystemDescriptor(const XRSubsystemDescriptor* descriptor);
// The first stored descriptor with that id, or the end of the registry.
XRSubsystemDescriptorRegistry::iterator FindXRSubsystemDescriptor(const core::string& id);

// The function table registered with the plug-in interface registry under
// kXRDescriptorPluginInterfaceGUID. The second entry answers for the engine's VR device, and
// with none (always here) it answers null.
struct XRDescriptorPluginInterface
{
    void (*RegisterXRSubsystemDescriptor)(const XRSubsystemDescriptor* descriptor);
    void* (*GetVRDeviceQuery)();
};
constexpr uint64_t kXRDescriptorPluginInterfaceGUIDHigh = 0x3C1FEEFF22F14E65ull;
constexpr uint64_t kXRDescriptorPluginInterfaceGUIDLow = 0x80CCBA4F19682DF3ull;

// A descriptor record of the manager.
struct XRSubsystemDescriptorRecord
{
    core::string texts[3];
    dynamic_array<uint8_t> data;
};

// Objects the manager owns and destroys.
class XROwnedObject
{
public:
    virtual ~XROwnedObject() {}
};

// A running subsystem: stopped before it is destroyed.
class XRSubsystemInstance
{
public:
    virtual ~XRSubsystemInstance() {}
    virtual void Stop() = 0;
};

// The lists of subsystem descriptors and instances. Nothing in this program adds to them; the
// teardown is what gives them meaning: script-side instances cleared, instances stopped and
// destroyed, descriptor records destroyed, the other owned objects destroyed, script-side
// descriptors cleared, every array freed.
class XRSubsystemManager
{
public:
    XRSubsystemManager();
    ~XRSubsystemManager();
    XRSubsystemManager(const XRSubsystemManager&) = delete;
    XRSubsystemManager& operator=(const XRSubsystemManager&) = delete;

    void Teardown();

    // Owned entries are allocated with ZELKO_NEW and the label VR.
    dynamic_array<XRSubsystemDescriptorRecord*> descriptors;
    dynamic_array<XROwnedObject*> providers;
    dynamic_array<XROwnedObject*> ownedEntries;
    dynamic_array<void*> unownedEntries;
    dynamic_array<XRSubsystemInstance*> instances;
};

XRSubsystemManager& GetXRSubsystemManager();
