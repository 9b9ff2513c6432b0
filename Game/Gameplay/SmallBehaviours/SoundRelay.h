#pragma once
// Forwards messages of the level to the scene's sound effects: the two cues and side A's goal.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;

struct SoundRelay : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    SoundEffects* sounds;

    void Start();
    void PlayFirst();
    void PlaySecond();
    void PlaySideAGoal();
    ZELKO_MANAGED_CLASS();
};
