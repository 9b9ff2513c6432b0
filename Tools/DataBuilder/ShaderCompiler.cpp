/*
 * Turns a JSON shader source and the GLSL ES program texts it names into the stored fields of a
 * Shader. SourceReader checks the document and fills a SerializedShader, leaving one PassProgram
 * per pass with a program. VariantCompiler then runs the shader tools on each keyword variant,
 * writes one OpenGL ES and two Metal records for it and adds subprograms that point at those
 * records by index. ShaderCompiler::Compile drives these steps, compresses the records and merges
 * them into the fields the engine's writer gives. It first tries two stores under a fingerprint of
 * all inputs, so an unchanged shader skips the tools. Errors travel up as text, with each level
 * putting its own location in front.
 */
#include "Tools/DataBuilder/ShaderCompiler.h"
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecordWriter.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Tools/DataBuilder/BuildCache.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace fs = std::filesystem;

namespace
{
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two attempts. The first writes into a 512-byte buffer from a copy of the argument
// list, since vsnprintf uses up the list it is given. A result of 512 characters or more no longer
// fits with its terminator, so a second call formats it again from the untouched list. A
// formatting error, shown by a negative length, gives an empty string.
std::string Text(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char small[512];
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    std::string out;
    if (length >= 0 && size_t(length) < sizeof(small))
        out.assign(small, size_t(length));
    else if (length >= 0)
    {
        // One byte more than the text, because vsnprintf ends its output with a zero and would
        // otherwise drop the last character. For a length of 600 the string grows to 601 and is
        // then cut back to 600.
        out.resize(size_t(length) + 1);
        vsnprintf(out.data(), out.size(), format, arguments);
        out.resize(size_t(length));
    }
    va_end(arguments);
    return out;
}

// The record layout written: the newest the reader knows (texture dimension and multisampling
// packed into the flags word, the sampler index in the second word).
constexpr uint32_t kWrittenRecordVersion = kGpuProgramRecordPackedTexturesAfter + 1;
// Program types and shader compiler platforms of the two entries.
constexpr uint32_t kProgramTypeGLES3 = 4;
constexpr uint32_t kProgramTypeMetalVertex = 23;
constexpr uint32_t kProgramTypeMetalFragment = 24;
constexpr uint32_t kPlatformGLES3 = 9;
constexpr uint32_t kPlatformMetal = 14;
// Raise when the compiled fields of the same sources change form.
const char kShaderCompilerVersion[] = "1";

// ---------------------------------------------------------------- the vertex inputs

// The device's attribute names with their vertex channels and the input target each feeds
// (texture coordinates feed targets 13 and up, the texture-coordinate inputs of the runtime).
struct VertexInputName
{
    const char* name;
    int channel;
    // Used for OpenGL ES records only. Metal records take just the channel from this table and
    // work out the target from the attribute number in the Metal text.
    int target;
};
const VertexInputName kVertexInputs[] = {
    {"in_POSITION0", 0, 0},  {"in_NORMAL0", 1, 1},     {"in_TANGENT0", 2, 2},    {"in_COLOR0", 3, 3},
    {"in_TEXCOORD0", 4, 13}, {"in_TEXCOORD1", 5, 14},  {"in_TEXCOORD2", 6, 15},  {"in_TEXCOORD3", 7, 16},
    {"in_TEXCOORD4", 8, 17}, {"in_TEXCOORD5", 9, 18},  {"in_TEXCOORD6", 10, 19}, {"in_TEXCOORD7", 11, 20},
    {"in_BLENDWEIGHTS0", 12, 11}, {"in_BLENDINDICES0", 13, 12},
};

// A Metal channel's target names the stage-in attribute it feeds: target 13 is attribute 0, up to
// attribute 15 (the runtime's attribute targets).
constexpr uint32_t kMetalAttributeTargetFirst = 13;
// Attribute 15 is the last one accepted and gives target 13 + 15 = 28. FillMetalRecord refuses a
// higher number.
constexpr uint32_t kMetalAttributeTargetCount = 16;

// The match is exact, case and trailing digit included, so "in_TEXCOORD" without a digit isn't
// found. Both record fillers turn the null result into a build error that names the input.
const VertexInputName* FindVertexInput(const std::string& name)
{
    for (const VertexInputName& input : kVertexInputs)
        if (name == input.name)
            return &input;
    return nullptr;
}

// ---------------------------------------------------------------- what a record holds

struct RecordParameter
{
    std::string name;
    uint32_t type = 0;  // ShaderParamType
    uint32_t rows = 1;
    uint32_t columns = 1;
    bool matrix = false;
    // 0 stands for a single value. The OpenGL ES path also turns a reported size of 1 into 0, so
    // an array there has two or more elements.
    uint32_t arraySize = 0;
    // The byte offset of the value inside its block, not a position in the parameter list.
    uint32_t index = 0;
};

struct RecordBlock
{
    std::string name;
    uint32_t size = 0;
    std::vector<RecordParameter> parameters;
};

// The meaning of first and second depends on kind. Kind 0 is a texture: its texture slot, its
// sampler index, and flags holding the dimension shifted left by one. Kind 1 is a constant buffer,
// with its buffer slot in first. Kind 4 is the sampler that goes with a Metal texture, with the
// sampler index in both words.
struct RecordBinding
{
    std::string name;
    uint32_t kind = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t flags = 0;
};

struct ProgramRecord
{
    uint32_t programType = 0;
    std::vector<std::string> keywords;
    std::string code;
    // Pairs of vertex channel and input target, sorted by channel once the record is filled. A
    // Metal fragment record leaves the list empty.
    std::vector<std::pair<uint32_t, uint32_t> > channels;
    // Block 0 holds the loose parameters.
    std::vector<RecordBlock> blocks{RecordBlock()};
    std::vector<RecordBinding> bindings;
};

// Writes the record front to back: header, channels, blocks, bindings. Each list is preceded by
// its count and nothing in the stream marks where a field begins, so a word added, dropped or
// moved here shifts everything behind it. A change of layout has to go together with
// kWrittenRecordVersion.
std::vector<uint8_t> WriteRecord(const ProgramRecord& record)
{
    GpuProgramRecordWriter w;
    w.Header(kWrittenRecordVersion, record.programType, record.keywords, record.code);
    uint32_t sourceMap = 0;
    // One bit for each channel in use: channels 0, 1 and 4 give 1 + 2 + 16 = 0x13. The test
    // against 32 keeps the shift inside the word, as shifting a 32-bit value by 32 or more is
    // undefined in C++.
    for (const auto& channel : record.channels)
        sourceMap |= channel.first < 32 ? 1u << channel.first : 0u;
    w.Word(sourceMap).Word(uint32_t(record.channels.size()));
    for (const auto& channel : record.channels)
        w.Word(channel.first).Word(channel.second);
    w.Word(uint32_t(record.blocks.size()));
    for (const RecordBlock& block : record.blocks)
    {
        w.String(block.name).Word(block.size).Word(uint32_t(block.parameters.size()));
        for (const RecordParameter& p : block.parameters)
            w.Parameter(p.name, p.type, p.rows, p.columns, p.matrix, p.arraySize, p.index);
        w.Word(0);  // no structs
    }
    w.Word(uint32_t(record.bindings.size()));
    for (const RecordBinding& binding : record.bindings)
    {
        w.String(binding.name).Word(binding.kind).Word(binding.first).Word(binding.second);
        // Only texture bindings carry the flags word. The other kinds end after second, so the
        // length of a binding depends on its kind.
        if (binding.kind == 0)
            w.Word(binding.flags);
    }
    return w.Bytes();
}

// ---------------------------------------------------------------- GL types

struct GLTypeShape
{
    // The OpenGL constant for the type, as the validator prints it in its reflection. spirvName is
    // the same type as spirv-cross names it, so one row serves both record fillers.
    uint32_t glType;
    uint32_t paramType;
    uint32_t rows;
    uint32_t columns;
    bool matrix;
    const char* spirvName;
};
// A vector is one row with as many columns as it has components, so vec3 is 1 by 3. Only square
// matrices are listed: a uniform of type mat2x3 finds no row and stops the build with an error.
const GLTypeShape kGLTypes[] = {
    {0x1406, 0, 1, 1, false, "float"}, {0x8B50, 0, 1, 2, false, "vec2"},  {0x8B51, 0, 1, 3, false, "vec3"},
    {0x8B52, 0, 1, 4, false, "vec4"},  {0x8B5A, 0, 2, 2, true, "mat2"},   {0x8B5B, 0, 3, 3, true, "mat3"},
    {0x8B5C, 0, 4, 4, true, "mat4"},   {0x1404, 1, 1, 1, false, "int"},   {0x8B53, 1, 1, 2, false, "ivec2"},
    {0x8B54, 1, 1, 3, false, "ivec3"}, {0x8B55, 1, 1, 4, false, "ivec4"}, {0x8B56, 2, 1, 1, false, "bool"},
    {0x1405, 5, 1, 1, false, "uint"},  {0x8DC6, 5, 1, 2, false, "uvec2"}, {0x8DC7, 5, 1, 3, false, "uvec3"},
    {0x8DC8, 5, 1, 4, false, "uvec4"},
};

const GLTypeShape* FindGLType(uint32_t glType)
{
    for (const GLTypeShape& shape : kGLTypes)
        if (shape.glType == glType)
            return &shape;
    return nullptr;
}

const GLTypeShape* FindSpirvType(const std::string& name)
{
    for (const GLTypeShape& shape : kGLTypes)
        if (name == shape.spirvName)
            return &shape;
    return nullptr;
}

// Sampler types by GL type and by SPIR-V reflection name, with their texture dimension.
struct SamplerShape
{
    uint32_t glType;
    const char* spirvName;
    uint32_t dimension;
};
// A shadow sampler has the dimension of its plain form, since a record describes only the
// texture's shape. The dimension numbers agree with those the property reader gives for "2D",
// "3D", "Cube" and "2DArray".
const SamplerShape kSamplers[] = {
    {0x8B5E, "sampler2D", 2}, {0x8B5F, "sampler3D", 3}, {0x8B60, "samplerCube", 4}, {0x8DC1, "sampler2DArray", 5},
    {0x8B62, "sampler2DShadow", 2}, {0x8DC5, "samplerCubeShadow", 4},
};

// Each caller knows one of the two keys. The OpenGL ES side passes an empty name, which is left
// out of the comparison, and the Metal side passes type 0, which no row has. Null means the type
// is no listed sampler. For the OpenGL ES side that is the normal answer for a plain uniform.
const SamplerShape* FindSampler(uint32_t glType, const std::string& spirvName)
{
    for (const SamplerShape& shape : kSamplers)
        if (shape.glType == glType || (!spirvName.empty() && spirvName == shape.spirvName))
            return &shape;
    return nullptr;
}

void SetShape(RecordParameter& p, const GLTypeShape& shape)
{
    p.type = shape.paramType;
    p.rows = shape.rows;
    p.columns = shape.columns;
    p.matrix = shape.matrix;
}

// Bytes a value of the shape takes in a buffer of 16-byte rows.
uint32_t ValueSize(const RecordParameter& p)
{
    // A matrix takes one 16-byte row per column, and any scalar or vector takes a whole row. A
    // float is 16 bytes, a mat3 is 16 * 3 = 48, and a vec4 array of 5 is 16 * 5 = 80.
    const uint32_t rows = p.matrix ? p.columns : 1;
    const uint32_t elements = p.arraySize > 1 ? p.arraySize : 1;
    return 16 * rows * elements;
}

// ---------------------------------------------------------------- the validator's reflection

struct ReflectedItem
{
    std::string name;
    // The defaults stand when the validator's line lacks the field. An index of -1 means the
    // uniform belongs to no block.
    int64_t offset = -1;
    uint32_t type = 0;
    // For a uniform this is its number of array elements, for a block its size in bytes.
    uint32_t size = 1;
    int64_t index = -1;
};

struct Reflection
{
    std::vector<ReflectedItem> uniforms;
    std::vector<ReflectedItem> blocks;
    std::vector<ReflectedItem> inputs;
};

// "name: offset N, type HEX, size N, index N, ..." lines under their section titles.
Reflection ParseReflection(const std::string& text)
{
    Reflection reflection;
    // The list that item lines go into. It is null before the first known title and again after
    // any other line ending in a colon, so items of sections that aren't needed are passed over.
    std::vector<ReflectedItem>* section = nullptr;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The three known titles also end in a colon, so they have to be compared before the
        // general test for a title, which would otherwise switch their sections off.
        if (line == "Uniform reflection:")
            section = &reflection.uniforms;
        else if (line == "Uniform block reflection:")
            section = &reflection.blocks;
        else if (line == "Pipeline input reflection:")
            section = &reflection.inputs;
        else if (!line.empty() && line.back() == ':')
            section = nullptr;
        else if (section != nullptr)
        {
            // A line without this mark is a message or a blank line, not an item. As an example,
            // "_Tint: offset 16, type 8b52, size 1, index 0" becomes the name "_Tint" with offset
            // 16, type 0x8B52 (vec4), size 1 and index 0.
            const size_t colon = line.find(": offset ");
            if (colon == std::string::npos)
                continue;
            ReflectedItem item;
            item.name = line.substr(0, colon);
            // Looks for a key from the end of the name onwards, so the name itself can't be taken
            // for a field. When the key is missing, out keeps the value it came with. strtoll
            // stops at the comma that follows the number.
            auto field = [&](const char* key, int base, int64_t& out) {
                const size_t found = line.find(key, colon);
                if (found != std::string::npos)
                    out = strtoll(line.c_str() + found + strlen(key), nullptr, base);
            };
            int64_t type = 0, size = 1;
            field(": offset ", 10, item.offset);
            field(", type ", 16, type);
            field(", size ", 10, size);
            field(", index ", 10, item.index);
            item.type = uint32_t(type);
            item.size = uint32_t(size < 1 ? 1 : size);
            section->push_back(item);
        }
    }
    return reflection;
}

// ---------------------------------------------------------------- stages

const char* const kStageBlocks[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};

// Strips spaces, tabs and line feeds from both ends. Text made of nothing else becomes empty,
// which is how the stage checks recognise a missing stage.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

}

// Takes the five stage blocks out one after another, each from the text the one before has left.
// What remains belongs to all stages, such as the version line, the defines and shared functions,
// and is put in front of each stage that was found. The result is false when the program also has
// a geometry, hull or domain stage. A missing vertex or fragment stage shows only as an empty
// string, so the caller has to test for it.
bool SplitProgramStages(const std::string& program, std::string& vertex, std::string& fragment)
{
    core::string rest(program.c_str(), program.size());
    std::string stages[5];
    for (int i = 0; i < 5; ++i)
    {
        core::string left;
        const core::string stage = ExtractStageSource(kStageBlocks[i], rest, &left);
        stages[i] = std::string(stage.c_str(), stage.size());
        rest = left;
    }
    const std::string common(rest.c_str(), rest.size());
    // A stage shorter than three characters counts as missing and goes without the common text.
    // With that text in front it would look like a real stage, and the tests for empty stages
    // would pass over it.
    for (std::string& stage : stages)
        stage = Trim(stage.size() >= 3 ? common + stage : stage);
    vertex = stages[0];
    fragment = stages[1];
    return stages[2].empty() && stages[3].empty() && stages[4].empty();
}

namespace
{
// The program text of a variant: the pass's defines and the variant's keywords defined after the
// version line.
std::string VariantText(const std::string& program, const std::vector<std::string>& passDefines, const std::vector<std::string>& keywords)
{
    // GLSL ES wants the version directive ahead of everything but comments and white space, so the
    // defines go in after the first line break. SourceReader::Pass has already refused a text
    // without one. A pass with the define LIT and the variant FOG gets "#define LIT 1" and
    // "#define FOG 1" as its second and third lines.
    const size_t line = program.find('\n');
    std::string defines;
    for (const std::vector<std::string>* names : {&passDefines, &keywords})
        for (const std::string& name : *names)
            defines += "#define " + name + " 1\n";
    return program.substr(0, line + 1) + defines + program.substr(line + 1);
}

// ---------------------------------------------------------------- the source form

struct PassProgram
{
    // Positions in the form rather than a pointer to the pass: the pass is moved into its
    // subshader, and the subshader into the form, after this entry is made, so a pointer taken now
    // would no longer hold.
    size_t subShader = 0;
    size_t pass = 0;
    // The pass's place in the source, such as "subShaders[0].passes[1]", kept so that errors found
    // while compiling can name it.
    std::string where;
    std::string programPath;
    std::string text;
    // Defined in every variant before its keywords: one program text serves several shaders.
    std::vector<std::string> defines;
    // One keyword list per variant. There is at least one entry: a pass without keywords has a
    // single empty list and is compiled once.
    std::vector<std::vector<std::string> > variants;
};

// Walks the source document once, checks it and fills the form. Each reading method returns false
// at the first mistake, with the place and the reason in m_Error, and its callers pass the false
// on without touching the message. An object serves one source, because the declared properties
// gather in it.
class SourceReader
{
public:
    // The error text is held by reference. It has to outlive the reader and be empty at the start,
    // since Stencil tells from an empty text that nothing has been reported yet.
    SourceReader(const std::string& folder, std::string& error) : m_Folder(folder), m_Error(error) {}

    bool Read(const JSONValue& source, SerializedShader& form, std::vector<PassProgram>& programs)
    {
        if (!source.IsObject())
            return Fail("", "a shader source is a JSON object with \"name\" and \"subShaders\"");
        static const char* const kMembers[] = {"name", "properties", "subShaders", "fallback", "dependencies", "disableNoSubshadersMessage",
                                               "nonModifiableTextures", nullptr};
        if (!Members(source, "", kMembers))
            return false;
        if (!String(source, "name", "", form.m_Name, true))
            return false;
        // Properties come before the subshaders, because render states and the list of
        // non-modifiable textures may name a property and are checked against those read so far.
        // Read later, every such name would be refused as undeclared.
        if (source.HasMember("properties") && !Properties(source["properties"], form))
            return false;
        if (!source.HasMember("subShaders") || !source["subShaders"].IsArray() || source["subShaders"].Empty())
            return Fail("subShaders", "a shader has a list of one or more subshaders");
        const JSONValue& subShaders = source["subShaders"];
        for (rapidjson::SizeType s = 0; s < subShaders.Size(); ++s)
        {
            SerializedSubShader subShader;
            if (!SubShader(subShaders[s], Text("subShaders[%u]", s).c_str(), s, subShader, programs))
                return false;
            form.m_SubShaders.push_back(std::move(subShader));
        }
        if (!String(source, "fallback", "", form.m_FallbackName, false))
            return false;
        if (source.HasMember("dependencies"))
        {
            const JSONValue& dependencies = source["dependencies"];
            if (!dependencies.IsObject())
                return Fail("dependencies", "dependencies are {\"<role>\": \"<shader name>\"}");
            for (auto m = dependencies.MemberBegin(); m != dependencies.MemberEnd(); ++m)
            {
                if (!m->value.IsString())
                    return Fail(Text("dependencies.%s", m->name.GetString()), "a dependency names a shader");
                SerializedShaderDependency dependency;
                dependency.from = m->name.GetString();
                dependency.to = m->value.GetString();
                form.m_Dependencies.push_back(dependency);
            }
        }
        if (source.HasMember("disableNoSubshadersMessage"))
        {
            if (!source["disableNoSubshadersMessage"].IsBool())
                return Fail("disableNoSubshadersMessage", "true or false");
            form.m_DisableNoSubshadersMessage = source["disableNoSubshadersMessage"].GetBool();
        }
        // The entries are only checked here and don't go into the form. ShaderCompiler::Compile
        // copies them from the source document into the finished fields.
        if (source.HasMember("nonModifiableTextures"))
        {
            const JSONValue& textures = source["nonModifiableTextures"];
            if (!textures.IsObject())
                return Fail("nonModifiableTextures", "non-modifiable textures are {\"<property>\": \"<texture path>\"}");
            for (auto m = textures.MemberBegin(); m != textures.MemberEnd(); ++m)
            {
                if (!m->value.IsString())
                    return Fail(Text("nonModifiableTextures.%s", m->name.GetString()), "a texture is named by its content path");
                if (!HasProperty(m->name.GetString()))
                    return Fail(Text("nonModifiableTextures.%s", m->name.GetString()), "names no declared property");
            }
        }
        return true;
    }

private:
    // Returns false so that a caller can report and leave in one statement. An empty where gives
    // the message alone, for mistakes of the document as a whole.
    bool Fail(const std::string& where, const std::string& message)
    {
        m_Error = where.empty() ? message : where + ": " + message;
        return false;
    }

    // Refuses members outside the allowed list, so a misspelt name is reported rather than
    // ignored. The list ends with a null pointer, and the names gathered on the way go into the
    // message. The value has to be an object, which callers test first.
    bool Members(const JSONValue& value, const std::string& where, const char* const* allowed)
    {
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
        {
            bool known = false;
            std::string list;
            for (const char* const* name = allowed; *name != nullptr; ++name)
            {
                known = known || strcmp(*name, m->name.GetString()) == 0;
                list += list.empty() ? std::string(*name) : std::string(", ") + *name;
            }
            if (!known)
                return Fail(where, Text("unknown member \"%s\" (known: %s)", m->name.GetString(), list.c_str()));
        }
        return true;
    }

    // An optional text that is absent leaves out unchanged and counts as success, and one that is
    // present may be empty. A required text has to be there and hold at least one character.
    bool String(const JSONValue& value, const char* name, const std::string& where, core::string& out, bool required)
    {
        if (!value.HasMember(name))
            return required ? Fail(where, Text("\"%s\" is missing", name)) : true;
        if (!value[name].IsString() || (required && value[name].GetStringLength() == 0))
            return Fail(Join(where, name), "a text");
        out = value[name].GetString();
        return true;
    }

    static std::string Join(const std::string& where, const char* name) { return where.empty() ? std::string(name) : where + "." + name; }

    bool HasProperty(const char* name) const
    {
        for (const SerializedProperty& property : m_Properties)
            if (strcmp(property.m_Name.c_str(), name) == 0)
                return true;
        return false;
    }

    // Wants exactly count finite numbers. On failure the first elements of out may already be
    // written, which does no harm because the callers then give up the whole source.
    bool Numbers(const JSONValue& value, size_t count, float* out)
    {
        if (!value.IsArray() || value.Size() != count)
            return false;
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        {
            if (!value[i].IsNumber() || !std::isfinite(value[i].GetDouble()))
                return false;
            out[i] = float(value[i].GetDouble());
        }
        return true;
    }

    bool Properties(const JSONValue& list, SerializedShader& form)
    {
        if (!list.IsArray())
            return Fail("properties", "a list of properties");
        static const char* const kMembers[] = {"name", "description", "kind", "default", "range", "dimension", "flags", nullptr};
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            const std::string where = Text("properties[%u]", i);
            const JSONValue& p = list[i];
            if (!p.IsObject())
                return Fail(where, "a property is an object with \"name\" and \"kind\"");
            if (!Members(p, where, kMembers))
                return false;
            SerializedProperty property;
            core::string kind;
            if (!String(p, "name", where, property.m_Name, true) || !String(p, "description", where, property.m_Description, false) ||
                !String(p, "kind", where, kind, true))
                return false;
            static const char* const kKinds[] = {"colour", "vector", "float", "range", "texture"};
            int kindIndex = -1;
            for (int k = 0; k < 5; ++k)
                if (kind == kKinds[k])
                    kindIndex = k;
            if (kindIndex < 0)
                return Fail(where + ".kind", Text("unknown kind \"%s\" (colour, vector, float, range or texture)", kind.c_str()));
            // The position in kKinds is the stored property type, so the order of that list is
            // part of the data format. Inserting or moving a kind there would change the type of
            // properties that already exist.
            property.m_Type = SerializedPropertyType(kindIndex);
            const bool hasDefault = p.HasMember("default");
            if (kindIndex <= 1 && hasDefault && !Numbers(p["default"], 4, property.m_DefValue))
                return Fail(where + ".default", "four numbers");
            // Float and range properties share one layout: the default in m_DefValue[0] and, for a
            // range, the limits in [1] and [2]. A default of 0.5 with the range [0, 2] is stored
            // as 0.5, 0, 2. Colours and vectors use four elements for their components.
            if ((kindIndex == 2 || kindIndex == 3) && hasDefault)
            {
                if (!p["default"].IsNumber())
                    return Fail(where + ".default", "a number");
                property.m_DefValue[0] = float(p["default"].GetDouble());
            }
            if (kindIndex == 3 && (!p.HasMember("range") || !Numbers(p["range"], 2, property.m_DefValue + 1)))
                return Fail(where + ".range", "a range property gives [min, max]");
            if (kindIndex != 3 && p.HasMember("range"))
                return Fail(where + ".range", "only a range property has a range");
            if (kindIndex == 4)
            {
                if (hasDefault && !p["default"].IsString())
                    return Fail(where + ".default", "the name of a default texture (\"white\", \"black\", \"grey\", \"bump\")");
                // A texture property that gives neither member defaults to a 2D "white" texture.
                property.m_DefTexture.m_DefaultName = hasDefault ? p["default"].GetString() : "white";
                property.m_DefTexture.m_TexDim = kShaderTexDim2D;
                if (p.HasMember("dimension"))
                {
                    static const char* const kDimensions[] = {"Any", "2D", "3D", "Cube", "2DArray", "CubeArray"};
                    int dimension = -1;
                    for (int d = 0; d < 6; ++d)
                        if (p["dimension"].IsString() && strcmp(p["dimension"].GetString(), kDimensions[d]) == 0)
                            dimension = d + 1;
                    // The number is the position in kDimensions plus one, so "2D" gives 2 and
                    // "Cube" gives 4. A value that isn't a string leaves -1 and is refused in the
                    // same way as an unknown name.
                    if (dimension < 0)
                        return Fail(where + ".dimension", "Any, 2D, 3D, Cube, 2DArray or CubeArray");
                    property.m_DefTexture.m_TexDim = ShaderTextureDimension(dimension);
                }
            }
            else if (p.HasMember("dimension"))
                return Fail(where + ".dimension", "only a texture property has a dimension");
            if (p.HasMember("flags"))
            {
                const JSONValue& flags = p["flags"];
                if (!flags.IsArray())
                    return Fail(where + ".flags", "a list of \"linear\" and \"gamma\"");
                for (const JSONValue& flag : flags.GetArray())
                {
                    if (flag.IsString() && strcmp(flag.GetString(), "linear") == 0)
                        property.m_Flags |= kSerializedPropertyFlagLinear;
                    else if (flag.IsString() && strcmp(flag.GetString(), "gamma") == 0)
                        property.m_Flags |= kSerializedPropertyFlagGamma;
                    else
                        return Fail(where + ".flags", "a list of \"linear\" and \"gamma\"");
                }
            }
            // Looked up before the property joins m_Properties, or it would find itself. The
            // property is then kept twice: in m_Properties for checking later names and in the
            // form for output.
            if (HasProperty(property.m_Name.c_str()))
                return Fail(where + ".name", Text("\"%s\" is declared twice", property.m_Name.c_str()));
            m_Properties.push_back(property);
            form.m_PropInfo.m_Props.push_back(property);
        }
        return true;
    }

    bool Tags(const JSONValue& value, const std::string& where, SerializedTagMap& out)
    {
        if (!value.IsObject())
            return Fail(where, "tags are {\"<tag>\": \"<value>\"}");
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
        {
            if (!m->value.IsString())
                return Fail(where + "." + m->name.GetString(), "a tag's value is a text");
            // Both the tag and its value are stored as ids from the shader tag registry, not as
            // texts.
            out.tags[GetShaderTagID(m->name.GetString())] = GetShaderTagID(m->value.GetString());
        }
        return true;
    }

    // index is the subshader's position in the source. It is passed down to Pass, which writes it
    // into the PassProgram so that compiling can find the pass again.
    bool SubShader(const JSONValue& value, const std::string& where, size_t index, SerializedSubShader& out, std::vector<PassProgram>& programs)
    {
        static const char* const kMembers[] = {"tags", "lod", "passes", nullptr};
        if (!value.IsObject())
            return Fail(where, "a subshader is an object with \"passes\"");
        if (!Members(value, where, kMembers))
            return false;
        if (value.HasMember("tags") && !Tags(value["tags"], where + ".tags", out.m_Tags))
            return false;
        if (value.HasMember("lod"))
        {
            if (!value["lod"].IsInt())
                return Fail(where + ".lod", "a whole number");
            out.m_LOD = value["lod"].GetInt();
        }
        if (!value.HasMember("passes") || !value["passes"].IsArray() || value["passes"].Empty())
            return Fail(where + ".passes", "a subshader has a list of one or more passes");
        const JSONValue& passes = value["passes"];
        for (rapidjson::SizeType p = 0; p < passes.Size(); ++p)
        {
            SerializedPass pass;
            if (!Pass(passes[p], Text("%s.passes[%u]", where.c_str(), p), index, p, pass, programs))
                return false;
            out.m_Passes.push_back(std::move(pass));
        }
        return true;
    }

    // A render-state value: a number, or a declared property's name.
    bool StateValue(const JSONValue& pass, const char* name, const std::string& where, SerializedShaderFloatValue& out)
    {
        // An absent member leaves out as it is. DefaultState, Blend and Stencil rely on this: they
        // fill in the value to fall back on first and then read the member over it.
        if (!pass.HasMember(name))
            return true;
        const JSONValue& value = pass[name];
        if (value.IsNumber() && std::isfinite(value.GetDouble()))
        {
            out.val = float(value.GetDouble());
            return true;
        }
        if (value.IsString())
        {
            if (!HasProperty(value.GetString()))
                return Fail(Join(where, name), Text("\"%s\" names no declared property", value.GetString()));
            // The state takes its value from the named property, and val keeps what it held
            // before. The name must be one declared in "properties" of the same source.
            FastPropertyName::InitByName(out.name, value.GetString());
            return true;
        }
        return Fail(Join(where, name), "a number or the name of a declared property");
    }

    bool Blend(const JSONValue& value, const std::string& where, SerializedShaderRTBlendState& out)
    {
        static const char* const kMembers[] = {"src", "dst", "srcAlpha", "dstAlpha", "op", "opAlpha", "colorMask", nullptr};
        if (!value.IsObject())
            return Fail(where, "a blend state is {\"src\", \"dst\", ...}");
        if (!Members(value, where, kMembers))
            return false;
        const bool ok = StateValue(value, "src", where, out.srcBlend) && StateValue(value, "dst", where, out.destBlend) &&
                        StateValue(value, "op", where, out.blendOp) && StateValue(value, "colorMask", where, out.colMask);
        if (!ok)
            return false;
        // The alpha states start as copies of the colour states and are then overwritten by the
        // alpha members that are present. With src 5, dst 10 and dstAlpha 1, alpha blends with 5
        // and 1. The copies have to come after the colour members are read, or alpha would get the
        // defaults instead.
        out.srcBlendAlpha = out.srcBlend;
        out.destBlendAlpha = out.destBlend;
        out.blendOpAlpha = out.blendOp;
        return StateValue(value, "srcAlpha", where, out.srcBlendAlpha) && StateValue(value, "dstAlpha", where, out.destBlendAlpha) &&
               StateValue(value, "opAlpha", where, out.blendOpAlpha);
    }

    bool StencilOp(const JSONValue& value, const std::string& where, SerializedStencilOp& out)
    {
        return StateValue(value, "comp", where, out.comp) && StateValue(value, "pass", where, out.pass) &&
               StateValue(value, "fail", where, out.fail) && StateValue(value, "zFail", where, out.zFail);
    }

    bool Stencil(const JSONValue& value, const std::string& where, SerializedShaderState& state)
    {
        static const char* const kMembers[] = {"ref", "readMask", "writeMask", "comp", "pass", "fail", "zFail", "front", "back", nullptr};
        static const char* const kSideMembers[] = {"comp", "pass", "fail", "zFail", nullptr};
        if (!value.IsObject())
            return Fail(where, "a stencil block is an object");
        if (!Members(value, where, kMembers))
            return false;
        if (!(StateValue(value, "ref", where, state.stencilRef) && StateValue(value, "readMask", where, state.stencilReadMask) &&
              StateValue(value, "writeMask", where, state.stencilWriteMask) && StencilOp(value, where, state.stencilOp)))
            return false;
        // Both sides start from the operations given for the block as a whole, and "front" or
        // "back" then replaces single members. With pass 2 on the block and only fail 1 under
        // "back", the back side has pass 2 and fail 1, and the front side keeps pass 2 alone.
        state.stencilOpFront = state.stencilOp;
        state.stencilOpBack = state.stencilOp;
        for (const char* side : {"front", "back"})
        {
            if (!value.HasMember(side))
                continue;
            const std::string at = Join(where, side);
            // Two failures meet here. Members has already written its own message, which is kept,
            // while a side that isn't an object has reported nothing yet and gets the general one.
            // The empty error text tells them apart.
            if (!value[side].IsObject() || !Members(value[side], at, kSideMembers))
                return m_Error.empty() ? Fail(at, "a stencil side is {\"comp\", \"pass\", \"fail\", \"zFail\"}") : false;
            if (!StencilOp(value[side], at, strcmp(side, "front") == 0 ? state.stencilOpFront : state.stencilOpBack))
                return false;
        }
        return true;
    }

    // Sets the states that apply when a pass doesn't mention them. It must run before any state is
    // read, since it writes over whatever is there. States not listed here keep the defaults of
    // their own type.
    static void DefaultState(SerializedShaderState& state)
    {
        state.zTest.val = 4;  // less or equal
        state.zWrite.val = 1;
        state.culling.val = 2;  // back faces
        state.zClip.val = 1;
        state.stencilReadMask.val = 255;
        state.stencilWriteMask.val = 255;
        for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
            op->comp.val = 8;  // always
    }

    // Reads one of three forms of pass. "use" and "grab" passes carry no program, so they return
    // early without an entry in programs. Since "use" is tested first and allows no other member,
    // a pass with both "use" and "grab" is refused. A normal pass adds its PassProgram as the last
    // step, once everything in it has been accepted.
    bool Pass(const JSONValue& value, const std::string& where, size_t subShader, size_t index, SerializedPass& pass,
              std::vector<PassProgram>& programs)
    {
        if (!value.IsObject())
            return Fail(where, "a pass is an object");
        if (value.HasMember("use"))
        {
            static const char* const kMembers[] = {"use", nullptr};
            if (!Members(value, where, kMembers))
                return false;
            if (!value["use"].IsString() || strchr(value["use"].GetString(), '/') == nullptr)
                return Fail(where + ".use", "a use pass names \"<shader>/<PASS>\"");
            pass.m_Type = kSerializedPassUse;
            pass.m_UseName = value["use"].GetString();
            return true;
        }
        if (value.HasMember("grab"))
        {
            static const char* const kMembers[] = {"grab", "name", "tags", nullptr};
            if (!Members(value, where, kMembers))
                return false;
            if (!value["grab"].IsString())
                return Fail(where + ".grab", "a grab pass names its texture (\"\" for the shared one)");
            pass.m_Type = kSerializedPassGrab;
            pass.m_TextureName = value["grab"].GetString();
            if (!String(value, "name", where, pass.m_Name, false))
                return false;
            return !value.HasMember("tags") || Tags(value["tags"], where + ".tags", pass.m_Tags);
        }
        static const char* const kMembers[] = {"name", "tags", "blend", "zWrite", "zTest", "cull", "offsetFactor", "offsetUnits", "zClip",
                                               "stencil", "alphaToMask", "lighting", "program", "defines", "keywords", "instancing", nullptr};
        if (!Members(value, where, kMembers))
            return false;
        pass.m_Type = kSerializedPassNormal;
        SerializedShaderState& state = pass.m_State;
        DefaultState(state);
        if (!String(value, "name", where, state.m_Name, false))
            return false;
        // The name is stored in the pass and in its state alike.
        pass.m_Name = state.m_Name;
        if (value.HasMember("tags") && !Tags(value["tags"], where + ".tags", state.m_Tags))
            return false;
        if (value.HasMember("blend"))
        {
            const JSONValue& blend = value["blend"];
            if (blend.IsArray())
            {
                // A list gives one blend state per render target in order and turns separate
                // blending on, even with a single entry. A plain object fills only the state of
                // target 0 and leaves the flag alone.
                if (blend.Empty() || blend.Size() > SerializedShaderState::kRenderTargetCount)
                    return Fail(where + ".blend", "one blend state for every target, or a list of one to eight");
                for (rapidjson::SizeType t = 0; t < blend.Size(); ++t)
                    if (!Blend(blend[t], Text("%s.blend[%u]", where.c_str(), t), state.rtBlend[t]))
                        return false;
                state.rtSeparateBlend = true;
            }
            else if (!Blend(blend, where + ".blend", state.rtBlend[0]))
                return false;
        }
        if (!(StateValue(value, "zWrite", where, state.zWrite) && StateValue(value, "zTest", where, state.zTest) &&
              StateValue(value, "cull", where, state.culling) && StateValue(value, "offsetFactor", where, state.offsetFactor) &&
              StateValue(value, "offsetUnits", where, state.offsetUnits) && StateValue(value, "zClip", where, state.zClip) &&
              StateValue(value, "alphaToMask", where, state.alphaToMask)))
            return false;
        if (value.HasMember("stencil") && !Stencil(value["stencil"], where + ".stencil", state))
            return false;
        if (value.HasMember("lighting"))
        {
            if (!value["lighting"].IsBool())
                return Fail(where + ".lighting", "true or false");
            state.lighting = value["lighting"].GetBool();
        }
        if (value.HasMember("instancing"))
        {
            if (!value["instancing"].IsBool())
                return Fail(where + ".instancing", "true or false");
            pass.m_HasInstancingVariant = value["instancing"].GetBool();
        }
        PassProgram program;
        program.subShader = subShader;
        program.pass = index;
        program.where = where;
        core::string programPath;
        if (!String(value, "program", where, programPath, true))
            return false;
        program.programPath = programPath.c_str();
        // Program paths are taken from the folder of the shader source. By the rules of
        // std::filesystem an absolute program path replaces that folder.
        const fs::path path = fs::path(m_Folder) / programPath.c_str();
        if (!ReadWholeText(path.string(), program.text))
            return Fail(where + ".program", Text("the program text \"%s\" can't be read", programPath.c_str()));
        // The 15 compared characters are the whole directive. The line break is required as well,
        // because VariantText puts the defines behind it.
        if (program.text.compare(0, 15, "#version 300 es") != 0 || program.text.find('\n') == std::string::npos)
            return Fail(where + ".program", Text("\"%s\" starts with the line \"#version 300 es\"", programPath.c_str()));
        if (value.HasMember("defines"))
        {
            const JSONValue& defines = value["defines"];
            if (!defines.IsArray())
                return Fail(where + ".defines", "a list of names defined in every variant");
            for (const JSONValue& define : defines.GetArray())
            {
                if (!IsName(define))
                    return Fail(where + ".defines", "a define is a name of letters, digits and underscores");
                program.defines.push_back(define.GetString());
            }
        }
        if (!Variants(value, where, program.variants))
            return false;
        programs.push_back(std::move(program));
        return true;
    }

    // Defines and keywords are pasted into the program text as "#define" lines, so only plain
    // identifiers pass. A blank, a line break or a leading digit would change or break the text
    // the compiler gets.
    static bool IsName(const JSONValue& value)
    {
        return value.IsString() && value.GetStringLength() != 0 && std::regex_match(value.GetString(), std::regex("[A-Za-z_][A-Za-z0-9_]*"));
    }

    // Builds every combination that takes one keyword from each set. For [["none", "FOG"], ["A",
    // "B"]] the first set gives {} and {FOG}, and the second gives {A}, {FOG, A}, {B} and {FOG,
    // B}. The number of variants is the product of the set sizes, and each variant costs eight
    // tool runs, so a further set is expensive.
    bool Variants(const JSONValue& pass, const std::string& where, std::vector<std::vector<std::string> >& variants)
    {
        // Starts with one empty variant, which each set extends. With an empty list there would be
        // nothing to extend, and no variant would come out.
        variants.assign(1, std::vector<std::string>());
        if (!pass.HasMember("keywords"))
            return true;
        const JSONValue& sets = pass["keywords"];
        if (!sets.IsArray())
            return Fail(where + ".keywords", "a list of sets of alternative keywords");
        for (rapidjson::SizeType s = 0; s < sets.Size(); ++s)
        {
            const std::string at = Text("%s.keywords[%u]", where.c_str(), s);
            if (!sets[s].IsArray() || sets[s].Empty())
                return Fail(at, "a set of one or more keywords (\"none\" for none of them)");
            std::vector<std::vector<std::string> > product;
            for (const JSONValue& keyword : sets[s].GetArray())
            {
                if (!IsName(keyword))
                    return Fail(at, "a keyword is a name of letters, digits and underscores");
                for (const std::vector<std::string>& variant : variants)
                {
                    std::vector<std::string> next = variant;
                    // "none" is a placeholder and not a keyword: the variant goes on unchanged,
                    // without a define and without an entry in its list.
                    if (strcmp(keyword.GetString(), "none") != 0)
                        next.push_back(keyword.GetString());
                    product.push_back(next);
                }
            }
            variants = product;
        }
        return true;
    }

    std::string m_Folder;
    std::string& m_Error;
    std::vector<SerializedProperty> m_Properties;
};

// ---------------------------------------------------------------- compiling the variants

struct StageNames
{
    const char* shown;
    const char* glslang;
};
// Index 0 is the vertex and 1 the fragment stage. kStageBlocks and the per-stage arrays in
// VariantCompiler follow the same order, so one index serves them all.
const StageNames kStages[2] = {{"vertex", "vert"}, {"fragment", "frag"}};

std::string KeywordList(const std::vector<std::string>& keywords)
{
    std::string list;
    for (const std::string& keyword : keywords)
        list += (list.empty() ? "" : " ") + keyword;
    return list.empty() ? std::string("(no keywords)") : "\"" + list + "\"";
}

// The loose uniforms, blocks, samplers and inputs of both stages, vertex stage first.
void MergeReflection(const Reflection& stage, Reflection& merged)
{
    // Items are matched by name alone, and the first one seen stays. As the vertex stage is merged
    // first, its entry stands for a uniform used in both stages, and a texture shared by the
    // stages gets one unit instead of two.
    auto add = [](const std::vector<ReflectedItem>& from, std::vector<ReflectedItem>& to) {
        for (const ReflectedItem& item : from)
        {
            bool known = false;
            for (const ReflectedItem& have : to)
                known = known || have.name == item.name;
            if (!known)
                to.push_back(item);
        }
    };
    add(stage.uniforms, merged.uniforms);
    add(stage.blocks, merged.blocks);
    add(stage.inputs, merged.inputs);
}

// The OpenGL ES record's parameters from the validator's reflection: loose values in block 0 at
// running offsets, each uniform block a constant buffer with its members at their offsets and a
// binding, samplers as textures in texture-unit order, the vertex inputs as channels.
bool FillGLESRecord(const Reflection& reflection, ProgramRecord& record, std::string& error)
{
    std::vector<RecordBlock> blocks(reflection.blocks.size());
    for (size_t b = 0; b < reflection.blocks.size(); ++b)
    {
        blocks[b].name = reflection.blocks[b].name;
        blocks[b].size = reflection.blocks[b].size;
    }
    uint32_t looseOffset = 0;
    uint32_t unit = 0;
    for (const ReflectedItem& uniform : reflection.uniforms)
    {
        if (const SamplerShape* sampler = FindSampler(uniform.type, std::string()))
        {
            // Units are handed out from 0 in the order the samplers are listed. OpenGL ES has no
            // separate sampler slot here, so both words hold the unit. The dimension sits above
            // the lowest bit of the flags, which stays 0: a 2D texture gives 4 and a cube gives 8.
            record.bindings.push_back(RecordBinding{uniform.name, 0, unit, unit, sampler->dimension << 1});
            ++unit;
            continue;
        }
        const GLTypeShape* shape = FindGLType(uniform.type);
        if (shape == nullptr)
        {
            error = Text("uniform \"%s\" has a type (0x%x) the records can't describe", uniform.name.c_str(), uniform.type);
            return false;
        }
        RecordParameter p;
        p.name = uniform.name;
        SetShape(p, *shape);
        p.arraySize = uniform.size > 1 ? uniform.size : 0;
        if (uniform.index >= 0 && size_t(uniform.index) < blocks.size())
        {
            p.index = uint32_t(uniform.offset < 0 ? 0 : uniform.offset);
            blocks[size_t(uniform.index)].parameters.push_back(p);
            continue;
        }
        // Loose values are packed one behind the other in rows of 16 bytes. A float, a vec4 array
        // of 3 and a mat4 get the offsets 0, 16 and 64, and the next value would start at 128.
        p.index = looseOffset;
        looseOffset += ValueSize(p);
        record.blocks[0].parameters.push_back(p);
    }
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        // A block's binding number is its position in the reflection. In the record the block
        // itself comes one later, because block 0 is taken by the loose parameters.
        record.bindings.push_back(RecordBinding{blocks[b].name, 1, uint32_t(b), 0, 0});
        record.blocks.push_back(blocks[b]);
    }
    for (const ReflectedItem& input : reflection.inputs)
    {
        const VertexInputName* known = FindVertexInput(input.name);
        if (known == nullptr)
        {
            error = Text("vertex input \"%s\" is none of the device's attribute names (in_POSITION0, in_NORMAL0, in_TANGENT0, "
                           "in_COLOR0, in_TEXCOORD0 to in_TEXCOORD7, in_BLENDWEIGHTS0, in_BLENDINDICES0)",
                           input.name.c_str());
            return false;
        }
        record.channels.push_back(std::make_pair(uint32_t(known->channel), uint32_t(known->target)));
    }
    // The reflection lists inputs in an order of its own. Sorting by channel makes the record
    // depend only on which inputs the program uses.
    std::sort(record.channels.begin(), record.channels.end());
    return true;
}

// The bytes a Metal record's code holds: the header the device reads (magic, the entry name's
// offset, version 2, the source's offset, four tessellation words of 0 and the patch kernel's
// buffer index), the entry "main0" with its terminator, then the program text, unterminated.
std::string MetalProgramBlob(const std::string& text)
{
    const char entry[] = "main0";
    // Nine words of four bytes. The entry name starts right behind them, and with its terminator
    // it takes 6 bytes, so the program text begins at 36 + 6 = 42. Adding a word to the header
    // means raising this number too.
    const uint32_t header = 36;
    const uint32_t words[9] = {0xF00DCAFEu, header, 2, header + uint32_t(sizeof(entry)), 0, 0, 0, 0, 0};
    std::string blob(reinterpret_cast<const char*>(words), sizeof(words));
    // The size of the array counts the terminating zero, which has to be in the blob since the
    // source offset is worked out with it.
    blob.append(entry, sizeof(entry));
    blob += text;
    return blob;
}

// A Metal record's parameters from the cross compiler's reflection and the bindings its program
// text gives each resource ("[[buffer(n)]]", "[[texture(n)]]", "[[sampler(n)]]").
bool FillMetalRecord(const JSONDocument& reflection, const std::string& code, bool vertex, ProgramRecord& record, std::string& error)
{
    std::map<std::string, uint32_t> buffers, textures, samplers;
    // The first half matches a buffer argument and captures the type name and the slot. The second
    // half matches a texture or sampler argument and captures the variable name, the sort and the
    // slot. "constant Globals& _19 [[buffer(0)]]" gives buffers["Globals"] = 0, and "sampler
    // _MainTexSmplr [[sampler(1)]]" gives samplers["_MainTexSmplr"] = 1. Buffers go by type name
    // because that is the name the reflection gives a block.
    const std::regex resource(R"(([A-Za-z_][A-Za-z0-9_]*)&? [A-Za-z_][A-Za-z0-9_]* \[\[buffer\((\d+)\)\]\]|([A-Za-z_][A-Za-z0-9_]*) \[\[(texture|sampler)\((\d+)\)\]\])");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), resource); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        if (m[1].matched)
        {
            std::string type = m[1].str();
            // A prefix the cross compiler may put before a type name. It is taken off so that the
            // key equals the block name looked up further down.
            const std::string fixup = "_RESERVED_IDENTIFIER_FIXUP_";
            if (type.compare(0, fixup.size(), fixup) == 0)
                type = type.substr(fixup.size());
            buffers[type] = uint32_t(atoi(m[2].str().c_str()));
        }
        else if (m[4].str() == "texture")
            textures[m[3].str()] = uint32_t(atoi(m[5].str().c_str()));
        else
            samplers[m[3].str()] = uint32_t(atoi(m[5].str().c_str()));
    }
    // Stands in for a section the reflection doesn't have, so the loops below simply run zero
    // times. It has to live as long as the function, because the lambda returns a reference to it.
    const JSONValue none(rapidjson::kArrayType);
    auto list = [&](const char* name) -> const JSONValue& {
        return reflection.HasMember(name) && reflection[name].IsArray() ? reflection[name] : none;
    };
    const JSONValue* types = reflection.HasMember("types") && reflection["types"].IsObject() ? &reflection["types"] : nullptr;
    // A uniform block refers by key to an entry of "types", which holds its members. Each member
    // becomes a parameter at its byte offset. The loose uniforms of the program arrive here too,
    // in the default block that the SPIR-V compile gathers them into, so block 0 of a Metal record
    // stays empty.
    for (const JSONValue& ubo : list("ubos").GetArray())
    {
        if (!ubo.HasMember("name") || !ubo.HasMember("type") || !ubo.HasMember("block_size") || types == nullptr ||
            !types->HasMember(ubo["type"].GetString()))
        {
            error = "the cross compiler's reflection lists a uniform block without its type";
            return false;
        }
        RecordBlock block;
        block.name = ubo["name"].GetString();
        block.size = ubo["block_size"].GetUint();
        const JSONValue& type = (*types)[ubo["type"].GetString()];
        if (type.HasMember("members") && type["members"].IsArray())
            for (const JSONValue& member : type["members"].GetArray())
            {
                const GLTypeShape* shape = member.HasMember("type") ? FindSpirvType(member["type"].GetString()) : nullptr;
                if (shape == nullptr)
                {
                    error = Text("uniform \"%s\" of block \"%s\" has a type the records can't describe",
                                   member.HasMember("name") ? member["name"].GetString() : "?", block.name.c_str());
                    return false;
                }
                RecordParameter p;
                p.name = member["name"].GetString();
                SetShape(p, *shape);
                p.index = member.HasMember("offset") ? member["offset"].GetUint() : 0;
                // The array list holds one entry per dimension, and the first is taken as the
                // element count. A member without the list keeps arraySize 0.
                if (member.HasMember("array") && member["array"].IsArray() && !member["array"].Empty())
                    p.arraySize = member["array"][0].GetUint();
                block.parameters.push_back(p);
            }
        // The slot comes from the generated program text, since that is where the argument's real
        // position stands. A block the text doesn't mention gets slot 0.
        auto bound = buffers.find(block.name);
        record.bindings.push_back(RecordBinding{block.name, 1, bound != buffers.end() ? bound->second : 0, 0, 0});
        record.blocks.push_back(block);
    }
    for (const JSONValue& texture : list("textures").GetArray())
    {
        const std::string name = texture["name"].GetString();
        const SamplerShape* shape = FindSampler(0, texture["type"].GetString());
        if (shape == nullptr)
        {
            error = Text("texture \"%s\" has a type the records can't describe", name.c_str());
            return false;
        }
        auto unit = textures.find(name);
        // The cross compiler names the sampler of a texture after the texture with "Smplr" at the
        // end, so "_MainTex" is looked up as "_MainTexSmplr". Metal numbers textures and samplers
        // separately, which is why each texture adds two bindings: kind 0 with both numbers, and
        // kind 4 for the sampler itself.
        auto sampler = samplers.find(name + "Smplr");
        const uint32_t samplerIndex = sampler != samplers.end() ? sampler->second : 0;
        record.bindings.push_back(RecordBinding{name, 0, unit != textures.end() ? unit->second : 0, samplerIndex, shape->dimension << 1});
        record.bindings.push_back(RecordBinding{name, 4, samplerIndex, samplerIndex, 0});
    }
    // Only the vertex stage reads mesh data. The inputs of the fragment stage are values passed on
    // by the vertex stage and would match none of the attribute names.
    if (vertex)
    {
        // The device fetches each channel into the stage-in member that reads it: the channel's
        // target is that member's "[[attribute(n)]]", counted from the first attribute target.
        std::map<std::string, uint32_t> attributes;
        const std::regex stageIn(R"(([A-Za-z_][A-Za-z0-9_]*) \[\[attribute\((\d+)\)\]\])");
        for (auto it = std::sregex_iterator(code.begin(), code.end(), stageIn); it != std::sregex_iterator(); ++it)
            attributes[(*it)[1].str()] = uint32_t(atoi((*it)[2].str().c_str()));
        for (const JSONValue& input : list("inputs").GetArray())
        {
            const VertexInputName* known = FindVertexInput(input["name"].GetString());
            if (known == nullptr)
            {
                error = Text("vertex input \"%s\" is none of the device's attribute names", input["name"].GetString());
                return false;
            }
            // The attribute number is whatever the Metal text assigned, so it can't be taken from
            // the table of vertex inputs. If in_TEXCOORD0 stands at "[[attribute(2)]]", its
            // channel 4 gets target 13 + 2 = 15.
            auto attribute = attributes.find(input["name"].GetString());
            if (attribute == attributes.end() || attribute->second >= kMetalAttributeTargetCount)
            {
                error = Text("vertex input \"%s\" has no stage-in attribute below %u in the Metal text", input["name"].GetString(),
                             kMetalAttributeTargetCount);
                return false;
            }
            record.channels.push_back(std::make_pair(uint32_t(known->channel), kMetalAttributeTargetFirst + attribute->second));
        }
        std::sort(record.channels.begin(), record.channels.end());
    }
    return true;
}

// What a shader's variants compile into: the records of each platform and the subprograms that
// name them.
struct CompiledPrograms
{
    // A subprogram's blob index is a position in the list of its own platform. Both lists run on
    // through all passes and variants of the shader, so entries may only be added at the end.
    std::vector<std::vector<uint8_t> > glesRecords;
    std::vector<std::vector<uint8_t> > metalRecords;
    size_t variants = 0;
};

// Compile is called once for each variant of a pass, then FinishPass once before the next pass
// begins. In between, the subprograms that must come later in the pass wait in the three lists.
// Records go straight into CompiledPrograms.
class VariantCompiler
{
public:
    VariantCompiler(ShaderToolRunner& runner, std::string& error) : m_Runner(runner), m_Error(error) {}

    // Adds the variant's records and its subprograms to the pass.
    bool Compile(const PassProgram& program, const std::vector<std::string>& keywords, SerializedPass& pass, CompiledPrograms& out)
    {
        const std::string text = VariantText(program.text, program.defines, keywords);
        std::string stages[2];
        // Splitting happens after the defines are in, so each stage text already has the variant's
        // keywords. The function returns true when there are no other stages, hence the negation.
        const bool otherStages = !SplitProgramStages(text, stages[0], stages[1]);
        for (int s = 0; s < 2; ++s)
            if (stages[s].empty())
                return Fail(program, keywords, kStages[s].shown, Text("\"%s\" has no #ifdef %s block", program.programPath.c_str(),
                                                                        kStageBlocks[s]));
        if (otherStages)
            return Fail(program, keywords, "", "only vertex and fragment stages are built");

        ProgramRecord gles;
        gles.programType = kProgramTypeGLES3;
        gles.keywords = keywords;
        // The OpenGL ES record holds the whole variant text with its stage blocks still in place.
        // The split stages serve the tools only.
        gles.code = text;
        // Both stages at once: the checks with their reflection and the SPIR-V compiles, then the
        // cross compiler's program texts and reflections.
        const ShaderToolPaths& tools = GetShaderToolPaths();
        std::string spirv[2];
        // Four jobs in a fixed order: the reflection checks of both stages at 0 and 1, then their
        // SPIR-V compiles at 2 and 3. The results are read by these positions.
        std::vector<ShaderToolJob> first;
        for (int s = 0; s < 2; ++s)
        {
            spirv[s] = m_Runner.TemporaryPath(Text("stage-%d.spv", s).c_str());
            if (spirv[s].empty())
                return Fail(program, keywords, kStages[s].shown, "no temporary folder can be made");
            first.push_back({{tools.glslangValidator, "-l", "-q", "--stdin", "-S", kStages[s].glslang}, stages[s]});
        }
        // glslang refuses "#version 300 es" for SPIR-V and loose uniforms without the relaxed
        // rules, which put them into one default block.
        for (int s = 0; s < 2; ++s)
            first.push_back({{tools.glslangValidator, "-V", "-R", "--aml", "--amb", "--glsl-version", "310es", "--stdin", "-S",
                              kStages[s].glslang, "-o", spirv[s]},
                             stages[s]});
        // All four jobs have to be done before the cross compiler starts, since it reads the
        // SPIR-V files that two of them write. That is why there are two batches and not one.
        const std::vector<ShaderToolResult> checked = m_Runner.RunAll(first);
        Reflection merged;
        for (int s = 0; s < 2; ++s)
        {
            if (!checked[s].started)
                return Fail(program, keywords, kStages[s].shown, Text("%s can't be run", tools.glslangValidator.c_str()));
            if (checked[s].exitStatus != 0)
                return Fail(program, keywords, kStages[s].shown,
                            Text("glslangValidator exit status %d:%s", checked[s].exitStatus, ShaderToolErrorLines(checked[s]).c_str()));
            Reflection stage = ParseReflection(checked[s].output);
            // What the fragment stage takes in comes from the vertex stage and not from the mesh.
            // Left in, those names would fail the attribute lookup in FillGLESRecord.
            if (s != 0)
                stage.inputs.clear();
            MergeReflection(stage, merged);
        }
        for (int s = 0; s < 2; ++s)
            if (!checked[2 + s].started || checked[2 + s].exitStatus != 0)
                return Fail(program, keywords, kStages[s].shown,
                            Text("SPIR-V: glslangValidator exit status %d:%s", checked[2 + s].exitStatus, ShaderToolErrorLines(checked[2 + s]).c_str()));
        // Per stage first the Metal text, then the reflection, so stage s finds its results at 2 *
        // s and 2 * s + 1.
        std::vector<ShaderToolJob> second;
        for (int s = 0; s < 2; ++s)
        {
            second.push_back({{tools.spirvCross, spirv[s], "--msl"}, std::string()});
            second.push_back({{tools.spirvCross, spirv[s], "--reflect"}, std::string()});
        }
        const std::vector<ShaderToolResult> crossed = m_Runner.RunAll(second);
        std::error_code ignored;
        ProgramRecord metal[2];
        for (int s = 0; s < 2; ++s)
        {
            // The file has served its purpose once the cross compiler has run. With an error code
            // passed in, a failed removal doesn't throw and the build goes on.
            fs::remove(spirv[s], ignored);
            if (!Metal(program, keywords, s, crossed[2 * s], crossed[2 * s + 1], metal[s]))
                return false;
        }
        std::string error;
        if (!FillGLESRecord(merged, gles, error))
            return Fail(program, keywords, "", error);

        ShaderKeywordSet keywordSet;
        for (const std::string& keyword : keywords)
        {
            const int index = GetShaderKeywordIndex(keyword.c_str());
            // The keyword set has a fixed number of places, so an index outside it isn't enabled.
            if (index >= 0 && index < ShaderKeywordSet::kMaxKeywords)
                keywordSet.Enable(index);
        }
        auto subProgram = [&](uint32_t blobIndex, uint32_t type) {
            SerializedSubProgram sub;
            sub.m_BlobIndex = blobIndex;
            sub.m_GpuProgramType = int32_t(type);
            sub.m_KeywordSet = keywordSet;
            return sub;
        };
        // OpenGL ES 3 programs hold every stage in one text: the one record serves the vertex
        // and the fragment slot (a pass needs both to draw), with the Metal programs of each
        // stage after them.
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(subProgram(uint32_t(out.glesRecords.size()), kProgramTypeGLES3));
        // The list's size before the push is the index the new record will get, so both
        // subprograms must be made before the record is added. The Metal lists below work the same
        // way. Counting variants from 0, variant n has OpenGL ES record n and Metal records 2n for
        // the vertex and 2n + 1 for the fragment stage.
        m_GLESFragment.push_back(subProgram(uint32_t(out.glesRecords.size()), kProgramTypeGLES3));
        out.glesRecords.push_back(WriteRecord(gles));
        m_MetalVertex.push_back(subProgram(uint32_t(out.metalRecords.size()), kProgramTypeMetalVertex));
        out.metalRecords.push_back(WriteRecord(metal[0]));
        m_MetalFragment.push_back(subProgram(uint32_t(out.metalRecords.size()), kProgramTypeMetalFragment));
        out.metalRecords.push_back(WriteRecord(metal[1]));
        ++out.variants;
        return true;
    }

    // Puts the pass's Metal subprograms after its OpenGL ES ones.
    void FinishPass(SerializedPass& pass)
    {
        // Compile puts only the OpenGL ES vertex subprograms into the pass directly. The rest wait
        // until the variants are done, so that each slot lists one platform after the other: two
        // variants give ES 0, ES 1, Metal 0, Metal 1. The order of the variants is the same within
        // each platform.
        for (SerializedSubProgram& sub : m_MetalVertex)
            pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(sub);
        for (std::vector<SerializedSubProgram>* list : {&m_GLESFragment, &m_MetalFragment})
            for (SerializedSubProgram& sub : *list)
                pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(sub);
        // The lists belong to one pass. Without clearing them the next pass would also get the
        // subprograms of this one.
        m_MetalVertex.clear();
        m_GLESFragment.clear();
        m_MetalFragment.clear();
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    }

private:
    bool Fail(const PassProgram& program, const std::vector<std::string>& keywords, const char* stage, const std::string& message)
    {
        // Gives messages such as: subShaders[0].passes[1], vertex stage, keywords "FOG": and then
        // the reason. An empty stage name leaves that part out, for errors that concern the
        // program as a whole.
        m_Error = Text("%s%s%s, keywords %s: %s", program.where.c_str(), stage[0] != '\0' ? ", " : "", stage[0] != '\0' ? Text("%s stage", stage).c_str() : "",
                         KeywordList(keywords).c_str(), message.c_str());
        return false;
    }

    // A stage's Metal record from the cross compiler's program text (entry "main0") and
    // reflection of its SPIR-V.
    bool Metal(const PassProgram& program, const std::vector<std::string>& keywords, int s, const ShaderToolResult& msl,
               const ShaderToolResult& reflected, ProgramRecord& record)
    {
        // Both runs are checked before either output is used, since a failed run may leave no text
        // or only part of one.
        for (const ShaderToolResult* result : {&msl, &reflected})
            if (!result->started || result->exitStatus != 0)
                return Fail(program, keywords, kStages[s].shown,
                            Text("spirv-cross exit status %d:%s", result->exitStatus, ShaderToolErrorLines(*result).c_str()));
        JSONDocument reflection;
        ParseJSON(reflection, reflected.output.c_str());
        if (reflection.HasParseError() || !reflection.IsObject())
            return Fail(program, keywords, kStages[s].shown, "spirv-cross's reflection is no JSON object");
        record.programType = s == 0 ? kProgramTypeMetalVertex : kProgramTypeMetalFragment;
        record.keywords = keywords;
        // The record stores the text wrapped in its header, while the slots below are searched in
        // the bare text.
        record.code = MetalProgramBlob(msl.output);
        std::string error;
        if (!FillMetalRecord(reflection, msl.output, s == 0, record, error))
            return Fail(program, keywords, kStages[s].shown, error);
        return true;
    }

    ShaderToolRunner& m_Runner;
    std::string& m_Error;
    std::vector<SerializedSubProgram> m_MetalVertex;
    std::vector<SerializedSubProgram> m_MetalFragment;
    std::vector<SerializedSubProgram> m_GLESFragment;
};

JSONValue NumberArray(const dynamic_array<uint32_t>& values, JSONAllocator& allocator)
{
    // The numbers are built with the allocator passed in, which must be that of the document the
    // array is going to join. rapidjson moves values between their owners and doesn't copy them.
    JSONValue array(rapidjson::kArrayType);
    array.Reserve(rapidjson::SizeType(values.size()), allocator);
    for (uint32_t value : values)
        array.PushBack(value, allocator);
    return array;
}
}

namespace
{
// The source's text and document, its parsed form without programs and its passes' program texts.
bool ParseShaderSource(const std::string& sourcePath, std::string& text, JSONDocument& source, SerializedShader& form,
                       std::vector<PassProgram>& programs, std::string& error)
{
    if (!ReadWholeText(sourcePath, text))
    {
        error = sourcePath + ": can't be read";
        return false;
    }
    ParseJSON(source, text.c_str());
    if (source.HasParseError())
    {
        error = Text("%s: not valid JSON (at byte %zu)", sourcePath.c_str(), size_t(source.GetErrorOffset()));
        return false;
    }
    // rapidjson keeps members with the same name side by side and finds the first one on lookup. A
    // second "passes" or "blend" would otherwise be dropped without a word, so repeats are refused
    // before the reader starts.
    core::string repeated;
    if (!CheckUniqueMembers(source, repeated))
    {
        error = sourcePath + ": " + repeated.c_str();
        return false;
    }
    if (IsOneMemberShaderSource(source))
    {
        error = sourcePath + ": a shader source no longer stands for a name alone: it holds \"name\", \"properties\" and \"subShaders\" "
                             "whose passes name their GLSL ES program texts";
        return false;
    }
    const std::string folder = fs::path(sourcePath).parent_path().string();
    // Starts empty, as SourceReader needs, and receives the place and reason that are then put
    // behind the path of the source.
    std::string where;
    SourceReader reader(folder, where);
    if (!reader.Read(source, form, programs))
    {
        error = sourcePath + ": " + where;
        return false;
    }

    return true;
}
}

// Runs the same reading and checking as a real compile, including loading the program texts, and
// throws the results away. No shader tool is started, so mistakes inside the GLSL itself don't
// show up here.
bool CheckShaderSource(const std::string& sourcePath, std::string& error)
{
    std::string text;
    JSONDocument source;
    SerializedShader form;
    std::vector<PassProgram> programs;
    return ParseShaderSource(sourcePath, text, source, form, programs, error);
}

bool IsOneMemberShaderSource(const JSONValue& source)
{
    return source.IsObject() && source.MemberCount() == 1 && source.HasMember("name");
}

ShaderCompiler::ShaderCompiler(ClassLayouts& layouts, BuildCache* cache, uint64_t seed) : m_Layouts(layouts), m_Cache(cache), m_Seed(seed)
{
}

bool ShaderCompiler::ToolVersions(std::string& versions, std::string& error)
{
    // The tools are asked once, and the joined answer is kept for later shaders. After a failure
    // the member stays empty, so the next call asks again. The text becomes part of the
    // fingerprint, which makes a change of either tool compile everything anew.
    if (m_ToolVersions.empty())
    {
        const ShaderToolPaths& tools = GetShaderToolPaths();
        const std::string glslang = m_Runner.VersionString(tools.glslangValidator, "--version", m_Cache);
        const std::string cross = m_Runner.VersionString(tools.spirvCross, "--revision", m_Cache);
        if (glslang.empty() || cross.empty())
        {
            error = Text("the shader tools can't be run (%s, %s)", tools.glslangValidator.c_str(), tools.spirvCross.c_str());
            return false;
        }
        m_ToolVersions = glslang + "|" + cross;
    }
    versions = m_ToolVersions;
    return true;
}

// Takes over the result of an earlier compile. The image is a line with four numbers followed by
// the fields as JSON, the form Compile writes at its end. False means that the image couldn't be
// read, and Compile then carries on as if nothing had been found.
bool ShaderCompiler::TakeStored(const core::string& key, uint64_t fingerprint, dynamic_array<uint8_t>& image, const std::string& shownName,
                                JSONValue& fields, JSONAllocator& allocator)
{
    CompiledShaderSummary summary;
    JSONDocument cached;
    // sscanf and the JSON parser need text that ends in a zero, which the stored bytes lack. The
    // zero is taken off again before the image is kept, so the bytes recorded equal those that
    // were stored.
    image.push_back(0);
    const char* body = reinterpret_cast<const char*>(image.data());
    int consumed = 0;
    // The count from %n tells where the JSON begins. It doesn't add to sscanf's result, so it is
    // tested on its own: it stays 0 if scanning ends before that point.
    if (sscanf(body, "%zu %zu %zu %zu\n%n", &summary.subShaders, &summary.variants, &summary.platforms, &summary.bytes, &consumed) != 4 ||
        consumed <= 0)
        return false;
    ParseJSON(cached, body + consumed);
    if (cached.HasParseError() || !cached.IsObject())
        return false;
    // A deep copy into the caller's allocator, as the parsed document goes away when the method
    // returns.
    fields.CopyFrom(cached, allocator);
    image.pop_back();
    if (m_Cache != nullptr)
    {
        // The cache is given a pointer to the bytes, so they move into m_Kept, which belongs to
        // the compiler object and outlives this call. A result found in the shared store is
        // recorded in the local cache here as well.
        m_Kept.push_back(std::move(image));
        m_Cache->Record(key, fingerprint, &m_Kept.back(), 0);
    }
    printf("%s: %zu subshaders, %zu variants, %zu platforms, %zu bytes\n", shownName.c_str(), summary.subShaders, summary.variants, summary.platforms,
           summary.bytes);
    return true;
}

bool ShaderCompiler::Compile(const std::string& sourcePath, const std::string& shownName, JSONValue& fields, JSONAllocator& allocator,
                             std::string& error)
{
    std::string text;
    JSONDocument source;
    SerializedShader form;
    std::vector<PassProgram> programs;
    if (!ParseShaderSource(sourcePath, text, source, form, programs, error))
        return false;

    // Compiled before from the same source, program texts, tools and builder: the fields stand.
    std::string versions;
    if (!ToolVersions(versions, error))
        return false;
    // Each call carries on from the value before it, so the fingerprint depends on every input and
    // on their order: builder seed, format version, tool versions, source text, then path and text
    // of each program. Defines and keywords are covered by the source text. Anything new that
    // affects the output has to be added here, or old results would be reused.
    uint64_t fingerprint = BuildFingerprint(kShaderCompilerVersion, strlen(kShaderCompilerVersion), m_Seed);
    fingerprint = BuildFingerprint(versions.data(), versions.size(), fingerprint);
    fingerprint = BuildFingerprint(text.data(), text.size(), fingerprint);
    for (const PassProgram& program : programs)
    {
        fingerprint = BuildFingerprint(program.programPath.data(), program.programPath.size(), fingerprint);
        fingerprint = BuildFingerprint(program.text.data(), program.text.size(), fingerprint);
    }
    // The local cache finds an entry by source path and checks it by fingerprint. The shared store
    // below is asked with the fingerprint alone.
    const core::string key = core::string("shader|") + sourcePath.c_str();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    size_t unused = 0;
    if (m_Cache != nullptr && m_Cache->Find(key, fingerprint, image, unused) && TakeStored(key, fingerprint, image, shownName, fields, allocator))
        return true;
    if (m_Shared.Find(fingerprint, image) && TakeStored(key, fingerprint, image, shownName, fields, allocator))
        return true;

    // One collection for the whole shader, since the passes share one blob per platform and their
    // record indices run on from pass to pass.
    CompiledPrograms compiled;
    std::string where;
    VariantCompiler variants(m_Runner, where);
    for (const PassProgram& program : programs)
    {
        // The form is complete by now and its lists no longer grow, so this reference holds while
        // the variants of the pass are compiled.
        SerializedPass& pass = form.m_SubShaders[program.subShader].m_Passes[program.pass];
        for (const std::vector<std::string>& keywords : program.variants)
            if (!variants.Compile(program, keywords, pass, compiled))
            {
                error = sourcePath + ": " + where;
                return false;
            }
        variants.FinishPass(pass);
    }

    // Platforms and blobs are matched by position, with OpenGL ES first in both lists. The
    // subprograms of a platform index into the blob at the same place.
    const ShaderProgramBlobTables tables =
        CompressProgramBlobs({kPlatformGLES3, kPlatformMetal}, {MakeProgramBlob(compiled.glesRecords), MakeProgramBlob(compiled.metalRecords)});

    // The parsed form goes through the engine's own writer; the tables, which that writer leaves
    // empty, are added to the fields it gives.
    const ClassLayout* layout = m_Layouts.Of(Shader::GetTypeStatic());
    if (layout == nullptr)
    {
        error = sourcePath + ": the shader class gives no stored layout";
        return false;
    }
    // A temporary object that exists only to be written out, so the field names and layout come
    // from the engine's own class and not from this code.
    Shader* shader = static_cast<Shader*>(CreateObjectOfType(Shader::GetTypeStatic(), Shader::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    *shader->GetParsedForm() = form;
    shader->SetName(form.m_Name.c_str());
    JSONDocument made;
    const bool decoded = DecodeObjectFields(*shader, layout->tree, made, made.GetAllocator());
    // The decoded fields live in a document of their own, so the object can go at once. Destroying
    // it ahead of the check covers the failing path as well.
    DestroyObjectImmediately(shader);
    if (!decoded || !made.IsObject())
    {
        error = sourcePath + ": the shader's stored form can't be read back";
        return false;
    }
    made["platforms"] = NumberArray(tables.platforms, made.GetAllocator());
    made["offsets"] = NumberArray(tables.offsets, made.GetAllocator());
    made["compressedLengths"] = NumberArray(tables.compressedLengths, made.GetAllocator());
    made["decompressedLengths"] = NumberArray(tables.decompressedLengths, made.GetAllocator());
    JSONValue blob(rapidjson::kArrayType);
    blob.Reserve(rapidjson::SizeType(tables.compressedBlob.size()), made.GetAllocator());
    // The fields are JSON, which has no type for raw bytes, so each byte becomes a number from 0
    // to 255. The cast makes it a plain unsigned integer for rapidjson.
    for (uint8_t byte : tables.compressedBlob)
        blob.PushBack(unsigned(byte), made.GetAllocator());
    made["compressedBlob"] = blob;
    // The reader has already made sure that this is an object of texts whose names are declared
    // properties. Each member turns into a pair: {"_Ramp": "ramp.png"} becomes [{"first": "_Ramp",
    // "second": "ramp.png"}].
    if (source.HasMember("nonModifiableTextures"))
    {
        JSONValue textures(rapidjson::kArrayType);
        const JSONValue& named = source["nonModifiableTextures"];
        for (JSONValue::ConstMemberIterator m = named.MemberBegin(); m != named.MemberEnd(); ++m)
        {
            JSONValue pair(rapidjson::kObjectType);
            // Passing the allocator makes rapidjson copy the characters. Without it the value
            // would point into the source document.
            pair.AddMember("first", JSONValue(m->name.GetString(), made.GetAllocator()), made.GetAllocator());
            pair.AddMember("second", JSONValue(m->value.GetString(), made.GetAllocator()), made.GetAllocator());
            textures.PushBack(pair, made.GetAllocator());
        }
        made["m_NonModifiableTextures"] = textures;
    }

    CompiledShaderSummary summary;
    summary.subShaders = form.m_SubShaders.size();
    summary.variants = compiled.variants;
    summary.platforms = tables.platforms.size();
    summary.bytes = tables.compressedBlob.size();
    printf("%s: %zu subshaders, %zu variants, %zu platforms, %zu bytes\n", shownName.c_str(), summary.subShaders, summary.variants,
           summary.platforms, summary.bytes);
    if (m_Cache != nullptr || m_Shared.IsUsed())
    {
        core::string printed;
        PrintJSON(made, printed, kJSONPrintCompact);
        // TakeStored reads this back, so the order of the four numbers and the line break after
        // them must match its format string. They are stored so that a reused result can print the
        // same summary line. If the form changes, kShaderCompilerVersion has to be raised.
        const std::string stored =
            Text("%zu %zu %zu %zu\n", summary.subShaders, summary.variants, summary.platforms, summary.bytes) + std::string(printed.c_str(), printed.size());
        m_Shared.Store(fingerprint, stored.data(), stored.size());
        if (m_Cache != nullptr)
        {
            // The local cache keeps only a pointer, so the bytes need a home in m_Kept. The string
            // they are copied from ends with this block.
            m_Kept.emplace_back(kMemTempAlloc);
            m_Kept.back().assign(reinterpret_cast<const uint8_t*>(stored.data()), reinterpret_cast<const uint8_t*>(stored.data()) + stored.size());
            m_Cache->Record(key, fingerprint, &m_Kept.back(), 0);
        }
    }
    // The caller's fields get a full copy made with the caller's allocator, since made and its
    // memory end with this method.
    fields.CopyFrom(made, allocator);
    return true;
}
