#pragma once
// Test scope: new lightmap settings in the active scene's slot (or the slot emptied) for the
// scope's length, then what the slot held before put back.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"

struct ActiveLightmapSettings
{
    explicit ActiveLightmapSettings(bool create = true)
        : settings(create ? CreateObject<LightmapSettings>() : nullptr), previous(GetManagerFromTable(kLightmapSettingsSlot))
    {
        SetManagerInTable(kLightmapSettingsSlot, settings);
    }
    ~ActiveLightmapSettings()
    {
        SetManagerInTable(kLightmapSettingsSlot, previous);
        if (settings != nullptr)
            DestroyObjectImmediately(settings);
    }
    ActiveLightmapSettings(const ActiveLightmapSettings&) = delete;
    ActiveLightmapSettings& operator=(const ActiveLightmapSettings&) = delete;

    LightmapSettings* settings;
    GameManager* previous;
};
