#pragma once
// StatePickup gives a ball state 5 or 4 and removes the whole pickup. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct StatePickup : ZelkoEngine::MonoBehaviour
{
    bool givesState5;
    SceneRegistry* registry;
    SoundEffects* sounds;
    bool initialized;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
