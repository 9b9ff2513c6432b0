// A camera rendered into the six faces of a readable cube map on the OpenGL ES device on Mesa: a
// scene the data builder makes from sources this test writes (a camera at the origin and six unit
// cubes of six colours three units away along each axis, drawn by an unlit program of the data),
// loaded as the player loads a level. Each face's centre texel is the colour of the cube on its
// axis, and the six faces laid out as a cross match their reference.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/BuiltLevel.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace render_to_cubemap_on_mesa
{
constexpr int kFace = 32;
// The cube on each face's axis, in the cube's face order +X, -X, +Y, -Y, +Z, -Z, and its colour.
const struct
{
    const char* name;
    float position[3];
    uint8_t rgb[3];
} kBoxes[6] = {
    {"PosX", {3, 0, 0}, {255, 0, 0}},   {"NegX", {-3, 0, 0}, {0, 255, 0}}, {"PosY", {0, 3, 0}, {0, 0, 255}},
    {"NegY", {0, -3, 0}, {255, 255, 0}}, {"PosZ", {0, 0, 3}, {255, 0, 255}}, {"NegZ", {0, 0, -3}, {0, 255, 255}},
};

std::string SceneSource()
{
    std::string objects = R"({"name": "Eye", "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1}, "near clip plane": 0.3, "far clip plane": 50,
        "m_RenderingPath": 1, "m_HDR": false, "m_AllowMSAA": false}}]})";
    for (const auto& box : kBoxes)
    {
        char place[96];
        std::snprintf(place, sizeof(place), R"("position": [%g, %g, %g])", box.position[0], box.position[1], box.position[2]);
        objects += std::string(R"(, {"name": ")") + box.name + R"(", )" + place +
                   R"(, "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}}, {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/)" +
                   box.name + R"(.material"]}}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

// The data built once for the suite; each test loads it and renders on its own device.
class RenderToCubemapOnMesa : public BuiltSceneOnMesa<RenderToCubemapOnMesa>
{
public:
    static constexpr const char* kFolderName = "cubescene";
    static constexpr int kScreenSide = kMesaScreen;
    static void WriteSources(const fs::path& content)
    {
        WriteText(content / "Scenes.list", "Scenes/Boxes.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        WriteText(content / "Meshes/Cube.mesh", R"({"kind": "box", "size": [1, 1, 1]})");
        // The game's see-through colour program, drawn opaque: one colour a material, no light.
        WriteText(content / "Shaders/BoxColor.glsl", ReadAssetText("Content/Shaders/UnlitTransparent.glsl"));
        WriteText(content / "Shaders/BoxColor.shader", R"({"name": "Test/Box Color", "properties": [{"name": "_Color", "description": "Color",
  "kind": "colour", "default": [1, 1, 1, 1]}], "subShaders": [{"tags": {"Queue": "Geometry", "RenderType": "Opaque"}, "passes": [{"name": "PLAIN",
  "tags": {"LIGHTMODE": "ALWAYS"}, "program": "BoxColor.glsl"}]}]})");
        for (const auto& box : kBoxes)
            WriteText(content / (std::string("Materials/") + box.name + ".material"),
                      std::string(R"({"shader": "Test/Box Color", "colors": {"_Color": [)") + std::to_string(box.rgb[0] / 255.0f) + ", " +
                          std::to_string(box.rgb[1] / 255.0f) + ", " + std::to_string(box.rgb[2] / 255.0f) + ", 1]}}");
        WriteText(content / "Scenes/Boxes.scene", SceneSource());
    }

protected:
    void SetUp() override
    {
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(m_Level.Find("Eye"), nullptr);
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
    }

    Camera* m_Camera = nullptr;
};
}
using namespace render_to_cubemap_on_mesa;

// All six faces rendered into a readable RGBA32 cube map: each face's centre texel is exactly the
// colour of the cube on that face's axis, and the faces laid out as a cross (+Y above; -X, +Z, +X,
// -Z across; -Y below, each face as its rows are stored) match their reference.
TEST_F(RenderToCubemapOnMesa, EachFacesCentreShowsTheCubeOnItsAxisAndTheCrossMatchesItsReference)
{
    Cubemap* cube = CreateObject<Cubemap>();
    m_Owned.push_back(cube);
    ASSERT_TRUE(cube->ValidateAndAllocate(kFace, kFace, kTexFormatRGBA32, 0, 6, 1));
    GfxDeviceGLES& device = **m_Mesa;
    device.BeginFrame();
    LogCapture log;
    ASSERT_TRUE(m_Camera->RenderToCubemap(cube, 0x3F));
    device.EndFrame();
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message.rfind("Unable to find ", 0), 0u) << entry.message;

    std::vector<ColorRGBA32> faces[6];
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(kBoxes[face].name);
        faces[face].resize(size_t(kFace * kFace));
        ASSERT_TRUE(cube->GetPixels(0, 0, kFace, kFace, 0, face, faces[face].data()));
        const ColorRGBA32 centre = faces[face][size_t(kFace / 2 * kFace + kFace / 2)];
        EXPECT_EQ(int(centre.r), int(kBoxes[face].rgb[0]));
        EXPECT_EQ(int(centre.g), int(kBoxes[face].rgb[1]));
        EXPECT_EQ(int(centre.b), int(kBoxes[face].rgb[2]));
    }
    // The cross: 4 x 3 cells of a face each, the empty cells black.
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    RGBAImage cross(4 * kFace, 3 * kFace);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < kFace; ++x)
            {
                const ColorRGBA32& texel = faces[face][size_t(y * kFace + x)];
                uint8_t* pixel = cross.At(cells[face][0] * kFace + x, cells[face][1] * kFace + y);
                pixel[0] = texel.r;
                pixel[1] = texel.g;
                pixel[2] = texel.b;
                pixel[3] = texel.a;
            }
    EXPECT_TRUE(MatchesReference(cross, ZELKO_CAMERA_REFERENCES_FOLDER "/RenderToCubemapCross.png"));
    // The first script lookup after a build lists what the managed side lacks; nothing else is
    // logged.
    std::istringstream lines(m_Mesa->log.Text());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("Unable to find ", 0), 0u) << line;
}
