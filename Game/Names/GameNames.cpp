/*
 * Builds one constant array from GameNames.inc by defining its two entry macros around the
 * include, and serves it whole or by identifier.
 */
#include "Game/Names/GameNames.h"
#include <cstring>

namespace
{
constexpr GameNameEntry kGameNames[] = {
#define ZELKO_GAME_NAME(KIND, IDENTIFIER, TEXT) {kGameName##KIND, #IDENTIFIER, TEXT},
#define ZELKO_GAME_NAME_IN(KIND, GROUP, IDENTIFIER, TEXT) {kGameName##KIND, #GROUP "::" #IDENTIFIER, TEXT},
#include "Game/Names/GameNames.inc"
#undef ZELKO_GAME_NAME_IN
#undef ZELKO_GAME_NAME
};
}

const GameNameEntry* GetGameNameTable(size_t& count)
{
    count = sizeof(kGameNames) / sizeof(kGameNames[0]);
    return kGameNames;
}

const GameNameEntry* FindGameName(const char* identifier)
{
    // Compares the exact text, group included; the returned pointer refers to the static array and
    // stays valid.
    for (const GameNameEntry& entry : kGameNames)
        if (strcmp(entry.identifier, identifier) == 0)
            return &entry;
    return nullptr;
}
