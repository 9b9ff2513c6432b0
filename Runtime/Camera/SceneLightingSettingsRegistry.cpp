/*
 * Keeps the render and lightmap settings pointers in two maps, filled and emptied together by
 * scene handle. A settings object that goes away is removed by pointer instead, from its own map
 * only.
 */
#include "Runtime/Camera/SceneLightingSettingsRegistry.h"

namespace
{
template<class Map, class Value>
void RecordSceneEntry(Map& map, int32_t sceneHandle, Value* value)
{
    // Null leaves an entry the scene already has as it was.
    if (value != nullptr)
        map[sceneHandle] = value;
}

template<class Map, class Value>
void ForgetEntriesOf(Map& map, const Value* value)
{
    for (auto entry = map.begin(); entry != map.end();)
    {
        if (entry->second == value)
        {
            map.Erase(entry);
            // Erasing ends the use of this iterator, so the scan starts over; it finishes after a
            // pass without a match.
            entry = map.begin();
        }
        else
            ++entry;
    }
}

template<class Map>
void ForgetSceneEntry(Map& map, int32_t sceneHandle)
{
    auto found = map.Find(sceneHandle);
    if (found != map.end())
        map.Erase(found);
}
}

void SceneLightingSettingsRegistry::Record(int32_t sceneHandle, RenderSettings* render, LightmapSettings* lightmap)
{
    RecordSceneEntry(renderSettings, sceneHandle, render);
    RecordSceneEntry(lightmapSettings, sceneHandle, lightmap);
}

void SceneLightingSettingsRegistry::Forget(int32_t sceneHandle)
{
    ForgetSceneEntry(renderSettings, sceneHandle);
    ForgetSceneEntry(lightmapSettings, sceneHandle);
}

void SceneLightingSettingsRegistry::ForgetSettings(const RenderSettings* render)
{
    ForgetEntriesOf(renderSettings, render);
}

void SceneLightingSettingsRegistry::ForgetSettings(const LightmapSettings* lightmap)
{
    ForgetEntriesOf(lightmapSettings, lightmap);
}
