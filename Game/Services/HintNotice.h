#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// A title and a description that the hint builder hands out; never saved.
struct HintNotice : ManagedObject
{
    ManagedString* Title;
    ManagedString* Description;
    ZELKO_MANAGED_CLASS();
};
