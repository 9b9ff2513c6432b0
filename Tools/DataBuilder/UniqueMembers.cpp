/*
 * Walks a JSON value depth first and stops at the first object found to name a member twice. The
 * whole recursion shares one path vector: each level pushes its step before descending and pops it
 * only on success, so after a failure the path still leads to the object at fault.
 */
#include "Tools/DataBuilder/UniqueMembers.h"
#include <string_view>
#include <unordered_set>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// One step from the checked value down to the object being looked at: a member name or an array
// position. Only formatted when a repeat is found.
struct PathStep
{
    const JSONValue* name;
    rapidjson::SizeType index;
};

// Names are joined with dots, positions follow without one: the steps objects, 0, fields give
// "objects[0].fields". An empty path gives an empty string, which Check words as the top-level
// object.
core::string DescribePath(const std::vector<PathStep>& path)
{
    core::string where;
    for (const PathStep& step : path)
    {
        if (step.name != nullptr)
        {
            if (!where.empty())
                where += ".";
            where.append(step.name->GetString(), step.name->GetStringLength());
        }
        else
            where += Format("[%u]", unsigned(step.index));
    }
    return where;
}

bool Check(const JSONValue& value, std::vector<PathStep>& path, core::string& error)
{
    if (value.IsArray())
    {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        {
            path.push_back(PathStep{nullptr, i});
            if (!Check(value[i], path, error))
                return false;
            path.pop_back();
        }
        return true;
    }
    if (!value.IsObject())
        return true;
    // A set rather than pairwise compares: a large generated object must not cost its square.
    std::unordered_set<std::string_view> seen;
    seen.reserve(value.MemberCount());
    for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        // The explicit length keeps a name with a zero byte whole. The view borrows the value's
        // characters, which outlive the set.
        const std::string_view name(m->name.GetString(), m->name.GetStringLength());
        if (!seen.insert(name).second)
        {
            const core::string where = DescribePath(path);
            error = Format("%s names the member \"%s\" twice", where.empty() ? "the top-level object" : where.c_str(),
                           core::string(name.data(), name.size()).c_str());
            return false;
        }
    }
    // A second pass, so an object's own repeat is reported before one deeper inside it.
    for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        path.push_back(PathStep{&m->name, 0});
        if (!Check(m->value, path, error))
            return false;
        path.pop_back();
    }
    return true;
}
}

bool CheckUniqueMembers(const JSONValue& value, core::string& error)
{
    std::vector<PathStep> path;
    return Check(value, path, error);
}
