#pragma once
// Once armed, waits `delay`, then plays its clip, turns its two spinner lists and lifts its object
// by liftAmount (down again when inverted); the lift's end arms it again. Main thread, per frame.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;

struct TimedLift : ZelkoEngine::MonoBehaviour
{
    float liftAmount;
    float liftTime;
    float delay;
    bool invert;
    int32_t easing;
    int32_t loopMode;
    ManagedArrayOf<ZelkoEngine::GameObject*>* turnForwardList;
    ManagedArrayOf<ZelkoEngine::GameObject*>* turnBackList;
    float timer;
    bool done;
    float amount;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update();
    void Arm();
    void Fire();
    ZELKO_MANAGED_CLASS();
};
