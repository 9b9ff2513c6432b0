#pragma once
// The least of the class library's composite formatting: "{0}", "{1}", ... replaced by the
// string forms of the array's items ("{{" and "}}" stand for braces), with no format provider.
// String forms: strings as they are, integers in decimal, floats with seven significant digits
// ("1", "0.5", "1E-05", "Infinity", "NaN"), booleans "True"/"False", null as the empty text, any
// other object through its registered parameterless ToString, else its class's full name.
// A null format raises ArgumentNullException; a malformed item or an index beyond the array
// raises FormatException. Any attached thread.
#include "Platform/ManagedRuntime/ManagedObject.h"

ManagedString* FormatManagedComposite(ManagedString* format, ManagedArray* arguments);
ManagedString* ManagedObjectToString(ManagedObject* object);
