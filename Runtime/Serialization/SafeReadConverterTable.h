#pragma once
#include "Runtime/Serialization/SafeReadTransfer.h"

// The process-wide table of numeric conversions from a stored type name to a wanted one, ordered
// by the two names. Filled once at start-up (Build) and only looked up afterwards; no lock.
// After Cleanup the table stays empty.
class SafeReadConverterTable
{
public:
    static void Build();
    static void Cleanup();
    // The converter for (stored, wanted), or null.
    static SafeReadConverter Find(const char* storedType, const char* wantedType);
};
