#pragma once
// Between two balls the spawner asks RandomActivator whether something special happens: with a
// small chance (scaled by how many saved profile entries the player has) one registered
// LaunchingSlotSpawner at random shows one of the entries as a prop at its anchor, plays a short
// timed show and launches a prop; four seconds later the camera turns to the activator, and the
// next ball waits 9 s longer. Each launcher and each entry is used at most once per level;
// nothing is saved. Main thread.
#include "Game/Gameplay/GameRoutine.h"

struct CameraRig;
struct LaunchingSlotSpawner;
struct ProfileRecord;
struct ProfileRecordList;
struct ProgressFacade;
struct RailStopMover;
struct SceneRegistry;
struct SoundEffects;

struct LaunchingSlotSpawnerList : ManagedList<LaunchingSlotSpawner*>
{
    ZELKO_MANAGED_CLASS();
};

struct RandomActivator : ZelkoEngine::MonoBehaviour
{
    static constexpr float kExtraDelay = 9.0f;
    static constexpr float kCameraDelay = 4.0f;

    float chance;
    ZelkoEngine::GameObject* propPrefabA;
    ZelkoEngine::GameObject* propPrefabB;
    ManagedArrayOf<ZelkoEngine::GameObject*>* effectPrefabs;
    ManagedArrayOf<ZelkoEngine::GameObject*>* launchPrefabs;
    SceneRegistry* registry;
    ProgressFacade* progress;
    int32_t initialEntryCount;
    ProfileRecordList* entries;
    LaunchingSlotSpawnerList* pool;
    bool initialised;
    CameraRig* cameraRig;

    void Ctor() { chance = 0.05f; }
    void Start() { Init(); }
    void Init();
    void Register(LaunchingSlotSpawner* launcher);
    // 0 when nothing happened, 9 when a launcher was activated.
    float TryActivate();
    ProfileRecord* TakeEntry();
    ZelkoEngine::GameObject* GetPropPrefabA() { return propPrefabA; }
    ZelkoEngine::GameObject* GetPropPrefabB() { return propPrefabB; }
    ZelkoEngine::GameObject* PickEffectPrefab();
    ZelkoEngine::GameObject* PickLaunchPrefab();
    void FocusCamera(ZelkoEngine::GameObject* object);
    ZELKO_MANAGED_CLASS();
};

// The figure of an entry's prop: shown with the entry's kind.
struct EntryFigure : ZelkoEngine::MonoBehaviour
{
    bool figureEnabled;
    int32_t kind;
    ZELKO_MANAGED_CLASS();
};

// Moves its object between the numbered stops of a kit path: stop n is the fraction n x step,
// reached in the time at index n - 1 of its list (2 s without one).
struct RailStopMover : ZelkoEngine::MonoBehaviour
{
    ManagedString* pathName;
    ManagedString* tweenName;
    ManagedArrayOf<float>* stopTimes;
    float step;
    float percent;

    void Update();
    void GoToStop(int32_t stop);
    void SetPercent(float value) { percent = value; }
    ZELKO_MANAGED_CLASS();
};

struct LaunchingSlotSpawner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* anchor;
    ManagedArrayOf<ZelkoEngine::GameObject*>* labelPrefabs;
    SceneRegistry* registry;
    RandomActivator* activator;
    SoundEffects* sounds;
    RailStopMover* anchorRail;

    void Start();
    ZelkoEngine::GameObject* Activate();
    ZelkoEngine::GameObject* ShowEntry(ProfileRecord* entry);
    void SpawnEffect();
    void Launch();
    ZELKO_MANAGED_CLASS();
};
