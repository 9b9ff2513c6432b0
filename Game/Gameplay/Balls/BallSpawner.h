#pragma once
// The balls of a level: creates each from the prefab set in the order of the level's ball
// sequence, keeps the balls in play (entry 0 is the one the camera follows), replaces a stuck or
// lost ball in its place, and once the last ball of the sequence has left play decides the
// level from the score keeper: side A (the player's side) ahead finishes it, side B ahead fails
// it, a tie starts the tie-break piece. The outcome is decided once per level. The balls list
// holds only live balls of this spawner; a ball leaves the list before it is destroyed. One per
// level scene, on the registry's spawner object. Main thread.
#include "Game/Gameplay/GameObjectList.h"

struct CameraRig;
struct LevelHud;
struct LightPulse;
struct MatchController;
struct PieceBreaker;
struct PrefabSet;
struct RandomActivator;
struct SceneRegistry;
struct ScoreKeeper;
struct SoundEffects;
struct TimedNoticeScreen;

struct BallSpawner : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kRandomType = 5;
    static constexpr int32_t kSpecialType = 6;
    static constexpr float kOutcomeDelay = 7.0f;

    ZelkoEngine::GameObject* spawnPoint;
    ManagedArrayOf<int32_t>* ballSequence;
    GameObjectList* balls;
    float firstSpawnDelay;
    float nextBallDelay;
    float tieBreakDelay;
    float tieBreakFollowDelay;
    CameraRig* cameraRig;
    ScoreKeeper* scoreKeeper;
    PieceBreaker* pieceBreaker;
    SoundEffects* sounds;
    int32_t sequenceIndex;
    LevelHud* hud;
    TimedNoticeScreen* tieNotice;
    LightPulse* lightPulse;
    PrefabSet* prefabSet;
    SceneRegistry* registry;
    MatchController* matchController;
    RandomActivator* randomActivator;
    bool outcomeDecided;

    void Ctor();
    void Start();
    void Update() {}
    void Spawn(int32_t index, int32_t type, ZelkoEngine::Vector3 position, ZelkoEngine::Quaternion rotation);
    void SpawnNext(int32_t index);
    void SpawnNextAt(int32_t index, ZelkoEngine::Vector3 position, ZelkoEngine::Quaternion rotation);
    void Remove(ZelkoEngine::GameObject* ball);
    void Respawn(ZelkoEngine::GameObject* ball);
    void RespawnKeepingState(bool keepState, ZelkoEngine::GameObject* ball, ZelkoEngine::Vector3 position,
                             ZelkoEngine::Quaternion rotation);
    ZelkoEngine::GameObject* GetFirstBall();
    int32_t GetBallCount();
    void SpawnMany(int32_t count, int32_t type, float x, float y, float z);
    LevelHud* GetHud() { return hud; }
    int32_t GetSequenceLength();
    void FocusFirstBall();
    // Starts the fail, finish or tie-break routine; only the first call of a level does.
    void DecideOutcome();

    System::Collections::IEnumerator* CheckRemainingRoutine();
    System::Collections::IEnumerator* SpecialBallRoutine();
    System::Collections::IEnumerator* FirstSpawnRoutine();
    System::Collections::IEnumerator* FailRoutine();
    System::Collections::IEnumerator* FinishRoutine();
    System::Collections::IEnumerator* TieBreakRoutine();
    ZELKO_MANAGED_CLASS();
};
