#pragma once
// Trigger props that push balls along their own forward axis: Launcher (always on, gives state 3),
// ThrowingLauncher (state 1; breaks pickups, throws actors; its light shows when it is on),
// SlowingLauncher (state 2; pushes pickups, slows actors) and StrongLauncher (a bigger push, no
// state). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct Launcher : ZelkoEngine::MonoBehaviour
{
    float force;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Ctor() { force = 500.0f; }
    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
