#pragma once
// BreakableBlock loses health to the impacts of boosted balls and goes, with effects, sound and
// points, below 0. Main thread.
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
