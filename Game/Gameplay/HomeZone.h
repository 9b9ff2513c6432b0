#pragma once
// BallChaser makes an actor follow the nearest ball inside its volume and HomeZone puts it back
// home.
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
