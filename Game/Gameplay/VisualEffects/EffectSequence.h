#pragma once
// Plays its particle group and first sound at once, turns its behaviour group off from the call
// until 2 s later, and plays the second sound at 1 s. Main thread, in coroutines.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/VisualEffects/BehaviourGroup.h"
#include "Game/Gameplay/VisualEffects/ParticleGroup.h"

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
