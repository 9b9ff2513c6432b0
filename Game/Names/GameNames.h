#pragma once
// The game's names as constants (GameNames::RegistryObjectName, ...) and the same names as one
// table for the data builder; both come from GameNames.inc. Constant data, any thread.
#include <cstddef>

namespace GameNames
{
#define ZELKO_GAME_NAME(KIND, IDENTIFIER, TEXT) inline constexpr char IDENTIFIER[] = TEXT;
#define ZELKO_GAME_NAME_IN(KIND, GROUP, IDENTIFIER, TEXT) namespace GROUP { inline constexpr char IDENTIFIER[] = TEXT; }
#include "Game/Names/GameNames.inc"
#undef ZELKO_GAME_NAME_IN
#undef ZELKO_GAME_NAME
}

enum GameNameKind
{
    kGameNameObject,
    kGameNameTag,
    kGameNameLayer,
    kGameNameScene,
    kGameNameSaveKey,
    kGameNameTweenKey,
    kGameNamePath,
    kGameNameStyle,
    kGameNameMessage
};

struct GameNameEntry
{
    GameNameKind kind;
    const char* identifier; // "Group::Identifier" for a name of a group
    const char* text;
};

// Every name in the table's order.
const GameNameEntry* GetGameNameTable(size_t& count);
// The entry of an identifier ("RegistryObjectName", "SaveKey::Id"); null when the table has none.
const GameNameEntry* FindGameName(const char* identifier);
