#pragma once
// A level's movement and light: EffectSequence (particles and a sound at once, its behaviours off
// from the call until 2 s later, the second sound at 1 s), ParticleGroup and BehaviourGroup
// (switched together), LightPulse (the tie-break's alarm: red ping-pong for `delay` seconds, then
// back to white; a second alarm restarts the wait, the earlier one still restores at its time),
// PulseScaler (a twinkling scale), MaterialSwapper and MaterialList, AnimationSequence (clips
// queued one after another for their durations) and AnimationPose (a clip held at one frame). Main
// thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/BehaviourGroup.h"
#include "Game/Gameplay/ParticleGroup.h"

struct SoundRelay;

struct EffectSequence : ZelkoEngine::MonoBehaviour
{
    ParticleGroup* particles;
    BehaviourGroup* behaviours;
    SoundRelay* sounds;

    void Start();
    void Play();
    System::Collections::IEnumerator* DisableLater();
    System::Collections::IEnumerator* EnableLater();
    System::Collections::IEnumerator* SecondSoundLater();
    ZELKO_MANAGED_CLASS();
};
