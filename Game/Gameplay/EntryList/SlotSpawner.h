#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
// SlotSpawner shows one random entry at its own place. Main thread.

struct ProfileRecord;
struct ProfileRecordList;
struct ProgressFacade;
struct SceneRegistry;

struct SlotSpawner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* propPrefabA;
    ZelkoEngine::GameObject* propPrefabB;
    ManagedArrayOf<ZelkoEngine::GameObject*>* labelPrefabs;
    SceneRegistry* registry;
    ProgressFacade* progress;
    ProfileRecordList* entries;

    void Start();
    void Update() {}
    void Show(ProfileRecord* entry);
    ZELKO_MANAGED_CLASS();
};
