#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"

RTTI RenderSettings::s_TypeRecord;

void RenderSettings::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.postInitialize = &BuiltinTextures::Create;
    callbacks.cleanup = &BuiltinTextures::Reset;
    RegisterObjectClassOf<RenderSettings>("RenderSettings", "", "Core", 104, kClassFlagNone, callbacks);
}

RenderSettings* GetRenderSettingsPtr()
{
    return dynamic_pptr_cast<RenderSettings>(GetManagerFromTable(kRenderSettingsSlot));
}
