#pragma once
// Makes a level's explosive pieces, at its spawn point (with a fuse that ignites and throws the
// piece after fuseDelay) or at a given point, keeps them until each is forgotten and shows them on
// the explosive indicator. One per level, on the registry's breaker object; main thread.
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
