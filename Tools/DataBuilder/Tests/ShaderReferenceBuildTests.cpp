// A shader that names other shaders (its fallback, a pass it uses from another shader, a
// dependency by role) built from content sources and loaded as the player loads it: a written
// shader is baked, so the player finds what it names through its built dependency list alone.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"
#include "Tools/DataBuilder/Tests/TestShaderSource.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

namespace fs = std::filesystem;

namespace
{
// One scene whose floor draws with a material of "Test/Main". "Test/Main" uses the pass BASE of
// "Test/Base", falls back to "Test/Fallback" and depends on "Test/Outline" for the role
// "OutlinePass"; each of the three is a one-pass shader of its own. dependency names the
// dependency's shader, so a case can name one the content does not have; material is the
// material's source.
void WriteReferencingShaders(const fs::path& content, const std::string& dependency, const std::string& material)
{
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene",
              R"({"objects": [{"name": "Floor", "components": [{"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/M.material"]}}]}]})");
    WriteText(content / "Materials/M.material", material);
    const fs::path shaders = content / "Shaders";
    WriteTestShaderSource(shaders, "Base", "Test/Base");
    WriteTestShaderSource(shaders, "Fallback", "Test/Fallback");
    WriteTestShaderSource(shaders, "Outline", "Test/Outline");
    WriteText(shaders / "Main.glsl", TestShaderProgramText());
    WriteText(shaders / "Main.shader", R"({"name": "Test/Main", "properties": [
            {"name": "_MainTex", "kind": "texture", "default": "white", "dimension": "2D"},
            {"name": "_Color", "kind": "colour", "default": [1, 1, 1, 1]},
            {"name": "_Glossiness", "kind": "range", "default": 0.5, "range": [0, 1]}],
           "subShaders": [{"passes": [{"name": "OWN", "program": "Main.glsl"}, {"use": "Test/Base/BASE"}]}],
           "fallback": "Test/Fallback", "dependencies": {"OutlinePass": ")" +
                                                   dependency + R"("}})");
}

// The content of WriteReferencingShaders built in this process and mounted as the player mounts
// it; the files opened from it are closed when it goes.
class BuiltReferencingShaders
{
public:
    explicit BuiltReferencingShaders(const std::string& dependency, const std::string& material = R"({"shader": "Test/Main"})")
    {
        WriteReferencingShaders(fs::path(m_Sources.Path()) / "Assets/Content", dependency, material);
        const std::string data = m_Sources.PathOf("Data");
        m_Built = BuildDataFolder(core::string((m_Sources.Path() + "/Assets").c_str()), core::string(data.c_str()));
        EXPECT_TRUE(m_Built) << "the content builds";
        m_Built = m_Built && m_Mounted.Mount(data);
        m_Opened = std::make_unique<OpenedFilesScope>();
    }

    // The built "Test/Main" shader, loaded from the shared assets file with everything it names;
    // null when the content did not build or mount.
    Shader* LoadMainShader() const
    {
        Material* material = LoadMaterial();
        return material != nullptr ? material->GetShader() : nullptr;
    }
    // The floor's material, loaded with its shader.
    Material* LoadMaterial() const
    {
        if (!m_Built)
            return nullptr;
        for (const auto& [id, className] : BuiltFileObjects::ListObjects("sharedassets0.assets"))
            if (className == "Material")
                return BuiltFileObjects::Load<Material>("sharedassets0.assets", id);
        return nullptr;
    }

private:
    TemporaryFolder m_Sources{"content"};
    MountedDataFolder m_Mounted;
    std::unique_ptr<OpenedFilesScope> m_Opened;
    bool m_Built = false;
};

std::vector<std::string> NamesOf(const dynamic_array<PPtr<Shader> >& shaders)
{
    std::vector<std::string> names;
    for (const PPtr<Shader>& reference : shaders)
    {
        Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(reference.GetInstanceID()));
        names.push_back(shader != nullptr ? shader->GetShaderName().c_str() : "(not loaded)");
    }
    std::sort(names.begin(), names.end());
    return names;
}
}

// The built shader lists the three shaders it names, each once, and loaded in the player its
// model has its own subshader with its own pass and the used one, then the fallback's subshader,
// with no console line about a shader not found.
TEST(DataBuilderShaderReferences, AFallbackAUsedPassAndADependencyAreBuiltAsDependenciesAndResolveInThePlayer)
{
    BuiltReferencingShaders built("Test/Outline");
    LogCapture log;
    Shader* main = built.LoadMainShader();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetShaderName(), "Test/Main");

    const std::vector<std::string> expected{"Test/Base", "Test/Fallback", "Test/Outline"};
    EXPECT_EQ(NamesOf(main->GetDependencies()), expected);

    const Tessik::IntShader* model = main->GetRuntimeShader();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetSubShaders().size(), 2u) << "its own subshader, then the fallback's";
    const Tessik::SubShader& own = *model->GetSubShaders()[0];
    EXPECT_FALSE(own.IsFromFallback());
    ASSERT_EQ(own.GetPassCount(), 2);
    EXPECT_EQ(own.GetPass(0)->GetName(), "OWN");
    EXPECT_EQ(own.GetPass(1)->GetName(), "BASE") << "the pass used from Test/Base";
    EXPECT_TRUE(model->GetSubShaders()[1]->IsFromFallback());
    ASSERT_EQ(model->GetDependencies().size(), 1u);
    EXPECT_EQ(model->GetDependencies()[0].from, "OutlinePass");
    EXPECT_EQ(model->GetDependencies()[0].to, "Test/Outline");
    EXPECT_EQ(log.CountLines("not found"), 0) << log.Text();
}

// A dependency on a shader the content does not have builds (the shader may come with other
// data), lists nothing for it, and is reported by name when the player builds the model.
TEST(DataBuilderShaderReferences, ADependencyOnAShaderTheContentLacksIsReportedWhenThePlayerLoadsIt)
{
    BuiltReferencingShaders built("Test/Nowhere");
    LogCapture log;
    Shader* main = built.LoadMainShader();
    ASSERT_NE(main, nullptr);
    const std::vector<std::string> expected{"Test/Base", "Test/Fallback"};
    EXPECT_EQ(NamesOf(main->GetDependencies()), expected);
    EXPECT_EQ(log.CountLines("Shader 'Test/Main': dependency 'OutlinePass' shader 'Test/Nowhere' not found"), 1) << log.Text();
    EXPECT_EQ(log.CountLines("fallback shader"), 0) << log.Text();
}

// A material source's tags, disabled passes and flags reach the loaded material: the overrides and
// the disabled light modes as tag IDs of its render data, the instancing flag in its flags.
TEST(DataBuilderShaderReferences, AMaterialsTagsDisabledPassesAndFlagsReachTheLoadedMaterial)
{
    BuiltReferencingShaders built("Test/Outline", R"({"shader": "Test/Main", "tags": {"RenderType": "Cutout", "BuiltTag": "Shown"},
        "disabledPasses": ["SHADOWCASTER", "BuiltPassMode"], "instancing": true, "doubleSidedGI": true})");
    Material* material = built.LoadMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetOverrideTag(GetShaderTagID("RenderType")), GetShaderTagID("Cutout"));
    EXPECT_EQ(GetShaderTagName(material->GetOverrideTag(GetShaderTagID("BuiltTag"))), "Shown") << "a name met first in the file";
    const SharedMaterialData& data = *material->GetSharedData();
    EXPECT_EQ(data.tagOverrides.size(), 2u);
    ASSERT_EQ(data.disabledPasses.size(), 2u);
    EXPECT_EQ(data.disabledPasses[0], GetShaderTagID("SHADOWCASTER"));
    EXPECT_EQ(GetShaderTagName(data.disabledPasses[1]), "BuiltPassMode");
    EXPECT_TRUE(material->GetEnableInstancingVariants());
    EXPECT_NE(data.flags & SharedMaterialData::kFlagInstancing, 0);
    EXPECT_TRUE(material->GetDoubleSidedGI());
}
