/*
 * Recognises generic list and dictionary classes, finds the array field inside a list, and builds
 * the error text for fields of an unsupported enum type. The message code uses the list and array
 * helpers to reach the element type.
 */
#include "Runtime/Scripting/ScriptFieldClassHelpers.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The items field is recognised by this offset, not by its name, so it must match the list's
// managed layout.
constexpr int32_t kListItemsFieldOffset = 16;
constexpr uint8_t kOneDimensionalArrayKind = 29;

// Null in gives null out, so calls can be nested without checks between them.
ScriptingClassPtr ArrayElementClass(ScriptingClassPtr arrayClass)
{
    ScriptingTypePtr element = arrayClass != nullptr ? GetScriptingArrayElementType(arrayClass) : nullptr;
    return element != nullptr ? GetScriptingClassFromType(element) : nullptr;
}
}

bool IsGenericListClass(ScriptingClassPtr klass)
{
    return klass != nullptr && IsScriptingClassGenericList(klass);
}

bool IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    return klass != nullptr && IsScriptingClassGenericDictionary(klass);
}

ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericListClass(klass))
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    GetScriptingClassFields(klass, fields);
    for (ScriptingFieldPtr field : fields)
        if (GetScriptingFieldOffset(field) == kListItemsFieldOffset)
            return field;
    return nullptr;
}

core::string FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field)
{
    ScriptingTypePtr type = GetScriptingFieldType(field);
    // For an enum E, a field of type E[] is unwrapped once, and a List<E> goes through its items
    // field E[] to E; a plain E stays as it is.
    ScriptingClassPtr klass = GetScriptingClassFromType(type);
    if (GetScriptingTypeKind(type) == kOneDimensionalArrayKind)
        klass = ArrayElementClass(klass);
    else if (ScriptingFieldPtr items = GetListItemsField(klass))
        klass = ArrayElementClass(GetScriptingClassFromType(GetScriptingFieldType(items)));
    char* typeName = klass != nullptr ? GetScriptingTypeName(GetScriptingTypeOfClass(klass)) : nullptr;
    core::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName != nullptr ? typeName : "",
                                  GetScriptingFieldName(field), GetScriptingClassName(GetScriptingFieldClass(field)));
    // Freed only after Format has used the name.
    FreeScriptingMemory(typeName);
    return message;
}
