/*
 * Counts collected pickups for a display and reads or sets the collected flags of the stage's
 * numbered items. Both halves rest on Init, which runs its lookups once: Start calls it, and so do
 * the item accessors, whichever comes first. Collect relies on it having run.
 */
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void ChildCounterA::Init()
{
    // The flag checked here is set only after the last lookup, so a run that raised is repeated
    // from the top by the next caller.
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    results = RequiredComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    parent = registry->GetCountedParentObject();
    items = results->GetCurrentItems();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    total = parent->get_transform()->get_childCount();
    display = RequiredComponentOf<CollectCounterScreen>(SceneRegistry::FindCountDisplayObject());
    display->SetTotal(total);
    initialised = true;
}

void ChildCounterA::Collect()
{
    count += 1;
    // Null here means that Init has not yet finished.
    if (display == nullptr)
        RaiseManagedNullReference();
    display->SetFound(count);
}

namespace
{
// Maps a 1-based item number to its array slot and returns a reference, which lets the setter
// assign through it. With 4 items, item 4 is index 3 and item 5 raises.
bool& ItemFlag(LevelItemsRecord* items, int32_t item)
{
    if (items == nullptr || items->Collected == nullptr)
        RaiseManagedNullReference();
    if (item < 1 || item > items->Collected->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return Item(items->Collected, item - 1);
}
}

bool ChildCounterA::IsItemCollected(int32_t item)
{
    Init();
    return ItemFlag(items, item);
}

void ChildCounterA::SetItemCollected(int32_t item, bool value)
{
    // Needed before the write, because items is null until Init has fetched the record.
    Init();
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
