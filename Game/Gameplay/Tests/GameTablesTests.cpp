// The game's fixed tables: scene names, default text slots and the flag enumerations.
#include <gtest/gtest.h>
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Tables/TextSlotDefaults.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

namespace
{
// Tells a rejected index from an accepted one: true only if the getter throws a
// ManagedExceptionThrow. Another exception type passes through and fails the test instead of
// counting as a rejection.
bool Raises(ManagedString* (*get)(int32_t), int32_t index)
{
    try
    {
        get(index);
        return false;
    }
    catch (const ManagedExceptionThrow&)
    {
        return true;
    }
}
}

TEST(GameTables, ScenesSlotsAndFlagEnumerations)
{
    EXPECT_EQ(ManagedStringToUtf8(SceneNameTable::Get(SceneNameTable::kLevelScenePrefix)), GameNames::SceneNames::Entry3);
    for (int32_t i = 0; i < SceneNameTable::kCount; ++i)
        EXPECT_EQ(ManagedStringToUtf8(SceneNameTable::Get(i)).find('-'), std::string::npos) << "the scene-name parser splits at '-'";
    // The two nearest indices outside the range: -1 below it, and the count itself, one past the
    // last valid index. A check written with <= instead of < would let the second one through.
    for (int32_t outside : {-1, SceneNameTable::kCount})
        EXPECT_TRUE(Raises(&SceneNameTable::Get, outside)) << outside;
    for (int32_t outside : {-1, TextSlotDefaults::kCount})
        EXPECT_TRUE(Raises(&TextSlotDefaults::Get, outside)) << outside;

    // The saved flag records name their members after these enumerations, so their counts and
    // names must match the declarations.
    EXPECT_EQ(ManagedClassOf<NamedFlagId>::Get()->enumValues.size(), size_t(kNamedFlagIdCount));
    EXPECT_EQ(ManagedClassOf<OnceFlagId>::Get()->enumValues.size(), size_t(kOnceFlagIdCount));
    EXPECT_EQ(ThemeList::EnumCount(), kNamedFlagIdCount);
    // Pinning both ends fixes the whole run: seven names from 3 to 9 leave no room for an inserted
    // or dropped flag between them.
    EXPECT_EQ(int32_t(OnceFlagId::WorldBonus1), 3) << "the world bonus flags are 3 to 9";
    EXPECT_EQ(int32_t(OnceFlagId::WorldBonus7), 9);
}
