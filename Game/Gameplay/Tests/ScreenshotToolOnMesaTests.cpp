// The screenshot tool on a camera rendered for real: the OpenGL ES device on Mesa, the camera on
// an active object of the scene, the capture key through the input manager and frames through the
// script steps of the player loop, in a working folder of the test's own (where the tool writes).
// Each capture is checked by what its file holds: one PNG of the tool's size, named by the line
// the tool logs, whose pixels are computed here, not taken from a reference: the colour the camera
// clears to, or, over the lit test scene (a plate under the sun and an ambient colour, drawn with
// the data's "Standard" built as the player's data is), the plate's lit colour at its centre.
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Game/Gameplay/Camera/ScreenshotTool.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/Tests/BuiltGUIShaders.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kShotWidth = 320, kShotHeight = 240;
const ColorRGBAf kBackground(LitTestScene::kBackground[0], LitTestScene::kBackground[1], LitTestScene::kBackground[2], 1.0f);
const ColorRGBAf kOtherBackground(0.8f, 0.2f, 0.4f, 1.0f);
constexpr char kPrefix[] = "Took screenshot to: ";
// What the fixed clock's names are, in the working folder.
constexpr char kStampedName[] = "./screen_320x240_2026-12-20_09-05-03.png";

System::DateTime s_Stamp;
System::DateTime FixedClock()
{
    return s_Stamp;
}

// A colour as the gamma-space target stores it, rounded as the device does.
std::vector<int> Bytes(const ColorRGBAf& c)
{
    auto byte = [](float v) { return int(v * 255.0f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

class ScreenshotToolOnMesa : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, 64, 64);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_PreviousInput = GetManagerFromTable(kInputManagerSlot);
        m_Input = CreateObject<InputManager>();
        SetManagerInTable(kInputManagerSlot, m_Input);
        // The render loop reads the build's settings, which a player always has.
        if (GetManagerFromTable(kBuildSettingsSlot) == nullptr)
        {
            m_BuildSettings = CreateObject<BuildSettings>();
            SetManagerInTable(kBuildSettingsSlot, m_BuildSettings);
        }
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        if (GetSceneManager().GetActiveScene() == nullptr)
            m_CreatedScene = GetSceneManager().CreateSceneAndSetActive();
        char folder[PATH_MAX] = {};
        ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
        m_PreviousFolder = folder;
        ASSERT_EQ(chdir(Root().c_str()), 0);
        s_Stamp.Ctor(2026, 12, 20, 9, 5, 3);
        ScreenshotTool::s_Clock = &FixedClock;
    }

    void TearDown() override
    {
        ScreenshotTool::s_Clock = &System::DateTime::get_Now;
        if (m_Mesa == nullptr || m_Mesa->device == nullptr)
            return;
        for (InstanceID id : m_Objects)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObjectImmediately(object);
        if (m_PlateMesh != nullptr)
            DestroyObjectImmediately(m_PlateMesh);
        RunScriptFrame(false); // the tool's delayed destroys
        // The built shader's programs go while the device that made them is there.
        m_Built.reset();
        m_RenderSettings.reset();
        m_ColorSpace.reset();
        GetRenderManager().ApplyPendingCameraChanges();
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
        if (m_CreatedScene != nullptr)
            GetSceneManager().DestroyScene();
        SetManagerInTable(kInputManagerSlot, m_PreviousInput);
        DeleteObject(m_Input);
        if (m_BuildSettings != nullptr)
        {
            SetManagerInTable(kBuildSettingsSlot, nullptr);
            DeleteObject(m_BuildSettings);
        }
        EXPECT_EQ(chdir(m_PreviousFolder.c_str()), 0);
        m_Mesa.reset();
    }

    // An active object with the tool, and a camera that clears to the background unless asked
    // for none; the tool takes 320 x 240 shots.
    ScreenshotTool* MakeTool(bool withCamera = true)
    {
        GameObject* object = withCamera ? CreateGameObject("ShotCamera", true, "Transform", "Camera", nullptr)
                                        : CreateGameObject("ShotCamera", true, "Transform", nullptr);
        m_Objects.push_back(object->GetInstanceID());
        if (withCamera)
            SetUpCamera(*object->QueryComponent<Camera>(), kBackground);
        m_Object = object;
        MonoBehaviour& behaviour = AddScriptBehaviour(*object, &ScreenshotTool::s_ManagedClass);
        auto* tool = static_cast<ScreenshotTool*>(behaviour.GetInstance());
        tool->width = kShotWidth;
        tool->height = kShotHeight;
        return tool;
    }

    static void SetUpCamera(Camera& camera, const ColorRGBAf& background)
    {
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(background);
        camera.SetHDR(false);
    }

    // One frame of the script steps; the key's press (and release) reaches the input manager as
    // the shell sets it before the frame, and the frame's presses end with it.
    void Frame(int keyChange = 0)
    {
        const int key = KeyCodeForName(core::string("k"));
        if (keyChange != 0)
            m_Input->SetKeyState(key, keyChange > 0);
        RunScriptFrame(false);
        m_Input->EndInputFrame();
    }

    // The names the tool logged as written.
    static std::vector<std::string> Written(const LogCapture& log)
    {
        std::vector<std::string> names;
        for (const std::string& message : log.Messages())
            if (message.rfind(kPrefix, 0) == 0)
                names.push_back(message.substr(std::strlen(kPrefix)));
        return names;
    }
    static int CountMessages(const LogCapture& log, const char* part)
    {
        int count = 0;
        for (const std::string& message : log.Messages())
            count += message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    // The lit test scene around the tool's camera: the camera placed as the scene has it, the sun
    // and the flat ambient in render settings of the test's own, and one plate facing up whose
    // material is the data's "Standard" in the scene's colour (no albedo texture). The plate's
    // centre in the world.
    ::testing::AssertionResult MakeLitScene(const Vector3f& plateCentre)
    {
        using namespace LitTestScene;
        // The scene is lit in gamma space, as the game's player settings have it.
        m_ColorSpace = std::make_unique<ColorSpaceScope>(kGammaColorSpace);
        m_Built = std::make_unique<BuiltGUIShaders>(std::initializer_list<const char*>{"Standard.shader"});
        Material* material = m_Built->MaterialOf("Standard");
        if (material == nullptr)
            return ::testing::AssertionFailure() << "no material of the built \"Standard\"";
        material->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), ColorRGBAf(kAlbedo[0], kAlbedo[1], kAlbedo[2], kAlbedoAlpha));
        material->SetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")), 0.0f);

        // The engine the tests start made its built-in textures while another device was current:
        // the white one goes onto this device as the plate's albedo texture, which the scene's
        // material leaves at its white default.
        Texture2D* white = BuiltinTextures::White();
        if (white == nullptr)
            return ::testing::AssertionFailure() << "no built-in white texture";
        white->Apply(false, false);
        material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), white);

        PlaceEye(*m_Object->QueryComponent<Camera>());
        GameObject* sun = CreateGameObject("Sun", true, "Transform", "Light", nullptr);
        m_Objects.push_back(sun->GetInstanceID());
        sun->QueryComponent<Transform>()->SetRotation(SunRotation());
        Light& light = *sun->QueryComponent<Light>();
        light.SetLightType(1);
        light.SetColor(ColorRGBAf(kSun[0], kSun[1], kSun[2], 1.0f));
        light.SetIntensity(1.0f);

        m_RenderSettings = std::make_unique<ManagerScope<RenderSettings>>(kRenderSettingsSlot);
        RenderSettings& settings = **m_RenderSettings;
        settings.SetUseFog(false);
        settings.SetAmbientMode(RenderSettings::kAmbientFlat);
        const ColorRGBAf ambient(kAmbient[0], kAmbient[1], kAmbient[2], 1.0f);
        settings.SetAmbientColors(ambient, ambient, ambient);
        settings.SetSun(PPtr<Light>(light.GetInstanceID()));
        settings.ComputeFinalAmbientProbe();
        settings.ApplySettings();

        // A 2.4 x 2.4 plate, four vertices facing up, its triangles clockwise seen from above.
        constexpr float kHalf = 1.2f;
        const Vector3f corners[4] = {{-kHalf, 0, -kHalf}, {-kHalf, 0, kHalf}, {kHalf, 0, kHalf}, {kHalf, 0, -kHalf}};
        const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        m_PlateMesh = Mesh::CreateFromScript(nullptr);
        SetMeshVertices(*m_PlateMesh, corners, 4, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0);
        SetMeshNormals(*m_PlateMesh, normals, 4);
        SetMeshUV0(*m_PlateMesh, uvs, 4);
        SetMeshTriangles(*m_PlateMesh, 0, triangles, 6);
        m_PlateMesh->RecalculateBounds();
        GameObject* plate = CreateGameObject("Plate", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(plate->GetInstanceID());
        plate->QueryComponent<Transform>()->SetPosition(plateCentre);
        plate->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_PlateMesh->GetInstanceID()));
        plate->QueryComponent<MeshRenderer>()->SetMaterialCount(1);
        plate->QueryComponent<MeshRenderer>()->SetMaterial(material, 0);
        return ::testing::AssertionSuccess();
    }

    // Where the tool's camera puts the world point in its shot, rows top-down.
    LitTestScene::Pixel ShotPixelOf(const Vector3f& world) const
    {
        Camera& camera = *m_Object->QueryComponent<Camera>();
        ScreenManager& screen = ScreenManager::Instance();
        const int screenWidth = screen.GetWidth(), screenHeight = screen.GetHeight();
        screen.SetRenderingSize(kShotWidth, kShotHeight);
        const LitTestScene::Pixel pixel = LitTestScene::PixelOf(camera, world, kShotHeight);
        screen.SetRenderingSize(screenWidth, screenHeight);
        return pixel;
    }

    // TakeShot makes no file until the next frame, which writes the one file of the stamped
    // name and logs that name.
    ::testing::AssertionResult RequestOneShot(ScreenshotTool& tool, const LogCapture& log)
    {
        tool.TakeShot();
        if (!Files().empty())
            return ::testing::AssertionFailure() << "a file before the frame: the shot is made in the frame";
        Frame();
        if (Written(log) != std::vector<std::string>{kStampedName})
            return ::testing::AssertionFailure() << "not one line naming " << kStampedName << ": " << log.Text();
        if (Files() != std::vector<std::string>{fs::path(kStampedName).filename().string()})
            return ::testing::AssertionFailure() << "not the one file of that name";
        return ::testing::AssertionSuccess();
    }

    // The files in the working folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Root()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The PNG of that name decodes to a shot of the tool's size in one colour.
    static ::testing::AssertionResult IsShotOf(const std::string& name, const ColorRGBAf& color)
    {
        RGBAImage image;
        if (!ReadPNG(name, &image))
            return ::testing::AssertionFailure() << name << " is no PNG";
        if (image.width != kShotWidth || image.height != kShotHeight)
            return ::testing::AssertionFailure() << name << " is " << image.width << " x " << image.height;
        const std::vector<int> expected = Bytes(color);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const uint8_t* p = image.At(x, y);
                for (int c = 0; c < 4; ++c)
                    if (p[c] != expected[c])
                        return ::testing::AssertionFailure() << name << ": pixel " << x << "," << y << " channel " << c << " is "
                                                             << int(p[c]) << ", not " << expected[c];
            }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<MesaDevice> m_Mesa;
    InputManager* m_Input = nullptr;
    GameManager* m_PreviousInput = nullptr;
    BuildSettings* m_BuildSettings = nullptr;
    bool m_HadRegistry = false;
    ZelkoScene* m_CreatedScene = nullptr;
    std::string m_PreviousFolder;
    std::vector<InstanceID> m_Objects;
    GameObject* m_Object = nullptr;
    std::unique_ptr<BuiltGUIShaders> m_Built;
    std::unique_ptr<ManagerScope<RenderSettings>> m_RenderSettings;
    std::unique_ptr<ColorSpaceScope> m_ColorSpace;
    Mesh* m_PlateMesh = nullptr;
};

TEST(ScreenshotToolNames, TheNameHoldsTheFolderTheSizeAndTheLocalDateAndTime)
{
    struct Case
    {
        int32_t width, height;
        int32_t year, month, day, hour, minute, second;
        const char* name;
    };
    const Case cases[] = {
        {2550, 3300, 2026, 12, 20, 9, 5, 3, "./screen_2550x3300_2026-12-20_09-05-03.png"},
        {320, 240, 1999, 1, 2, 23, 59, 0, "./screen_320x240_1999-01-02_23-59-00.png"},
        {-1, 0, 2000, 2, 29, 0, 0, 59, "./screen_-1x0_2000-02-29_00-00-59.png"},
    };
    for (const Case& c : cases)
    {
        s_Stamp.Ctor(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ScreenshotTool::s_Clock = &FixedClock;
        EXPECT_EQ(ManagedStringToUtf8(ScreenshotTool::ScreenShotName(c.width, c.height)), c.name);
    }
    ScreenshotTool::s_Clock = &System::DateTime::get_Now;
}

TEST_F(ScreenshotToolOnMesa, TakeShotWritesOneShotOfTheToolsSizeInTheNextFrame)
{
    ScreenshotTool* tool = MakeTool();
    LogCapture log;
    Frame();
    EXPECT_TRUE(Files().empty()) << "nothing asked yet";
    ASSERT_TRUE(RequestOneShot(*tool, log));
    EXPECT_TRUE(IsShotOf(kStampedName, kBackground));
    EXPECT_FALSE(tool->shotRequested);
    EXPECT_FALSE(tool->keyLatched);
    Frame();
    EXPECT_EQ(Written(log).size(), 1u) << "one request, one shot";
    EXPECT_EQ(CountMessages(log, "Exception"), 0) << log.Text();
    // The camera renders to the screen again, and nothing of the shot's targets is left.
    EXPECT_EQ(m_Object->QueryComponent<Camera>()->GetTargetTexture(), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

// Over the lit test scene the shot shows the plate as the forward path lights it: its centre is
// colour x (ambient + N.L x sun), computed here, and the corners, where no plate is, the camera's
// background. The plate sits off the view's centre on both axes, so a shot flipped or shifted
// shows at the checked pixels.
TEST_F(ScreenshotToolOnMesa, AShotOfTheLitSceneShowsThePlateInItsLitColour)
{
    ScreenshotTool* tool = MakeTool();
    const Vector3f plateCentre(-2.0f, 0.1f, 1.5f);
    ASSERT_TRUE(MakeLitScene(plateCentre));
    LogCapture log;
    ASSERT_TRUE(RequestOneShot(*tool, log));
    RGBAImage image;
    ASSERT_TRUE(ReadPNG(kStampedName, &image));
    ASSERT_EQ(image.width, kShotWidth);
    ASSERT_EQ(image.height, kShotHeight);

    const LitTestScene::Pixel centre = ShotPixelOf(plateCentre);
    ASSERT_TRUE(centre.x > 0 && centre.x < kShotWidth && centre.row > 0 && centre.row < kShotHeight) << centre.x << ", " << centre.row;
    const uint8_t* lit = image.At(centre.x, centre.row);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(float(lit[c]), LitTestScene::ExpectedByte(LitTestScene::SunLit(c)), 2.0f)
            << "the plate's centre at " << centre.x << ", " << centre.row << ", channel " << c;
    for (const LitTestScene::Pixel corner : {LitTestScene::Pixel{0, 0}, LitTestScene::Pixel{kShotWidth - 1, kShotHeight - 1}})
    {
        const uint8_t* pixel = image.At(corner.x, corner.row);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixel[c], LitTestScene::kBackgroundBytes[c]) << "corner " << corner.x << ", " << corner.row << ", channel " << c;
    }
    EXPECT_EQ(CountMessages(log, "Exception"), 0) << log.Text();
}

TEST_F(ScreenshotToolOnMesa, TheKeyCapturesOnceWhetherHeldOrPressedWithARequest)
{
    ScreenshotTool* tool = MakeTool();
    struct Step
    {
        const char* what;
        int keyChange;
        bool request;
        size_t shotsAfter;
    };
    const Step steps[] = {
        {"pressed", 1, false, 1},         {"held", 0, false, 1},   {"still held", 0, false, 1},
        {"released", -1, false, 1},       {"pressed with a request", 1, true, 2},
        {"held after both", 0, false, 2}, {"released again", -1, false, 2},
    };
    LogCapture log;
    for (const Step& step : steps)
    {
        if (step.request)
            tool->TakeShot();
        Frame(step.keyChange);
        EXPECT_EQ(Written(log).size(), step.shotsAfter) << step.what;
        EXPECT_FALSE(tool->keyLatched) << step.what;
        EXPECT_FALSE(tool->shotRequested) << step.what;
    }
    EXPECT_TRUE(IsShotOf(kStampedName, kBackground));
    EXPECT_EQ(CountMessages(log, "Exception"), 0) << log.Text();
}

TEST_F(ScreenshotToolOnMesa, AMissingCameraIsRetriedEachFrameUntilThereIsOne)
{
    ScreenshotTool* tool = MakeTool(false);
    LogCapture log;
    Frame(1);
    EXPECT_EQ(CountMessages(log, "NullReferenceException"), 1) << log.Text();
    EXPECT_TRUE(tool->keyLatched) << "the key's request stays";
    Frame(-1);
    EXPECT_EQ(CountMessages(log, "NullReferenceException"), 2) << "tried again: " << log.Text();
    EXPECT_TRUE(Written(log).empty());
    EXPECT_TRUE(Files().empty());

    // The camera comes: the next frame's retry captures it.
    core::string error;
    Zelko::Component* camera = AddComponentByName(*m_Object, "Camera", &error);
    ASSERT_NE(camera, nullptr) << error.c_str();
    SetUpCamera(*static_cast<Camera*>(camera), kBackground);
    Frame();
    EXPECT_EQ(Written(log), std::vector<std::string>{kStampedName});
    EXPECT_FALSE(tool->keyLatched);
    EXPECT_TRUE(IsShotOf(kStampedName, kBackground));
    EXPECT_EQ(CountMessages(log, "NullReferenceException"), 2);
}

TEST_F(ScreenshotToolOnMesa, AFailingWriteKeepsTheKeysRequestAndRepeatsUntilTheWriteSucceeds)
{
    ScreenshotTool* tool = MakeTool();
    // A folder where the file would go: the file cannot be opened for writing.
    fs::create_directory(kStampedName);
    LogCapture log;
    Frame(1);
    EXPECT_EQ(CountMessages(log, "IOException"), 1) << log.Text();
    EXPECT_TRUE(tool->keyLatched);
    Frame();
    Frame(-1);
    EXPECT_EQ(CountMessages(log, "IOException"), 3) << "repeated each frame: " << log.Text();
    EXPECT_TRUE(Written(log).empty()) << "no line and no open request for a file not written";
    EXPECT_EQ(CountMessages(log, "Open URL"), 0);
    EXPECT_TRUE(fs::is_directory(kStampedName));

    fs::remove(kStampedName);
    Frame();
    EXPECT_EQ(Written(log), std::vector<std::string>{kStampedName});
    EXPECT_FALSE(tool->keyLatched);
    EXPECT_TRUE(IsShotOf(kStampedName, kBackground));
    Frame();
    EXPECT_EQ(CountMessages(log, "IOException"), 3);
}

TEST_F(ScreenshotToolOnMesa, TwoShotsOfOneDateAndTimeLeaveTheLaterFile)
{
    ScreenshotTool* tool = MakeTool();
    LogCapture log;
    tool->TakeShot();
    Frame();
    ASSERT_TRUE(IsShotOf(kStampedName, kBackground));
    m_Object->QueryComponent<Camera>()->SetBackgroundColor(kOtherBackground);
    tool->TakeShot();
    Frame();
    EXPECT_EQ(Written(log), (std::vector<std::string>{kStampedName, kStampedName}));
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_TRUE(IsShotOf(kStampedName, kOtherBackground));
}
}
