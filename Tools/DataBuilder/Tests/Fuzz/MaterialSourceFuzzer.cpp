// The builder's reader of material sources over any text: a source it takes gives its shader and
// its saved properties, with only finite numbers and [x, y] or [r, g, b, a] records; a source it
// refuses gives a message. Shaders resolve by any name; a texture whose path starts with '!'
// does not resolve, so the refusal of a resolver is met as well.
#include <cmath>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Tools/DataBuilder/MaterialSource.h"

namespace
{
bool IsFiniteRecord(const JSONValue& record, int members)
{
    if (!record.IsObject() || int(record.MemberCount()) != members)
        return false;
    for (JSONValue::ConstMemberIterator m = record.MemberBegin(); m != record.MemberEnd(); ++m)
        if (!m->value.IsNumber() || !std::isfinite(m->value.GetDouble()))
            return false;
    return true;
}

bool IsWellFormed(const JSONValue& fields)
{
    if (!fields.HasMember("m_Shader") || !fields.HasMember("m_SavedProperties"))
        return false;
    const JSONValue& saved = fields["m_SavedProperties"];
    for (const char* member : {"m_TexEnvs", "m_Floats", "m_Colors"})
        if (!saved.HasMember(member) || !saved[member].IsArray())
            return false;
    for (const JSONValue& entry : saved["m_TexEnvs"].GetArray())
        if (!IsFiniteRecord(entry["second"]["m_Scale"], 2) || !IsFiniteRecord(entry["second"]["m_Offset"], 2))
            return false;
    for (const JSONValue& entry : saved["m_Floats"].GetArray())
        if (!entry["second"].IsNumber() || !std::isfinite(entry["second"].GetDouble()))
            return false;
    for (const JSONValue& entry : saved["m_Colors"].GetArray())
        if (!IsFiniteRecord(entry["second"], 4))
            return false;
    return true;
}

bool Resolve(const char* path, JSONValue& reference, JSONAllocator& allocator, core::string& error)
{
    if (path[0] == '!')
    {
        error = "not found";
        return false;
    }
    reference.SetObject();
    reference.AddMember("m_FileID", 1, allocator);
    reference.AddMember("m_PathID", int64_t(2), allocator);
    return true;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string text(reinterpret_cast<const char*>(data), size);
    JSONDocument source;
    ParseJSON(source, text.c_str());
    if (source.HasParseError())
        return 0;
    JSONDocument fields;
    fields.SetObject();
    JSONAllocator& allocator = fields.GetAllocator();
    MaterialSourceResolvers resolve;
    resolve.shader = [&](const char* shader, JSONValue& reference, core::string& error) { return Resolve(shader, reference, allocator, error); };
    resolve.texture = [&](const char* texture, const core::string&, JSONValue& reference, core::string& error) {
        return Resolve(texture, reference, allocator, error);
    };
    core::string error;
    const bool made = MakeMaterialFields(source, resolve, fields, allocator, error);
    if (made ? !IsWellFormed(fields) : error.empty())
        __builtin_trap();
    return 0;
}
