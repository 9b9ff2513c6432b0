#pragma once
// The small props of a level: CollectionReward pays out once every counted pickup is taken. Main
// thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Marks the first option flag (the reward was shown) when it is not set yet and counts grants.
struct CollectionReward : ZelkoEngine::MonoBehaviour
{
    int32_t grants;

    void Grant();
    ZELKO_MANAGED_CLASS();
};
