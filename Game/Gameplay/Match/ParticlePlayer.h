#pragma once
// ParticlePlayer plays the particle system of its object.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ParticlePlayer : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    // Plays the particle system of this object (with its children's).
    void Play();
    ZELKO_MANAGED_CLASS();
};
