#pragma once
// A lift: turns a special-state ball entering it back to normal and, while balls and the two
// tagged props stay inside, drives their vertical speed by a ping-pong of the game time. Main
// thread, in trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct VelocityChanger : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider*) {}
    ZELKO_MANAGED_CLASS();
};
