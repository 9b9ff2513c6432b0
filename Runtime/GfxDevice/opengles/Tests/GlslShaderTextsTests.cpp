/*
 * Runs GLSL ES stage texts through the glslangValidator command-line tool, which must be on the
 * path. One test reads program files from the shader folder and splits them into stages, the other
 * generates skinning shaders. Both write each stage into a scratch folder through the same helper,
 * and the tool's exit status decides the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The test programs stay valid GLSL ES beyond Mesa's own compiler: every stage, as the device
// gives it to the driver, passes the reference compiler.
namespace
{
// Indexed by stage slot. The validator picks the stage from the file extension, and slot 0 has
// none, so it must not be passed to Validates.
const char* const kStageSuffixes[kGlslStageSlots] = {nullptr, "vert", "frag", "geom", "tesc", "tese"};

// A folder of its own under the temporary folder, removed with the object.
struct ScratchFolder
{
    std::filesystem::path path;
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "glsl-texts-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable buffer. On failure path
        // stays empty, which the tests check before using the folder.
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, as a destructor must not throw
        // here.
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

// The reference compiler's verdict on one stage text, with its output on failure.
::testing::AssertionResult Validates(const std::filesystem::path& folder, const std::string& name, int stage, const std::string& text)
{
    const std::filesystem::path file = folder / (name + "." + kStageSuffixes[stage]);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool starts.
    std::ofstream(file, std::ios::binary) << text;
    const std::filesystem::path log = folder / (name + ".log");
    // The quotes keep paths with spaces whole. Redirecting stderr after stdout sends both to the
    // log, so a shell error such as a missing tool also shows in the failure message.
    const std::string command = "glslangValidator '" + file.string() + "' > '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) == 0)
        return ::testing::AssertionSuccess();
    std::ifstream output(log);
    std::string message((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    return ::testing::AssertionFailure() << name << "." << kStageSuffixes[stage] << ":\n" << message << "\n" << text;
}
}

TEST(GlslShaderTexts, EveryStageOfTheTestProgramsPassesTheReferenceCompiler)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    GraphicsCapsScope caps;
    // As the device compiles them at the player's level: high precision placed in fragment stages.
    GraphicsCaps::Instance().gles.level = 2;
    GraphicsCaps::Instance().gles.hasFragmentHighp = 1;
    int stages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZELKO_GLSL_TEST_SHADERS_FOLDER))
    {
        if (entry.path().extension() != ".glsl")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string split[kGlslStageSlots];
        GlslGpuProgramGLES::SplitStages(text.data(), text.size(), split);
        const std::string name = entry.path().stem().string();
        ASSERT_FALSE(split[kGlslStageVertex].empty()) << name;
        ASSERT_FALSE(split[kGlslStageFragment].empty()) << name;
        split[kGlslStageFragment] = GlslGpuProgramGLES::AddFragmentPrecision(split[kGlslStageFragment]);
        for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
            if (!split[stage].empty())
            {
                EXPECT_TRUE(Validates(folder.path, name, stage, split[stage]));
                ++stages;
            }
    }
    // Guards against an empty or wrongly filtered folder, where the loop would pass without
    // checking anything. Six programs with only vertex and fragment stages give exactly 12.
    EXPECT_GE(stages, 12);
}

TEST(GlslShaderTexts, TheGeneratedSkinningProgramsOfEveryShapePassTheReferenceCompiler)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    EXPECT_TRUE(Validates(folder.path, "skinning", kGlslStageFragment, GenerateTFSkinningFragmentShader(true)));
    const char* const methods[] = {"uniforms", "block", "texture"};
    for (uint32_t method : {kTFMethodUniform, kTFMethodUniformBuffer, kTFMethodTexture})
        for (int bones : {1, 2, 4})
            for (uint32_t flags : {1u, 3u, 5u, 7u})
            {
                // The method constant indexes the names, so both must keep the same order. Bone
                // count and flags make each of the 3 x 3 x 4 = 36 names distinct.
                const std::string name = std::string("skinning-") + methods[method] + "-" + std::to_string(bones) + "-" + std::to_string(flags);
                EXPECT_TRUE(Validates(folder.path, name, kGlslStageVertex, GenerateTFSkinningVertexShader(true, TFSkinningShape{32, method, bones, flags})));
            }
}
