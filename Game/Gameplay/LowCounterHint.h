#pragma once
// The props that act once on saved progress: FlagSwitch (switches its targets on for onSeconds, at
// start or after a delay, by a once-flag set or not set), FlagReveal (shows two objects and
// activates the first 9 s later while a once-flag is not set), RewardSpawner (a reward per pair
// unless its named flag says it was claimed, when its unlock holds) and LowCounterHint (its hint
// 1.5 s after start while the unlock counter is at most its threshold). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintPopup;
struct ProgressFacade;
struct SceneRegistry;

struct LowCounterHint : ZelkoEngine::MonoBehaviour
{
    static constexpr float kHintWait = 1.5f;

    HintPopup* hintPopup;
    SceneRegistry* registry;
    ProgressFacade* progress;
    int32_t threshold;

    void Ctor() { threshold = 2; }
    void Start();
    System::Collections::IEnumerator* ShowHintLater();
    ZELKO_MANAGED_CLASS();
};
