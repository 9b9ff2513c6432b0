#pragma once
// The pads show the level's rating (RatingDisplay), the material of a level not yet played, or the
// number of found items (ItemsDisplay). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Material;
}

// Shows the material of a count on its renderer.
struct ItemsDisplay : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* countMaterials;
    void ShowCount(int32_t count);
    void Hide();
    ZELKO_MANAGED_CLASS();
};
