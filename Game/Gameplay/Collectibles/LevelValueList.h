#pragma once
// LevelValueList is a per-level list of numbers. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LevelValueList : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* values;
    // Level n from 1; IndexOutOfRangeException outside the list.
    int32_t GetValue(int32_t level);
    ZELKO_MANAGED_CLASS();
};
