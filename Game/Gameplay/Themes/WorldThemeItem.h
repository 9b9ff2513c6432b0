#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

// The themes of one world: the first value is not read by the game's scripts.
struct WorldThemeItem : ManagedObject
{
    int32_t Value;
    int32_t ThemeId;
    int32_t AlternativeThemeId;
    ZELKO_MANAGED_CLASS();
};
