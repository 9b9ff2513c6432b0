#pragma once
// The game's saved records: plain data without behaviour, each stored by the save manager as one
// JSON object text under its own key. A new record has every number 0, every flag false and every
// reference null until the save manager fills it. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct ProfileRecord : ManagedObject
{
    ManagedString* Text1;
    ManagedString* Text2;
    int32_t Value1;
    int32_t Value2;
    int32_t Value3;
    int32_t Value4;
    ZELKO_MANAGED_CLASS();
};
