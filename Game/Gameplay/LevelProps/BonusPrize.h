#pragma once
// The bonus prize at a level's end, revealed by the leaving screens; its breaker's detonation at
// the prize target credits the reward. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
// ---- the bonus prize at a level's end: the leaving screens reveal it (outcome 1 for a lost
// level, 0 for a won one); the prize plays a sound, shows its object, turns the camera to its
// breaker (an exploding ball that pays out instead of making balls) and, 2 s later, readies,
// lights and throws the breaker. When the breaker detonates at the prize target it is awarded its
// count: count times the hint builder's reward for the outcome is credited, and the notify object
// is told. The look-ups of Start may find nothing; what Reveal and Award then need raises
// NullReferenceException there.
struct CameraRig;
struct ExplosiveBallVariant;
struct HintBuilder;
struct SoundEffects;

struct BonusPrize : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* prizeObject;
    ExplosiveBallVariant* breaker;
    ZelkoEngine::GameObject* notifyObject;
    SceneRegistry* registry;
    HintBuilder* points;
    SoundEffects* sounds;
    int32_t outcome; // 0 won, 1 lost
    CameraRig* cameraRig;
    bool revealed;

    void Start();
    void Update() {}
    void Reveal(int32_t revealedOutcome);
    void Award(int32_t count);
    int32_t GetOutcome() { return outcome; }
    ZELKO_MANAGED_CLASS();
};
