#pragma once
// PrefabPicker the explosive piece prefabs and one special prefab. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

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
