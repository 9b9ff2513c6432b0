#pragma once
// The list of slot contents a SlotSpawnerCleaner fills.
#include "Game/Gameplay/EntryList/SlotContent.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

struct SlotContentList : ManagedList<SlotContent*>
{
    static SlotContentList* New();
    ZELKO_MANAGED_CLASS();
};
