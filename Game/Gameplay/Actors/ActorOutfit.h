#pragma once
// ActorOutfit dresses a preview figure in a theme entry.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ThemeEntry;

struct ActorOutfit : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* bodyObject;
    ZelkoEngine::GameObject* trimObject;
    bool useSecondLayout;

    void Apply(ThemeEntry* entry);
    ZELKO_MANAGED_CLASS();
};
