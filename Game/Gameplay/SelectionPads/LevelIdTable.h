#pragma once
// LevelIdTable maps pad numbers to level ids. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LevelIdTable : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* levelIds;
    // Entry pad - 1; IndexOutOfRangeException outside the list.
    int32_t GetLevelId(int32_t pad);
    ZELKO_MANAGED_CLASS();
};
