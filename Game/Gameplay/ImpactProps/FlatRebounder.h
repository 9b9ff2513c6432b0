#pragma once
// A flat solid prop: speeds up the ball that bounces off it (hard above a relative speed of 5),
// halves its vertical speed and jolts its own rotation. Main thread, in the collision callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collision;
}

struct FlatRebounder : ZelkoEngine::MonoBehaviour
{
    float baseFactor;
    ZelkoEngine::Vector3 jolt;
    ZelkoEngine::Vector3 halfJolt;
    float speedFactor;
    bool disabled;
    SceneRegistry* registry;
    SoundEffects* sound;

    void Ctor();
    void Start();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    ZELKO_MANAGED_CLASS();
};
