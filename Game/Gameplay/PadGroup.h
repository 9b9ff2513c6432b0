#pragma once
// A pad puzzle: PadGroup on the parent, a Pad on each child. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;

struct PadGroup : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* target;
    bool completed;
    bool resetting;
    float resetDelay;
    float timer;
    SceneRegistry* registry;
    SoundEffects* sound;

    void Ctor() { resetDelay = 1.0f; }
    void Start();
    void Update();
    bool CheckAllLit();
    bool IsCompleted() { return completed; }
    void Fail();
    void OnFail() { Fail(); }
    void ResetAll();
    void Idle1() {}
    void Idle2() {}
    void Idle3() {}
    ZELKO_MANAGED_CLASS();
};
