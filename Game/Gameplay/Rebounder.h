#pragma once
// The solid props balls strike: Rebounder and FlatRebounder speed up the ball that bounces off them
// (hard above a relative speed of 5, soft up to it) and jolt their own rotation through the tween
// kit, the flat kind also halving the ball's vertical speed. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collision;
}

struct Rebounder : ZelkoEngine::MonoBehaviour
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
