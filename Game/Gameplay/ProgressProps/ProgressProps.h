#pragma once
// What the props on saved progress share: the lookup of a once-flag by its member name.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct OnceFlags;

// Whether the once-flag of the member name (case-sensitive; an unknown name raises
// ArgumentException) is set.
bool IsOnceFlagSet(OnceFlags* flags, ManagedString* memberName);
