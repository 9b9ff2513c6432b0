/*
 * Gives out the game's scene names by index as new managed strings. Get hands the table to the
 * shared Entry helper, which checks the index before reading.
 */
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include <cstring>
#include "Game/Gameplay/Tables/TablesHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using namespace TablesHelpers;

namespace
{
// The order must match SceneEntry in the header: Get(3) is kLevel. A missing initialiser would
// leave a null entry, and Entry would take the length of a null pointer.
constexpr const char* kSceneNames[SceneNameTable::kCount] = {
    GameNames::SceneNames::Entry0, GameNames::SceneNames::Entry1, GameNames::SceneNames::Entry2,
    GameNames::SceneNames::Entry3, GameNames::SceneNames::Entry4, GameNames::SceneNames::Entry5,
    GameNames::SceneNames::Entry6, GameNames::SceneNames::Entry7, GameNames::SceneNames::Entry8,
    GameNames::SceneNames::Entry9, GameNames::SceneNames::Entry10, GameNames::SceneNames::Entry11,
    GameNames::SceneNames::Entry12, GameNames::SceneNames::Entry13};
}

ManagedString* SceneNameTable::Get(int32_t index)
{
    return Entry(kSceneNames, kCount, index);
}

ZELKO_BEGIN_MANAGED_CLASS(SceneNameTable, GAME_ASSEMBLY, "", "SceneNameTable", ManagedObject)
    ZELKO_METHOD(Get, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
