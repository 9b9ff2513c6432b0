#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// One shown entry: its prop, its label and the slot they stand in.
struct SlotContent : ManagedObject
{
    ZelkoEngine::GameObject* prop;
    ZelkoEngine::GameObject* label;
    int32_t slot;

    static SlotContent* New(ZelkoEngine::GameObject* prop, ZelkoEngine::GameObject* label, int32_t slot);
    ZELKO_MANAGED_CLASS();
};
