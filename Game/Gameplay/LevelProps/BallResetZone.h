#pragma once
// Puts a ball that enters back at the centre of the field. Main thread, in the trigger callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

// Puts a ball that enters at (0, 0.5, 0), keeping its velocity.
struct BallResetZone : ZelkoEngine::MonoBehaviour
{
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
