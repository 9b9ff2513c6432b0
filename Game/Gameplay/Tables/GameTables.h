#pragma once
// The game's fixed tables the services read: the scene names, the default text slots and the two
// flag enumerations whose member names name the saved flag records' members. Constant data.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// One flag per item of the theme list; the saved named-flags record holds one flag per member. The
// reward spawner reads flags 6 and 8 and the collected-item spawner flag 10, so there are at least 11.
enum class NamedFlagId : int32_t
{
    Classic,
    Stone,
    Wood,
    Glass,
    Metal,
    Ice,
    Lava,
    Gold,
    Crystal,
    Marble,
    Star
};

ZELKO_DECLARE_MANAGED_ENUM(NamedFlagId);

// The flags that are set once and stay set: shown hints and screens, and the completion bonus of
// each world (WorldBonus1 also stands for any world number outside 2 to 7).
enum class OnceFlagId : int32_t
{
    RewardShown,
    FirstHintShown,
    ShopHintShown,
    WorldBonus1,
    WorldBonus2,
    WorldBonus3,
    WorldBonus4,
    WorldBonus5,
    WorldBonus6,
    WorldBonus7,
    MapHintShown,
    ProfileHintShown
};

ZELKO_DECLARE_MANAGED_ENUM(OnceFlagId);

inline constexpr int32_t kOnceFlagIdCount = 12;
