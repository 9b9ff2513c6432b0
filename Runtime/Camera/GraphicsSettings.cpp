#include "Runtime/Camera/GraphicsSettings.h"

RTTI GraphicsSettings::s_TypeRecord;

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return dynamic_pptr_cast<GraphicsSettings>(GetManagerFromTable(kGraphicsSettingsSlot));
}

void GraphicsSettings::RegisterClass()
{
    RegisterObjectClassOf<GraphicsSettings>("GraphicsSettings", "", "Core", 30, kClassFlagNone);
}
