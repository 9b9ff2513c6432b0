#pragma once
// Caps the horizontal speed of the balls inside it (above baseSpeed only by a bonus that drains
// once a ball is no longer boosted) and shows their marker while they stay. Trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct SpeedCapZone : ZelkoEngine::MonoBehaviour
{
    float baseSpeed;
    float bonusLeft;
    float bonusSpeed;

    void Ctor();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
