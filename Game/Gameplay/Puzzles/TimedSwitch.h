#pragma once
// A level switch that a ball turns on for duration seconds: while it is on, switchedBehaviour is
// enabled, the fill bar (when there is one) shows the time left, and target has been told; when
// the time runs out (one frame after the countdown reached 0) it turns itself off and tells target
// again. Every transition plays its clip on the object's animation component and sends target its
// message. A ball entering while the switch is on restarts the full duration. With a duration of 0
// or less the bar shows an empty fill, never a non-finite one. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct FillBarHud;
struct HintPopup;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
struct Collider;
}

struct TimedSwitch : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kStartsOff = 1;

    int32_t startMode; // 1: starts off; anything else: starts on
    ZelkoEngine::Behaviour* switchedBehaviour;
    float duration;
    ZelkoEngine::GameObject* target;
    FillBarHud* fillBar;
    HintPopup* hintPopup;
    bool off;
    float remaining;
    SceneRegistry* registry;
    SoundEffects* sound;

    void Ctor() { duration = 20.0f; }
    void Start();
    void StartOff();
    void StartOn();
    void Update();
    void RunOut();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void Activate();
    System::Collections::IEnumerator* RunOutLater();

    // The fill bar's share of the time left: 0 for a duration of 0 or less.
    static float FillOf(float remaining, float duration);
    ZELKO_MANAGED_CLASS();
};
