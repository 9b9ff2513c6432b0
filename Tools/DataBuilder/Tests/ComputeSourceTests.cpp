// Compute shader sources turned into a compute shader's stored fields: kernel texts with their
// defines, the validator's verdict with the place of an error, refused sources, and the engine's
// built-in skinning shader.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Tools/DataBuilder/ComputeSource.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"

namespace fs = std::filesystem;

// Named: the unity build puts this file beside others with helpers of the same names.
namespace computesourcetest
{
// SCALE is used but not defined, so a kernel compiles only if its defines supply it; the tests get
// a failing kernel by leaving it out. The version directive has to come first in GLSL ES, which is
// why defines are put after it.
const char kProgram[] =
    "#version 310 es\n"
    "layout(local_size_x = 64) in;\n"
    "layout(std430, binding = 0) buffer Result { uint values[]; };\n"
    "void main() { values[gl_GlobalInvocationID.x] = uint(SCALE) * gl_GlobalInvocationID.x; }\n";

struct Compiled
{
    // Owns the allocator that holds the memory of fields. It is declared first so that it is
    // destroyed last, and the two have to be kept together.
    JSONDocument document;
    JSONValue fields{rapidjson::kObjectType};
    std::string error;
    bool ok = false;
};

void Compile(const TemporaryFolder& folder, const std::string& source, const std::string& program, Compiled& out,
             const ComputeKernelChecks* checks = nullptr)
{
    // Both files are overwritten by each call, so a test can compile several sources in one
    // folder. They lie side by side because a source names its program as a neighbour.
    WriteText(fs::path(folder.Path()) / "T.compute", source);
    WriteText(fs::path(folder.Path()) / "T.glsl", program);
    // Each call has a runner of its own, so a validator run that a later compile saves is owed to
    // the checks and not to something the runner remembered.
    ShaderToolRunner runner;
    // The third argument is the name that error messages begin with, not a path that is opened.
    out.ok = CompileComputeSource(runner, folder.PathOf("T.compute"), "BuiltinShaders/T.compute", out.fields, out.document.GetAllocator(), out.error,
                                  checks);
}

TEST(ComputeSource, KernelsGetTheirDefinesAfterTheVersionLineInOneOpenGLESVariant)
{
    TemporaryFolder folder("compute");
    Compiled compiled;
    Compile(folder,
            R"({"name": "Test/Scale", "program": "T.glsl", "kernels": [{"name": "Twice", "defines": ["SCALE=2"]},
                {"name": "Thrice", "defines": ["SCALE=3", "UNUSED"]}]})",
            kProgram, compiled);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    EXPECT_STREQ(compiled.fields["m_Name"].GetString(), "Test/Scale");
    const JSONValue& variants = compiled.fields["m_Variants"];
    ASSERT_EQ(variants.Size(), 1u);
    EXPECT_EQ(variants[0]["m_Api"].GetInt(), kComputeSourceApi);
    EXPECT_EQ(variants[0]["m_Level"].GetInt(), kComputeSourceLevel);
    const JSONValue& kernels = variants[0]["m_Kernels"];
    ASSERT_EQ(kernels.Size(), 2u);
    EXPECT_STREQ(kernels[0]["m_Name"].GetString(), "Twice");
    // The program without its first line, so the expected texts can be put together with the
    // defines in between.
    const std::string rest = std::string(kProgram).substr(strlen("#version 310 es\n"));
    // A define with a value loses its equals sign: "SCALE=2" becomes "#define SCALE 2". One
    // without a value, such as UNUSED, becomes a bare "#define UNUSED".
    EXPECT_EQ(std::string(kernels[0]["m_Source"].GetString()), "#version 310 es\n#define SCALE 2\n" + rest);
    EXPECT_EQ(std::string(kernels[1]["m_Source"].GetString()), "#version 310 es\n#define SCALE 3\n#define UNUSED\n" + rest);
}

TEST(ComputeSource, AKernelTheValidatorRefusesNamesTheKernelAndTheLine)
{
    TemporaryFolder folder("compute");
    Compiled compiled;
    // Without SCALE the fourth line of the kernel's text (its third after the one define) fails.
    Compile(folder, R"({"name": "Test/Scale", "program": "T.glsl", "kernels": [{"name": "Good", "defines": ["SCALE=1"]},
                       {"name": "Bad", "defines": ["OTHER"]}]})",
            kProgram, compiled);
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.error.find("BuiltinShaders/T.compute: kernel Bad: glslangValidator exit status"), 0u) << compiled.error;
    // main stands on the fourth line of kProgram and the one define pushes it to the fifth. The
    // reported place therefore counts lines of the kernel's final text, not of the program file.
    EXPECT_NE(compiled.error.find(":5: 'SCALE' : undeclared identifier"), std::string::npos) << compiled.error;
}

// Kernel texts an earlier build's validator passed are not validated again: only the others start
// the validator, the passes are told for those alone, and the fields are the same either way; a
// text that fails is refused though its neighbour passed before.
TEST(ComputeSource, OnlyTheKernelTextsNoEarlierBuildPassedGoToTheValidator)
{
    TemporaryFolder folder("compute");
    const std::string source = R"({"name": "Test/Scale", "program": "T.glsl", "kernels": [{"name": "Twice", "defines": ["SCALE=2"]},
                                  {"name": "Thrice", "defines": ["SCALE=3"]}]})";
    // Plays the memory of earlier builds: it outlives the three compiles below, and both callbacks
    // refer to it.
    std::set<std::string> passed;
    int told = 0;
    ComputeKernelChecks checks;
    checks.passedBefore = [&](const std::string& text) { return passed.count(text) != 0; };
    // The set would swallow a text reported twice, so the calls are counted separately.
    checks.passed = [&](const std::string& text) { passed.insert(text), ++told; };

    Compiled first;
    // The count only grows, so each step compares it with the value taken just before.
    uint64_t before = GetShaderToolProcessCount();
    Compile(folder, source, kProgram, first, &checks);
    ASSERT_TRUE(first.ok) << first.error;
    // Nothing has passed yet, so both kernel texts are validated, with one process each.
    EXPECT_EQ(GetShaderToolProcessCount() - before, 2u);
    EXPECT_EQ(told, 2);

    Compiled again;
    before = GetShaderToolProcessCount();
    Compile(folder, source, kProgram, again, &checks);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(GetShaderToolProcessCount() - before, 0u);
    EXPECT_EQ(told, 2);
    // Skipping the validator must not change what is stored.
    EXPECT_TRUE(again.fields == first.fields);

    Compiled broken;
    before = GetShaderToolProcessCount();
    Compile(folder, R"({"name": "Test/Scale", "program": "T.glsl", "kernels": [{"name": "Twice", "defines": ["SCALE=2"]},
                       {"name": "Bad", "defines": ["OTHER"]}]})",
            kProgram, broken, &checks);
    EXPECT_FALSE(broken.ok);
    // The text of "Twice" is the same as in the first compile and is skipped; only "Bad" starts a
    // process.
    EXPECT_EQ(GetShaderToolProcessCount() - before, 1u);
    EXPECT_EQ(broken.error.find("BuiltinShaders/T.compute: kernel Bad: glslangValidator exit status"), 0u) << broken.error;
}

TEST(ComputeSource, MalformedSourcesAreRefusedWithWhatTheyLack)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    // Each source lacks or breaks one thing and is otherwise well formed. The expected text may
    // stand anywhere in the message, since most cases leave out the leading name.
    const Case cases[] = {
        {"[1]", "BuiltinShaders/T.compute: not a JSON object"},
        {R"({"name": "X", "program": "T.glsl", "kernels": []})", "needs \"name\", \"program\" and a non-empty list of \"kernels\""},
        {R"({"name": "X", "kernels": [{"name": "K"}]})", "needs \"name\", \"program\""},
        {R"({"name": "X", "program": "../T.glsl", "kernels": [{"name": "K"}]})", "\"program\" names a text beside the source"},
        {R"({"name": "X", "program": "None.glsl", "kernels": [{"name": "K"}]})", "the program None.glsl can't be read"},
        {R"({"name": "X", "program": "T.glsl", "kernels": [{"defines": []}]})", "each kernel is {\"name\""},
        {R"({"name": "X", "program": "T.glsl", "kernels": [{"name": "K", "defines": [3]}]})", "kernel K: \"defines\" is a list of names"},
    };
    // Shared by all cases, as Compile replaces both files each time. It writes no None.glsl, which
    // the unreadable program case relies on.
    TemporaryFolder folder("compute");
    for (const Case& c : cases)
    {
        Compiled compiled;
        Compile(folder, c.source, kProgram, compiled);
        EXPECT_FALSE(compiled.ok) << c.source;
        EXPECT_NE(compiled.error.find(c.error), std::string::npos) << c.source << ": " << compiled.error;
    }
}

TEST(ComputeSource, TheBuiltInSkinningShaderHasTwelveKernelsByBonesNormalsAndTangents)
{
    JSONDocument document;
    JSONValue fields(rapidjson::kObjectType);
    std::string error;
    ShaderToolRunner runner;
    std::string path = ZELKO_ASSETS_FOLDER;
    path += "/BuiltinShaders/internalskinning.compute";
    ASSERT_TRUE(CompileComputeSource(runner, path, "internalskinning", fields, document.GetAllocator(), error))
        << error;
    const JSONValue& kernels = fields["m_Variants"][0]["m_Kernels"];
    // Three bone counts times normals on or off times tangents on or off. ASSERT stops here on a
    // wrong size, before the loop indexes the list.
    ASSERT_EQ(kernels.Size(), 12u);
    for (int k = 0; k < 12; ++k)
    {
        const std::string text = kernels[k]["m_Source"].GetString();
        const char* const bones[] = {"1", "2", "4"};
        const char* const flags[] = {"0", "1"};
        // Appended in steps: GCC's bounds warning misreads a chain of concatenations.
        std::string defines = "#define SKIN_BONES ";
        // The index holds all three choices: k / 4 picks the bones, bit 0 the normals and bit 1
        // the tangents. For k = 6 that is bones "2", normals "0" and tangents "1".
        defines += bones[k / 4];
        defines += "\n#define SKIN_NORMALS ";
        defines += flags[k & 1];
        defines += "\n#define SKIN_TANGENTS ";
        defines += flags[(k >> 1) & 1];
        defines += "\n";
        // The three defines are searched for as one block, so they have to follow each other in
        // exactly this order.
        EXPECT_NE(text.find(defines), std::string::npos) << k;
    }
    // Index 11 is 2 * 4 + 3: the last bone count, with both bits set.
    EXPECT_STREQ(kernels[11]["m_Name"].GetString(), "SkinBones4NormalsTangents");
}
}
