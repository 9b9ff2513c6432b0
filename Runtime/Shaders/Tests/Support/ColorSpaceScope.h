#pragma once
// Player settings with the given colour space in the manager table for the scope's life, the
// settings that were there before put back after. Needs the object system started. Main thread.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/PlayerSettings.h"

class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int colorSpace) : m_Previous(GetManagerFromTable(kPlayerSettingsSlot)), m_Settings(CreateObject<PlayerSettings>())
    {
        m_Settings->SetActiveColorSpace(colorSpace);
        SetManagerInTable(kPlayerSettingsSlot, m_Settings);
    }
    ~ColorSpaceScope()
    {
        SetManagerInTable(kPlayerSettingsSlot, m_Previous);
        DeleteObject(m_Settings);
    }
    ColorSpaceScope(const ColorSpaceScope&) = delete;
    ColorSpaceScope& operator=(const ColorSpaceScope&) = delete;

private:
    GameManager* m_Previous;
    PlayerSettings* m_Settings;
};
