#pragma once
// The pickups and small props that dress a level: Collectible is knocked away for points by a hard
// or lit hit (and may leave an explosive piece or a drop behind). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner;
struct GoalCounter;
struct PieceBreaker;
struct SceneDecorations;
struct SceneRegistry;
struct SoundEffects;
struct TagScanner;
namespace ZelkoEngine
{
    struct Collision;
}

struct Collectible : ZelkoEngine::MonoBehaviour
{
    bool spawnsExplosive;
    int32_t impactThreshold;
    int32_t bigEffectThreshold;
    EffectSpawner* effects;
    GoalCounter* points;
    SoundEffects* sounds;
    PieceBreaker* breaker;
    TagScanner* scanner;
    SceneDecorations* decorations;
    ZelkoEngine::GameObject* linked;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    void Collect(float impact);
    void SetEffectSpawner(EffectSpawner* value) { effects = value; }
    void SetGoalCounter(GoalCounter* value) { points = value; }
    void SetLinked(ZelkoEngine::GameObject* value) { linked = value; }
    ZELKO_MANAGED_CLASS();
};
