#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/ModuleRegistry.h"

// The statically linked engine modules after the empty SharedInternals, in registration order.
#define ZELKO_STATIC_MODULES(MODULE)                                                                                  \
    MODULE(Core) MODULE(Animation) MODULE(Audio) MODULE(CloudWebServices) MODULE(ParticleSystem) MODULE(Physics)    \
    MODULE(TextRendering) MODULE(ZelkoConnect) MODULE(ZelkoAnalytics) MODULE(IMGUI) MODULE(ImageConversion)         \
    MODULE(ZelkoWebRequest) MODULE(GameCenter) MODULE(JSONSerialize) MODULE(Wind) MODULE(TLS)

// Registers every engine module built into the program with the module registry, in a fixed
// order; their initialize and cleanup callbacks run in that order. Called once, from
// ModuleRegistry::InitializeModules, on the main thread.
void RegisterStaticModules();
void RegisterSharedInternalsModule();
#define ZELKO_DECLARE_STATIC_MODULE(NAME)                                                                             \
    void Register##NAME##Module();                                                                                   \
    const ModuleDescriptor& Get##NAME##ModuleRuntimeTypes();
ZELKO_STATIC_MODULES(ZELKO_DECLARE_STATIC_MODULE)
#undef ZELKO_DECLARE_STATIC_MODULE
