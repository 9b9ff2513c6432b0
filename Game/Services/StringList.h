#pragma once
// StringList is the class library's list of strings as the game's fields hold it: the placeholder
// replacements of a hint and the lines of a profile display. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"

struct StringList : ManagedList<ManagedString*>
{
    ZELKO_MANAGED_CLASS();
};
