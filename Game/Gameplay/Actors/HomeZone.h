#pragma once
// An actor's home: sends its actor home when an actor enters. Main thread, in the trigger callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}
struct ActorController;

struct HomeZone : ZelkoEngine::MonoBehaviour
{
    ActorController* actor;

    void SetActor(ActorController* value) { actor = value; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
