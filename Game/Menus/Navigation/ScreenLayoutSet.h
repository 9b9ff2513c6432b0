#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>
#include "Game/Menus/Navigation/ScreenNavigation.h"

namespace ZelkoEngine
{
    struct GUISkin;
}

// A layout-set component: small behaviour on a screen's object, one per device class.
struct ScreenLayoutSet : ZelkoEngine::MonoBehaviour
{
    int32_t deviceClass; // 0 to 3; other values are skipped
    ZelkoEngine::GUISkin* skin;
    ScreenSlots::Layout* descriptors;
    ManagedArrayOf<ZelkoEngine::Texture*>* textures;
    ZELKO_MANAGED_CLASS();
};
