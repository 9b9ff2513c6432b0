#pragma once
// The player's saved profile entries in a scene. NamedEntryList keeps the working copy (from the
// progress facade), adds and removes entries by name with a popup for each, and saves the list back
// once it has changed. SlotSpawnerCleaner shows each entry as a prop in a random free slot of the
// slot pool with a label beside it, in the order of the entries, and adopts the session state's
// pending entries once they arrive. SlotSpawner shows one random entry at its own place. Entry
// fields: Text1 the name (the key), Text2 the shown text, Value1 style and kind, Value2 the prop
// prefab (0 A, otherwise B), Value3 and Value4 the label's numbers. Main thread.
#include "Game/Gameplay/SlotContent.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

struct SlotContentList : ManagedList<SlotContent*>
{
    static SlotContentList* New();
    ZELKO_MANAGED_CLASS();
};
