#pragma once
// The five saved text slots (the links screen reads them). Plain data the save manager stores as
// one JSON object; main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct TextSlotsRecord : ManagedObject
{
    ManagedString* Slot1;
    ManagedString* Slot2;
    ManagedString* Slot3;
    ManagedString* Slot4;
    ManagedString* Slot5;
    ZELKO_MANAGED_CLASS();
};
