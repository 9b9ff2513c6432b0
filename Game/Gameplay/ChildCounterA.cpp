/*
 * Shows how many objects have been collected and gives access to the collected flag of each
 * numbered item in the current level's record. Init gathers the registry, results, items and
 * display, and does its work only once. The flag methods call it themselves, while Collect relies
 * on it having run. The running count and the flags are separate: neither updates the other.
 */
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Menus/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelLostScreen.h"
#include "Game/Menus/LevelResultScreen.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Menus/CollectCounterScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void ChildCounterA::Init()
{
    // The flag is set on the last line, so an Init that raises halfway is run again in full by the
    // next call. Until one succeeds, the item methods raise as well, even when the items
    // themselves were found.
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    results = RequiredComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    parent = registry->GetCountedParentObject();
    // The record is fetched once and kept, so a different record becoming current later is not
    // picked up here.
    items = results->GetCurrentItems();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    total = parent->get_transform()->get_childCount();
    display = RequiredComponentOf<CollectCounterScreen>(SceneRegistry::FindCountDisplayObject());
    display->SetTotal(total);
    initialised = true;
}

// Does not call Init, so a call before it has run raises a null reference, with the count already
// increased.
void ChildCounterA::Collect()
{
    count += 1;
    if (display == nullptr)
        RaiseManagedNullReference();
    display->SetFound(count);
}

namespace
{
// Returns a reference to the slot itself, so one set of checks serves both reading and writing.
bool& ItemFlag(LevelItemsRecord* items, int32_t item)
{
    if (items == nullptr || items->Collected == nullptr)
        RaiseManagedNullReference();
    // Item numbers start at 1 while the array starts at 0. With 10 flags, 1 to 10 are accepted and
    // item 1 uses slot 0; 0 and 11 raise.
    if (item < 1 || item > items->Collected->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return Item(items->Collected, item - 1);
}
}

bool ChildCounterA::IsItemCollected(int32_t item)
{
    // Makes the query usable by objects that start earlier than this one.
    Init();
    return ItemFlag(items, item);
}

void ChildCounterA::SetItemCollected(int32_t item, bool value)
{
    Init();
    // Writes straight into the array held by the level's record, with no copy in between. Nothing
    // is saved to storage by this call, and the count and display stay as they are.
    ItemFlag(items, item) = value;
}

ZELKO_BEGIN_MANAGED_CLASS(ChildCounterA, GAME_ASSEMBLY, "", "ChildCounterA", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_FIELD(display, kManagedFieldPrivate)
    ZELKO_FIELD(parent, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_FIELD(items, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
    ZELKO_METHOD(IsItemCollected, kManagedMethodPublic)
    ZELKO_METHOD(SetItemCollected, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
