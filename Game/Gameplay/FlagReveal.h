#pragma once
// The props that act once on saved progress: FlagSwitch (switches its targets on for onSeconds, at
// start or after a delay, by a once-flag set or not set), FlagReveal (shows two objects and
// activates the first 9 s later while a once-flag is not set), RewardSpawner (a reward per pair
// unless its named flag says it was claimed, when its unlock holds) and LowCounterHint (its hint
// 1.5 s after start while the unlock counter is at most its threshold). Main thread.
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
