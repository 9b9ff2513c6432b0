#include "Runtime/Graphics/QualitySettings.h"

RTTI QualitySettings::s_TypeRecord;

QualitySettings* GetQualitySettingsPtr()
{
    return dynamic_pptr_cast<QualitySettings>(GetManagerFromTable(kQualitySettingsSlot));
}

void QualitySettings::RegisterClass()
{
    RegisterObjectClassOf<QualitySettings>("QualitySettings", "", "Core", 47, kClassFlagNone);
}
