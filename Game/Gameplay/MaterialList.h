#pragma once
// A level's movement and light: EffectSequence (particles and a sound at once, its behaviours off
// from the call until 2 s later, the second sound at 1 s), ParticleGroup and BehaviourGroup
// (switched together), LightPulse (the tie-break's alarm: red ping-pong for `delay` seconds, then
// back to white; a second alarm restarts the wait, the earlier one still restores at its time),
// PulseScaler (a twinkling scale), MaterialSwapper and MaterialList, AnimationSequence (clips
// queued one after another for their durations) and AnimationPose (a clip held at one frame). Main
// thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Material;
}

struct MaterialList : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* materials;
    ZelkoEngine::Material* GetMaterial(int32_t index);
    ZELKO_MANAGED_CLASS();
};
