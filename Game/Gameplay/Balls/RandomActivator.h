#pragma once
// Asked by the ball spawner between two balls: with a small chance one registered launcher shows
// an entry and launches, the camera turns to it 4 s later and the next ball waits 9 s more.
#include "Game/Gameplay/Balls/LaunchingSlotSpawnerList.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CameraRig;
struct ProfileRecord;
struct ProfileRecordList;
struct ProgressFacade;
struct SceneRegistry;
struct LaunchingSlotSpawner;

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
