#pragma once
// While its once-flag is not set, shows two objects at start and activates the first 9 s later.
// Main thread, in a coroutine.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct OnceFlags;
struct SceneRegistry;

struct FlagReveal : ZelkoEngine::MonoBehaviour
{
    static constexpr float kRevealWait = 9.0f;

    ManagedString* flagName;
    ZelkoEngine::GameObject* shownFirst;
    ZelkoEngine::GameObject* shownAlso;
    SceneRegistry* registry;
    OnceFlags* onceFlags;

    void Start();
    void Idle1() {}
    void Idle2() {}
    System::Collections::IEnumerator* RevealRoutine();
    ZELKO_MANAGED_CLASS();
};
