#pragma once
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

// The JSON reader keeps every member of an object, so a source that names one member twice would
// apply both and the later would silently win. Every source of the builder passes this check
// after it parses. False when an object anywhere in value names a member twice; error then says
// where ("objects[0].fields") and which member. Names are compared byte for byte. One thread.
bool CheckUniqueMembers(const JSONValue& value, core::string& error);
