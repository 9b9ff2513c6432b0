#pragma once
// One of the counted pickups: a ball that touches it plays the coin sound, adds one to the level's
// ChildCounter and destroys the pickup. Main thread, in the trigger callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ChildCounter;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct CountedPickup : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ChildCounter* counter;
    SoundEffects* sounds;
    bool initialized;

    void Start();
    void Init();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
