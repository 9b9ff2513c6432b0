#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Material;
}

// The materials one outfit puts on the body and trim renderers.
struct OutfitMaterials
{
    ZelkoEngine::Material* material1;
    ZelkoEngine::Material* material2;
    ZelkoEngine::Material* material3;
    ZelkoEngine::Material* variant;
};
