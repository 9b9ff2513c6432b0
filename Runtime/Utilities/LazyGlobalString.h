#pragma once
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Utilities/CoreString.h"

// A process-wide engine string made empty (label String) by the initialize pass or by its first
// user, whichever comes first, and destroyed by the cleanup pass. Creation is serialised by the
// holder's spin lock; the string itself is the owner's to guard (main thread).
class LazyGlobalString : public LazyStaticObject<core::string>
{
public:
    LazyGlobalString(const char* areaName, const char* objectName) : LazyStaticObject<core::string>(kMemString, areaName, objectName) {}
    core::string& Get() { return GetOrCreate(); }
};
