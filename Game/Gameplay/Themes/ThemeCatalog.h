/*
 * Declares the component that carries the theme list; ThemeAssets keeps a pointer to that same
 * list instead of copying it.
 */
#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"

// The catalogue, on the registry's theme-list object.
struct ThemeCatalog : ZelkoEngine::MonoBehaviour
{
    ThemeEntryList* entries;
    ZELKO_MANAGED_CLASS();
};
