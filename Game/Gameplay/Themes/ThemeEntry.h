#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

// One theme of the catalogue; scene data, never made by code.
struct ThemeEntry : ManagedObject
{
    int32_t Id;
    ZelkoEngine::Color Tint;
    ZelkoEngine::Object* Extra; // not read by the game's scripts
    ZelkoEngine::Material* Material1;
    ZelkoEngine::Material* Material2;
    ZelkoEngine::Material* VariantMaterial2;
    ZelkoEngine::Material* VariantMaterial1;
    ZelkoEngine::Material* VariantMaterial0;
    ZelkoEngine::Material* Material3;
    ZelkoEngine::Texture* Texture1;
    ZelkoEngine::Texture* Texture2;
    ZelkoEngine::Texture* Texture3;
    ZelkoEngine::Texture* Texture4;
    ZELKO_MANAGED_CLASS();
};
