#pragma once
// Questions the serialization of script fields asks about managed classes and fields: the
// generic collections it recognises, where a list keeps its items, and the refusal text for an
// enum it cannot store. Any thread attached to the domain.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// A closed List`1 or Dictionary`2 of the class library's core image.
bool IsGenericListClass(ScriptingClassPtr klass);
bool IsGenericDictionaryClass(ScriptingClassPtr klass);
// The backing array of a generic list: its first declared field at offset 16; null otherwise.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'" for the field's enum type (the
// element type of an array or list field), the field and its declaring class.
core::string FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field);
