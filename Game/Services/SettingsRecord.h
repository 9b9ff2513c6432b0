#pragma once
// The saved settings: popup text, theme, figure variant, sound, text size, language and an extra
// text. Plain data the save manager stores as one JSON object; main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct SettingsRecord : ManagedObject
{
    ManagedString* PopupText;
    int32_t ThemeIndex;
    int32_t PrefabVariant; // 0 or 1
    bool SoundOn;
    float TextSize;
    int32_t Language; // 0 English, 1 German
    ManagedString* ExtraText;
    ZELKO_MANAGED_CLASS();
};
