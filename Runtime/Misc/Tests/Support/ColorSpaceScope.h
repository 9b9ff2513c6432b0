#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PlayerSettings.h"

// The active colour space for one scope: the engine's player settings switched, or, when the
// engine the tests start has none, player settings of the scope's own in their slot. Main thread.
struct ColorSpaceScope
{
    PlayerSettings* made = nullptr;
    PlayerSettings* settings = FindPlayerSettings();
    int previous = 0;
    explicit ColorSpaceScope(int space)
    {
        if (settings == nullptr)
        {
            made = CreateObject<PlayerSettings>();
            SetManagerInTable(kPlayerSettingsSlot, made);
            settings = made;
        }
        previous = settings->GetActiveColorSpace();
        settings->SetActiveColorSpace(space);
    }
    ~ColorSpaceScope()
    {
        settings->SetActiveColorSpace(previous);
        if (made != nullptr)
        {
            SetManagerInTable(kPlayerSettingsSlot, nullptr);
            DeleteObject(made);
        }
    }
    ColorSpaceScope(const ColorSpaceScope&) = delete;
    ColorSpaceScope& operator=(const ColorSpaceScope&) = delete;
};
