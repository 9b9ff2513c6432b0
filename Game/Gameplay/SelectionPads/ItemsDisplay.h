#pragma once
// A selection pad's display of the number of found items. Main thread.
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
