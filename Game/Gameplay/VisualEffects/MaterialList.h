#pragma once
// A list of materials other props pick from by index. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Material;
}

struct MaterialList : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* materials;
    ZelkoEngine::Material* GetMaterial(int32_t index);
    ZELKO_MANAGED_CLASS();
};
