#pragma once
// The saved list of world entries, one EntryRecord per world. Plain data the save manager stores
// as one JSON object; main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Game/Services/EntryRecord.h"

struct EntryListRecord : ManagedObject
{
    ManagedArrayOf<EntryRecord*>* Entries; // one per world
    ZELKO_MANAGED_CLASS();
};
