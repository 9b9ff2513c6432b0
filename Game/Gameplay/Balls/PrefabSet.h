#pragma once
// What the level's spawners place: PrefabSet holds the ball prefabs by type and the type values
// random picks choose among. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PrefabSet : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::GameObject*>* prefabs;
    ManagedArrayOf<int32_t>* typeValues;

    void Start() {}
    void Update() {}
    ManagedArrayOf<ZelkoEngine::GameObject*>* GetPrefabs() { return prefabs; }
    // Whole list: any value, with mode 1 a drawn 1 becomes the last value; otherwise every value
    // but the last, with mode 1 a drawn 1 is drawn once more. IndexOutOfRangeException when
    // there are no values.
    int32_t PickRandomType(bool wholeList, int32_t mode);
    ZELKO_MANAGED_CLASS();
};
