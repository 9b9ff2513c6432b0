#pragma once
// The game's saved records: plain data without behaviour, each stored by the save manager as one
// JSON object text under its own key. A new record has every number 0, every flag false and every
// reference null until the save manager fills it. Main thread.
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
