#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Gameplay/Themes/WorldThemeItemList.h"

// World n's item at position n - 1, on the registry's world-theme object.
struct WorldThemeTable : ZelkoEngine::MonoBehaviour
{
    WorldThemeItemList* items;
    ZELKO_MANAGED_CLASS();
};
