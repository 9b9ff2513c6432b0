#pragma once
// Destroys the pickups and the debris that fall into it. Main thread, in the trigger callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

// Destroys the pickups and the debris that enter it.
struct KillZone : ZelkoEngine::MonoBehaviour
{
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
