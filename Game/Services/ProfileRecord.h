#pragma once
// A saved profile entry: two texts and four numbers. Plain data the save manager stores as one
// JSON object; main thread.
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
