#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ProfileRecord;

// The label's reference to the entry it shows.
struct EntryLabel : ZelkoEngine::MonoBehaviour
{
    ProfileRecord* entry;
    ZELKO_MANAGED_CLASS();
};
