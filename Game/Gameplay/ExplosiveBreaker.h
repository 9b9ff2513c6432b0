#pragma once
// An explosive piece, made by the piece breaker: a parent object whose first child carries the
// ExplosiveBall, a rigid body and an audio source, with its ExplosiveFuseZone trigger partner. At
// start the piece blasts nearby props away and grows to full size; it stays on its vertical line. A
// hard hit by a boosted ball, or an actor, ignites it; once ignited, a key object that stays in its
// fuse zone for the fuse time detonates it: the piece goes and balls appear in its place. A fused
// piece stands for an entry of the ball sequence: used up (detonated, or off the field), it makes
// the spawner go on. A piece detonates at most once. Main thread.
#include "Game/Gameplay/GameObjectList.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct ExplosiveBallHud;
struct MatchController;
struct PrefabPicker;
struct SceneRegistry;

struct PieceBreaker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* spawnPoint;
    GameObjectList* pieces;
    float fuseDelay;
    float minLift;
    float maxLift;
    float minSpin;
    float maxSpin;
    SceneRegistry* registry;
    PrefabPicker* prefabs;
    MatchController* matchController;
    ExplosiveBallHud* indicator;

    void Ctor();
    void Start();
    void Update() {}
    void SpawnAt(float x, float y, float z);
    ZelkoEngine::GameObject* SpawnRandom();
    ZelkoEngine::GameObject* SpawnSpecial();
    System::Collections::IEnumerator* FuseRoutine(ZelkoEngine::GameObject* piece);
    bool AnyMarked();
    bool Forget(ZelkoEngine::GameObject* piece);
    bool IsMatchRunning();

private:
    ZelkoEngine::GameObject* SpawnFused(ZelkoEngine::GameObject* prefab);
    ZelkoEngine::GameObject* Place(ZelkoEngine::GameObject* prefab, ZelkoEngine::Vector3 position);
    void Adopt(ZelkoEngine::GameObject* piece, int32_t kind);

public:
    ZELKO_MANAGED_CLASS();
};
