#pragma once
// SlotPool the numbered places (its children, named 0 to count - 1) handed out at random until
// given back. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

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
