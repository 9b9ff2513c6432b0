#include "Runtime/Misc/PlayerSettings.h"

RTTI PlayerSettings::s_TypeRecord;

PlayerSettings* FindPlayerSettings()
{
    return dynamic_pptr_cast<PlayerSettings>(GetManagerFromTable(kPlayerSettingsSlot));
}

PlayerSettings& GetPlayerSettings()
{
    return *FindPlayerSettings();
}

void PlayerSettings::RegisterClass()
{
    RegisterObjectClassOf<PlayerSettings>("PlayerSettings", "", "Core", 129, kClassFlagNone);
}
