#pragma once
// Plays its clip when a ball strikes it, unless muted. Main thread, in the collision callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct Collision;
}

// Plays its clip once when a ball hits it, unless muted.
struct ImpactSound : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* clip;
    bool muted;

    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    ZELKO_MANAGED_CLASS();
};
