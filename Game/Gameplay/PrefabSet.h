#pragma once
// What the level's spawners place: PrefabSet holds the ball prefabs by type and the type values
// random picks choose among; PrefabPicker the explosive piece prefabs and one special prefab;
// SlotPool the numbered places (its children, named 0 to count - 1) handed out at random until
// given back. Random draws use the engine's generator. Scene data is never changed. Main thread.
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

struct SlotPool : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Transform*>* slots;
    bool initialised;
    System::Collections::Generic::Int32List* free;

    void Start() { Init(); }
    // Builds the slots once: slot n is the child named n; every child position starts free. A
    // name that is no number or out of range stops it with the parse or index error.
    void Init();
    void Update() {}
    // A random free slot, which leaves the free list; IndexOutOfRangeException when none is free.
    ZelkoEngine::Transform* TakeRandomSlot(int32_t& slot);
    ZelkoEngine::Transform* GetSlot(int32_t slot);
    // Gives a taken slot back; a number that is already free or names no slot is ignored.
    void ReleaseSlot(int32_t slot);
    ZELKO_MANAGED_CLASS();
};
