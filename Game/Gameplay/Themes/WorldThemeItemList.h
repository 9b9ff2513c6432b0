#pragma once
// The table of each world's prescribed and alternative theme.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"

struct WorldThemeItemList : ManagedList<WorldThemeItem*>
{
    ZELKO_MANAGED_CLASS();
};
