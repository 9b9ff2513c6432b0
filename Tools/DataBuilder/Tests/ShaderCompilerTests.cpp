#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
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
    for (size_t r = 0; r < metal.size(); ++r)
    {
        SCOPED_TRACE(r);
        const ParsedGpuProgram& record = *metal[r];
        const bool vertex = r % 2 == 0;
        EXPECT_EQ(record.subProgram.m_GpuProgramType, vertex ? 23 : 24);
        EXPECT_EQ(KeywordsOf(record), expected[r / 2]);
        EXPECT_NE(CodeOf(record).find(vertex ? "vertex main0_out main0(" : "fragment main0_out main0("), std::string::npos) << CodeOf(record);
        ASSERT_EQ(record.subProgram.m_ConstantBuffers.size(), 1u) << "the loose uniforms' default block";
        EXPECT_STREQ(record.subProgram.m_ConstantBuffers[0].m_Name.c_str(), "gl_DefaultUniformBlock");
        EXPECT_EQ(record.subProgram.m_ConstantBufferBindings.size(), 1u);
        EXPECT_EQ(record.subProgram.m_TextureParams.size(), vertex ? 0u : 1u);
        EXPECT_EQ(record.subProgram.m_Channels.m_Channels.size(), vertex ? 2u : 0u);
    }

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
