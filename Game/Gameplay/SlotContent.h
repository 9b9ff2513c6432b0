#pragma once
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"

// One shown entry: its prop, its label and the slot they stand in.
struct SlotContent : ManagedObject
{
    ZelkoEngine::GameObject* prop;
    ZelkoEngine::GameObject* label;
    int32_t slot;

    static SlotContent* New(ZelkoEngine::GameObject* prop, ZelkoEngine::GameObject* label, int32_t slot);
    ZELKO_MANAGED_CLASS();
};
