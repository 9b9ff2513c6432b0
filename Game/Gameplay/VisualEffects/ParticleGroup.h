#pragma once
// A list of particle systems played together on request. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct ParticleSystem;
}

struct ParticleGroup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::ParticleSystem*>* systems;
    void PlayAll();
    ZELKO_MANAGED_CLASS();
};
