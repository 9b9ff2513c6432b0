#pragma once
// ImpactSoundProp sounds on a ball's hit. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct Collision;
}

struct ImpactSoundProp : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* hitClip;

    void Update();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    ZELKO_MANAGED_CLASS();
};
