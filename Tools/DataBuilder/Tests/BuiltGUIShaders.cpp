/*
 * Builds a throwaway data folder around the named shader sources and hands out the materials and
 * shaders loaded from it. The constructor does the whole build: it copies each source with its
 * programs, writes one material per source, ties them all to one scene, then builds and mounts the
 * result. m_Built carries the outcome to the two lookups, which return nothing when it is false.
 * The lookups load objects on demand, and Unload ends the scope that was opened after the mount.
 */
#include "Tools/DataBuilder/Tests/BuiltGUIShaders.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"

namespace fs = std::filesystem;

namespace
{
void Write(const fs::path& path, const std::string& text)
{
    // An ofstream makes no folders and fails without a word, so the parents come first. The stream
    // is a temporary: the file is closed when the statement ends.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The name a shader source declares (its first "name" field).
std::string ShaderNameOf(const fs::path& source)
{
    const std::string text = ReadText(source);
    std::smatch match;
    return std::regex_search(text, match, std::regex("\"name\"\\s*:\\s*\"([^\"]+)\"")) ? match[1].str() : std::string();
}

// The program texts a shader source's passes name, each once.
std::vector<std::string> ProgramsOf(const fs::path& source)
{
    const std::string text = ReadText(source);
    const std::regex program("\"program\"\\s*:\\s*\"([^\"]+)\"");
    std::vector<std::string> names;
    // The iterator points into both text and program, so both must stay alive as locals. Names
    // keep the order of their first appearance.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), program); it != std::sregex_iterator(); ++it)
        if (std::find(names.begin(), names.end(), (*it)[1].str()) == names.end())
            names.push_back((*it)[1].str());
    return names;
}

const char kBuiltFile[] = "sharedassets0.assets";
}

BuiltGUIShaders::BuiltGUIShaders() : BuiltGUIShaders({"GUITexture.shader", "GUITextureClip.shader"})
{
}

BuiltGUIShaders::BuiltGUIShaders(std::initializer_list<const char*> shaderSources) : m_ShaderSources(shaderSources.begin(), shaderSources.end())
{
    const fs::path content = fs::path(m_Sources.Path()) / "Assets/Content";
    const fs::path ours = fs::path(ZELKO_ASSETS_FOLDER) / "Content/Shaders";
    fs::create_directories(content / "Shaders");
    std::string materials;
    for (const std::string& source : m_ShaderSources)
    {
        // Without an option copy_file throws when the target exists, so a source named twice
        // throws here. Programs skip existing files because two sources may share one.
        fs::copy_file(ours / source, content / "Shaders" / source);
        for (const std::string& program : ProgramsOf(ours / source))
            fs::copy_file(ours / program, content / "Shaders" / program, fs::copy_options::skip_existing);
        const std::string material = "Materials/" + fs::path(source).stem().string() + ".material";
        Write(content / material, R"({"shader": ")" + ShaderNameOf(ours / source) + "\"}");
        // For the default sources this grows to "Materials/GUITexture.material",
        // "Materials/GUITextureClip.material", the inside of the renderer's JSON list below.
        materials += (materials.empty() ? "\"" : ", \"") + material + "\"";
    }
    Write(content / "Scenes.list", "Scenes/A.scene\n");
    Write(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    Write(content / "Scenes/A.scene", R"({"objects": [{"name": "Quad", "components": [{"class": "MeshRenderer",
        "fields": {"m_Materials": [)" + materials + "]}}]}]}");
    const std::string data = m_Sources.PathOf("Data");
    // The builder's progress lines go to the failure message, not to the test run's output.
    ::testing::internal::CaptureStdout();
    m_Built = BuildDataFolder(core::string((m_Sources.Path() + "/Assets").c_str()), core::string(data.c_str()));
    const std::string progress = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m_Built) << "the content builds: " << progress;
    // The mount is tried only after a good build, and from here m_Built means built and mounted.
    m_Built = m_Built && m_Mounted.Mount(data);
    m_Opened = std::make_unique<OpenedFilesScope>();
}

// Defined here because unique_ptr needs the complete OpenedFilesScope, which the header only
// declares. Members go in reverse order: the scope, then the mount, then the folder of files.
BuiltGUIShaders::~BuiltGUIShaders() = default;

Material* BuiltGUIShaders::MaterialOf(const char* shaderName) const
{
    if (!m_Built)
        return nullptr;
    for (const auto& [id, className] : BuiltFileObjects::ListObjects(kBuiltFile))
        if (className == "Material")
            if (Material* material = BuiltFileObjects::Load<Material>(kBuiltFile, id))
                if (material->GetShader() != nullptr && material->GetShader()->GetShaderName() == shaderName)
                    return material;
    return nullptr;
}

std::vector<Shader*> BuiltGUIShaders::Shaders() const
{
    // A material with no shader or with the error shader adds nothing, so a list shorter than the
    // sources shows that a shader did not load.
    std::vector<Shader*> shaders;
    if (!m_Built)
        return shaders;
    for (const auto& [id, className] : BuiltFileObjects::ListObjects(kBuiltFile))
        if (className == "Material")
            if (Material* material = BuiltFileObjects::Load<Material>(kBuiltFile, id))
                if (Shader* shader = material->GetShader(); shader != nullptr && shader != Shader::GetLoadedErrorShader())
                    shaders.push_back(shader);
    return shaders;
}

void BuiltGUIShaders::Unload()
{
    // Pointers that the lookups returned earlier must not be used after this. A second call finds
    // the pointer empty and does nothing.
    m_Opened.reset();
}
