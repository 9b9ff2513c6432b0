#pragma once
// A pad puzzle on the parent of its pads: sends the activate message to its target once every pad
// is lit; after a failure turns them all off resetDelay later, counted per frame. Main thread.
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
