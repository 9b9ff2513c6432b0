#include "Tools/DataBuilder/ScriptEnumNames.h"
#include <cstring>
#include "Modules/JSON/JSONDocument.h"
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "Runtime/Scripting/ScriptFieldClassHelpers.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
// The class of the values a field holds (not the class that declares it).
ScriptingClassPtr FieldValueClass(ScriptingFieldPtr field) { return GetScriptingClassFromType(GetScriptingFieldType(field)); }

// The element class of an array class, or of a generic list through its items array; null for
// every other class.
ScriptingClassPtr CollectionElementClass(ScriptingClassPtr klass)
{
    if (ScriptingFieldPtr items = GetListItemsField(klass))
        klass = FieldValueClass(items);
    ScriptingTypePtr element = GetScriptingArrayElementType(klass);
    return element != nullptr ? GetScriptingClassFromType(element) : nullptr;
}

bool ResolveValue(ScriptingClassPtr klass, JSONValue& value, const core::string& path, core::string& error);

bool ResolveMembers(ScriptingClassPtr klass, JSONValue& object, const core::string& path, core::string& error)
{
    // By index: the non-const member iterators' comparison is ambiguous under C++20.
    for (rapidjson::SizeType i = 0; i < object.MemberCount(); ++i)
    {
        auto& member = object.MemberBegin()[i];
        const char* name = member.name.GetString();
        ScriptingFieldPtr field = FindScriptingFieldByName(klass, name);
        if (field == nullptr)
            continue; // the encoder reports a member the class does not store
        const core::string where = path.empty() ? core::string(name) : path + "." + name;
        if (!ResolveValue(FieldValueClass(field), member.value, where, error))
            return false;
    }
    return true;
}

bool ResolveEnumName(ScriptingClassPtr klass, JSONValue& value, const core::string& path, core::string& error)
{
    const char* text = value.GetString();
    core::string names;
    for (const ManagedEnumValue& named : klass->enumValues)
    {
        if (std::strcmp(named.name, text) == 0)
        {
            value.SetInt64(named.value);
            return true;
        }
        names += names.empty() ? "" : ", ";
        names += named.name;
    }
    error = path + ": \"" + text + "\" is no value of " + GetScriptingClassName(klass) + " (" + names + ")";
    return false;
}

bool ResolveValue(ScriptingClassPtr klass, JSONValue& value, const core::string& path, core::string& error)
{
    if (klass == nullptr)
        return true;
    if (IsScriptingClassEnum(klass))
        return !value.IsString() || ResolveEnumName(klass, value, path, error);
    if (value.IsArray())
    {
        ScriptingClassPtr element = CollectionElementClass(klass);
        if (element == nullptr)
            return true;
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            if (!ResolveValue(element, value[i], path + "[" + std::to_string(i).c_str() + "]", error))
                return false;
        return true;
    }
    // A record's members by name; a reference written as {"m_FileID", "m_PathID"} names no field of
    // the object class and is passed over.
    if (value.IsObject())
        return ResolveMembers(klass, value, path, error);
    return true;
}
}

bool ResolveScriptEnumNames(ScriptingClassPtr klass, JSONValue& fields, core::string& error)
{
    if (klass == nullptr || !fields.IsObject())
        return true;
    return ResolveMembers(klass, fields, core::string(), error);
}
