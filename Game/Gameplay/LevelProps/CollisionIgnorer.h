#pragma once
// Makes the physics ignore collisions between its object's collider and each live collider of its
// list, once at start. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct CollisionIgnorer : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Collider*>* colliders;

    void Start();
    ZELKO_MANAGED_CLASS();
};
