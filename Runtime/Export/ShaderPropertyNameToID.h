#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

// The shader property ID of a managed property name: -1 for a null string, else the interned ID
// (registered on first use). Any thread that may read managed strings.
int ShaderPropertyNameToID(ScriptingStringPtr name);
