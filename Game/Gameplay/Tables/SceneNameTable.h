#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The fourteen scene names of the game; entry 3 is the prefix of the level scenes.
struct SceneNameTable : ManagedObject
{
    static constexpr int32_t kCount = 14;
    // The entries by the scene they name (GameNames::SceneNames); the world, level and item
    // entries are the prefixes of their numbered scenes.
    enum SceneEntry : int32_t
    {
        kMainMenu,
        kHub,
        kWorld,
        kLevel,
        kItem,
        kIntroduction,
        kSettings,
        kShop,
        kAchievements,
        kInformation,
        kProfiles,
        kResults,
        kCredits,
        kBonusWorld
    };
    static_assert(kBonusWorld + 1 == kCount, "one entry a scene name");
    static constexpr int32_t kLevelScenePrefix = kLevel;
    // IndexOutOfRangeException outside 0 to 13.
    static ManagedString* Get(int32_t index);
    ZELKO_MANAGED_CLASS();
};
