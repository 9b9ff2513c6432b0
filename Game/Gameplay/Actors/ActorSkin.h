#pragma once
// ActorSkin dresses an actor in the player's theme (side A) or the world's (side B), once at start.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct ThemeAssets;

struct ActorSkin : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* bodyObject;
    ZelkoEngine::GameObject* trimObject;
    int32_t defaultVariant;
    int32_t defaultSide;
    int32_t themeId;
    bool useFixedTheme;
    int32_t side;
    int32_t variant;
    SceneRegistry* registry;
    ThemeAssets* theme;

    void Start();
    ZELKO_MANAGED_CLASS();
};
