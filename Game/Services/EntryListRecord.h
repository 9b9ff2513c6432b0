#pragma once
// The game's saved records: plain data without behaviour, each stored by the save manager as one
// JSON object text under its own key. A new record has every number 0, every flag false and every
// reference null until the save manager fills it. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Game/Services/EntryRecord.h"

struct EntryListRecord : ManagedObject
{
    ManagedArrayOf<EntryRecord*>* Entries; // one per world
    ZELKO_MANAGED_CLASS();
};
