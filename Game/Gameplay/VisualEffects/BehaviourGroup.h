#pragma once
// A list of behaviours enabled or disabled together on request (a dead member raises the null
// reference error). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct BehaviourGroup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Behaviour*>* members;
    void EnableAll();
    void DisableAll();
    ZELKO_MANAGED_CLASS();
};
