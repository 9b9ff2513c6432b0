#pragma once
// What the level's spawners place: PrefabSet holds the ball prefabs by type and the type values
// random picks choose among; PrefabPicker the explosive piece prefabs and one special prefab.
// Random draws use the engine's generator. Scene data is never changed. Main thread.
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

struct PrefabPicker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* special;
    ManagedArrayOf<ZelkoEngine::GameObject*>* prefabs;

    void Start() {}
    void Update() {}
    ZelkoEngine::GameObject* PickRandom();
    ZelkoEngine::GameObject* GetSpecial() { return special; }
    ZELKO_MANAGED_CLASS();
};
