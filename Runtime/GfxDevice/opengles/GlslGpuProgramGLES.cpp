// The GLSL program of the OpenGL ES device: splitting the text, compiling and linking, variants.
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Turns one GLSL text holding several stages into linked GL programs, one per instancing array
// size. The constructor splits the text, compiles and links the first program, and reflects its
// uniforms. If a stage carries the marker below, the stage texts are kept, and SelectVariant can
// later build further programs with another array size. SelectAndPrepare is the entry for drawing:
// it picks the variant, makes it current on the device and uploads the uniforms. m_Variants stays
// sorted by array size, and m_CurrentVariant holds an index into it plus the kMakeCurrentBit flag.
const char kInstancingMarker[] = "#ifndef ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE";
const char kClipDistancesName[] = "HLSLcc_ClipDistances_";
// Indexed by stage slot. Slot 0 has no name because the loop that reads this table starts at the
// vertex stage.
const char* const kStageNames[kGlslStageSlots] = {nullptr, "VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};

// The vertex-input names programs are bound by, in binding order, with their channels.
struct AttributeName
{
    const char* name;
    uint32_t channel;
};
// Table order decides the locations, while the channel decides the mask bit. The two spellings of
// an input share a channel, so either one sets the same bit.
const AttributeName kAttributeNames[] = {
    {"_glesVertex", 0},           {"in_POSITION0", 0},     {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},           {"in_NORMAL0", 1},       {"_glesTANGENT", 2},         {"in_TANGENT0", 2},
    {"_glesColor", 3},            {"in_COLOR0", 3},        {"_glesMultiTexCoord0", 4},  {"in_TEXCOORD0", 4},
    {"_glesMultiTexCoord1", 5},   {"in_TEXCOORD1", 5},     {"_glesMultiTexCoord2", 6},  {"in_TEXCOORD2", 6},
    {"_glesMultiTexCoord3", 7},   {"in_TEXCOORD3", 7},     {"_glesMultiTexCoord4", 8},  {"in_TEXCOORD4", 8},
    {"_glesMultiTexCoord5", 9},   {"in_TEXCOORD5", 9},     {"_glesMultiTexCoord6", 10}, {"in_TEXCOORD6", 10},
    {"_glesMultiTexCoord7", 11},  {"in_TEXCOORD7", 11},    {"_glesBLENDWEIGHT", 12},    {"in_BLENDWEIGHT0", 12},
    {"_glesBLENDINDICES", 13},    {"in_BLENDINDICES0", 13},
};

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\t");
    // Text of nothing but blanks becomes empty, which the rest of the code reads as an absent
    // stage.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \n\t");
    return text.substr(first, last - first + 1);
}

const char* NameOrUnknown(const core::string& name)
{
    return name.empty() ? "<unknown>" : name.c_str();
}

bool StartsWith(const char* text, size_t at, size_t length, const char* prefix)
{
    const size_t n = strlen(prefix);
    // The length test comes first, so memcmp does not read past the end when the prefix would not
    // fit.
    return at + n <= length && memcmp(text + at, prefix, n) == 0;
}

// Past the "*/" that closes the block comment opened at at, or the end of the text.
size_t SkipBlockComment(const char* text, size_t at, size_t length)
{
    for (size_t i = at + 2; i + 1 < length; ++i)
        if (text[i] == '*' && text[i + 1] == '/')
            return i + 2;
    return length;
}

// The shared primitive-topology code of a geometry stage's input, or -1.
int32_t TopologyOfGeometryInput(GLint type)
{
    switch (type)
    {
        case GL_POINTS: return 5;
        case GL_LINES: return 3;
        case GL_LINE_STRIP: return 4;
        case GL_TRIANGLES: return 0;
        case GL_TRIANGLE_STRIP: return 1;
        // Adjacency inputs, for example, end here, and Create then rejects the program.
        default: return -1;
    }
}
}

// ---- Text rules ----

size_t GlslGpuProgramGLES::FindFragmentHeaderEnd(const char* text, size_t length)
{
    size_t at = 0;
    while (true)
    {
        while (at < length && isspace(static_cast<unsigned char>(text[at])))
            ++at;
        if (at >= length)
            return at;
        if (text[at] == '#')
        {
            bool resumed = false;
            while (at < length && text[at] != '\n' && text[at] != '\r')
            {
                if (StartsWith(text, at, length, "/*"))
                {
                    // After a block comment inside a preprocessor line, scanning goes on as at
                    // the start of a line.
                    at = SkipBlockComment(text, at, length);
                    resumed = true;
                    break;
                }
                ++at;
            }
            (void)resumed;
            // The line end is left in place; the blank skipping at the top of the outer loop
            // consumes it.
            continue;
        }
        if (StartsWith(text, at, length, "//"))
        {
            while (at < length && text[at] != '\n' && text[at] != '\r')
                ++at;
            continue;
        }
        if (StartsWith(text, at, length, "/*"))
        {
            at = SkipBlockComment(text, at, length);
            continue;
        }
        return at;
    }
}

// Gives a fragment shader a default float precision, which GLSL ES does not supply itself. Text
// that already contains either statement is returned unchanged, as is any text when the level is
// outside 1 to 4.
std::string GlslGpuProgramGLES::AddFragmentPrecision(const std::string& text)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool esLevel = caps.gles.level >= 1 && caps.gles.level <= 4;
    if (!esLevel || text.find("precision highp float") != std::string::npos || text.find("precision mediump float") != std::string::npos)
        return text;
    // The statement has to follow the header, because #version must come first and #extension
    // lines must precede other code.
    const size_t split = FindFragmentHeaderEnd(text.data(), text.size());
    std::string result = text.substr(0, split);
    result += caps.gles.hasFragmentHighp ? "precision highp float" : "precision mediump float";
    result += ";\n";
    result.append(text, split, std::string::npos);
    return result;
}

// Removes the #extension line that names the external image extension, only where vertex textures
// are absent and the NVIDIA flag is set. Only the first mention of the extension name is looked
// at.
std::string GlslGpuProgramGLES::ApplyVertexRule(const std::string& text)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (caps.gles.hasVertexTextures != 0 || !caps.gles.isNvidia)
        return text;
    const size_t external = text.find("GL_OES_EGL_image_external");
    if (external == std::string::npos)
        return text;
    // Searching backwards from the name finds the directive it belongs to, not an earlier
    // #extension line.
    const size_t extension = text.rfind("#extension", external);
    if (extension == std::string::npos)
        return text;
    const size_t newline = text.find('\n', extension);
    std::string result = text;
    // The newline itself stays, so the line numbers in compile messages do not shift.
    result.erase(extension, newline == std::string::npos ? std::string::npos : newline - extension);
    return result;
}

// Gives consecutive locations to the table names found in the vertex source and returns a mask of
// their channels. With _glesVertex and _glesMultiTexCoord0 present, the locations are 0 and 1, but
// the mask has bits 0 and 4 set, which is 0x11. Running out of locations returns 0xFFFFFFFF.
uint32_t GlslGpuProgramGLES::BindAttributeLocations(GLESApiLayer& api, const std::string& vertexSource, uint32_t program)
{
    const int maxAttributes = std::min(GraphicsCaps::Instance().gles.maxVertexAttribs, kGLESMaxVertexAttributes);
    uint32_t mask = 0;
    int location = 0;
    for (const AttributeName& attribute : kAttributeNames)
    {
        if (vertexSource.find(attribute.name) == std::string::npos)
            continue;
        ZELKO_FAIL_IF(location >= maxAttributes, 0xFFFFFFFFu, "Shader uses too many vertex attributes for this platform (max is %i)",
                      maxAttributes);
        api.gl.glBindAttribLocation(program, GLuint(location), attribute.name);
        ++location;
        mask |= 1u << attribute.channel;
    }
    return mask;
}

// Fills one text per stage and leaves the kGlslStageNone slot empty. Text belonging to no stage is
// put in front of the stages that have a body, so shared declarations reach each of them.
void GlslGpuProgramGLES::SplitStages(const char* text, size_t length, std::string stages[kGlslStageSlots])
{
    // Each stage is taken out of what the previous one left; the rest is the common text.
    core::string rest(text, length, kMemTempAlloc);
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
    {
        core::string left(kMemTempAlloc);
        const core::string extracted = ExtractStageSource(kStageNames[stage], rest, &left);
        stages[stage].assign(extracted.c_str(), extracted.size());
        rest = left;
    }
    const std::string common(rest.c_str(), rest.size());
    stages[kGlslStageNone].clear();
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
    {
        // A stage with fewer than three characters counts as having no body. Without this test the
        // common text would make an absent stage look present.
        if (stages[stage].size() >= 3)
            stages[stage] = common + stages[stage];
        stages[stage] = Trimmed(stages[stage]);
    }
}

// ---- Construction ----

GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramCreateRecord& record)
{
    if (GfxDeviceGLES::GetCurrent() == nullptr)
        return nullptr;
    return ZELKO_NEW(GlslGpuProgramGLES, kMemGfxDevice)(source, source != nullptr ? strlen(source) : 0, record);
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* source, size_t length, GpuProgramCreateRecord& record)
{
    // Starts as unsupported and is cleared only on the last line, so every early return leaves the
    // program marked unusable.
    m_NotSupported = 1;
    m_Kind = kKind;
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (source == nullptr || length == 0 || device == nullptr)
        return;
    const core::string shaderName(record.shaderName != nullptr ? record.shaderName : "", kMemShader);
    if (!Create(source, length))
    {
        DeleteVariants();
        PrintfConsole("Note: Creation of internal variant of shader '%s' failed.\n", NameOrUnknown(shaderName));
        return;
    }
    m_VertexInputWord = int32_t(m_VertexInputMask);
    record.vertexInputWord = int32_t(m_VertexInputMask);
    GpuProgramParameters& parameters = record.CreateParameters();
    GlslProgramVariant& first = m_Variants[0];
    // Reflection comes after this and after Create, since it works on a linked program that is
    // already set on the device.
    MakeCurrentOnDevice(first, 0);
    // The index tables let CopyVariantLocations find the same uniforms again in later variants, so
    // they are gathered only when the record asks for them.
    const bool indexTables = (record.flags & kIndexTablesFlag) != 0;
    ReflectUniforms(device->GetApi(), first.program, parameters, record.usedNames, indexTables ? &m_VariantSources : nullptr);
    m_UniformCache.Build(parameters, first.locations);
    for (int k = 0; k < 6; ++k)
    {
        const BuiltinMatrixSlot& slot = parameters.GetBuiltinMatrixSlot(k);
        // Only a matrix outside any constant buffer has a plain uniform location; -1 marks the
        // others.
        first.builtinLocations[k] = slot.bufferKey == 0 ? slot.index : -1;
    }
    for (const ConstantBufferParam& cb : parameters.GetConstantBuffers())
        device->UpdateConstantBuffer(cb.nameID, nullptr, int(cb.size));
    if (int(parameters.GetTextureParams().size()) > GraphicsCaps::Instance().maxTextureUnits)
    {
        PrintfConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", NameOrUnknown(shaderName));
        return;
    }
    m_NotSupported = 0;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    DeleteVariants();
}

// Deletes the GL programs while a device exists and empties the list in either case. Resetting
// m_CurrentVariant also drops a pending kMakeCurrentBit.
void GlslGpuProgramGLES::DeleteVariants()
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    for (GlslProgramVariant& variant : m_Variants)
    {
        GLuint program = variant.program;
        if (device != nullptr && program != 0)
            device->GetApi().DeleteProgram(program);
    }
    m_Variants.clear();
    m_CurrentVariant = 0;
}

// Builds the first variant and records what later variants depend on: marker positions, kept
// sources, the clip distance mask and the stages present. On false the constructor calls
// DeleteVariants, so a program already stored here is still deleted.
bool GlslGpuProgramGLES::Create(const char* text, size_t length)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    std::string stages[kGlslStageSlots];
    SplitStages(text, length, stages);
    bool hasMarker = false;
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
    {
        const size_t marker = stages[stage].find(kInstancingMarker);
        // Positions are taken after common text was added and blanks were trimmed, so they fit the
        // copies kept below. -1 means the stage has no marker.
        m_VariantSources.markerPos[stage] = marker == std::string::npos ? -1 : int64_t(marker);
        hasMarker = hasMarker || marker != std::string::npos;
    }
    // Sources are kept only when at least one stage has the marker. SelectVariant and SetName take
    // an empty vertex source to mean that no further variants can be built.
    if (hasMarker)
        for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
            m_VariantSources.sources[stage] = core::string(stages[stage].data(), stages[stage].size(), kMemShader);

    m_ClipDistanceMask = 0;
    if (caps.gles.hasClipDistance)
    {
        const std::string& vertex = stages[kGlslStageVertex];
        // The number written after each occurrence of the name is ORed into the mask: suffixes 1
        // and 4 give 5. Repeated occurrences change nothing.
        for (size_t at = vertex.find(kClipDistancesName); at != std::string::npos; at = vertex.find(kClipDistancesName, at + 1))
            m_ClipDistanceMask |= uint32_t(atoi(vertex.c_str() + at + strlen(kClipDistancesName)));
    }

    m_Variants.emplace_back();
    uint32_t mask = 0;
    const uint32_t program = CompileAndLink(stages, &mask);
    if (program == 0)
        return false;
    m_Variants[0].program = program;
    m_VertexInputMask = mask;
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
        m_StagePresent[stage] = !stages[stage].empty();

    GLESApiLayer& api = GfxDeviceGLES::GetCurrent()->GetApi();
    if (m_StagePresent[kGlslStageHull])
    {
        GLint vertices = 0;
        // The patch size is known only from the linked program, and MakeCurrentOnDevice hands it
        // on with the program.
        api.gl.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertexCount = vertices;
    }
    if (m_StagePresent[kGlslStageGeometry])
    {
        GLint type = 0;
        api.gl.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &type);
        m_GeometryInputTopology = TopologyOfGeometryInput(type);
        if (m_GeometryInputTopology < 0)
        {
            DebugStringToFile("GLSL shader program has a geometry shader with unsupported primitive input type", __FILE__, __LINE__,
                              kError | kDontExtractStacktrace);
            return false;
        }
    }
    return true;
}

// Compiles the non-empty stages and links them, returning the program name or 0 on failure. The
// shader objects are needed only until the link, so they are deleted whether or not it succeeds.
uint32_t GlslGpuProgramGLES::CompileAndLink(const std::string* stages, uint32_t* channelMask)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    GLESApiLayer& api = GfxDeviceGLES::GetCurrent()->GetApi();
    const bool hasGeometry = !stages[kGlslStageGeometry].empty();
    const bool hasHull = !stages[kGlslStageHull].empty();
    const bool hasDomain = !stages[kGlslStageDomain].empty();
    // Geometry needs bit 0x1000, while for hull or domain either of the two bits in 0x30000 is
    // enough. Refusing here avoids compiling stages the device cannot run.
    if ((hasGeometry && (caps.shaderCapsFlags & 0x1000u) == 0) || ((hasHull || hasDomain) && (caps.shaderCapsFlags & 0x30000u) == 0))
        return 0;

    // Shader names per stage slot; 0 = not made.
    GLuint shaders[kGlslStageSlots] = {};
    std::string vertexText;
    if (!stages[kGlslStageVertex].empty())
    {
        const std::string& vertex = stages[kGlslStageVertex];
        const bool usesTextures = vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos;
        // In this case the vertex slot stays 0 and vertexText stays empty, so no attributes are
        // bound and the channel mask comes out as 0.
        if (usesTextures && caps.gles.hasVertexTextures == 0)
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
        {
            vertexText = ApplyVertexRule(vertex);
            shaders[kGlslStageVertex] = api.CompileShader(0, vertexText.c_str());
        }
    }
    // The first argument follows CompileShader's own numbering (vertex 0, hull 1, domain 2,
    // geometry 3, fragment 4), not the kGlslStage slots.
    if (!stages[kGlslStageFragment].empty())
        shaders[kGlslStageFragment] = api.CompileShader(4, AddFragmentPrecision(stages[kGlslStageFragment]).c_str());
    if (hasGeometry)
        shaders[kGlslStageGeometry] = api.CompileShader(3, stages[kGlslStageGeometry].c_str());
    if (hasHull)
        shaders[kGlslStageHull] = api.CompileShader(1, stages[kGlslStageHull].c_str());
    if (hasDomain)
        shaders[kGlslStageDomain] = api.CompileShader(2, stages[kGlslStageDomain].c_str());

    auto deleteShaders = [&] {
        for (GLuint& shader : shaders)
            if (shader != 0)
                api.DeleteShader(shader);
    };
    bool compiled = true;
    // The loop does not stop at the first failure, so each compiled stage gets its check.
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
        if (shaders[stage] != 0 && !api.CheckShader(shaders[stage], 0))
        {
            shaders[stage] = 0;
            compiled = false;
        }
    if (!compiled)
    {
        deleteShaders();
        return 0;
    }

    GLuint program = api.CreateProgram(shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain],
                                       shaders[kGlslStageGeometry], shaders[kGlslStageFragment]);
    *channelMask = BindAttributeLocations(api, vertexText, program);
    // Attribute bindings take effect only at a link, so BindAttributeLocations has to run before
    // this call.
    api.LinkProgram(program);
    // GL keeps a deleted shader alive while it is attached to a program, so detaching first lets
    // the deletion below free it.
    api.DetachShaders(program, shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain], shaders[kGlslStageGeometry],
                      shaders[kGlslStageFragment]);
    const bool linked = api.CheckProgram(program);
    deleteShaders();
    return linked ? program : 0;
}

// ---- Variants ----

void GlslGpuProgramGLES::MakeCurrentOnDevice(const GlslProgramVariant& variant, uint32_t clipDistanceMask)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    // Either tessellation stage is enough to set the flag. m_StagePresent is filled in by Create,
    // so this must not run before it.
    const bool tessellation = m_StagePresent[kGlslStageHull] || m_StagePresent[kGlslStageDomain];
    device->GetStateRecord().SetProgram(variant.program, tessellation, m_PatchVertexCount, clipDistanceMask);
}

// Switches m_CurrentVariant to the program for arraySize, building it if needed. True means the
// index was changed; false covers both a size that is already current and one that cannot be
// built, and in both cases the current variant stays.
bool GlslGpuProgramGLES::SelectVariant(int arraySize)
{
    const GlslProgramVariant* current = GetCurrentVariant();
    if (current == nullptr || current->arraySize == arraySize)
        return false;
    // The flag shares a word with the index, so it is saved here and put back with each new index.
    const uint32_t keep = m_CurrentVariant & kMakeCurrentBit;
    // Gives the match or the place to insert that keeps the list sorted. With sizes 16 and 64,
    // asking for 32 gives position 1.
    auto found = std::lower_bound(m_Variants.begin(), m_Variants.end(), arraySize,
                                  [](const GlslProgramVariant& v, int size) { return v.arraySize < size; });
    const size_t position = size_t(found - m_Variants.begin());
    if (found != m_Variants.end() && found->arraySize == arraySize)
    {
        m_CurrentVariant = uint32_t(position) | keep;
        return true;
    }
    if (m_VariantSources.sources[kGlslStageVertex].empty())
        return false;

    std::string stages[kGlslStageSlots];
    const std::string define = Format("#define ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE %d\n", arraySize).c_str();
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
    {
        const core::string& kept = m_VariantSources.sources[stage];
        stages[stage].assign(kept.c_str(), kept.size());
        // The define goes directly in front of the #ifndef, so the guard finds the macro already
        // defined and skips its own block. Each stage has its own position because the texts
        // before the marker differ.
        if (m_VariantSources.markerPos[stage] >= 0)
            stages[stage].insert(size_t(m_VariantSources.markerPos[stage]), define);
    }
    uint32_t mask = 0;
    const uint32_t program = CompileAndLink(stages, &mask);
    if (program == 0)
        return false;
    // Read before the insertion, because a new variant placed at position 0 would take over that
    // index.
    const uint32_t firstProgram = m_Variants[0].program;
    // Inserting moves later entries up and may reallocate the list, so pointers and references to
    // variants taken before this line must not be used after it.
    auto inserted = m_Variants.emplace(m_Variants.begin() + std::ptrdiff_t(position));
    inserted->program = program;
    inserted->arraySize = arraySize;
    m_CurrentVariant = uint32_t(position) | keep;
    // glUniform1i writes to the program in use, so the variant is set on the device before
    // CopyVariantLocations assigns its samplers.
    MakeCurrentOnDevice(*inserted, m_ClipDistanceMask);
    CopyVariantLocations(*inserted, firstProgram);
    if (!m_VariantSources.name.empty())
        GfxDeviceGLES::GetCurrent()->GetApi().SetObjectLabel(2, program, m_VariantSources.name.c_str());
    return true;
}

// Uniform locations can differ between two linked programs, so each uniform is looked up by name:
// firstProgram turns the stored active index into a name, and the variant turns the name into its
// own location.
void GlslGpuProgramGLES::CopyVariantLocations(GlslProgramVariant& variant, uint32_t firstProgram)
{
    GLESApiLayer& api = GfxDeviceGLES::GetCurrent()->GetApi();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (caps.gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        api.gl.glGetProgramiv(variant.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // Block bindings belong to each program and start at 0, so block i is tied to binding
        // point i again here.
        for (GLint i = 0; i < blocks; ++i)
            api.gl.glUniformBlockBinding(variant.program, GLuint(i), GLuint(i));
    }
    char name[kNameBufferSize];
    auto locationOf = [&](int32_t activeIndex) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // Cleared first so that a failed query cannot leave the previous uniform's name in the
        // buffer.
        name[0] = '\0';
        api.gl.glGetActiveUniform(firstProgram, GLuint(activeIndex), kNameBufferSize, &length, &size, &type, name);
        return api.gl.glGetUniformLocation(variant.program, name);
    };
    // Same order and length as the index table, so an entry refers to the same uniform in each
    // variant.
    variant.locations.resize_initialized(m_VariantSources.uniformActiveIndices.size(), -1);
    for (size_t i = 0; i < m_VariantSources.uniformActiveIndices.size(); ++i)
        variant.locations[i] = locationOf(m_VariantSources.uniformActiveIndices[i]);
    for (int k = 0; k < 6; ++k)
        if (m_VariantSources.builtinActiveIndices[k] != -1)
            variant.builtinLocations[k] = locationOf(m_VariantSources.builtinActiveIndices[k]);
    // A sampler's place in the table is its texture unit: the third entry is set to unit 2.
    for (size_t unit = 0; unit < m_VariantSources.samplerActiveIndices.size(); ++unit)
        api.gl.glUniform1i(locationOf(m_VariantSources.samplerActiveIndices[unit]), GLint(unit));
}

// Readies the program for a draw with the given array size and returns its variant, or null when
// there is none. If the size cannot be built, the variant that was current is used. The pointer
// leads into m_Variants and holds only until that list changes.
GlslProgramVariant* GlslGpuProgramGLES::SelectAndPrepare(GLESApiLayer& api, uint64_t stamp, int instancingArraySize)
{
    if (m_Variants.empty())
        return nullptr;
    const size_t current = m_CurrentVariant & ~kMakeCurrentBit;
    // SelectVariant is called only when the current variant does not already have the right size,
    // which keeps repeated draws cheap.
    const bool changed = (current >= m_Variants.size() || m_Variants[current].arraySize != instancingArraySize) && SelectVariant(instancingArraySize);
    // Taken after SelectVariant, which may have moved the entries.
    GlslProgramVariant& variant = m_Variants[m_CurrentVariant & ~kMakeCurrentBit];
    // The flag forces the program to be set again even when the variant is unchanged, and is
    // cleared once that is done.
    if (changed || (m_CurrentVariant & kMakeCurrentBit) != 0)
    {
        MakeCurrentOnDevice(variant, m_ClipDistanceMask);
        m_CurrentVariant &= ~kMakeCurrentBit;
    }
    // GL keeps uniform values per program, so each variant has its own stamp. Upload receives the
    // old stamp next to the new one, which is why the field is updated only afterwards.
    m_UniformCache.Upload(api, variant.program, variant.uploadStamp, stamp, variant.locations);
    variant.uploadStamp = stamp;
    return &variant;
}

void GlslGpuProgramGLES::SetName(const char* name)
{
    if (name == nullptr)
        return;
    // The name is kept only if more variants can be built, so that SelectVariant can label them
    // too. Existing programs are labelled below.
    if (!m_VariantSources.sources[kGlslStageVertex].empty())
        m_VariantSources.name = core::string(name, kMemShader);
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    for (const GlslProgramVariant& variant : m_Variants)
        device->GetApi().SetObjectLabel(2, variant.program, name);
}
