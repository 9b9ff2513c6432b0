#pragma once
#include "Platform/GIKit/GIKit.h"

struct AtlasTextures;
class ZelkoGPUTexture;

// A kit CPU system that knows the GI atlas its output lives in and owns its two output textures
// (0 irradiance, 1 directionality). When the kit has written an output it marks that output of
// the atlas dirty and records whether the write was valid; a system placed in an atlas holds two
// of its uses and gives them back when it goes. Made by HLRTManager's factory, destroyed by the
// kit; the kit's threads call OnOutputWritten while an update runs.
class AtlasedSystem : public gikit::Enlighten::CpuSystem
{
public:
    explicit AtlasedSystem(const gikit::Enlighten::InputWorkspace* workspace) : CpuSystem(workspace) {}
    ~AtlasedSystem() override;

    void OnOutputWritten(int32_t outputIndex) override;

    // Set when the system's output is placed (null: not placed).
    AtlasTextures* atlas = nullptr;
    ZelkoGPUTexture* outputTextures[2] = {nullptr, nullptr};
};

// The engine's update manager: the kit's multithreaded CPU update manager whose system factory
// makes AtlasedSystem objects. Made and released through the kit allocator; main thread.
class HLRTManager : public gikit::Enlighten::MultithreadCpuUpdateManager
{
public:
    // Null when the kit allocator refuses the memory.
    static HLRTManager* CreateFromProperties(const gikit::Enlighten::UpdateManagerProperties& properties);

    void Release() override;
    gikit::Enlighten::BaseSystem* CreateSystem(const gikit::Enlighten::InputWorkspace* workspace) override;

private:
    using MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;
    ~HLRTManager() override = default;
};
