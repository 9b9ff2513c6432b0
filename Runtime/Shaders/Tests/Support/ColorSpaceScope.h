#pragma once
// Player settings with the given colour space in the manager table for the scope's life, the
// settings that were there before put back after. Needs the object system started. Main thread.
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Misc/PlayerSettings.h"

class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int colorSpace) : m_Settings(kPlayerSettingsSlot) { m_Settings->SetActiveColorSpace(colorSpace); }

private:
    ManagerScope<PlayerSettings> m_Settings;
};
