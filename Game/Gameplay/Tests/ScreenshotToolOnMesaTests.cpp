// The screenshot tool on a camera rendered for real: the OpenGL ES device on Mesa, the camera on
// an active object of the scene, the capture key through the input manager and frames through the
// script steps of the player loop, in a working folder of the test's own (where the tool writes).
// Each capture is checked by what its file holds: one PNG of the tool's size, named by the line
// the tool logs, whose pixels are the colour the camera clears to (computed here, not taken from
// a reference).
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Game/Gameplay/ScreenshotTool.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kShotWidth = 320, kShotHeight = 240;
const ColorRGBAf kBackground(0.2f, 0.4f, 0.6f, 1.0f);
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
        RunScriptFrame(false); // the tool's delayed destroys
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
    tool->TakeShot();
    EXPECT_TRUE(Files().empty()) << "the shot is made in the frame";
    Frame();
    const std::vector<std::string> written = Written(log);
    ASSERT_EQ(written, std::vector<std::string>{kStampedName}) << log.Text();
    EXPECT_EQ(Files(), std::vector<std::string>{fs::path(kStampedName).filename().string()});
    EXPECT_TRUE(IsShotOf(written[0], kBackground));
    EXPECT_FALSE(tool->shotRequested);
    EXPECT_FALSE(tool->keyLatched);
    Frame();
    EXPECT_EQ(Written(log).size(), 1u) << "one request, one shot";
    EXPECT_EQ(CountMessages(log, "Exception"), 0) << log.Text();
    // The camera renders to the screen again, and nothing of the shot's targets is left.
    EXPECT_EQ(m_Object->QueryComponent<Camera>()->GetTargetTexture(), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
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
