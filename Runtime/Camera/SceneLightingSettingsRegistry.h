#pragma once
#include <cstdint>
#include "Runtime/Utilities/OpenHashMap.h"

class LightmapSettings;
class RenderSettings;

// The render and lightmap settings found among each loaded scene's objects, by scene handle, for
// the report of settings that differ between the loaded scenes. The pointers are not owned: a
// scene's entries are added when it loads and removed when it unloads. Made at engine start and
// freed at clean-up by the lightmap settings' scene callbacks. Main thread.
struct SceneLightingSettingsRegistry
{
    OpenHashMap<int32_t, RenderSettings*> renderSettings{kMemHashMap};
    OpenHashMap<int32_t, LightmapSettings*> lightmapSettings{kMemHashMap};

    // Records the scene's settings (either may be null: nothing recorded for it).
    void Record(int32_t sceneHandle, RenderSettings* render, LightmapSettings* lightmap);
    // Forgets the scene's entries.
    void Forget(int32_t sceneHandle);
    // Forgets every entry naming these settings (destroyed while listed).
    void ForgetSettings(const RenderSettings* render);
    void ForgetSettings(const LightmapSettings* lightmap);
};

// The registry while the engine runs, else null.
SceneLightingSettingsRegistry* GetSceneLightingSettingsRegistry();
