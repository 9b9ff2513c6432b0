#pragma once
// The solid props balls strike: Rebounder and FlatRebounder speed up the ball that bounces off
// them (hard above a relative speed of 5, soft up to it) and jolt their own rotation through the
// tween kit, the flat kind also halving the ball's vertical speed; BreakableBlock loses health
// to the impacts of boosted balls and goes, with effects, sound and points, below 0. Each keeps
// the services it looks up at start. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner;
struct GoalCounter;
struct PieceBreaker;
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

struct BreakableBlock : ZelkoEngine::MonoBehaviour
{
    float baseHealth;
    ZelkoEngine::GameObject* hiddenObject;
    bool breakIntoPieces;
    int32_t damageThreshold;
    float health;
    SceneRegistry* registry;
    EffectSpawner* effects;
    GoalCounter* goalCounter;
    SoundEffects* sound;
    PieceBreaker* breaker;

    void Ctor();
    void Start();
    void Update() {}
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    void TakeDamage(float amount);
    void Shatter();
    ZELKO_MANAGED_CLASS();
};
