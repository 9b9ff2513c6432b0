#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The five default texts of the text slots.
struct TextSlotDefaults : ManagedObject
{
    static constexpr int32_t kCount = 5;
    // IndexOutOfRangeException outside 0 to 4.
    static ManagedString* Get(int32_t index);
    ZELKO_MANAGED_CLASS();
};
