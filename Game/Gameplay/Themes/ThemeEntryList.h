#pragma once
// The catalogue's list of theme entries (shared, never copied), searched by id.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"

struct ThemeEntryList : ManagedList<ThemeEntry*>
{
    ZELKO_MANAGED_CLASS();
};
