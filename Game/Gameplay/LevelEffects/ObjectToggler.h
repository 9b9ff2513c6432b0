#pragma once
// ObjectToggler switches two lists of objects. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ObjectToggler : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::GameObject*>* objectsToActivate;
    ManagedArrayOf<ZelkoEngine::GameObject*>* objectsToDeactivate;

    void ActivateAll();
    void DeactivateAll();
    ZELKO_MANAGED_CLASS();
};
