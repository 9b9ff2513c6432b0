#pragma once
// Queues its steps' clips one after another on its object's animation, each for its duration,
// advanced by the per-frame update. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/VisualEffects/AnimationStep.h"

struct AnimationSequence : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<AnimationStep*>* steps;
    int32_t index;
    float timer;
    bool playing;

    void Start();
    void Update();
    ZELKO_MANAGED_CLASS();
};
