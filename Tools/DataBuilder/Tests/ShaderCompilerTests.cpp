#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Tools/DataBuilder/BuildCache.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/ShaderCompiler.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"
#include "Tools/DataBuilder/Tests/TestShaderSource.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

namespace fs = std::filesystem;

namespace
{
// A source of one pass whose members are the given JSON text, beside the test program.
std::string PassSource(const std::string& passMembers, const std::string& properties = "[]")
{
    return R"({"name": "Test/Shader", "properties": )" + properties + R"(, "subShaders": [{"passes": [{"program": "T.glsl")" +
           (passMembers.empty() ? "" : ", " + passMembers) + "}]}]}";
}

struct CompiledShader
{
    bool ok = false;
    std::string error;
    JSONDocument fields;
};

std::unique_ptr<CompiledShader> CompileIn(const TemporaryFolder& folder, const std::string& source, const std::string& program,
                                          BuildCache* cache = nullptr)
{
    WriteText(fs::path(folder.Path()) / "T.shader", source);
    if (!program.empty())
        WriteText(fs::path(folder.Path()) / "T.glsl", program);
    auto compiled = std::make_unique<CompiledShader>();
    ClassLayouts layouts;
    ShaderCompiler compiler(layouts, cache, 1);
    compiled->ok = compiler.Compile(folder.PathOf("T.shader"), "T", compiled->fields, compiled->fields.GetAllocator(), compiled->error);
    // The compiler keeps what the cache records until it is saved.
    if (cache != nullptr)
    {
        EXPECT_TRUE(cache->Save());
    }
    return compiled;
}

// The tables of compiled fields.
ShaderProgramBlobTables TablesOf(const JSONValue& fields)
{
    ShaderProgramBlobTables tables;
    auto copy = [&](const char* name, dynamic_array<uint32_t>& out) {
        for (const JSONValue& value : fields[name].GetArray())
            out.push_back(value.GetUint());
    };
    copy("platforms", tables.platforms);
    copy("offsets", tables.offsets);
    copy("compressedLengths", tables.compressedLengths);
    copy("decompressedLengths", tables.decompressedLengths);
    for (const JSONValue& value : fields["compressedBlob"].GetArray())
        tables.compressedBlob.push_back(uint8_t(value.GetUint()));
    return tables;
}

// Every record of the renderer's entry, parsed.
std::vector<std::unique_ptr<ParsedGpuProgram> > RecordsFor(const JSONValue& fields, int renderer)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    ReadShaderProgramBlob(TablesOf(fields), renderer, core::string("Test/Shader"), blob);
    std::vector<std::unique_ptr<ParsedGpuProgram> > records;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    for (uint32_t i = 0; FindProgramBlobEntry(blob, i, &data, &length); ++i)
    {
        uint32_t codeOffset = 0;
        records.push_back(ParseGpuProgramRecord(data, data + length, &codeOffset));
        EXPECT_NE(records.back(), nullptr) << "record " << i;
        if (records.back() == nullptr)
            records.pop_back();
    }
    return records;
}

std::string CodeOf(const ParsedGpuProgram& record)
{
    return std::string(reinterpret_cast<const char*>(record.code.data()), record.code.size());
}

std::vector<std::string> KeywordsOf(const ParsedGpuProgram& record)
{
    std::vector<std::string> names;
    for (const char* name : {"A", "B", "C"})
    {
        const int index = GetShaderKeywordIndex(name);
        if (index >= 0 && record.subProgram.m_KeywordSet.IsEnabled(index))
            names.push_back(name);
    }
    return names;
}

struct SourceErrorCase
{
    const char* name;
    std::string source;
    std::string program;
    const char* message;
};

std::string BrokenProgram(const char* stage, const char* body)
{
    std::string text = TestShaderProgramText();
    const std::string marker = std::string("#ifdef ") + stage + "\n";
    text.insert(text.find(marker) + marker.size(), body);
    return text;
}

const SourceErrorCase kSourceErrorCases[] = {
    {"MisspelledPassKey", PassSource(R"("zWrit": 0)"), TestShaderProgramText(), "subShaders[0].passes[0]: unknown member \"zWrit\""},
    {"MisspelledTopKey", R"({"name": "X", "subshaders": []})", "", "unknown member \"subshaders\""},
    {"UnknownPropertyKind", PassSource("", R"([{"name": "_A", "kind": "colour4"}])"), TestShaderProgramText(),
     "properties[0].kind: unknown kind \"colour4\" (colour, vector, float, range or texture)"},
    {"StateNamingNoProperty", PassSource(R"("zTest": "_Missing")"), TestShaderProgramText(),
     "subShaders[0].passes[0].zTest: \"_Missing\" names no declared property"},
    {"BlendNamingNoProperty", PassSource(R"("blend": {"src": "_Src", "dst": 0})"), TestShaderProgramText(),
     "subShaders[0].passes[0].blend.src: \"_Src\" names no declared property"},
    {"MissingProgram", PassSource(""), "", "subShaders[0].passes[0].program: the program text \"T.glsl\" can't be read"},
    {"NoVersionLine", PassSource(""), "void main() {}\n", "starts with the line \"#version 300 es\""},
    {"OldOneMemberForm", R"({"name": "Standard"})", "", "a shader source no longer stands for a name alone"},
    {"VertexStageError", PassSource(""), BrokenProgram("VERTEX", "void f() { undeclaredThing = 1; }\n"),
     "subShaders[0].passes[0], vertex stage, keywords (no keywords): glslangValidator exit status 2:\nERROR: "},
    {"FragmentErrorOfOneVariant", PassSource(R"("keywords": [["none", "BROKEN"]])"),
     BrokenProgram("FRAGMENT", "#ifdef BROKEN\nvoid f() { undeclaredThing = 1; }\n#endif\n"),
     "subShaders[0].passes[0], fragment stage, keywords \"BROKEN\": glslangValidator exit status 2:"},
    {"NoFragmentBlock", PassSource(""), "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n",
     "has no #ifdef FRAGMENT block"},
    {"UnknownVertexInput", PassSource(""),
     "#version 300 es\n#ifdef VERTEX\nin highp vec4 position;\nvoid main() { gl_Position = position; }\n#endif\n"
     "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
     "vertex input \"position\" is none of the device's attribute names"},
    {"KeywordThatIsNoName", PassSource(R"("keywords": [["A B"]])"), TestShaderProgramText(),
     "subShaders[0].passes[0].keywords[0]: a keyword is a name of letters, digits and underscores"},
};

class ShaderSourceErrorTest : public ::testing::TestWithParam<SourceErrorCase>
{
};
}

// A source the compiler can't take is refused with the source, the place and the reason; a
// program the validator refuses carries the validator's own lines.
TEST_P(ShaderSourceErrorTest, IsRefusedNamingTheSourceAndThePlace)
{
    const SourceErrorCase& c = GetParam();
    TemporaryFolder folder("shader");
    const auto compiled = CompileIn(folder, c.source, c.program);
    EXPECT_FALSE(compiled->ok);
    EXPECT_EQ(compiled->error.rfind(folder.PathOf("T.shader") + ": ", 0), 0u) << compiled->error;
    EXPECT_NE(compiled->error.find(c.message), std::string::npos) << compiled->error;
    if (strstr(c.name, "StageError") != nullptr || strstr(c.name, "ErrorOfOneVariant") != nullptr)
    {
        EXPECT_NE(compiled->error.find("'undeclaredThing' : undeclared identifier"), std::string::npos) << compiled->error;
    }
}

INSTANTIATE_TEST_SUITE_P(ShaderCompiler, ShaderSourceErrorTest, ::testing::ValuesIn(kSourceErrorCases),
                         [](const ::testing::TestParamInfo<SourceErrorCase>& info) { return std::string(info.param.name); });

// The keyword sets' product gives the variants: each has its OpenGL ES 3 record (every stage in
// one text with the keywords defined after the version line) and a Metal record per stage, and
// every record parses into the keywords, channels, parameters and code it was built from.
TEST(ShaderCompiler, MakesARecordPerVariantAndPlatformThatParsesBackIntoWhatItWasBuiltFrom)
{
    TemporaryFolder folder("shader");
    const auto compiled = CompileIn(
        folder, PassSource(R"("keywords": [["none", "A"], ["B", "C"]], "blend": {"src": 5, "dst": 10}, "zTest": "_Glossiness")",
                           R"([{"name": "_Glossiness", "kind": "float", "default": 4}])"),
        TestShaderProgramText());
    ASSERT_TRUE(compiled->ok) << compiled->error;
    const JSONValue& fields = compiled->fields;
    EXPECT_STREQ(fields["m_Name"].GetString(), "Test/Shader");
    EXPECT_TRUE(fields["m_ShaderIsBaked"].GetBool());
    ASSERT_EQ(fields["platforms"].Size(), 2u);
    EXPECT_EQ(fields["platforms"][0].GetUint(), 9u) << "OpenGL ES 3 first, the null device's entry";
    EXPECT_EQ(fields["platforms"][1].GetUint(), 14u);

    const std::vector<std::vector<std::string> > expected = {{"B"}, {"A", "B"}, {"C"}, {"A", "C"}};
    const auto gles = RecordsFor(fields, kGfxRendererOpenGLES3x);
    ASSERT_EQ(gles.size(), expected.size());
    for (size_t v = 0; v < gles.size(); ++v)
    {
        SCOPED_TRACE(v);
        const ParsedGpuProgram& record = *gles[v];
        EXPECT_EQ(record.subProgram.m_GpuProgramType, 4);
        EXPECT_EQ(KeywordsOf(record), expected[v]);
        std::string defines;
        for (const std::string& keyword : expected[v])
            defines += "#define " + keyword + " 1\n";
        EXPECT_EQ(CodeOf(record).rfind("#version 300 es\n" + defines + "#ifdef VERTEX\n", 0), 0u) << CodeOf(record);
        // Position feeds channel 0, the first texture coordinates channel 4 (its target 13).
        ASSERT_EQ(record.subProgram.m_Channels.m_Channels.size(), 2u);
        EXPECT_EQ(record.subProgram.m_Channels.m_Channels[0].source, 0);
        EXPECT_EQ(record.subProgram.m_Channels.m_Channels[1].source, 4);
        EXPECT_EQ(record.subProgram.m_Channels.m_Channels[1].target, 13);
        EXPECT_EQ(record.subProgram.m_Channels.m_SourceMap, 0x11);
        std::vector<std::string> vectors, matrices;
        for (const VectorParameter& p : record.subProgram.m_VectorParams)
            vectors.push_back(p.m_Name.c_str());
        for (const MatrixParameter& p : record.subProgram.m_MatrixParams)
            matrices.push_back(p.m_Name.c_str());
        std::sort(vectors.begin(), vectors.end());
        std::sort(matrices.begin(), matrices.end());
        EXPECT_EQ(vectors, (std::vector<std::string>{"_Color", "_Glossiness"}));
        EXPECT_EQ(matrices, (std::vector<std::string>{"zelko_MatrixVP", "zelko_ObjectToWorld"}));
        for (const MatrixParameter& p : record.subProgram.m_MatrixParams)
            EXPECT_EQ(p.m_RowCount, 4);
        ASSERT_EQ(record.subProgram.m_TextureParams.size(), 1u);
        EXPECT_STREQ(record.subProgram.m_TextureParams[0].m_Name.c_str(), "_MainTex");
        EXPECT_EQ(record.subProgram.m_TextureParams[0].m_Dim, kShaderTexDim2D);
    }

    const auto metal = RecordsFor(fields, kGfxRendererMetal);
    ASSERT_EQ(metal.size(), 2 * expected.size());
    // Each Metal record is a program blob the Metal device reads back into its text and finds its
    // entry in.
    metalsw::MTLDevice* metalDevice = metalsw::MTLCreateSystemDefaultDevice();
    SetMetalDevice(metalDevice);
    metalsw::Release(metalDevice);
    for (size_t r = 0; r < metal.size(); ++r)
    {
        SCOPED_TRACE(r);
        const ParsedGpuProgram& record = *metal[r];
        const bool vertex = r % 2 == 0;
        EXPECT_EQ(record.subProgram.m_GpuProgramType, vertex ? 23 : 24);
        EXPECT_EQ(KeywordsOf(record), expected[r / 2]);
        const std::string code = CodeOf(record);
        EXPECT_NE(code.find(vertex ? "vertex main0_out main0(" : "fragment main0_out main0("), std::string::npos) << code;
        ASSERT_GT(code.size(), 42u);
        uint32_t header[9];
        memcpy(header, code.data(), sizeof(header));
        EXPECT_EQ(header[0], 0xF00DCAFEu);
        EXPECT_EQ(header[1], 36u);
        EXPECT_EQ(header[2], 2u);
        EXPECT_EQ(header[3], 42u);
        for (int w = 4; w < 9; ++w)
            EXPECT_EQ(header[w], 0u) << w;
        EXPECT_STREQ(code.c_str() + 36, "main0");
        EXPECT_EQ(code.compare(42, 19, "#include <metal_std"), 0);
        GpuProgramMetal* program = GpuProgramMetal::CreateFromBlob(vertex ? 23 : 24, reinterpret_cast<const uint8_t*>(code.data()), code.size());
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(program->GetFunctionCount(), 1u);
        ZELKO_DELETE(program, kMemGfxDevice);
        ASSERT_EQ(record.subProgram.m_ConstantBuffers.size(), 1u) << "the loose uniforms' default block";
        EXPECT_STREQ(record.subProgram.m_ConstantBuffers[0].m_Name.c_str(), "gl_DefaultUniformBlock");
        EXPECT_EQ(record.subProgram.m_ConstantBufferBindings.size(), 1u);
        EXPECT_EQ(record.subProgram.m_TextureParams.size(), vertex ? 0u : 1u);
        ASSERT_EQ(record.subProgram.m_Channels.m_Channels.size(), vertex ? 2u : 0u);
        // A Metal channel's target is the stage-in attribute its text reads it from, from 13 on.
        const char* const members[2] = {"in_POSITION0 [[attribute(", "in_TEXCOORD0 [[attribute("};
        for (size_t c = 0; vertex && c < 2; ++c)
        {
            const ShaderBindChannel& channel = record.subProgram.m_Channels.m_Channels[c];
            EXPECT_EQ(channel.source, c == 0 ? 0 : 4);
            const size_t at = code.find(members[c]);
            ASSERT_NE(at, std::string::npos) << code;
            EXPECT_EQ(channel.target, 13 + atoi(code.c_str() + at + strlen(members[c]))) << members[c];
        }
    }
    SetMetalDevice(nullptr);

    // The parsed form names the state's property and lists the OpenGL ES variants first.
    const JSONValue& pass = fields["m_ParsedForm"]["m_SubShaders"][0]["m_Passes"][0];
    EXPECT_FLOAT_EQ(pass["m_State"]["rtBlend0"]["srcBlend"]["val"].GetFloat(), 5.0f);
    EXPECT_FLOAT_EQ(pass["m_State"]["rtBlend0"]["destBlend"]["val"].GetFloat(), 10.0f);
    const JSONValue& vertexSlot = pass["progVertex"]["m_SubPrograms"];
    ASSERT_EQ(vertexSlot.Size(), 8u);
    for (rapidjson::SizeType i = 0; i < vertexSlot.Size(); ++i)
    {
        EXPECT_EQ(vertexSlot[i]["m_GpuProgramType"].GetInt(), i < 4 ? 4 : 23) << i;
        EXPECT_EQ(vertexSlot[i]["m_BlobIndex"].GetUint(), i < 4 ? i : 2 * (i - 4)) << i;
        EXPECT_EQ(vertexSlot[i]["m_ShaderHardwareTier"].GetInt(), 3) << i;
    }
    // The fragment slot takes the same OpenGL ES records (a pass draws with both slots filled),
    // then the Metal fragment programs.
    const JSONValue& fragmentSlot = pass["progFragment"]["m_SubPrograms"];
    ASSERT_EQ(fragmentSlot.Size(), 8u);
    for (rapidjson::SizeType i = 0; i < fragmentSlot.Size(); ++i)
    {
        EXPECT_EQ(fragmentSlot[i]["m_GpuProgramType"].GetInt(), i < 4 ? 4 : 24) << i;
        EXPECT_EQ(fragmentSlot[i]["m_BlobIndex"].GetUint(), i < 4 ? i : 2 * (i - 4) + 1) << i;
    }
}

namespace
{
// A stand-in for the validator that gives another version string and otherwise runs the real one.
std::string WriteValidatorWithVersion(const TemporaryFolder& folder, const char* version)
{
    const std::string path = folder.PathOf("glslangValidator");
    WriteText(path, std::string("#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then echo '") + version + "'; exit 0; fi\nexec '" +
                        GetShaderToolPaths().glslangValidator + "' \"$@\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

struct ToolPathsScope
{
    explicit ToolPathsScope(const ShaderToolPaths& paths) { SetShaderToolPathsForTesting(paths); }
    ~ToolPathsScope() { SetShaderToolPathsForTesting(ShaderToolPaths()); }
};

std::string Printed(const JSONValue& value)
{
    core::string text;
    PrintJSON(value, text, kJSONPrintCompact);
    return std::string(text.c_str(), text.size());
}

// Names the folder of compiled shaders shared by builds while it lives (null: none), then puts
// back what the environment held.
class ShaderCacheVariable
{
public:
    explicit ShaderCacheVariable(const char* folder)
    {
        const char* previous = getenv(kName);
        m_Had = previous != nullptr;
        m_Previous = m_Had ? previous : "";
        if (folder != nullptr)
            setenv(kName, folder, 1);
        else
            unsetenv(kName);
    }
    ~ShaderCacheVariable()
    {
        if (m_Had)
            setenv(kName, m_Previous.c_str(), 1);
        else
            unsetenv(kName);
    }
    ShaderCacheVariable(const ShaderCacheVariable&) = delete;
    ShaderCacheVariable& operator=(const ShaderCacheVariable&) = delete;

private:
    static constexpr const char* kName = "ZELKO_SHADER_CACHE";
    bool m_Had = false;
    std::string m_Previous;
};
}

// A shader compiled before from the same source and program texts by the same tools is taken
// from the cache without running a tool; a tool whose version string changed compiles it again.
TEST(ShaderCompiler, AnUnchangedShaderRunsNoToolAndAChangedToolVersionCompilesItAgain)
{
    TemporaryFolder folder("shader");
    const std::string source = PassSource(R"("keywords": [["none", "A"]])");
    const fs::path output = fs::path(folder.Path()) / "Data";
    auto build = [&](uint64_t& processes) {
        BuildCache cache(output);
        cache.Load();
        const uint64_t before = GetShaderToolProcessCount();
        auto compiled = CompileIn(folder, source, TestShaderProgramText(), &cache);
        processes = GetShaderToolProcessCount() - before;
        return compiled;
    };
    uint64_t first = 0, second = 0, third = 0, fourth = 0;
    const auto made = build(first);
    ASSERT_TRUE(made->ok) << made->error;
    EXPECT_GT(first, 0u);
    const auto taken = build(second);
    ASSERT_TRUE(taken->ok) << taken->error;
    EXPECT_EQ(second, 0u) << "no child process for an unchanged shader";
    EXPECT_EQ(Printed(taken->fields), Printed(made->fields));

    {
        ToolPathsScope tools({WriteValidatorWithVersion(folder, "Glslang Version: 11:99.0.0"), GetShaderToolPaths().spirvCross});
        const auto again = build(third);
        ASSERT_TRUE(again->ok) << again->error;
        EXPECT_GT(third, 1u) << "the version asked once and the shader compiled again";
        EXPECT_EQ(Printed(again->fields), Printed(made->fields)) << "the same tools' output";
    }
    // Back to the first tools: their version string is still known, the shader compiles again.
    const auto back = build(fourth);
    ASSERT_TRUE(back->ok) << back->error;
    EXPECT_GT(fourth, 0u);
}

// A folder built twice from the same sources holds the same bytes, and a build with nothing
// changed starts no child process; nor does one that makes a serialized file again whose shader
// (compiled from the sources' shader folder) is unchanged.
TEST(ShaderCompiler, BuildsOfTheSameSourcesAreByteIdenticalAndAnUnchangedShaderRunsNoTool)
{
    // What this counts is the output's own cache at work, with no shared folder to answer.
    const ShaderCacheVariable noSharedFolder(nullptr);
    TemporaryFolder sources("content");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings",
              R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}, "GraphicsSettings": {"m_AlwaysIncludedShaders": ["Shaders/T.shader"]}})");
    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "A"}]})");
    WriteTestShaderSource(content / "Shaders", "T", "Test/Shader");
    WriteTestShaderSource(fs::path(sources.Path()) / "Assets/BuiltinShaders", "B", "Test/Builtin");
    const std::string resources = sources.Path() + "/Assets/resources.json";
    WriteText(resources, R"({"objects": [{"id": 1, "class": "Shader", "fields": {"shader": "B.shader"}}]})");
    const std::string assets = sources.Path() + "/Assets";
    auto bytes = [&](const std::string& file) {
        std::ifstream in(sources.PathOf(file), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto build = [&](const char* data) {
        const uint64_t before = GetShaderToolProcessCount();
        EXPECT_TRUE(BuildDataFolder(core::string(assets.c_str()), core::string(sources.PathOf(data).c_str())));
        return GetShaderToolProcessCount() - before;
    };
    EXPECT_GT(build("Data"), 0u);
    EXPECT_GT(build("Other"), 0u);
    const std::string archive = bytes("Data/data.zelko3d");
    EXPECT_FALSE(archive.empty());
    EXPECT_EQ(bytes("Other/data.zelko3d"), archive);
    EXPECT_EQ(bytes("Other/resources"), bytes("Data/resources"));
    EXPECT_NE(bytes("Data/resources").find("Test/Builtin"), std::string::npos);

    EXPECT_EQ(build("Data"), 0u);
    EXPECT_EQ(bytes("Data/data.zelko3d"), archive);
    WriteText(resources, R"({"objects": [{"id": 1, "class": "Shader", "fields": {"shader": "B.shader"}}, {"id": 2, "class": "TextAsset"}]})");
    EXPECT_EQ(build("Data"), 0u) << "the built-in shader's compiled fields are kept while its source is unchanged";
    WriteTestShaderSource(fs::path(sources.Path()) / "Assets/BuiltinShaders", "B", "Test/Builtin2");
    EXPECT_GT(build("Data"), 0u);
    EXPECT_NE(bytes("Data/resources").find("Test/Builtin2"), std::string::npos);
}

namespace
{
// Sources of a data folder with two shaders in the content and a built-in one.
void WriteSharedShaderSources(const fs::path& assets)
{
    WriteText(assets / "Content/Scenes.list", "Scenes/A.scene\n");
    WriteText(assets / "Content/Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}, )"
                                                    R"("GraphicsSettings": {"m_AlwaysIncludedShaders": ["Shaders/T.shader", "Shaders/U.shader"]}})");
    WriteText(assets / "Content/Scenes/A.scene", R"({"objects": [{"name": "A"}]})");
    WriteTestShaderSource(assets / "Content/Shaders", "T", "Test/Shader");
    WriteTestShaderSource(assets / "Content/Shaders", "U", "Test/Other");
    WriteTestShaderSource(assets / "BuiltinShaders", "B", "Test/Builtin");
    WriteText(assets / "resources.json", R"({"objects": [{"id": 1, "class": "Shader", "fields": {"shader": "B.shader"}}]})");
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file under folder by its relative path, with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = FileBytes(entry.path());
    return files;
}

// The names in a folder, sorted (none when it does not exist).
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the data folder in this process; the shader tool processes it started.
uint64_t BuildCounted(const fs::path& assets, const fs::path& output)
{
    const uint64_t before = GetShaderToolProcessCount();
    EXPECT_TRUE(BuildDataFolder(core::string(assets.c_str()), core::string(output.c_str()))) << output;
    return GetShaderToolProcessCount() - before;
}

// A fresh build asks each of the two tools for its version once, whatever it compiles.
constexpr uint64_t kVersionQuestions = 2;
// The three shaders of WriteSharedShaderSources.
constexpr size_t kSharedSourceShaders = 3;

// Those sources in a folder of the test's own, with a shared folder beside them that the
// environment names while the test runs.
class SharedShaderFolderTest : public ::testing::Test
{
protected:
    SharedShaderFolderTest() { WriteSharedShaderSources(m_Assets); }
    fs::path PathOf(const std::string& name) const { return fs::path(m_Root.Path()) / name; }

    TemporaryFolder m_Root{"shared"};
    const fs::path m_Assets = PathOf("Assets");
    const fs::path m_Shared = PathOf("compiled");
    const ShaderCacheVariable m_Variable{m_Shared.c_str()};
};
}

// A build in another output folder takes every shader the first build compiled from the shared
// folder, starting no tool beyond the version questions, and writes the same bytes.
TEST_F(SharedShaderFolderTest, ASecondBuildElsewhereCompilesNothingAndWritesTheSameBytes)
{
    EXPECT_GT(BuildCounted(m_Assets, PathOf("Data")), kVersionQuestions);
    const std::vector<std::string> entries = Names(m_Shared);
    ASSERT_EQ(entries.size(), kSharedSourceShaders);
    for (const std::string& name : entries)
        EXPECT_TRUE(name.size() == 16 + strlen(".shader") && name.find_first_not_of("0123456789abcdef") == 16 && name.substr(16) == ".shader") << name;

    EXPECT_EQ(BuildCounted(m_Assets, PathOf("Other")), kVersionQuestions) << "no shader compiled";
    const std::map<std::string, std::string> made = FolderBytes(PathOf("Data"));
    EXPECT_NE(made.find("resources"), made.end());
    EXPECT_NE(made.at("resources").find("Test/Builtin"), std::string::npos);
    EXPECT_EQ(FolderBytes(PathOf("Other")), made);
    EXPECT_EQ(Names(m_Shared), entries);

    // What the shared folder gave is the output's own cache's now: a third build of Other asks
    // nothing, with the shared folder gone.
    fs::remove_all(m_Shared);
    EXPECT_EQ(BuildCounted(m_Assets, PathOf("Other")), 0u);
    EXPECT_EQ(FolderBytes(PathOf("Other")), made);
}

// A damaged entry is no answer: the shader is compiled again and the entry written afresh.
TEST_F(SharedShaderFolderTest, ADamagedEntryIsCompiledAgainAndReplaced)
{
    const uint64_t compiled = BuildCounted(m_Assets, PathOf("Data"));
    const std::map<std::string, std::string> made = FolderBytes(PathOf("Data"));
    const std::map<std::string, std::string> entries = FolderBytes(m_Shared);
    ASSERT_EQ(entries.size(), kSharedSourceShaders);

    struct Damage
    {
        const char* name;
        std::string (*of)(const std::string& entry);
    };
    const Damage damages[] = {
        {"truncated in its fields", [](const std::string& entry) { return entry.substr(0, entry.size() / 2); }},
        {"its counts only", [](const std::string& entry) { return entry.substr(0, entry.find('\n') + 1); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"garbage", [](const std::string&) { return std::string("\x7f" "ELF\x02\x01\x01 not a shader\n{\"a\": "); }},
        {"counts without fields", [](const std::string& entry) { return std::string("1 1 2 9\n") + entry.substr(entry.find('\n') + 1, 10); }},
        {"fields that are no object", [](const std::string&) { return std::string("1 1 2 9\n[1, 2]"); }},
    };
    int output = 0;
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        for (const auto& [name, bytes] : entries)
            WriteText(m_Shared / name, damage.of(bytes));
        const fs::path data = PathOf("Data" + std::to_string(++output));
        EXPECT_EQ(BuildCounted(m_Assets, data), compiled) << "every shader compiled again";
        EXPECT_EQ(FolderBytes(data), made);
        EXPECT_EQ(FolderBytes(m_Shared), entries) << "each entry written afresh";
    }
}

// Builder processes running at once on one shared folder each build their own output: each
// succeeds with the same bytes, and the folder holds whole entries and nothing else.
TEST_F(SharedShaderFolderTest, BuilderProcessesAtOnceShareOneFolder)
{
    const char* const outputs[] = {"First", "Second", "Third"};
    auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
    std::string script = "export ZELKO_SHADER_CACHE=" + quoted(m_Shared) + "\n";
    for (size_t i = 0; i < std::size(outputs); ++i)
        script += quoted(ZELKO_DATA_BUILDER_PATH) + " " + quoted(m_Assets) + " " + quoted(PathOf(outputs[i])) + " >" +
                  quoted(PathOf(std::string(outputs[i]) + ".log")) + " 2>&1 & p" + std::to_string(i) + "=$!\n";
    for (size_t i = 0; i < std::size(outputs); ++i)
        script += "wait $p" + std::to_string(i) + "; echo $?\n";
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string statuses;
    char buffer[256];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        statuses.append(buffer, read);
    pclose(pipe);
    EXPECT_EQ(statuses, "0\n0\n0\n");

    const std::map<std::string, std::string> first = FolderBytes(PathOf(outputs[0]));
    EXPECT_NE(first.find("resources"), first.end());
    for (const char* output : outputs)
    {
        EXPECT_EQ(FolderBytes(PathOf(output)), first) << output << ": " << FileBytes(PathOf(std::string(output) + ".log"));
        EXPECT_NE(FileBytes(PathOf(std::string(output) + ".log")).find("BuiltinShaders/B: 1 subshaders, 1 variants, 2 platforms"),
                  std::string::npos) << output;
    }
    const std::vector<std::string> entries = Names(m_Shared);
    EXPECT_EQ(entries.size(), kSharedSourceShaders) << "no partial file left";
    for (const std::string& name : entries)
        EXPECT_EQ(name.substr(16), ".shader") << name;
}

// With no shared folder named a build writes nowhere but its output and the cache beside it; a
// folder that can't be made is one warning, and the build goes on as if none were named.
TEST(SharedShaderFolder, UnsetOrUnusableTheBuildWritesOnlyItsOutput)
{
    struct Case
    {
        const char* name;
        const char* folder;  // under the test's root; null: the variable unset
        int warnings;
    };
    const Case cases[] = {
        {"unset", nullptr, 0},
        {"below a file", "blocker/compiled", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder root("shared");
        const fs::path assets = fs::path(root.Path()) / "Assets";
        WriteSharedShaderSources(assets);
        WriteText(fs::path(root.Path()) / "blocker", "a file where the folder would be");
        const std::string folder = c.folder != nullptr ? root.PathOf(c.folder) : std::string();
        const ShaderCacheVariable variable(c.folder != nullptr ? folder.c_str() : nullptr);
        uint64_t processes = 0;
        int warnings = 0;
        {
            LogCapture log;
            processes = BuildCounted(assets, fs::path(root.Path()) / "Data");
            for (const std::string& message : log.Messages())
                warnings += message.find("the shared folder of compiled shaders can't be made") != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(processes, kVersionQuestions + kSharedSourceShaders);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(Names(root.Path()), (std::vector<std::string>{".Data.build-cache", "Assets", "Data", "blocker"}));
        EXPECT_EQ(FileBytes(fs::path(root.Path()) / "blocker"), "a file where the folder would be");
    }
}
