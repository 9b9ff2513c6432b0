/*
 * Gives the module registry each built-in module's list of component requirement pairs, together
 * with callbacks that do nothing. A hook installed before main points the registry at
 * RegisterStaticModules, which calls the modules' register functions in the order of
 * ZELKO_STATIC_MODULES. Each function defined here passes the address of its module's descriptor,
 * so a descriptor has static storage and keeps its address. The getters with pairs turn class IDs
 * into type records on their first call; the modules without pairs share one macro and return
 * constant empty descriptors.
 */
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Scripting/CoreModuleRuntimeTypes.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/Utilities/RunBeforeMain.h"

#include <cstddef>

namespace
{
// The modules' own services are not part of the program yet, so their initialize and cleanup
// callbacks have nothing to create or free.
void NoModuleCallback() {}

// A pair is written as class IDs so that the tables stay plain constants; the record pointers are
// looked up when a getter first runs.
struct RequirementIDs
{
    // The class that has the requirement.
    int32_t component;
    // The class it needs beside it.
    int32_t required;
};

// The required side of every pair in this file.
const int32_t kTransformID = 4;

// Both arrays take the same N, so an ID table and a pair array of different lengths do not
// compile. The descriptor returned points into pairs and copies nothing, so the array has to
// outlive it; the getters pass function statics.
template<size_t N>
ModuleDescriptor FillRequirements(const RequirementIDs (&ids)[N], ComponentRequirementPair (&pairs)[N])
{
    // Pairs keep the order of the IDs: in the physics table, i = 2 turns {143, 4} into the records
    // of CharacterController and Transform.
    for (size_t i = 0; i < N; ++i)
        pairs[i] = {GetNativeClassRecord(ids[i].component), GetNativeClassRecord(ids[i].required)};
    return {pairs, N};
}

// A module without pairs has a null pointer and a count of 0, so a reader has to go by the count.
// Each module has a constant of its own because the getter macro below builds the constant's name
// from the module's, and because distinct objects have distinct addresses, by which the
// registration test tells the modules apart.
const ModuleDescriptor kCloudWebServicesModuleTypes = {nullptr, 0};
const ModuleDescriptor kZelkoConnectModuleTypes = {nullptr, 0};
const ModuleDescriptor kZelkoAnalyticsModuleTypes = {nullptr, 0};
const ModuleDescriptor kIMGUIModuleTypes = {nullptr, 0};
const ModuleDescriptor kImageConversionModuleTypes = {nullptr, 0};
const ModuleDescriptor kZelkoWebRequestModuleTypes = {nullptr, 0};
const ModuleDescriptor kGameCenterModuleTypes = {nullptr, 0};
const ModuleDescriptor kJSONSerializeModuleTypes = {nullptr, 0};
const ModuleDescriptor kWindModuleTypes = {nullptr, 0};
const ModuleDescriptor kTLSModuleTypes = {nullptr, 0};
}

// Pairs naming classes the program does not contain are left out: they would be ignored anyway.
const ModuleDescriptor& GetAudioModuleRuntimeTypes()
{
    static const RequirementIDs kIDs[] = {{81, kTransformID}, {82, kTransformID}};
    // Static because the descriptor keeps pointing into it after the call returns.
    static ComponentRequirementPair s_Pairs[2];
    // Filled on the first call only; later calls return the same object, so its address can serve
    // as the module's identity.
    static const ModuleDescriptor s_Descriptor = FillRequirements(kIDs, s_Pairs);
    return s_Descriptor;
}

// The six animation constraints each need a Transform.
const ModuleDescriptor& GetAnimationModuleRuntimeTypes()
{
    // The IDs run from 1100 to 1105 in this order, and the registration test computes them as 1100
    // + i.
    static const RequirementIDs kIDs[] = {{1100, kTransformID}, {1101, kTransformID}, {1102, kTransformID},
                                          {1103, kTransformID}, {1104, kTransformID}, {1105, kTransformID}};
    static ComponentRequirementPair s_Pairs[6];
    static const ModuleDescriptor s_Descriptor = FillRequirements(kIDs, s_Pairs);
    return s_Descriptor;
}

const ModuleDescriptor& GetParticleSystemModuleRuntimeTypes()
{
    // 199 is listed three times and each repeat makes a pair, so the count is 4 for two distinct
    // components.
    static const RequirementIDs kIDs[] = {{198, kTransformID}, {199, kTransformID}, {199, kTransformID}, {199, kTransformID}};
    static ComponentRequirementPair s_Pairs[4];
    static const ModuleDescriptor s_Descriptor = FillRequirements(kIDs, s_Pairs);
    return s_Descriptor;
}

const ModuleDescriptor& GetPhysicsModuleRuntimeTypes()
{
    // The registration test reads the pair at index 2 as 143, so reordering the table means
    // changing that test.
    static const RequirementIDs kIDs[] = {{54, kTransformID},  {56, kTransformID}, {143, kTransformID}, {64, kTransformID},
                                          {136, kTransformID}, {65, kTransformID}, {135, kTransformID}};
    static ComponentRequirementPair s_Pairs[7];
    static const ModuleDescriptor s_Descriptor = FillRequirements(kIDs, s_Pairs);
    return s_Descriptor;
}

const ModuleDescriptor& GetTextRenderingModuleRuntimeTypes()
{
    static const RequirementIDs kIDs[] = {{132, kTransformID}};
    static ComponentRequirementPair s_Pairs[1];
    static const ModuleDescriptor s_Descriptor = FillRequirements(kIDs, s_Pairs);
    return s_Descriptor;
}

// The module name is pasted into both the getter and the constant: IMGUI gives
// GetIMGUIModuleRuntimeTypes() returning kIMGUIModuleTypes. A name added to the list below needs
// its constant above.
#define ZELKO_DEFINE_EMPTY_MODULE_TYPES(NAME)                                                                         \
    const ModuleDescriptor& Get##NAME##ModuleRuntimeTypes() { return k##NAME##ModuleTypes; }
ZELKO_DEFINE_EMPTY_MODULE_TYPES(CloudWebServices)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(ZelkoConnect)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(ZelkoAnalytics)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(IMGUI)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(ImageConversion)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(ZelkoWebRequest)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(GameCenter)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(JSONSerialize)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(Wind)
ZELKO_DEFINE_EMPTY_MODULE_TYPES(TLS)
#undef ZELKO_DEFINE_EMPTY_MODULE_TYPES

void RegisterSharedInternalsModule() {}

// Descriptor, then the registered callback, the initialize callback and the cleanup callback.
// A module whose code defines its own registration (the IMGUI and image-conversion modules)
// replaces this empty one.
#define ZELKO_DEFINE_STATIC_MODULE(NAME)                                                                              \
    __attribute__((weak)) void Register##NAME##Module()                                                              \
    {                                                                                                                \
        GetModuleRegistry().RegisterModule(&Get##NAME##ModuleRuntimeTypes(), &NoModuleCallback, &NoModuleCallback,  \
                                           &NoModuleCallback);                                                       \
    }
// GameCenter and Wind register from their own modules' folders.
ZELKO_DEFINE_STATIC_MODULE(Core)
ZELKO_DEFINE_STATIC_MODULE(Animation)
ZELKO_DEFINE_STATIC_MODULE(Audio)
ZELKO_DEFINE_STATIC_MODULE(CloudWebServices)
ZELKO_DEFINE_STATIC_MODULE(ParticleSystem)
ZELKO_DEFINE_STATIC_MODULE(Physics)
ZELKO_DEFINE_STATIC_MODULE(TextRendering)
ZELKO_DEFINE_STATIC_MODULE(ZelkoConnect)
ZELKO_DEFINE_STATIC_MODULE(ZelkoAnalytics)
ZELKO_DEFINE_STATIC_MODULE(IMGUI)
ZELKO_DEFINE_STATIC_MODULE(ImageConversion)
ZELKO_DEFINE_STATIC_MODULE(ZelkoWebRequest)
ZELKO_DEFINE_STATIC_MODULE(JSONSerialize)
ZELKO_DEFINE_STATIC_MODULE(TLS)
#undef ZELKO_DEFINE_STATIC_MODULE

void RegisterStaticModules()
{
    // Called by name because SharedInternals is not in the module list; it adds nothing to the
    // registry.
    RegisterSharedInternalsModule();
#define ZELKO_CALL_STATIC_MODULE(NAME) Register##NAME##Module();
    // One call for each list entry, from RegisterCoreModule() to RegisterTLSModule(). The order
    // comes from the list in the header and not from the order of the definitions above.
    ZELKO_STATIC_MODULES(ZELKO_CALL_STATIC_MODULE)
#undef ZELKO_CALL_STATIC_MODULE
}

namespace
{
// The module registry registers the built-in modules through this call, installed before main.
const RunBeforeMain s_ModuleRegistryHooksInstaller([] { GetModuleRegistryHooks().registerStaticModules = &RegisterStaticModules; });
}
