#pragma once
// Shows its hint 1.5 s after start while the unlock counter is at most its threshold. Main
// thread, in a coroutine.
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
