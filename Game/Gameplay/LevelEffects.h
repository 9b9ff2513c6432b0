#pragma once
// The small level behaviours that props, pickups and goals call: EffectSpawner places
// short-lived effects (four free kinds and two that share one cooldown); ChildCounterA and
// ChildCounter count the pickups under the level's counted parent (the first also marks the
// stage's numbered items, the second grants a reward once all are taken); GoalCounter adds up
// the level's points and works out its target; SceneDecorations drops one of two prefabs with
// the level's chances; TagScanner hands the effect spawner and the points counter to the tagged
// pickups under it and counts for the results; ObjectToggler switches two lists of objects.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct BallSpawner;
struct CollectionReward;
struct CountDisplay;
struct LevelItemsRecord;
struct LevelResults;
struct LevelResultScreen;
struct PointsDisplay;
struct SceneRegistry;

struct EffectSpawner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* effectPrefab1;
    ZelkoEngine::GameObject* effectPrefab2;
    ZelkoEngine::GameObject* effectPrefab3;
    ZelkoEngine::GameObject* effectPrefab4;
    ZelkoEngine::GameObject* limitedPrefab1;
    ZelkoEngine::GameObject* limitedPrefab2;
    float effectLifetime;
    float limitCooldown;
    bool limitReady;

    void Ctor();
    void SpawnEffect1(float x, float y, float z) { Place(effectPrefab1, x, y, z); }
    void SpawnEffect2(float x, float y, float z) { Place(effectPrefab2, x, y, z); }
    void SpawnEffect3(float x, float y, float z) { Place(effectPrefab3, x, y, z); }
    void SpawnEffect4(float x, float y, float z) { Place(effectPrefab4, x, y, z); }
    void SpawnLimited1(float x, float y, float z) { PlaceLimited(limitedPrefab1, x, y, z); }
    void SpawnLimited2(float x, float y, float z) { PlaceLimited(limitedPrefab2, x, y, z); }
    System::Collections::IEnumerator* CooldownRoutine();

private:
    void Place(ZelkoEngine::GameObject* prefab, float x, float y, float z);
    void PlaceLimited(ZelkoEngine::GameObject* prefab, float x, float y, float z);

public:
    ZELKO_MANAGED_CLASS();
};

struct ChildCounterA : ZelkoEngine::MonoBehaviour
{
    int32_t total;
    int32_t count;
    CountDisplay* display;
    ZelkoEngine::GameObject* parent;
    SceneRegistry* registry;
    bool initialised;
    LevelResults* results;
    LevelItemsRecord* items;

    void Start() { Init(); }
    void Init();
    void Collect();
    // Items are numbered from 1; IndexOutOfRangeException outside the stage's items.
    bool IsItemCollected(int32_t item);
    void SetItemCollected(int32_t item, bool value);
    ZELKO_MANAGED_CLASS();
};

struct ChildCounter : ZelkoEngine::MonoBehaviour
{
    CollectionReward* reward;
    int32_t total;
    int32_t count;
    CountDisplay* display;
    ZelkoEngine::GameObject* parent;
    SceneRegistry* registry;

    void Start() { Init(); }
    void Init();
    void Collect();
    void CheckComplete();
    ZELKO_MANAGED_CLASS();
};

struct GoalCounter : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t PointsPerGoal = 100;
    static constexpr int32_t PointsPerItem = 10;
    static constexpr int32_t PointsPerBonus = 20;

    int32_t points;
    PointsDisplay* pointsDisplay;
    LevelResultScreen* resultScreen;
    SceneRegistry* registry;
    BallSpawner* spawner;
    int32_t taggedCount;
    int32_t targetPoints;
    int32_t bestPoints;
    LevelResults* results;

    void Start();
    void ComputeTarget();
    void AddGoalPoints() { AddPoints(PointsPerGoal); }
    void AddItemPoints() { AddPoints(PointsPerItem); }
    void AddBonusPoints() { AddPoints(PointsPerBonus); }
    int32_t GetPoints() { return points; }
    int32_t GetTargetPoints() { return targetPoints; }

private:
    void AddPoints(int32_t amount);

public:
    ZELKO_MANAGED_CLASS();
};

struct SceneDecorations : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* dropPrefabA;
    ZelkoEngine::GameObject* dropPrefabB;
    float chanceA;
    float chanceALastLevel;
    float chanceAOutside;
    float chanceB;
    float chanceBLastLevel;
    float chanceBOutside;
    float currentChanceA;
    float currentChanceB;

    void Ctor();
    ZelkoEngine::GameObject* TryDrop(float x, float y, float z);
    ZelkoEngine::GameObject* SpawnA(float x, float y, float z);
    ZelkoEngine::GameObject* SpawnB(float x, float y, float z);
    float GetChanceA();
    float GetChanceB();

private:
    // The two chances of the active scene's kind, without the world-1 rules.
    void PickChances(float& a, float& b);
    ZelkoEngine::GameObject* Drop(ZelkoEngine::GameObject* prefab, const char* name, float x, float y, float z);

public:
    ZELKO_MANAGED_CLASS();
};

struct TagScanner : ZelkoEngine::MonoBehaviour
{
    EffectSpawner* effects;
    GoalCounter* points;
    int32_t count;
    SceneRegistry* registry;

    void Awake();
    void Start();
    int32_t GetCount() { return count; }
    void Increment() { count += 1; }
    // Hands the effect spawner and points counter to the pickup on the object (the collectible
    // root's adoption of a spawned pickup).
    void Adopt(ZelkoEngine::GameObject* spawned);
    ZELKO_MANAGED_CLASS();
};

struct ObjectToggler : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::GameObject*>* objectsToActivate;
    ManagedArrayOf<ZelkoEngine::GameObject*>* objectsToDeactivate;

    void ActivateAll();
    void DeactivateAll();
    ZELKO_MANAGED_CLASS();
};
