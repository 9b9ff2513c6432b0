/*
 * Gives out the default texts of the slots by index, through the same checked Entry helper as the
 * scene names.
 */
#include "Game/Gameplay/Tables/TextSlotDefaults.h"
#include <cstring>
#include "Game/Gameplay/Tables/TablesHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using namespace TablesHelpers;

namespace
{
// The position is the slot number, so Get(1) gives "Ball"; reordering changes which slot gets
// which text.
constexpr const char* kTextSlotDefaults[TextSlotDefaults::kCount] = {"Player", "Ball", "Classic", "Easy", "On"};
}

ManagedString* TextSlotDefaults::Get(int32_t index)
{
    return Entry(kTextSlotDefaults, kCount, index);
}

ZELKO_BEGIN_MANAGED_CLASS(TextSlotDefaults, GAME_ASSEMBLY, "", "TextSlotDefaults", ManagedObject)
    ZELKO_METHOD(Get, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
