/*
 * Turns a dotted field path into a kind and a byte offset once, so that later writes are a plain
 * store into the managed object. ResolveScriptFieldBinding walks the path part by part, using
 * FindScriptInstanceField for each name and adding up offsets while the parts stay inside inline
 * structs. WriteBoundScriptField then trusts the binding fully, so it must only get one that
 * resolved successfully, and data of the class it was resolved against.
 */
#include "Runtime/Animation/ScriptFieldBinding.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include <cstring>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
constexpr uint8_t kElementBoolean = 2;
constexpr uint8_t kElementSingle = 12;
constexpr uint8_t kElementDouble = 13;
constexpr uint8_t kElementValueType = 17;
constexpr uint16_t kFieldAttributeStatic = 0x10;
constexpr int32_t kObjectHeaderSize = 16;

int32_t SizeOfKind(int32_t kind)
{
    // Zero marks a kind that cannot be animated; the resolver rejects the path on it.
    switch (kind)
    {
        case kElementBoolean: return 1;
        case kElementSingle: return 4;
        case kElementDouble: return 8;
        default: return 0;
    }
}

}

ScriptingFieldPtr FindScriptInstanceField(ScriptingClassPtr klass, const char* name, size_t nameLength)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    // The search goes from the most derived class upwards, so a derived field hides a base field
    // of the same name.
    for (ScriptingClassPtr c = klass; c != nullptr; c = GetScriptingClassParent(c))
    {
        if (c == core.playableBehaviour || c == core.scriptableObject)
            break;
        fields.clear();
        GetScriptingClassFields(c, fields);
        for (size_t i = 0; i < fields.size(); ++i)
        {
            if ((GetScriptingFieldFlags(fields[i]) & kFieldAttributeStatic) != 0)
                continue;
            const char* fieldName = GetScriptingFieldName(fields[i]);
            // The name is a slice of the path without a terminator, so the lengths are compared
            // before the bytes.
            if (strlen(fieldName) == nameLength && memcmp(fieldName, name, nameLength) == 0)
                return fields[i];
        }
    }
    return nullptr;
}

bool ResolveScriptFieldBinding(const core::string& path, ScriptingObjectPtr object, ScriptFieldBinding& binding)
{
    if (object == nullptr)
        return false;
    const ScriptingClassPtr objectClass = GetScriptingObjectClass(object);
    ScriptingClassPtr klass = objectClass;
    int32_t offset = 0;
    bool insideStruct = false;
    const char* part = path.c_str();
    const char* const end = part + path.size();
    for (;;)
    {
        const char* dot = static_cast<const char*>(memchr(part, '.', size_t(end - part)));
        const char* partEnd = dot != nullptr ? dot : end;
        ScriptingFieldPtr field = FindScriptInstanceField(klass, part, size_t(partEnd - part));
        if (field == nullptr)
            return false;
        // Field offsets count the 16-byte object header even for a struct's fields, but an inline
        // struct has no header, so it is taken off below the first part. With "settings" at 24 and
        // "gain" reported at 20, the result is 24 + (20 - 16) = 28.
        offset += GetScriptingFieldOffset(field) - (insideStruct ? kObjectHeaderSize : 0);
        ScriptingTypePtr type = GetScriptingFieldType(field);
        if (dot == nullptr)
        {
            binding.kind = GetScriptingTypeKind(type);
            binding.offset = offset;
            // A float at offset 28 needs an instance size of at least 32. The size checked is that
            // of the outermost object's class, because klass may by now be a nested struct.
            const int32_t size = SizeOfKind(binding.kind);
            if (size == 0)
                return false;
            // A binding is written every frame without further checks: it must stay inside the object.
            return offset >= kObjectHeaderSize && offset + size <= GetScriptingClassInstanceSize(objectClass);
        }
        // Only a struct lies inline; the field of a referenced object is in another object.
        ScriptingClassPtr fieldClass = GetScriptingClassFromType(type);
        if (GetScriptingTypeKind(type) != kElementValueType || fieldClass == nullptr || !IsScriptingClassValueType(fieldClass))
            return false;
        klass = fieldClass;
        insideStruct = true;
        part = dot + 1;
    }
}

void WriteBoundScriptField(const ScriptFieldBinding& binding, void* data, float value)
{
    // Nothing is checked here: the offset counts from the object's start, header included.
    char* at = static_cast<char*>(data) + binding.offset;
    switch (binding.kind)
    {
        case kElementSingle:
            memcpy(at, &value, sizeof(value));
            break;
        case kElementDouble:
        {
            const double wide = value;
            memcpy(at, &wide, sizeof(wide));
            break;
        }
        case kElementBoolean:
            *reinterpret_cast<uint8_t*>(at) = CurveValueToBool(value) ? 1 : 0;
            break;
        default:
            break;
    }
}

bool IsFloatBinding(const ScriptFieldBinding& binding)
{
    return binding.kind == kElementSingle || binding.kind == kElementDouble;
}

bool IsBoolBinding(const ScriptFieldBinding& binding)
{
    return binding.kind == kElementBoolean;
}
