#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The count a key object hands to the fuse zone it sits in: how many balls the detonation makes.
struct FuseKey : ZelkoEngine::MonoBehaviour
{
    int32_t count;
    ZELKO_MANAGED_CLASS();
};
