/*
 * Turns a material's readable JSON description into the fields of a stored material, and finds
 * shader sources by the name they give. MakeMaterialFields first refuses unknown members, then
 * checks and adds the plain members one after another, and last sends the texture, float and
 * colour maps through ReadProperties, which calls a reader for each entry and puts the map and
 * property name in front of its error. The number helpers leave the message empty when a value has
 * the wrong shape, so the reader that called them can word it. ListShaderSources builds a sorted
 * list that FindShaderSourceByName searches.
 */
#include "Tools/DataBuilder/MaterialSource.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"

namespace fs = std::filesystem;

namespace
{
// A number the player's float field holds: a double beyond the float range would be stored as
// an infinity. message says which when it is not.
bool ReadFloat(const JSONValue& value, float& out, core::string& message)
{
    // A value that is not a number returns false with message untouched; callers rely on that to
    // tell a wrong kind of value from one out of range.
    if (!value.IsNumber())
        return false;
    // The narrowing also rounds: 1e39 becomes an infinity and is refused below, while 1e-50
    // becomes 0 and is accepted.
    out = float(value.GetDouble());
    if (std::isfinite(out))
        return true;
    message = Format("%g is beyond the float range", value.GetDouble());
    return false;
}

// [n numbers] as float fields named by names.
bool ReadNumbers(const JSONValue& value, const char* const* names, int count, JSONValue& out, JSONAllocator& allocator,
                 core::string& message)
{
    // The count must match exactly, so a colour of three numbers is refused rather than given a
    // default alpha. message stays empty here.
    if (!value.IsArray() || int(value.Size()) != count)
        return false;
    out.SetObject();
    for (int i = 0; i < count; ++i)
    {
        float number = 0.0f;
        if (!ReadFloat(value[rapidjson::SizeType(i)], number, message))
            return false;
        // Names pair with numbers by position: [2, 3] read with the names x and y becomes {"x": 2,
        // "y": 3}. The name is copied into the allocator because it comes through a pointer, not a
        // literal.
        out.AddMember(JSONValue(names[i], allocator), JSONValue(number), allocator);
    }
    return true;
}

// Builds one map entry as {"first": name, "second": value}. RapidJSON moves a value that is added,
// so second is null in the caller afterwards and has to be a variable rather than a temporary.
JSONValue Pair(const char* name, JSONValue& second, JSONAllocator& allocator)
{
    JSONValue pair(rapidjson::kObjectType);
    pair.AddMember("first", JSONValue(name, allocator), allocator);
    pair.AddMember("second", second, allocator);
    return pair;
}

// The entries of one property map, in the source's order (the player orders them by name).
bool ReadProperties(const JSONValue& source, const char* member, JSONValue& out, JSONAllocator& allocator, core::string& error,
                    const std::function<bool(const char* name, const JSONValue& value, JSONValue& stored, core::string& error)>& read)
{
    // out becomes an array before the member is looked for, so a map the source leaves out is
    // stored as an empty array and not as null.
    out.SetArray();
    if (!source.HasMember(member))
        return true;
    const JSONValue& given = source[member];
    if (!given.IsObject())
    {
        error = Format("\"%s\" is an object of property names", member);
        return false;
    }
    for (JSONValue::ConstMemberIterator m = given.MemberBegin(); m != given.MemberEnd(); ++m)
    {
        const char* name = m->name.GetString();
        // Only the empty name is refused here. Names are not compared with each other, so each
        // member of the source object gives its own pair.
        if (name[0] == '\0')
        {
            error = Format("\"%s\": a property needs a name", member);
            return false;
        }
        JSONValue stored;
        if (!read(name, m->value, stored, error))
        {
            // The reader's text is wrapped with its place, for example "floats"."_Glossiness": a
            // float property is a number.
            error = Format("\"%s\".\"%s\": %s", member, name, error.c_str());
            return false;
        }
        out.PushBack(Pair(name, stored, allocator), allocator);
    }
    return true;
}
}

// Adds to fields as each member passes its check, so after a false return fields can already hold
// m_Shader and others and must not be used as a material. error should be empty on entry: the
// property readers put in their general wording only when nothing has been written to it. Strings
// taken from source are copied into allocator, so fields does not depend on source staying alive,
// only on the allocator.
bool MakeMaterialFields(const JSONValue& source, const MaterialSourceResolvers& resolve, JSONValue& fields, JSONAllocator& allocator,
                        core::string& error)
{
    static const char* const kMembers[] = {"shader", "keywords", "renderQueue", "textures", "floats", "colors",
                                           "tags", "disabledPasses", "instancing", "doubleSidedGI"};
    if (!source.IsObject())
    {
        error = "a material source is an object with \"shader\"";
        return false;
    }
    // Checked before anything is added, so a misspelt member such as "color" is an error instead
    // of being silently ignored.
    for (JSONValue::ConstMemberIterator m = source.MemberBegin(); m != source.MemberEnd(); ++m)
        if (std::none_of(std::begin(kMembers), std::end(kMembers), [&](const char* known) { return strcmp(known, m->name.GetString()) == 0; }))
        {
            error = Format("unknown member \"%s\" (a material gives shader, keywords, renderQueue, textures, floats, colors, tags, "
                           "disabledPasses, instancing and doubleSidedGI)",
                           m->name.GetString());
            return false;
        }
    // HasMember comes first because RapidJSON's operator[] asserts on a member that is not there;
    // the same order is kept for the optional members below.
    if (!source.HasMember("shader") || !source["shader"].IsString() || source["shader"].GetStringLength() == 0)
    {
        error = "\"shader\" names the material's shader (its source path or its name)";
        return false;
    }
    // The resolver fills a local value and words its own error; the value is then moved into
    // fields, which leaves shader null.
    JSONValue shader;
    if (!resolve.shader(source["shader"].GetString(), shader, error))
        return false;
    fields.AddMember("m_Shader", shader, allocator);

    if (source.HasMember("keywords"))
    {
        if (!source["keywords"].IsString())
        {
            error = "\"keywords\" is a string of names separated by spaces";
            return false;
        }
        fields.AddMember("m_ShaderKeywords", JSONValue(source["keywords"].GetString(), allocator), allocator);
    }
    if (source.HasMember("renderQueue"))
    {
        const JSONValue& queue = source["renderQueue"];
        // IsInt is false for a number written with a fraction, so 2000 is accepted but 2000.0 and
        // 5001 are refused. Without the member no m_CustomRenderQueue is added at all.
        if (!queue.IsInt() || queue.GetInt() < -1 || queue.GetInt() > 5000)
        {
            error = "\"renderQueue\" is -1 (the shader's) or a queue from 0 to 5000";
            return false;
        }
        fields.AddMember("m_CustomRenderQueue", JSONValue(queue.GetInt()), allocator);
    }

    // Both flags follow the same rule: absent adds no field, and anything but a JSON boolean is
    // refused, including 0 and 1.
    for (const auto& [member, field] : {std::pair<const char*, const char*>{"instancing", "m_EnableInstancingVariants"},
                                        std::pair<const char*, const char*>{"doubleSidedGI", "m_DoubleSidedGI"}})
    {
        if (!source.HasMember(member))
            continue;
        if (!source[member].IsBool())
        {
            error = Format("\"%s\" is true or false", member);
            return false;
        }
        fields.AddMember(JSONValue(field, allocator), JSONValue(source[member].GetBool()), allocator);
    }
    if (source.HasMember("tags"))
    {
        // Stored as the player reads them: pairs of tag and value, listed by tag name.
        const JSONValue& tags = source["tags"];
        if (!tags.IsObject())
        {
            error = "\"tags\" is an object of tag names and values";
            return false;
        }
        std::vector<std::pair<std::string, std::string> > pairs;
        for (JSONValue::ConstMemberIterator m = tags.MemberBegin(); m != tags.MemberEnd(); ++m)
        {
            // An empty tag name is refused, but an empty value is accepted.
            if (m->name.GetStringLength() == 0 || !m->value.IsString())
            {
                error = "\"tags\": a tag has a name and a string value";
                return false;
            }
            pairs.emplace_back(m->name.GetString(), m->value.GetString());
        }
        // Pairs compare by tag and then by value, byte by byte, so "Queue" is stored before
        // "RenderType" whatever order the source gives, and capitals come before small letters.
        std::sort(pairs.begin(), pairs.end());
        JSONValue stored(rapidjson::kArrayType);
        for (const auto& [tag, value] : pairs)
        {
            // Pair moves from its second argument, so the value needs a variable of its own.
            JSONValue second(value.c_str(), allocator);
            stored.PushBack(Pair(tag.c_str(), second, allocator), allocator);
        }
        fields.AddMember("stringTagMap", stored, allocator);
    }
    if (source.HasMember("disabledPasses"))
    {
        const JSONValue& passes = source["disabledPasses"];
        if (!passes.IsArray())
        {
            error = "\"disabledPasses\" is an array of light-mode names";
            return false;
        }
        // Unlike the tags, the passes keep the order of the source.
        JSONValue stored(rapidjson::kArrayType);
        for (const JSONValue& pass : passes.GetArray())
        {
            if (!pass.IsString() || pass.GetStringLength() == 0)
            {
                error = "\"disabledPasses\": a pass is its light-mode name";
                return false;
            }
            stored.PushBack(JSONValue(pass.GetString(), allocator), allocator);
        }
        fields.AddMember("disabledShaderPasses", stored, allocator);
    }

    static const char* const kXY[] = {"x", "y"};
    static const char* const kRGBA[] = {"r", "g", "b", "a"};
    JSONValue texEnvs, floats, colors;
    // The calls are joined by && so that the first failure stops the rest and its error is not
    // overwritten by a later map.
    const bool ok =
        ReadProperties(source, "textures", texEnvs, allocator, error,
                       [&](const char* name, const JSONValue& value, JSONValue& stored, core::string& message) {
                           stored.SetObject();
                           // Borrowed from source, never owned. The short form, a bare string,
                           // sets it here; the object form may set it below or leave it null.
                           const JSONValue* texture = value.IsString() ? &value : nullptr;
                           JSONValue scale(rapidjson::kArrayType), offset(rapidjson::kArrayType);
                           // Scale 1 and offset 0 are the defaults. They are built as arrays so
                           // that given and default values go through the same ReadNumbers check.
                           scale.PushBack(1, allocator).PushBack(1, allocator);
                           offset.PushBack(0, allocator).PushBack(0, allocator);
                           if (value.IsObject())
                           {
                               for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
                               {
                                   // "scale" and "offset" are copied as they come, whatever their
                                   // type, and judged by ReadNumbers after the loop. A deep copy
                                   // is needed because source is const and cannot be moved from.
                                   const char* key = m->name.GetString();
                                   if (strcmp(key, "texture") == 0)
                                   {
                                       if (!m->value.IsString())
                                       {
                                           message = "\"texture\" is a texture's source path";
                                           return false;
                                       }
                                       texture = &m->value;
                                   }
                                   else if (strcmp(key, "scale") == 0)
                                       scale.CopyFrom(m->value, allocator);
                                   else if (strcmp(key, "offset") == 0)
                                       offset.CopyFrom(m->value, allocator);
                                   else
                                   {
                                       message = Format("\"%s\" is no member of a texture (texture, scale, offset)", key);
                                       return false;
                                   }
                               }
                           }
                           else if (texture == nullptr)
                           {
                               // Reached for a number, boolean, array or null; a string has
                               // already set texture.
                               message = "a texture is its source path or {\"texture\", \"scale\", \"offset\"}";
                               return false;
                           }
                           // Starts as a zero reference, which is what gets stored when the object
                           // form gives no "texture": {"scale": [2, 2]} alone is valid.
                           JSONValue reference(rapidjson::kObjectType);
                           reference.AddMember("m_FileID", 0, allocator);
                           reference.AddMember("m_PathID", int64_t(0), allocator);
                           // The resolver also gets the field's path, "textures._MainTex" for a
                           // property named _MainTex. It is skipped when there is no texture to
                           // look up.
                           if (texture != nullptr && !resolve.texture(texture->GetString(), Format("textures.%s", name), reference, message))
                               return false;
                           JSONValue storedScale, storedOffset;
                           if (!ReadNumbers(scale, kXY, 2, storedScale, allocator, message) ||
                               !ReadNumbers(offset, kXY, 2, storedOffset, allocator, message))
                           {
                               // A range error from ReadFloat is kept as it is: a scale of [1e39,
                               // 1] reports the number, while [1] or ["a", 1] gets the general
                               // wording.
                               if (message.empty())
                                   message = "\"scale\" and \"offset\" are [x, y]";
                               return false;
                           }
                           stored.AddMember("m_Texture", reference, allocator);
                           stored.AddMember("m_Scale", storedScale, allocator);
                           stored.AddMember("m_Offset", storedOffset, allocator);
                           return true;
                       }) &&
        ReadProperties(source, "floats", floats, allocator, error,
                       [&](const char*, const JSONValue& value, JSONValue& stored, core::string& message) {
                           float number = 0.0f;
                           if (!ReadFloat(value, number, message))
                           {
                               if (message.empty())
                                   message = "a float property is a number";
                               return false;
                           }
                           // Stores the value after rounding to float, so 0.1 is kept as about
                           // 0.100000001, the number a float field can really hold.
                           stored.SetDouble(double(number));
                           return true;
                       }) &&
        ReadProperties(source, "colors", colors, allocator, error,
                       [&](const char*, const JSONValue& value, JSONValue& stored, core::string& message) {
                           // ReadNumbers builds stored directly as an object with r, g, b and a.
                           // Components are not limited to 0 to 1; they only have to be finite
                           // floats.
                           if (!ReadNumbers(value, kRGBA, 4, stored, allocator, message))
                           {
                               if (message.empty())
                                   message = "a colour is [r, g, b, a]";
                               return false;
                           }
                           return true;
                       });
    if (!ok)
        return false;
    // Added even when the source has no properties, with three empty arrays in it.
    JSONValue saved(rapidjson::kObjectType);
    saved.AddMember("m_TexEnvs", texEnvs, allocator);
    saved.AddMember("m_Floats", floats, allocator);
    saved.AddMember("m_Colors", colors, allocator);
    fields.AddMember("m_SavedProperties", saved, allocator);
    return true;
}

// Uses the error_code forms of the filesystem calls, so a folder that does not exist gives an
// empty list instead of an exception. The extension match is case-sensitive.
std::vector<NamedShaderSource> ListShaderSources(const core::string& folder)
{
    std::vector<fs::path> sources;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder.c_str(), error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == ".shader")
            sources.push_back(it->path());
    // Directory iteration has no defined order; sorting makes the list the same on each run and
    // settles which of two shaders with one name comes first.
    std::sort(sources.begin(), sources.end());
    std::vector<NamedShaderSource> named;
    for (const fs::path& path : sources)
    {
        std::string text;
        // A file that cannot be read, does not parse or has no string "name" is left out without
        // an error.
        if (!ReadWholeText(path.string(), text))
            continue;
        JSONDocument document;
        ParseJSON(document, text.c_str());
        // The order of the tests matters: HasMember may only be asked of an object.
        if (!document.HasParseError() && document.IsObject() && document.HasMember("name") && document["name"].IsString())
            named.push_back(NamedShaderSource{core::string(fs::relative(path, folder.c_str(), error).c_str()),
                                              core::string(document["name"].GetString())});
    }
    return named;
}

// Compares exactly, case included, and returns the first match, so with a list from
// ListShaderSources a shared name goes to the earliest path.
core::string FindShaderSourceByName(const std::vector<NamedShaderSource>& sources, const char* name)
{
    for (const NamedShaderSource& source : sources)
        if (strcmp(source.name.c_str(), name) == 0)
            return source.path;
    return core::string();
}
