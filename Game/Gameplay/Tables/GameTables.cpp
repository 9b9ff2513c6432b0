/*
 * Registers the two flag enumerations with the managed runtime, pairing the text name of each
 * member with its native value. The lists are kept by hand beside the enums in the header, so the
 * two places have to change together.
 */
#include "Game/Gameplay/Tables/GameTables.h"
#include <cstring>
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

// The values count up from 0, so Lava is 6, Crystal 8 and Star 10. A member put in the middle
// would shift the numbers after it, which are also read as plain numbers; a new one also needs
// kNamedFlagIdCount in ThemeList.h raised.
ZELKO_BEGIN_MANAGED_ENUM(NamedFlagId, GAME_ASSEMBLY, "", "NamedFlagId")
    ZELKO_ENUM_VALUE("Classic", NamedFlagId::Classic)
    ZELKO_ENUM_VALUE("Stone", NamedFlagId::Stone)
    ZELKO_ENUM_VALUE("Wood", NamedFlagId::Wood)
    ZELKO_ENUM_VALUE("Glass", NamedFlagId::Glass)
    ZELKO_ENUM_VALUE("Metal", NamedFlagId::Metal)
    ZELKO_ENUM_VALUE("Ice", NamedFlagId::Ice)
    ZELKO_ENUM_VALUE("Lava", NamedFlagId::Lava)
    ZELKO_ENUM_VALUE("Gold", NamedFlagId::Gold)
    ZELKO_ENUM_VALUE("Crystal", NamedFlagId::Crystal)
    ZELKO_ENUM_VALUE("Marble", NamedFlagId::Marble)
    ZELKO_ENUM_VALUE("Star", NamedFlagId::Star)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(OnceFlagId, GAME_ASSEMBLY, "", "OnceFlagId")
    ZELKO_ENUM_VALUE("RewardShown", OnceFlagId::RewardShown)
    ZELKO_ENUM_VALUE("FirstHintShown", OnceFlagId::FirstHintShown)
    ZELKO_ENUM_VALUE("ShopHintShown", OnceFlagId::ShopHintShown)
    ZELKO_ENUM_VALUE("WorldBonus1", OnceFlagId::WorldBonus1)
    ZELKO_ENUM_VALUE("WorldBonus2", OnceFlagId::WorldBonus2)
    ZELKO_ENUM_VALUE("WorldBonus3", OnceFlagId::WorldBonus3)
    ZELKO_ENUM_VALUE("WorldBonus4", OnceFlagId::WorldBonus4)
    ZELKO_ENUM_VALUE("WorldBonus5", OnceFlagId::WorldBonus5)
    ZELKO_ENUM_VALUE("WorldBonus6", OnceFlagId::WorldBonus6)
    ZELKO_ENUM_VALUE("WorldBonus7", OnceFlagId::WorldBonus7)
    ZELKO_ENUM_VALUE("MapHintShown", OnceFlagId::MapHintShown)
    ZELKO_ENUM_VALUE("ProfileHintShown", OnceFlagId::ProfileHintShown)
ZELKO_END_MANAGED_CLASS()
