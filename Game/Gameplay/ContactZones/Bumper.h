#pragma once
// A bumper that kicks a ball touching it along its own facing with `force` and plays its hit
// clip. Main thread, in the physics step's trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}
namespace ZelkoEngine
{
    struct AudioClip;
}

struct Bumper : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* hitClip;
    float force;

    void Ctor() { force = 700.0f; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
