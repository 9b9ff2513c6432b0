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

// One step of the field path from the fields object to a value: a member's name or an element's
// index, kept on the stack while the walk is below it. The path's text is made only for an error.
struct PathStep
{
    const PathStep* parent;
    const char* member; // null for an element
    rapidjson::SizeType index;
};

void AppendPath(const PathStep* step, core::string& out)
{
    if (step == nullptr)
        return;
    AppendPath(step->parent, out);
    if (step->member == nullptr)
        out += core::string("[") + std::to_string(step->index).c_str() + "]";
    else
    {
        if (!out.empty())
            out += ".";
        out += step->member;
    }
}

bool ResolveValue(ScriptingClassPtr klass, JSONValue& value, const PathStep* path, core::string& error);

bool ResolveMembers(ScriptingClassPtr klass, JSONValue& object, const PathStep* path, core::string& error)
{
    // By index: the non-const member iterators' comparison is ambiguous under C++20.
    for (rapidjson::SizeType i = 0; i < object.MemberCount(); ++i)
    {
        auto& member = object.MemberBegin()[i];
        const char* name = member.name.GetString();
        ScriptingFieldPtr field = FindScriptingFieldByName(klass, name);
        if (field == nullptr)
            continue; // the encoder reports a member the class does not store
        const PathStep step{path, name, 0};
        if (!ResolveValue(FieldValueClass(field), member.value, &step, error))
            return false;
    }
    return true;
}

bool ResolveEnumName(ScriptingClassPtr klass, JSONValue& value, const PathStep* path, core::string& error)
{
    const char* text = value.GetString();
    for (const ManagedEnumValue& named : klass->enumValues)
        if (std::strcmp(named.name, text) == 0)
        {
            value.SetInt64(named.value);
            return true;
        }
    core::string names;
    for (const ManagedEnumValue& named : klass->enumValues)
    {
        names += names.empty() ? "" : ", ";
        names += named.name;
    }
    error.clear();
    AppendPath(path, error);
    error += core::string(": \"") + text + "\" is no value of " + GetScriptingClassName(klass) + " (" + names + ")";
    return false;
}

bool ResolveValue(ScriptingClassPtr klass, JSONValue& value, const PathStep* path, core::string& error)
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
        {
            const PathStep step{path, nullptr, i};
            if (!ResolveValue(element, value[i], &step, error))
                return false;
        }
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
    return ResolveMembers(klass, fields, nullptr, error);
}
