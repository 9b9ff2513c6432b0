#pragma once
// Makes the explosive pieces of a level, at its spawn point (a tie-break or a special entry of
// the ball sequence, with a fuse) or at a given point (for props, without one), keeps the list of
// the pieces it made until each is forgotten, and registers every piece with the explosive
// indicator. A fuse ignites its piece and throws it upwards after fuseDelay seconds, unless the
// piece is gone by then. One per level scene, on the registry's breaker object. Main thread.
#include "Game/Gameplay/GameRoutine.h"

struct ExplosiveBall;
struct ExplosiveIndicator;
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
    ExplosiveIndicator* indicator;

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

// The explosive ball of a piece: the component on its first child; raises when there is none.
ExplosiveBall* BallOfPiece(ZelkoEngine::GameObject* piece);
