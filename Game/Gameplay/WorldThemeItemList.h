#pragma once
// The themes of the game: the catalogue of theme entries (colour, six materials, four textures,
// searched by id), the table of each world's prescribed and alternative theme, and ThemeAssets,
// which resolves once per instance the player's selected entry and the current world's entry and
// keeps their values. A load that fails part-way keeps what it copied, stays unloaded and is run
// again from the start by the next getter. The entry list is the catalogue's own (shared, never
// copied), so GetEntryById and GetEntryCount see it live. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Gameplay/WorldThemeItem.h"

struct WorldThemeItemList : ManagedList<WorldThemeItem*>
{
    ZELKO_MANAGED_CLASS();
};
