#pragma once
// The level select screen as far as the title menus need it: the unlock counter of the counters
// record it takes from the progress service at start. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CountersRecord;

struct LevelSelectScreen : ZelkoEngine::MonoBehaviour
{
    CountersRecord* counters;

    void Start();
    void Update() {}
    // A screen that has not started (or found no counters) raises NullReferenceException.
    int32_t GetUnlockCount();
    ZELKO_MANAGED_CLASS();
};
