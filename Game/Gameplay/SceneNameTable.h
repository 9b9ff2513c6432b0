#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The fourteen scene names of the game; entry 3 is the prefix of the level scenes.
struct SceneNameTable : ManagedObject
{
    static constexpr int32_t kCount = 14;
    static constexpr int32_t kLevelScenePrefix = 3;
    // IndexOutOfRangeException outside 0 to 13.
    static ManagedString* Get(int32_t index);
    ZELKO_MANAGED_CLASS();
};
