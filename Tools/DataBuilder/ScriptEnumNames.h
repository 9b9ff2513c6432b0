#pragma once
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// A script's enum fields may be written in a source by value name ("mood": "Angry") as well as by
// number. Walks fields, the JSON object of a script instance of class klass, beside the class's
// serialized fields (nested records, arrays and lists included) and replaces each string held where
// the field's type is an enum by the number of the value of that name (names compared byte for
// byte). Everything else is left for the stored-data encoder to check. False when a name is no
// value of its enum; error then names the field path, the text and the enum's values. One thread.
bool ResolveScriptEnumNames(ScriptingClassPtr klass, JSONValue& fields, core::string& error);
