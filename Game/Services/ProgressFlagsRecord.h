#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// Stored enciphered, the three item arrays with it (records stored without them load with none
// owned: one entry per world for the first two, one per NamedFlagId member for the third).
// Rewards lives in memory only.
struct ProgressFlagsRecord : ManagedObject
{
    int32_t Balance;
    int32_t Rewards;
    int32_t StockA;
    int32_t StockB;
    ManagedArrayOf<bool>* WorldItemsA;
    ManagedArrayOf<bool>* WorldItemsB;
    ManagedArrayOf<bool>* NamedItems;
    ManagedArrayOf<bool>* Flags; // 5
    ZELKO_MANAGED_CLASS();
};
