#pragma once
// Puts the material of its list at a given index into one slot of its renderer's materials (a
// slot outside them raises the index error). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Material;
}

struct MaterialSwapper : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* materials;
    int32_t slot;
    void SetMaterial(int32_t index);
    ZELKO_MANAGED_CLASS();
};
