#pragma once
// Multiplies the tilt factor of the balls inside it by `multiplier`, and gives them their base
// factor back when they leave. Main thread, in trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct TiltBoostZone : ZelkoEngine::MonoBehaviour
{
    int32_t multiplier;

    void Ctor() { multiplier = 2; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);

private:
    void Boost(ZelkoEngine::Component* other);

public:
    ZELKO_MANAGED_CLASS();
};
