// A camera asking for depth and motion vectors rendered on the OpenGL ES device on Mesa over two
// frames, as the player renders it: a scene the data builder makes from sources this test writes
// (an orthographic camera looking along +z, a still plate and a box before it, drawn by an unlit
// program with the lit shader's caster pass), loaded as the player loads a level. Between the
// frames the camera moves one unit along its view axis and the box one unit along +x. After the
// second frame the camera's depth texture, copied into colour, holds the plate's device depth as
// seen from the camera's new place, and its motion-vector texture holds exactly zero wherever
// nothing moved on screen and, over the box, the motion computed from the two frames' matrices.
// Both frames also match their references.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace camera_motion_on_mesa
{
constexpr int kSide = 64;
constexpr float kHalfView = 4.0f, kNear = 0.1f, kFar = 20.0f;
// The camera's place in each frame, and the box's.
constexpr float kEyeZ[2] = {-10.0f, -9.0f};
constexpr float kBoxX[2] = {0.5f, 1.5f};
// The plate's front face.
constexpr float kPlateFront = 3.8f;

std::string SceneSource()
{
    return R"({"objects": [
  {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
    "m_BackGroundColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1}, "near clip plane": 0.1, "far clip plane": 20,
    "orthographic": true, "orthographic size": 4, "m_RenderingPath": 1, "m_HDR": false, "m_AllowMSAA": false}}]},
  {"name": "Plate", "position": [0, 0, 4], "scale": [6, 6, 0.4], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Plate.material"]}}]},
  {"name": "Box", "position": [0.5, 0, 0], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Box.material"]}}]},
  {"name": "Holder", "components": [{"class": "MeshRenderer", "fields": {"m_Enabled": false,
    "m_Materials": ["Materials/Motion.material", "Materials/DepthCopy.material"]}}]}
]})";
}

// The data built once for the suite; each test loads it and renders on its own device.
class CameraMotionOnMesa : public BuiltSceneOnMesa<CameraMotionOnMesa>
{
public:
    static constexpr const char* kFolderName = "motionscene";
    static constexpr int kScreenSide = kSide;
    static void WriteSources(const fs::path& content)
    {
        WriteText(content / "Scenes.list", "Scenes/Motion.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        WriteText(content / "Meshes/Cube.mesh", R"({"kind": "box", "size": [1, 1, 1]})");
        // The data's own programs: the see-through colour program drawn opaque, the lit shader's
        // caster, the motion vectors and the depth copy.
        for (const char* name : {"UnlitTransparent.glsl", "StandardShadowCaster.glsl", "Internal-MotionVectors.glsl", "Internal-MotionVectors.shader",
                                 "BlitCopy.glsl", "BlitCopyDepth.shader"})
            WriteText(content / "Shaders" / name, ReadAssetText((std::string("Content/Shaders/") + name).c_str()));
        WriteText(content / "Shaders/BoxColor.shader", R"({"name": "Test/Box Color", "properties": [{"name": "_Color", "description": "Color",
  "kind": "colour", "default": [1, 1, 1, 1]}], "subShaders": [{"tags": {"Queue": "Geometry", "RenderType": "Opaque"}, "passes": [{"name": "PLAIN",
  "tags": {"LIGHTMODE": "ALWAYS"}, "program": "UnlitTransparent.glsl"}, {"name": "SHADOWCASTER", "tags": {"LIGHTMODE": "SHADOWCASTER"},
  "program": "StandardShadowCaster.glsl"}]}]})");
        WriteText(content / "Materials/Plate.material", R"({"shader": "Test/Box Color", "colors": {"_Color": [0.25, 0.5, 1, 1]}})");
        WriteText(content / "Materials/Box.material", R"({"shader": "Test/Box Color", "colors": {"_Color": [1, 0.5, 0, 1]}})");
        WriteText(content / "Materials/Motion.material", R"({"shader": "Hidden/Internal-MotionVectors"})");
        WriteText(content / "Materials/DepthCopy.material", R"({"shader": "Hidden/BlitCopyDepth"})");
        WriteText(content / "Scenes/Motion.scene", SceneSource());
    }

protected:
    void SetUp() override
    {
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* name : {"Eye", "Box", "Plate"})
            ASSERT_NE(m_Level.Find(name), nullptr) << name;
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        Shader* motion = LoadedShader("Hidden/Internal-MotionVectors");
        ASSERT_NE(motion, nullptr);
        BuiltinShaderSettings slot;
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(motion->GetInstanceID());
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(5, slot);
        m_Camera->SetDepthTextureMode(5);
        m_Camera->SetTargetTexture(Target(kRTFormatARGB32, 2));
        GetRenderManager().ApplyPendingCameraChanges();
    }

    // The render texture a global texture property of the camera's names, or null.
    static RenderTexture* GlobalTexture(const char* name)
    {
        const Tessik::TextureBinding* binding = GetGlobalShaderContext().m_Properties.FindTextureBinding(FastPropertyName(FastPropertyName::Make(name)));
        return binding != nullptr ? dynamic_pptr_cast<RenderTexture>(Texture::FindByTextureID(binding->textureID)) : nullptr;
    }
    // A render texture of the camera's size, destroyed after the level.
    RenderTexture* Target(int colorFormat, int depthFormat)
    {
        RenderTexture* texture = CreateSquareRenderTexture(kSide, colorFormat, depthFormat);
        m_Owned.push_back(texture);
        return texture;
    }
    // One player frame: the renderers take their transforms, the cameras with a target render (the
    // camera culled and rendered in its stack), and the frame's end keeps what motion vectors
    // compare against next.
    void RenderFrame()
    {
        if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
            registry->AdvanceFrame();
        RenderManager::UpdateAllRenderers();
        GetRenderManager().RenderOffscreenCameras();
        UpdateCameraMotionVectors();
    }
    GfxDeviceGLES& Device() { return **m_Mesa; }
    // Two player frames on one device frame, the camera and the box put at their second places
    // between them; then the second frame's depth texture copied into colour (bytes) and its
    // motion-vector texture (floats: the device widens the halves without rounding them).
    ::testing::AssertionResult RenderTwoFrames(const Vector3f& eye, float boxX, std::vector<uint8_t>& rows, std::vector<float>& texels)
    {
        GfxDeviceGLES& device = Device();
        device.BeginFrame();
        RenderFrame();
        m_Level.Find("Eye")->QueryComponent<Transform>()->SetLocalPosition(eye);
        m_Level.Find("Box")->QueryComponent<Transform>()->SetLocalPosition(Vector3f(boxX, 0.0f, 0.0f));
        RenderFrame();
        RenderTexture* depth = GlobalTexture("_CameraDepthTexture");
        RenderTexture* motion = GlobalTexture("_CameraMotionVectorsTexture");
        if (depth == nullptr || motion == nullptr)
            return ::testing::AssertionFailure() << "the camera published no depth or no motion-vector texture";
        if (motion->GetWidth() != kSide || motion->GetHeight() != kSide)
            return ::testing::AssertionFailure() << "the motion-vector texture is not the camera's size";
        // The image filters' depth copy with the data's shader (the level holds it, no shader list
        // names it).
        Shader* copyShader = LoadedShader("Hidden/BlitCopyDepth");
        if (copyShader == nullptr)
            return ::testing::AssertionFailure() << "the level holds no depth copy shader";
        Material* copy = Material::CreateFromShader(copyShader, 0);
        m_Owned.push_back(copy);
        RenderTexture* colour = Target(kRTFormatARGB32, 0);
        ImageFilters::BlitWithMaterial(GetGlobalShaderContext(), depth, colour, 0, *copy, -1, ImageFilters::kBlitSetTarget, Vector2f(1.0f, 1.0f),
                                       Vector2f(0.0f, 0.0f));
        rows.assign(size_t(kSide) * kSide * 4, 0);
        texels.assign(size_t(kSide) * kSide * 4, -1.0f);
        ImageView image;
        image.Init(kSide, kSide, kSide * 16, kTexFormatRGBAFloat, reinterpret_cast<uint8_t*>(texels.data()));
        const bool read = RenderTexture::SetActive(colour) && device.ReadbackImage(0, 0, kSide, kSide, rows.data()) && RenderTexture::SetActive(motion) &&
                          device.ReadPixels(&image, 0, 0, kSide, kSide, 0, 0);
        RenderTexture::SetBackBufferActive();
        device.EndFrame();
        return read ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the textures were not read back";
    }

    Camera* m_Camera = nullptr;
};

// The first script lookup after a build lists what the managed side lacks; nothing else is logged.
void ExpectOnlyScriptLookupsLogged(const LogCapture& log, const std::string& deviceLog)
{
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message.rfind("Unable to find ", 0), 0u) << entry.message;
    std::istringstream lines(deviceLog);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("Unable to find ", 0), 0u) << line;
}

// The pixel column or row of a view coordinate.
int PixelOf(float at)
{
    return std::clamp(int((at + kHalfView) / (2.0f * kHalfView) * kSide), 0, kSide - 1);
}
}
using namespace camera_motion_on_mesa;

// Two frames, the camera moving along its view axis and the box along +x between them: the second
// frame's depth texture copied into colour holds the plate's device depth from the camera's new
// place within one step of the 8-bit copy, and the far plane where nothing was drawn; its motion
// texture holds exactly zero over the plate and the background (an orthographic camera moving
// along its axis moves nothing on screen) and, over the box, half the clip-space step of one unit
// over the view's half width, within half precision.
TEST_F(CameraMotionOnMesa, TheSecondFramesDepthAndMotionTexturesHoldThePlatesDepthAndTheBoxsComputedMotion)
{
    LogCapture log;
    std::vector<uint8_t> rows;
    std::vector<float> texels;
    ASSERT_TRUE(RenderTwoFrames(Vector3f(0.0f, 0.0f, kEyeZ[1]), kBoxX[1], rows, texels));

    // Orthographic: the device depth of a point d before the camera is (d - near) / (far - near).
    const float plateDepth = (kPlateFront - kEyeZ[1] - kNear) / (kFar - kNear);
    const float boxDepth = (-0.5f - kEyeZ[1] - kNear) / (kFar - kNear);
    const struct
    {
        const char* what;
        float x, y, depth;
    } points[] = {{"the plate's centre", -2.0f, 0.0f, plateDepth},
                  {"the plate's corner", 2.5f, -2.5f, plateDepth},
                  {"the box's face", kBoxX[1], 0.0f, boxDepth},
                  {"the far plane past the plate", -3.9f, 3.9f, 1.0f}};
    for (const auto& p : points)
    {
        const std::vector<int> pixel = PixelAt(rows, kSide, PixelOf(p.x), PixelOf(p.y));
        EXPECT_NEAR(float(pixel[0]), p.depth * 255.0f, 1.0f) << p.what;
    }

    auto texel = [&](float x, float y) { return &texels[(size_t(PixelOf(y)) * kSide + size_t(PixelOf(x))) * 4]; };
    for (const Vector2f& at : {Vector2f(-2.5f, -2.5f), Vector2f(-2.0f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(2.5f, 2.5f), Vector2f(-3.9f, 3.9f)})
    {
        const float* s = texel(at.x, at.y);
        EXPECT_EQ(s[0], 0.0f) << "no motion at " << at.x << ", " << at.y;
        EXPECT_EQ(s[1], 0.0f) << "no motion at " << at.x << ", " << at.y;
    }
    // Motion in clip space over two: one unit over the view's half width, halved.
    const float step = (kBoxX[1] - kBoxX[0]) / kHalfView * 0.5f;
    for (float dx : {-0.4f, 0.0f, 0.4f})
        for (float dy : {-0.4f, 0.0f, 0.4f})
        {
            const float* m = texel(kBoxX[1] + dx, dy);
            EXPECT_NEAR(m[0], step, step / 1024.0f) << "the box at " << dx << ", " << dy;
            EXPECT_EQ(m[1], 0.0f) << "the box at " << dx << ", " << dy;
        }

    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/CameraDepthTexture.png"));
    // The motion as bytes for its reference: x and y scaled by 4 about the middle grey.
    std::vector<uint8_t> bytes(texels.size());
    for (size_t i = 0; i < texels.size(); ++i)
        bytes[i] = (i % 4) == 3 ? 255 : uint8_t(std::lround(std::clamp(texels[i] * 4.0f * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, bytes.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/CameraMotionVectors.png"));
    ExpectOnlyScriptLookupsLogged(log, m_Mesa->log.Text());
}

// The camera stepping one unit sideways (and one forward) with the box between the frames: the
// box keeps its place on screen, and its texels, drawn with its own motion over the camera's, are
// exactly zero; the still plate and the background carry the camera's own motion, rebuilt from
// the depth texture and the two view-projections: one unit against the camera over the view's
// half width, halved, within half precision. The depth texture holds the plate's depth from the
// camera's new place.
TEST_F(CameraMotionOnMesa, ACameraSteppingSidewaysGivesTheStillPlateItsMotionAndTheBoxMovingWithItNone)
{
    LogCapture log;
    std::vector<uint8_t> rows;
    std::vector<float> texels;
    const float eyeStep = 1.0f;
    ASSERT_TRUE(RenderTwoFrames(Vector3f(eyeStep, 0.0f, kEyeZ[1]), kBoxX[0] + eyeStep, rows, texels));

    // View coordinates: the plate spans [-3 - 1, 3 - 1] on screen, the box stays at kBoxX[0].
    const float plateDepth = (kPlateFront - kEyeZ[1] - kNear) / (kFar - kNear);
    for (const Vector2f& at : {Vector2f(-2.0f, 0.0f), Vector2f(1.5f, -2.5f)})
        EXPECT_NEAR(float(PixelAt(rows, kSide, PixelOf(at.x), PixelOf(at.y))[0]), plateDepth * 255.0f, 1.0f) << "the plate at " << at.x;
    EXPECT_EQ(PixelAt(rows, kSide, PixelOf(3.5f), PixelOf(0.0f))[0], 255) << "the far plane past the plate";

    auto texel = [&](float x, float y) { return &texels[(size_t(PixelOf(y)) * kSide + size_t(PixelOf(x))) * 4]; };
    const float cameraMotion = -eyeStep / kHalfView * 0.5f;
    for (const Vector2f& at : {Vector2f(-2.0f, 0.0f), Vector2f(-3.5f, -3.5f), Vector2f(1.5f, 2.5f), Vector2f(3.5f, 3.5f)})
    {
        const float* m = texel(at.x, at.y);
        EXPECT_NEAR(m[0], cameraMotion, -cameraMotion / 1024.0f) << "the camera's motion at " << at.x << ", " << at.y;
        EXPECT_EQ(m[1], 0.0f) << "the camera's motion at " << at.x << ", " << at.y;
    }
    for (float dx : {-0.4f, 0.0f, 0.4f})
        for (float dy : {-0.4f, 0.0f, 0.4f})
        {
            const float* m = texel(kBoxX[0] + dx, dy);
            EXPECT_EQ(m[0], 0.0f) << "the box at " << dx << ", " << dy;
            EXPECT_EQ(m[1], 0.0f) << "the box at " << dx << ", " << dy;
        }
    ExpectOnlyScriptLookupsLogged(log, m_Mesa->log.Text());
}
