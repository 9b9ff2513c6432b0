#pragma once
// Scrolls a texture of its renderer in game time, per frame. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Moves one texture of one of its renderer's materials by scrollSpeed per second of game time.
// The offset keeps growing while the renderer is disabled and is handed on once it is enabled
// again. NullReferenceException without a renderer, IndexOutOfRangeException when materialIndex
// is beyond the renderer's materials.
struct TextureScroller : ZelkoEngine::MonoBehaviour
{
    int32_t materialIndex;
    ZelkoEngine::Vector2 scrollSpeed;
    ManagedString* textureProperty;
    ZelkoEngine::Vector2 textureOffset;

    void Ctor();
    void Update();
    ZELKO_MANAGED_CLASS();
};
