#pragma once
// Damps the fall of a ball that enters, caps the speed of the balls inside at baseSpeed (more when
// boosted) and gives a ball that leaves its base tilt factor again. Main thread, trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct DampingZone : ZelkoEngine::MonoBehaviour
{
    float baseSpeed;
    float bonusSpeed;

    void Ctor();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
