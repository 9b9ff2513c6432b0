#pragma once
// The themes of the game: the catalogue of theme entries (colour, six materials, four textures,
// searched by id), the table of each world's prescribed and alternative theme, and ThemeAssets,
// which resolves once per instance the player's selected entry and the current world's entry and
// keeps their values. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"

struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;

// The eleven values ThemeAssets keeps of one entry, in their declared order.
#define ZELKO_THEME_SET_FIELDS(PREFIX)                                                                               \
    ZelkoEngine::Color PREFIX##Color;                                                                                \
    ZelkoEngine::Texture* PREFIX##Texture1;                                                                          \
    ZelkoEngine::Texture* PREFIX##Texture2;                                                                          \
    ZelkoEngine::Texture* PREFIX##Texture3;                                                                          \
    ZelkoEngine::Texture* PREFIX##Texture4;                                                                          \
    ZelkoEngine::Material* PREFIX##Material1;                                                                        \
    ZelkoEngine::Material* PREFIX##Material2;                                                                        \
    ZelkoEngine::Material* PREFIX##VariantMaterial2;                                                                 \
    ZelkoEngine::Material* PREFIX##VariantMaterial1;                                                                 \
    ZelkoEngine::Material* PREFIX##VariantMaterial0;                                                                 \
    ZelkoEngine::Material* PREFIX##Material3;

struct ThemeAssets : ZelkoEngine::MonoBehaviour
{
    using Color = ZelkoEngine::Color;
    using Material = ZelkoEngine::Material;
    using Texture = ZelkoEngine::Texture;

    SceneRegistry* registry;
    SettingsRecord* settings;
    ProgressFacade* progress;
    ThemeEntryList* entries;
    ZELKO_THEME_SET_FIELDS(selected)
    ZELKO_THEME_SET_FIELDS(world)
    bool loaded;

    void Start();
    void Update() {}
    // Resolves both entries (no fallbacks: a missing object, component, record or list entry
    // raises, and the next getter starts over).
    void Refresh();

    Color GetColor();
    Color GetWorldColor();
    Texture* GetTexture1();
    Texture* GetTexture2();
    Texture* GetTexture3();
    Texture* GetTexture4();
    Texture* GetWorldTexture1();
    Texture* GetWorldTexture2();
    Texture* GetWorldTexture3();
    Texture* GetWorldTexture4();
    Material* GetMaterial1();
    Material* GetMaterial2();
    Material* GetMaterial3();
    Material* GetWorldMaterial1();
    Material* GetWorldMaterial2();
    Material* GetWorldMaterial3();
    // Index 2 the second variant, 0 the first, any other the middle one.
    Material* GetVariantMaterial(int32_t index);
    Material* GetWorldVariantMaterial(int32_t index);
    // The live list's entry of the id (its first entry when no id matches).
    ThemeEntry* GetEntryById(int32_t id);
    // The live list's size without loading first; before a load it looks the catalogue's list up
    // itself, and answers 0 when the scene has none.
    int32_t GetEntryCount();
    ZELKO_MANAGED_CLASS();
};
