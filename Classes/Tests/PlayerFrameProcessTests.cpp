// Frames the player renders on Mesa and captures: the recorded intro into the first level at
// frames 195, 500, 725 and 760 against their references; a scene built here whose two cameras
// clear the screen red and a centred rectangle blue, checked pixel by pixel against the rectangle
// the viewport rounds to; a lit scene built here checked against colours computed in the test;
// the game's menus presented in a window for 120 frames; and world 1 level 1 in a window, on the
// direct device and behind the render worker, whose captured frames are the headless ones of the
// same ticks and show the board at its centre.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/Tests/Support/SharedTestBuilds.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 1334;
constexpr int kHeight = 750;

// A rectangle's edges rounded to whole pixels, as cameras round their viewports.
Rectf RoundToPixels(const Rectf& rect)
{
    const float x = std::floor(rect.x + 0.5f), y = std::floor(rect.y + 0.5f);
    return Rectf(x, y, float(int(rect.x + rect.width + 0.5f)) - x, float(int(rect.y + rect.height + 0.5f)) - y);
}

// Runs the player in the folder (which holds its Data) with its user folders under a temporary
// home and reads the captured frames of the list, in its order. The environment's assignments
// (if any) come before the player's command.
bool RunAndCapture(const std::string& folder, const std::string& arguments, const std::vector<int>& list, std::vector<RGBAImage>* images,
                   std::string* output, const std::string& environment = "")
{
    TemporaryFolder home("framehome");
    TemporaryFolder captures("frames");
    std::string listed;
    for (int frame : list)
        listed += (listed.empty() ? "" : ",") + std::to_string(frame);
    const ChildRun run = RunWithOwnUserFolders(folder, home.Path(),
                                               environment + "./ZelkoPlayer " + arguments + " -capture-frames " + captures.Path() +
                                                   " -capture-frame-list " + listed);
    *output = run.output;
    if (run.exitCode != 0)
        return false;
    images->clear();
    for (int frame : list)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
        images->emplace_back();
        if (!ReadPNG(captures.PathOf(name), &images->back()))
            return false;
    }
    return true;
}

// The same for one frame.
bool RunAndCapture(const std::string& folder, const std::string& arguments, int frame, RGBAImage* image, std::string* output,
                   const std::string& environment = "")
{
    std::vector<RGBAImage> images;
    if (!RunAndCapture(folder, arguments, std::vector<int>{frame}, &images, output, environment))
        return false;
    *image = std::move(images[0]);
    return true;
}

// The game's sources in the bundle folder with their scenes replaced by the one given (an empty
// one keeps the game's scenes), built into its Data, and the player beside it.
::testing::AssertionResult MakeOneSceneBundle(const TemporaryFolder& bundle, const std::string& scene,
                                              const std::map<std::string, std::string>& moreSources = {})
{
    const fs::path sources = fs::path(bundle.Path()) / "Assets";
    fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive);
    if (!scene.empty())
    {
        const fs::path scenes = sources / "Content/Scenes";
        for (const fs::directory_entry& entry : fs::directory_iterator(scenes))
            fs::remove(entry.path());
        std::ofstream(scenes / "Only.scene") << scene;
        std::ofstream(sources / "Content/Scenes.list") << "Scenes/Only.scene\n";
        std::ofstream(sources / "Content/RequiredNames.list") << "";
    }
    for (const auto& [name, text] : moreSources)
        std::ofstream(sources / name) << text;
    RegisterAllInternalCalls();
    if (!BuildDataFolder(core::string(sources.c_str()), core::string(bundle.PathOf("Data").c_str()), SharedTestImageFolder()))
        return ::testing::AssertionFailure() << "the data did not build";
    if (symlink(ZELKO_PLAYER_PATH, bundle.PathOf("ZelkoPlayer").c_str()) != 0)
        return ::testing::AssertionFailure() << "no player in the bundle";
    return ::testing::AssertionSuccess();
}

bool Is(const uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b)
{
    return pixel[0] == r && pixel[1] == g && pixel[2] == b;
}

// The play trace's lines of a run's output: each scene load, the match, the goals and the
// outcome, with their frame numbers.
std::vector<std::string> PlayLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        for (const char* start : {"Scene loaded: ", "Match: ", "Goal for ", "Level won", "Level lost"})
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
    return lines;
}

// A file of the game's sources, as text.
std::string GameSource(const char* name)
{
    std::ifstream in(std::string(ZELKO_ASSETS_FOLDER "/Content/") + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lit scene's camera on a screen of the reference frames' size, as the player's camera of such
// a scene sees it, for the tests to find where world points land; the screen's size comes back
// when it goes.
class LitEyeOnScreen
{
public:
    LitEyeOnScreen()
        : m_Screen(ScreenManager::Instance()), m_Width(m_Screen.GetWidth()), m_Height(m_Screen.GetHeight())
    {
        m_Screen.SetRenderingSize(kWidth, kHeight);
        m_Eye = CreateGameObject("Eye", true, "Transform", "Camera", nullptr);
        LitTestScene::PlaceEye(*m_Eye->QueryComponent<Camera>());
    }
    ~LitEyeOnScreen()
    {
        DestroyObjectImmediately(m_Eye);
        m_Screen.SetRenderingSize(m_Width, m_Height);
    }
    const Camera& GetCamera() const { return *m_Eye->QueryComponent<Camera>(); }

private:
    ScreenManager& m_Screen;
    int m_Width, m_Height;
    GameObject* m_Eye = nullptr;
};

// The ball the follow view keeps at the frame's centre, found without a reference: its skin is the
// one near-neutral surface of the arena, so the lit pixel of low spread nearest the centre seeds it
// and the pixels of a spread up to 40 around it (its shaded side takes the ambient's tint) fill it.
// A fill that reaches 60 pixels from its seed is no ball; its extent is then 0.
struct BallExtent
{
    int width = 0;
    int height = 0;
};

BallExtent MeasureBallAtCentre(const RGBAImage& frame)
{
    const auto spreadAndLow = [&](int x, int y, int& low) {
        const uint8_t* p = frame.At(x, y);
        low = std::min({p[0], p[1], p[2]});
        return std::max({p[0], p[1], p[2]}) - low;
    };
    const int cx = frame.width / 2, cy = frame.height / 2;
    int seedX = -1, seedY = -1;
    long nearest = -1;
    for (int y = std::max(0, cy - 120); y <= std::min(frame.height - 1, cy + 120); ++y)
        for (int x = std::max(0, cx - 120); x <= std::min(frame.width - 1, cx + 120); ++x)
        {
            int low = 0;
            const long distance = long(x - cx) * (x - cx) + long(y - cy) * (y - cy);
            if (spreadAndLow(x, y, low) <= 20 && low >= 170 && (nearest < 0 || distance < nearest))
                nearest = distance, seedX = x, seedY = y;
        }
    BallExtent extent;
    if (nearest < 0)
        return extent;
    std::vector<uint8_t> seen(size_t(frame.width) * size_t(frame.height), 0);
    std::vector<std::pair<int, int>> open = {{seedX, seedY}};
    seen[size_t(seedY) * size_t(frame.width) + size_t(seedX)] = 1;
    int left = seedX, right = seedX, top = seedY, bottom = seedY;
    while (!open.empty())
    {
        const auto [x, y] = open.back();
        open.pop_back();
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next)
        {
            if (n[0] < 0 || n[1] < 0 || n[0] >= frame.width || n[1] >= frame.height)
                continue;
            uint8_t& mark = seen[size_t(n[1]) * size_t(frame.width) + size_t(n[0])];
            int low = 0;
            if (mark != 0 || spreadAndLow(n[0], n[1], low) > 40 || low < 60)
                continue;
            if (std::abs(n[0] - seedX) > 60 || std::abs(n[1] - seedY) > 60)
                return BallExtent();
            mark = 1;
            open.push_back({n[0], n[1]});
        }
    }
    extent.width = right - left + 1;
    extent.height = bottom - top + 1;
    return extent;
}

// The game's managers with "hasShadows" off in the build settings, all else as the game has them.
std::string GameManagersWithoutShadows()
{
    std::string managers = GameSource("Managers.settings");
    const std::string on = "\"hasShadows\": true";
    const size_t at = managers.find(on);
    if (at != std::string::npos)
        managers.replace(at, on.size(), "\"hasShadows\": false");
    return managers;
}
}

// The recorded intro played into world 1 level 1 (particles seeded, so that the effects they show
// draw the same in every run): the title menu (on screen from frame 95) at frame 195, the level's
// intro flight at 500, the first ball in play at 725 and the field after the first goal (frame
// 740) at 760, each against its reference; the title menu's corner also shows the menu camera's
// clear colour exactly, and the ball in play is measured in its frame. The run logs the goal and
// plays on as the run without graphics does: a run of the same input on the null device loads
// each scene and scores at the same frames.
TEST(PlayerFrameProcess, TheRecordedIntroIntoTheFirstLevelMatchesItsReferenceFrames)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    const std::vector<std::pair<int, const char*>> frames = {
        {195, "MainMenu-0195.png"}, {500, "Level-1-1-0500.png"}, {725, "Level-1-1-0725.png"}, {760, "Level-1-1-0760.png"}};
    // Only the captured frames (and the frame before each, whose picture the device presents at
    // the captured one's start) are drawn: the frames between them run without drawing.
    std::vector<RGBAImage> captured;
    std::string output;
    ASSERT_TRUE(RunAndCapture(folder,
                              "-play-trace -no-frame-pacing -draw-captured-only -random-seed 1 -input-events " ZELKO_ASSETS_FOLDER
                              "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 761",
                              {195, 500, 725, 760}, &captured, &output))
        << output;
    ASSERT_EQ(captured.size(), frames.size());
    for (const RGBAImage& frame : captured)
    {
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
    }
    // The menu camera clears to its background colour (49, 77, 121) where no GUI draws: the
    // frame's bottom-left corner.
    const uint8_t* corner = captured[0].At(2, kHeight - 3);
    EXPECT_TRUE(Is(corner, 49, 77, 121)) << int(corner[0]) << ", " << int(corner[1]) << ", " << int(corner[2]);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(MatchesReference(captured[i], std::string(ZELKO_CLASSES_REFERENCES_FOLDER "/") + frames[i].second)) << frames[i].first;
    // With the first ball in play the follow camera shows it at the slider's default (its farthest)
    // at least 30 pixels wide, and round: the fill is the ball, not the floor around it.
    const BallExtent ball = MeasureBallAtCentre(captured[2]);
    EXPECT_GE(ball.width, 30) << "the ball at frame 725 is " << ball.width << " x " << ball.height << " pixels";
    EXPECT_LE(std::abs(ball.width - ball.height), 4) << ball.width << " x " << ball.height;

    EXPECT_NE(output.find("\nScene loaded: Level-1-1"), std::string::npos) << output;
    EXPECT_NE(output.find("\nGoal for side A: 1-0"), std::string::npos) << output;
    EXPECT_EQ(output.find("\nLevel lost"), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // The same input on the null device, as the tests that read outcomes and stores run the
    // player, plays the same: every scene, the match and the goal come at the same frames.
    TemporaryFolder home("framehome");
    const ChildRun headless = RunWithOwnUserFolders(
        folder, home.Path(),
        "./ZelkoPlayer -nographics -play-trace -no-frame-pacing -input-events " ZELKO_ASSETS_FOLDER "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 761");
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    const std::vector<std::string> drawn = PlayLines(output);
    EXPECT_GE(drawn.size(), 8u) << output;
    EXPECT_EQ(PlayLines(headless.output), drawn) << headless.output;
}

// The recorded intro through the device client, without a worker ("-force-gfx-st", which holds on
// the OpenGL ES device) and with its render worker ("-force-gfx-mt", which makes the presents and
// the captures on its own thread, the files named by the numbers the main thread gave their
// presents): each captured frame is the direct device's byte for byte and matches its reference,
// and the run plays the same. The menu camera's clear in the title menu's corner and the ball in
// play at 725 trust no reference.
TEST(ThreadedPlayerFrames, TheClientDrawsTheDirectDevicesFramesWithAndWithoutItsWorker)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    const std::vector<int> list = {195, 500, 725, 760};
    const char* references[] = {"MainMenu-0195.png", "Level-1-1-0500.png", "Level-1-1-0725.png", "Level-1-1-0760.png"};
    const std::string arguments = "-play-trace -no-frame-pacing -draw-captured-only -random-seed 1 -input-events " ZELKO_ASSETS_FOLDER
                                  "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 761";
    std::vector<RGBAImage> direct, client, threaded;
    std::string directOutput, clientOutput, threadedOutput;
    ASSERT_TRUE(RunAndCapture(folder, "-force-gfx-direct " + arguments, list, &direct, &directOutput)) << directOutput;
    ASSERT_TRUE(RunAndCapture(folder, "-force-gfx-st " + arguments, list, &client, &clientOutput)) << clientOutput;
    ASSERT_TRUE(RunAndCapture(folder, "-force-gfx-mt " + arguments, list, &threaded, &threadedOutput)) << threadedOutput;
    EXPECT_EQ(directOutput.find("creating device client"), std::string::npos) << directOutput;
    EXPECT_NE(clientOutput.find("GfxDevice: creating device client; threaded=0\n"), std::string::npos) << clientOutput;
    EXPECT_NE(threadedOutput.find("GfxDevice: creating device client; threaded=1\n"), std::string::npos) << threadedOutput;
    ASSERT_EQ(client.size(), direct.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        ASSERT_EQ(client[i].width, kWidth);
        EXPECT_TRUE(client[i].pixels == direct[i].pixels) << "frame " << list[i];
        EXPECT_TRUE(MatchesReference(client[i], std::string(ZELKO_CLASSES_REFERENCES_FOLDER "/") + references[i])) << list[i];
    }
    ASSERT_EQ(threaded.size(), direct.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        ASSERT_EQ(threaded[i].width, kWidth);
        ASSERT_EQ(threaded[i].height, kHeight);
        EXPECT_TRUE(threaded[i].pixels == direct[i].pixels) << "frame " << list[i];
        EXPECT_TRUE(MatchesReference(threaded[i], std::string(ZELKO_CLASSES_REFERENCES_FOLDER "/") + references[i])) << list[i];
    }
    const uint8_t* corner = threaded[0].At(2, kHeight - 3);
    EXPECT_TRUE(Is(corner, 49, 77, 121)) << int(corner[0]) << ", " << int(corner[1]) << ", " << int(corner[2]);
    const BallExtent ball = MeasureBallAtCentre(threaded[2]);
    EXPECT_GE(ball.width, 30) << "the ball at frame 725 is " << ball.width << " x " << ball.height << " pixels";
    EXPECT_LE(std::abs(ball.width - ball.height), 4) << ball.width << " x " << ball.height;
    EXPECT_GE(PlayLines(clientOutput).size(), 8u) << clientOutput;
    EXPECT_EQ(PlayLines(clientOutput), PlayLines(directOutput)) << clientOutput;
    EXPECT_EQ(PlayLines(threadedOutput), PlayLines(directOutput)) << threadedOutput;
    EXPECT_EQ(clientOutput.find("Gfx command not handled"), std::string::npos);
    EXPECT_EQ(threadedOutput.find("Gfx command not handled"), std::string::npos);
}

// The recorded intro on the Metal device, directly (mode 0), through the device client without a
// worker (mode 1) and with its render worker (mode 2, which encodes, presents and captures on the
// worker's thread): the caps line, the play lines of the OpenGL ES device's run, and frame 195, the
// title menu, written from the presented drawable once its command buffer completed. The layer
// runs only the clear and blit programs, so the menu's encoded draws leave the clear colour.
TEST(MetalPlayerProcess, TheRecordedIntroPlaysOnTheMetalDeviceAndItsDrawableIsCaptured)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    const std::string arguments = "-metal -play-trace -no-frame-pacing -input-events " ZELKO_ASSETS_FOLDER
                                  "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 761";
    std::vector<RGBAImage> direct, client, threaded;
    std::string directOutput, clientOutput, threadedOutput;
    // Mode 0 draws every frame; the client's runs draw only around the captured one (their HUD then
    // never lays out, which the level's goal reaches: no check for exceptions there).
    ASSERT_TRUE(RunAndCapture(folder, "-force-gfx-direct " + arguments, {195}, &direct, &directOutput)) << directOutput;
    ASSERT_TRUE(RunAndCapture(folder, "-draw-captured-only " + arguments, {195}, &client, &clientOutput)) << clientOutput;
    ASSERT_TRUE(RunAndCapture(folder, "-force-gfx-mt -draw-captured-only " + arguments, {195}, &threaded, &threadedOutput)) << threadedOutput;
    for (const std::string* output : {&directOutput, &clientOutput, &threadedOutput})
    {
        EXPECT_NE(output->find("\nInitializing Metal device caps: Software Metal Device\n"), std::string::npos) << *output;
        EXPECT_NE(output->find("\nGoal for side A: 1-0"), std::string::npos) << *output;
        EXPECT_EQ(output->find("Gfx command not handled"), std::string::npos) << *output;
    }
    EXPECT_EQ(directOutput.find("Exception"), std::string::npos) << directOutput;
    EXPECT_EQ(directOutput.find("creating device client"), std::string::npos) << directOutput;
    EXPECT_NE(clientOutput.find("GfxDevice: creating device client; threaded=0\n"), std::string::npos) << clientOutput;
    EXPECT_NE(threadedOutput.find("GfxDevice: creating device client; threaded=1\n"), std::string::npos) << threadedOutput;
    EXPECT_GE(PlayLines(directOutput).size(), 8u) << directOutput;
    EXPECT_EQ(PlayLines(clientOutput), PlayLines(directOutput)) << clientOutput;
    EXPECT_EQ(PlayLines(threadedOutput), PlayLines(directOutput)) << threadedOutput;

    // The menu camera's background colour as its prefab gives it, in bytes.
    const std::string camera = GameSource("Prefabs/MenuCamera.prefab");
    const size_t at = camera.find("\"m_BackGroundColor\"");
    ASSERT_NE(at, std::string::npos);
    int expected[3];
    const char* channels[3] = {"\"r\": ", "\"g\": ", "\"b\": "};
    for (int c = 0; c < 3; ++c)
    {
        const size_t value = camera.find(channels[c], at);
        ASSERT_NE(value, std::string::npos);
        expected[c] = int(std::strtof(camera.c_str() + value + 5, nullptr) * 255.0f + 0.5f);
    }
    // The camera's clear reaches the drawable. The menu's draws are encoded (the draw trace test
    // compares them) but the layer has no rasterizer for them, so the menu itself is not checked
    // and the frame is no reference: a frame without its menu is not what the scene shows.
    for (const RGBAImage* frame : {&direct[0], &client[0], &threaded[0]})
    {
        ASSERT_EQ(frame->width, kWidth);
        ASSERT_EQ(frame->height, kHeight);
        int background = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                background += Is(frame->At(x, y), uint8_t(expected[0]), uint8_t(expected[1]), uint8_t(expected[2])) ? 1 : 0;
        EXPECT_GT(background, 0) << "no pixel of the background " << expected[0] << ", " << expected[1] << ", " << expected[2];
    }
    EXPECT_TRUE(direct[0].pixels == client[0].pixels);
    EXPECT_TRUE(direct[0].pixels == threaded[0].pixels);
}

// A draw trace's lines by frame (each line's first word).
std::map<long, std::vector<std::string> > TraceByFrame(const std::string& path)
{
    std::map<long, std::vector<std::string> > frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        frames[std::strtol(line.c_str(), nullptr, 10)].push_back(line);
    return frames;
}

// The frame of the run's "Scene loaded: <scene> (frame N)" line, -1 without one.
long SceneLoadFrame(const std::string& output, const std::string& scene)
{
    const std::string line = "Scene loaded: " + scene + " (frame ";
    const size_t at = output.find(line);
    return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + line.size(), nullptr, 10);
}

// The first frame at or after the given one with a draw line (each frame also has its present's
// line), or the map's end.
std::map<long, std::vector<std::string> >::const_iterator FirstFrameWithDraws(const std::map<long, std::vector<std::string> >& frames, long from)
{
    auto frame = frames.lower_bound(from);
    for (; frame != frames.end(); ++frame)
        for (const std::string& line : frame->second)
            if (line.find(" present ") == std::string::npos)
                return frame;
    return frame;
}

// The title menu's first frame with draws issues, line for line, the same draws to the Metal
// device's encoder as to OpenGL ES: primitive, counts, viewport, scissor, shader and the bound
// textures of each, and the frame's statistics (draw calls and batches) in its present's line; so
// does every frame of the run. The seed is fixed: the game picks some texts at random (a level's
// tip line among them), and a run drawing another text is not another device's fault. Through the
// render worker (mode 2) the Metal device encodes every frame's draws as directly.
TEST(MetalDrawTraceProcess, TheTitleMenusFirstFrameWithDrawsIsTheSameOnMetalAsOnOpenGLES)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    const std::string arguments = "-play-trace -no-frame-pacing -random-seed 1 -input-events " ZELKO_ASSETS_FOLDER
                                  "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 130";
    TemporaryFolder traces("drawtraces");
    constexpr int kRuns = 3;
    std::map<long, std::vector<std::string> > frames[kRuns];
    long loaded[kRuns] = {-1, -1, -1};
    const char* devices[kRuns] = {"-force-gfx-direct ", "-metal -force-gfx-direct ", "-metal -force-gfx-mt "};
    const char* names[kRuns] = {"OpenGL ES", "Metal", "Metal through the render worker"};
    std::string threadedOutput;
    for (int d = 0; d < kRuns; ++d)
    {
        SCOPED_TRACE(names[d]);
        TemporaryFolder home("tracehome");
        const std::string trace = traces.PathOf("trace" + std::to_string(d) + ".txt");
        const ChildRun run = RunWithOwnUserFolders(folder, home.Path(), "./ZelkoPlayer " + std::string(devices[d]) + arguments + " -draw-trace " + trace);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("Metal: Error creating pipeline state"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Metal: Failed to get shader entry point"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("maps to no attribute"), std::string::npos) << run.output;
        loaded[d] = SceneLoadFrame(run.output, "MainMenu");
        ASSERT_GE(loaded[d], 0) << run.output;
        frames[d] = TraceByFrame(trace);
        if (d == 2)
            threadedOutput = run.output;
    }
    EXPECT_NE(threadedOutput.find("GfxDevice: creating device client; threaded=1\n"), std::string::npos) << threadedOutput;
    EXPECT_EQ(loaded[1], loaded[0]);
    const auto first = FirstFrameWithDraws(frames[0], loaded[0]);
    ASSERT_NE(first, frames[0].end()) << "no draw on OpenGL ES from frame " << loaded[0];
    const auto metal = FirstFrameWithDraws(frames[1], loaded[1]);
    ASSERT_NE(metal, frames[1].end()) << "no draw on Metal from frame " << loaded[1];
    EXPECT_EQ(metal->first, first->first);
    EXPECT_GE(first->second.size(), 3u);
    // The menu's GUI draws sample its uploaded textures: the lines name them, so equal lines also
    // mean the same textures bound on both devices.
    const std::string unbound = " - - - - - - - -";
    size_t textured = 0, presents = 0;
    for (const std::string& line : first->second)
    {
        textured += line.size() >= unbound.size() && line.compare(line.size() - unbound.size(), unbound.size(), unbound) != 0 ? 1 : 0;
        presents += line.find(" present ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(textured, 1u);
    EXPECT_EQ(presents, 1u);
    EXPECT_EQ(metal->second, first->second);
    // Every frame, presents included: Metal against OpenGL ES, and Metal through its worker, whose
    // device hears the batches the engine counts on the client.
    EXPECT_EQ(loaded[2], loaded[1]);
    EXPECT_GT(frames[1].size(), 100u);
    for (int d : {0, 2})
    {
        SCOPED_TRACE(names[d]);
        EXPECT_EQ(frames[d].size(), frames[1].size());
        for (const auto& [frame, lines] : frames[1])
        {
            const auto other = frames[d].find(frame);
            const bool same = other != frames[d].end() && other->second == lines;
            if (!same)
            {
                ADD_FAILURE() << "frame " << frame << " differs from the Metal device's";
                break;
            }
        }
    }
}

// Two cameras of a scene built here: depth -1 clears the whole screen red, depth 0 clears its
// viewport (0.25, 0.25, 0.5, 0.5) blue. With the second camera's depth at -2 it clears first and
// the red camera covers it. Forced into a render texture, the blue camera clears an intermediate
// texture that the data's copy shader puts into the same rect of the screen.
TEST(PlayerFrameProcess, TwoCamerasClearTheScreenRedAndTheirViewportBlueInDepthOrder)
{
    const Rectf inner = RoundToPixels(Rectf(0.25f * kWidth, 0.25f * kHeight, 0.5f * kWidth, 0.5f * kHeight));
    struct Case
    {
        int blueDepth;
        bool intermediate;
    };
    for (const Case c : {Case{0, false}, Case{-2, false}, Case{0, true}})
    {
        const int blueDepth = c.blueDepth;
        SCOPED_TRACE("blue camera depth " + std::to_string(blueDepth) + (c.intermediate ? ", through an intermediate texture" : ""));
        TemporaryFolder bundle("twocameras");
        std::ostringstream scene;
        scene << R"({"objects": [
            {"name": "Red", "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_Depth": -1, "m_HDR": false, "m_AllowMSAA": false,
                "m_BackGroundColor": {"r": 1, "g": 0, "b": 0, "a": 1}}}]},
            {"name": "Blue", "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_Depth": )"
              << blueDepth << R"(, "m_HDR": false, "m_AllowMSAA": false, "m_ForceIntoRT": )"
              << (c.intermediate ? "true" : "false") << R"(,
                "m_BackGroundColor": {"r": 0, "g": 0, "b": 1, "a": 1},
                "m_NormalizedViewPortRect": {"x": 0.25, "y": 0.25, "width": 0.5, "height": 0.5}}}]}]})";
        ASSERT_TRUE(MakeOneSceneBundle(bundle, scene.str()));

        RGBAImage frame;
        std::string output;
        ASSERT_TRUE(RunAndCapture(bundle.Path(), "-frame-count 8 -no-frame-pacing", 5, &frame, &output)) << output;
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        size_t wrong = 0;
        std::string first;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                // Image rows run top-down; viewports count from the bottom.
                const int y = kHeight - 1 - row;
                const bool insideBlue = blueDepth == 0 && x >= inner.x && x < inner.x + inner.width && y >= inner.y && y < inner.y + inner.height;
                const uint8_t* pixel = frame.At(x, row);
                const bool right = insideBlue ? Is(pixel, 0, 0, 255) : Is(pixel, 255, 0, 0);
                if (!right && wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pixel[0]) + ", " +
                            std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]);
            }
        EXPECT_EQ(wrong, 0u) << "first wrong pixel " << first;
    }
}

// A scene built here as the forward path lights it, checked against colours computed here: a
// camera looks straight down on two plates of one colour under the sun (50 degrees high, so N.L is
// 0.766 on their tops) and a flat ambient colour; a point light hangs one unit above the second
// plate's centre. The first plate's centre is colour x (ambient + N.L x sun); the second's adds
// colour x lamp x the attenuation texture's texel at the squared distance over the squared range;
// every pixel outside both plates is the camera's background colour. The plates' colour has alpha
// 0.5 and their material sets no albedo texture (its default, white, applies): an opaque surface
// leaves the frame opaque, so every pixel of the frame has alpha 255.
TEST(PlayerFrameProcess, LitPlatesShowTheirColourUnderTheAmbientTheSunAndTheLampAndTheRestTheBackground)
{
    using namespace LitTestScene;
    const float lamp[3] = {0.5f, 0.4f, 0.3f};
    const float lampRange = 4.0f, lampHeight = 1.0f;
    // Plates: the 1.2 x 0.2 x 1.2 box scaled twice along x and z, tops at y 0.1.
    const float plateX[2] = {-2.5f, 2.5f}, halfSide = 1.2f, top = 0.1f, bottom = -0.1f;
    std::ostringstream scene;
    auto plate = [&](const char* name, float x) {
        scene << R"(,
        {"name": ")" << name << R"(", "position": [)" << x << R"(, 0, 0], "scale": [2, 1, 2], "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Box-1.2x0.2x1.2.mesh"}},
                {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Plate.material"]}}]})";
    };
    scene << R"({"objects": [
        {"name": "Eye", "position": [0, 10, 0], "rotation": [90, 0, 0], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
            "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
            "field of view": 60, "m_HDR": false, "m_AllowMSAA": false}}]},
        {"name": "Sun", "rotation": [50, 0, 0], "components": [{"class": "Light", "fields": {"m_Type": 1,
            "m_Color": {"r": 1, "g": 0.9, "b": 0.8, "a": 1}, "m_Intensity": 1}}]},
        {"name": "Lamp", "position": [)" << plateX[1] << ", " << top + lampHeight << R"(, 0], "components": [{"class": "Light", "fields": {
            "m_Type": 2, "m_RenderMode": 1, "m_Range": )" << lampRange << R"(, "m_Color": {"r": 0.5, "g": 0.4, "b": 0.3, "a": 1}, "m_Intensity": 1}}]})";
    plate("PlateA", plateX[0]);
    plate("PlateB", plateX[1]);
    scene << R"(
        ], "renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.25, "b": 0.3, "a": 1},
            "m_Sun": "Sun:Light"}})";
    TemporaryFolder bundle("litplates");
    ASSERT_TRUE(MakeOneSceneBundle(bundle, scene.str(),
                                   {{"Content/Materials/Plate.material",
                                     R"({"shader": "Standard", "floats": {"_Glossiness": 0}, "colors": {"_Color": [0.8, 0.6, 0.4, 0.5]}})"}}));
    RGBAImage frame;
    std::string output;
    ASSERT_TRUE(RunAndCapture(bundle.Path(), "-frame-count 8 -no-frame-pacing", 5, &frame, &output)) << output;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // Where the player's camera puts the plates on its screen: the same camera here.
    const LitEyeOnScreen view;
    const Camera& camera = view.GetCamera();
    auto onScreen = [&](const Vector3f& world) { return PixelOf(camera, world, kHeight); };
    const Pixel centres[2] = {onScreen(Vector3f(plateX[0], top, 0)), onScreen(Vector3f(plateX[1], top, 0))};
    // Each plate's corners bound what it covers, a pixel more for the rasteriser's edges.
    struct Bounds
    {
        float left, right, low, high;
        bool Has(int x, int row) const { return x >= left && x <= right && row >= low && row <= high; }
    } covered[2];
    for (int p = 0; p < 2; ++p)
    {
        float left = 1e9f, right = -1e9f, low = 1e9f, high = -1e9f;
        for (float dx : {-halfSide, halfSide})
            for (float dz : {-halfSide, halfSide})
                for (float y : {top, bottom})
                {
                    const Pixel corner = onScreen(Vector3f(plateX[p] + dx, y, dz));
                    left = std::min(left, float(corner.x));
                    right = std::max(right, float(corner.x));
                    low = std::min(low, float(corner.row));
                    high = std::max(high, float(corner.row));
                }
        covered[p] = Bounds{left - 1, right + 1, low - 1, high + 1};
    }

    float lit[3], lampLit[3];
    // The attenuation texture holds the falloff at 1024 squared distances over the squared range.
    const float squared = lampHeight * lampHeight / (lampRange * lampRange);
    const float attenuation = ComputeLightFalloff(float(int(squared * 1024.0f)) / 1024.0f);
    for (int c = 0; c < 3; ++c)
    {
        lit[c] = SunLit(c);
        lampLit[c] = lit[c] + kAlbedo[c] * lamp[c] * attenuation;
    }
    const struct
    {
        const char* what;
        Pixel at;
        const float* color;
        float tolerance;
    } expected[] = {{"the first plate's centre", centres[0], lit, 2.0f}, {"the second plate's centre", centres[1], lampLit, 3.0f}};
    for (const auto& e : expected)
    {
        const uint8_t* pixel = frame.At(e.at.x, e.at.row);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(float(pixel[c]), ExpectedByte(e.color[c]), e.tolerance)
                << e.what << " at " << e.at.x << ", " << e.at.row << ", channel " << c;
    }
    size_t wrong = 0, seeThrough = 0;
    std::string first, firstSeeThrough;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* pixel = frame.At(x, row);
            auto where = [&] {
                return "(" + std::to_string(x) + ", " + std::to_string(row) + ") is " + std::to_string(pixel[0]) + ", " +
                       std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", " + std::to_string(pixel[3]);
            };
            if (pixel[3] != 255 && seeThrough++ == 0)
                firstSeeThrough = where();
            if (covered[0].Has(x, row) || covered[1].Has(x, row))
                continue;
            if (!Is(pixel, kBackgroundBytes[0], kBackgroundBytes[1], kBackgroundBytes[2]) && wrong++ == 0)
                first = where();
        }
    EXPECT_EQ(wrong, 0u) << "first pixel off the plates that is not the background: " << first;
    EXPECT_EQ(seeThrough, 0u) << "first pixel whose alpha is not 255: " << firstSeeThrough;
}

// The game's sun shadows a scene built from its own managers, sun, ball mesh and ball skin: a ball
// held 1 unit over the lit scene's plate, seen by the lit scene's camera. The pixel where the ray
// from the ball's centre along the sun's direction meets the plate shows the plate under the
// ambient and what the shadow leaves of the sun; a pixel of the plate away from the shadow shows
// it under the ambient and the whole sun, as with "hasShadows" off. The same frame comes after a
// camera of depth -1 that draws another shadowed plate far away: a camera render does not depend
// on the one before it (that render's fade centre once reached the next render's shadow fade and
// faded its shadows out; the lit shader now fades by it itself).
TEST(PlayerFrameProcess, TheGamesSunShadowsABallOnAPlateByItsStrengthWhateverCameraDrewBefore)
{
    const float top = 0.1f, ballHeight = 1.0f;
    auto sceneText = [&](bool early) {
        std::ostringstream scene;
        scene << R"({"objects": [)";
        if (early)
            scene << R"(
        {"name": "Early", "position": [300, 10, 0], "rotation": [90, 0, 0], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
            "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
            "field of view": 60, "m_Depth": -1, "m_HDR": false, "m_AllowMSAA": false}}]},)";
        scene << R"(
        {"name": "Eye", "position": [0, 10, 0], "rotation": [90, 0, 0], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
            "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
            "field of view": 60, "m_HDR": false, "m_AllowMSAA": false}}]},
        {"prefab": "Prefabs/Sun.prefab"})";
        for (int x : {0, 300})
            scene << R"(,
        {"name": "Ball)" << x << R"(", "position": [)" << x << ", " << top + ballHeight << R"(, 0], "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Ball.mesh"}},
                {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/BallSkin.material"]}}]},
        {"name": "Plate)" << x << R"(", "position": [)" << x << R"(, 0, 0], "scale": [2, 1, 2], "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Box-1.2x0.2x1.2.mesh"}},
                {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Plate.material"]}}]})";
        scene << R"(
        ], "renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.25, "b": 0.3, "a": 1},
            "m_Sun": "Sun:Light"}})";
        return scene.str();
    };
    const std::map<std::string, std::string> sources = {
        {"Content/Materials/Plate.material", R"({"shader": "Standard", "floats": {"_Glossiness": 0}, "colors": {"_Color": [0.8, 0.6, 0.4, 0.5]}})"}};
    RGBAImage frames[2];
    for (int early = 0; early < 2; ++early)
    {
        TemporaryFolder bundle("shadowhistory");
        ASSERT_TRUE(MakeOneSceneBundle(bundle, sceneText(early != 0), sources));
        std::string output;
        ASSERT_TRUE(RunAndCapture(bundle.Path(), "-frame-count 8 -no-frame-pacing", 5, &frames[early], &output)) << output;
        ASSERT_EQ(frames[early].width, kWidth);
        ASSERT_EQ(frames[early].height, kHeight);
    }
    const ImageComparison comparison = CompareImages(frames[1], frames[0]);
    EXPECT_EQ(comparison.pixelsOverTolerance, 0u) << "the largest difference is " << comparison.largestDifference;

    // The sun of Sun.prefab: its rotation (pitched down, then turned about the vertical), colour
    // and shadow strength.
    using namespace LitTestScene;
    const float sunPitch = 50.0f * kDegrees, sunYaw = -30.0f * kDegrees;
    const float sun[3] = {1.0f, 0.96f, 0.88f};
    const float strength = 0.8f;
    const Vector3f toward(std::sin(sunYaw) * std::cos(sunPitch), -std::sin(sunPitch), std::cos(sunYaw) * std::cos(sunPitch));
    const float along = ballHeight / -toward.y;
    const LitEyeOnScreen view;
    const Camera& camera = view.GetCamera();
    const Pixel shadowed = PixelOf(camera, Vector3f(toward.x * along, top, toward.z * along), kHeight);
    const Pixel away = PixelOf(camera, Vector3f(0.8f, top, -0.8f), kHeight);
    const uint8_t* dark = frames[0].At(shadowed.x, shadowed.row);
    const uint8_t* light = frames[0].At(away.x, away.row);
    for (int c = 0; c < 3; ++c)
    {
        const float sunTerm = SunNDotL() * sun[c];
        EXPECT_NEAR(float(dark[c]), ExpectedByte(kAlbedo[c] * (kAmbient[c] + (1.0f - strength) * sunTerm)), 3.0f)
            << "the shadow at " << shadowed.x << ", " << shadowed.row << ", channel " << c;
        EXPECT_NEAR(float(light[c]), ExpectedByte(kAlbedo[c] * (kAmbient[c] + sunTerm)), 1.0f)
            << "the plate in the sun at " << away.x << ", " << away.row << ", channel " << c;
    }
}

// The recorded intro into the first level played with the game's data and with data built from
// the same sources with "hasShadows" off: shadows change nothing the game simulates (every scene,
// the match and the goal come at the same frames), and they only darken. At frame 725 the
// zoomed-out camera is beyond the quality level's shadow distance, so the darkened pixels are
// counted at 760, where the camera follows the first actor over the board. The state-hash files of
// the two runs are equal.
TEST(PlayerFrameProcess, TheSunsShadowsOnlyDarkenTheFirstLevelAndChangeNothingItSimulates)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    TemporaryFolder unshadowed("unshadowed");
    ASSERT_TRUE(MakeOneSceneBundle(unshadowed, "", {{"Content/Managers.settings", GameManagersWithoutShadows()}}));
    std::vector<RGBAImage> frames[2];
    std::vector<std::string> played[2];
    std::string stateHashes[2];
    for (int shadows = 0; shadows < 2; ++shadows)
    {
        const std::string hashFile = unshadowed.PathOf(shadows != 0 ? "shadowed.hash" : "unshadowed.hash");
        std::string output;
        ASSERT_TRUE(RunAndCapture(shadows != 0 ? folder : unshadowed.Path(),
                                  "-play-trace -no-frame-pacing -draw-captured-only -random-seed 1 -input-events " ZELKO_ASSETS_FOLDER
                                  "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 761 -state-hash " +
                                      hashFile,
                                  {725, 760}, &frames[shadows], &output))
            << output;
        played[shadows] = PlayLines(output);
        std::ifstream in(hashFile);
        stateHashes[shadows].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_GE(played[1].size(), 8u);
    EXPECT_EQ(played[1], played[0]);
    EXPECT_GT(std::count(stateHashes[1].begin(), stateHashes[1].end(), '\n'), 761) << "a line a frame";
    EXPECT_TRUE(stateHashes[1] == stateHashes[0]) << "the state hashes of the play differ with shadows";
    for (size_t f = 0; f < 2; ++f)
    {
        SCOPED_TRACE(f == 0 ? "frame 725" : "frame 760");
        ASSERT_EQ(frames[1][f].pixels.size(), frames[0][f].pixels.size());
        size_t brighter = 0, darker = 0;
        for (size_t p = 0; p < frames[0][f].pixels.size(); p += 4)
        {
            int sum = 0;
            for (size_t c = 0; c < 3; ++c)
            {
                const int difference = int(frames[1][f].pixels[p + c]) - int(frames[0][f].pixels[p + c]);
                brighter += difference > 2 ? 1 : 0;
                sum += difference;
            }
            darker += sum < -8 ? 1 : 0;
        }
        EXPECT_EQ(brighter, 0u) << "channels brighter by more than 2 with shadows";
        if (f == 1)
        {
            EXPECT_GE(darker, 2000u) << "pixels darker by more than 8 with shadows";
        }
    }
}

// The window needs no display server under SDL's offscreen video driver, which gives a real OpenGL
// ES context through Mesa. Windowed frames follow real time, so what they show is not compared:
// the run plays the recorded intro into the menus, presents its 120 frames (and the two of the
// start, one state line each), names the OpenGL ES device and the driver's renderer once at
// start-up and prints no line per frame.
TEST(PlayerFrameProcess, TheMenusPlayInAWindowForTheirFramesWithoutALinePerFrame)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    TemporaryFolder home("windowhome");
    const std::string hashes = home.PathOf("hashes.txt");
    // Mesa's compiler keeps allocations to the end of the process: the leak check is off for this
    // child alone.
    const ChildRun run = RunWithOwnUserFolders(folder, home.Path(),
                                               "SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "
                                               "./ZelkoPlayer -play-trace -window -frame-count 120 -input-events " ZELKO_ASSETS_FOLDER
                                               "/Content/Inputs/Intro-To-Level-1-1.events -state-hash " +
                                                   hashes);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(hashes);
    size_t frames = 0;
    for (std::string line; std::getline(in, line);)
        ++frames;
    EXPECT_EQ(frames, 122u) << "120 frames and the two the start draws";

    std::map<std::string, int> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);)
        ++lines[line];
    EXPECT_EQ(lines.count("   window intialization failed"), 0u) << run.output;
    int deviceLines = 0, rendererLines = 0;
    for (const auto& [line, count] : lines)
    {
        if (line.rfind("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle ", 0) == 0)
            deviceLines += count;
        if (line.rfind("Renderer: ", 0) == 0 && line.size() > std::strlen("Renderer: "))
            rendererLines += count;
    }
    // The title menu comes some 75 frames in (the splash waits in real time): its frames to the end
    // print nothing but the end.
    const std::string menu = "\nScene loaded: MainMenu (frame ";
    const size_t menuAt = run.output.find(menu);
    ASSERT_NE(menuAt, std::string::npos) << run.output;
    const int menuFrame = std::atoi(run.output.c_str() + menuAt + menu.size());
    EXPECT_LT(menuFrame, 100) << "the menu's frames are too few to show a line per frame";
    const std::string after = run.output.substr(run.output.find('\n', menuAt + 1) + 1);
    EXPECT_EQ(after, "-> applicationWillTerminate()\n") << "the menu's frames print no line of their own";
    EXPECT_EQ(deviceLines, 1) << run.output;
    EXPECT_EQ(rendererLines, 1) << run.output;
}

// World 1 level 1 with its recorded tilt (particles seeded) in a window under SDL's offscreen
// driver draws the 3D world, not only the GUI: the window's own framebuffer brings a depth (and
// stencil) that its frames clear. A window whose frames are captured runs on the virtual clock as
// headless does, so its frame of a tick is the headless frame of that tick through the one compare
// helper, and opaque; so is it behind the render worker ("-force-gfx-mt"), which takes the window's
// context from the main thread and gives it back at each ownership bracket. Trusting no reference:
// the board lies under the point below the screen's centre, and there the window shows the board's
// blue tiles, not the clear colour behind the board.
TEST(PlayerFrameProcess, TheFirstLevelInAWindowShowsTheHeadlessFramesOfItsTicks)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    const std::string level = "-play-trace -no-frame-pacing -random-seed 1 -scene Level-1-1 -frame-count 201 -input-events " ZELKO_ASSETS_FOLDER
                              "/Content/Inputs/Level-1-1.win.events";
    const std::vector<int> ticks = {120, 200};
    std::vector<RGBAImage> headless;
    std::string output;
    // Headless only the captured ticks (and the one before each) are drawn; a window draws every one.
    ASSERT_TRUE(RunAndCapture(folder, "-draw-captured-only " + level, ticks, &headless, &output)) << output;
    const struct WindowRun
    {
        const char* device;
        const char* creationLine;
    } runs[] = {{"", nullptr}, {"-force-gfx-mt ", "GfxDevice: creating device client; threaded=1"}};
    for (const WindowRun& run : runs)
    {
        SCOPED_TRACE(std::string("window ") + run.device);
        std::vector<RGBAImage> windowed;
        // Mesa's compiler keeps allocations to the end of the process: the leak check is off for
        // this child alone.
        ASSERT_TRUE(RunAndCapture(folder, std::string("-window ") + run.device + level, ticks, &windowed, &output,
                                  "SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "))
            << output;
        EXPECT_NE(output.find("The window's framebuffer has "), std::string::npos) << output;
        if (run.creationLine != nullptr)
        {
            EXPECT_NE(output.find(run.creationLine), std::string::npos) << output;
        }
        EXPECT_EQ(output.find("GLSL link failed"), std::string::npos) << output;
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            SCOPED_TRACE("tick " + std::to_string(ticks[i]));
            ASSERT_EQ(windowed[i].width, kWidth);
            ASSERT_EQ(windowed[i].height, kHeight);
            const ImageComparison comparison = CompareImages(windowed[i], headless[i]);
            EXPECT_TRUE(comparison.Passes()) << comparison.pixelsOverTolerance << " of " << comparison.pixelCount
                                             << " pixels differ by more than 2, the largest by " << comparison.largestDifference;
            size_t seeThrough = 0;
            for (size_t p = 3; p < windowed[i].pixels.size(); p += 4)
                seeThrough += windowed[i].pixels[p] != 255 ? 1 : 0;
            EXPECT_EQ(seeThrough, 0u) << "pixels of the window's frame whose alpha is not 255";
        }
        // The board's centre: below the screen's middle, between the actors and the ball. The
        // board's ice tiles are a deep blue, far from the pale sky of the level's clear colour
        // (179, 209, 242) behind it.
        const uint8_t* board = windowed.back().At(kWidth / 2, kHeight * 5 / 8);
        EXPECT_GT(int(board[2]) - int(board[0]), 50) << int(board[0]) << ", " << int(board[1]) << ", " << int(board[2]);
        EXPECT_LT(int(board[2]), 225) << int(board[0]) << ", " << int(board[1]) << ", " << int(board[2]);
    }
}

namespace
{
// The six faces' colours in the sky's face order (+Z, -Z, +X, -X, +Y, -Y), solid textures of the
// sky material, and the rotations that look straight at each face.
const struct SkyFace
{
    const char* texture;
    uint8_t rgb[3];
    const char* rotation;
} kSkyFaces[6] = {{"_TexPosZ", {255, 0, 0}, "[0, 0, 0]"},    {"_TexNegZ", {0, 255, 0}, "[0, 180, 0]"},
                  {"_TexPosX", {0, 0, 255}, "[0, 90, 0]"},   {"_TexNegX", {255, 255, 0}, "[0, 270, 0]"},
                  {"_TexPosY", {0, 255, 255}, "[-90, 0, 0]"}, {"_TexNegY", {255, 0, 255}, "[90, 0, 0]"}};

// Camera i's viewport: a cell of three columns and two rows, from the bottom left.
Rectf SkyCell(int i)
{
    return Rectf(float(i % 3) / 3.0f, float(i / 3) / 2.0f, 1.0f / 3.0f, 0.5f);
}
}

// Six cameras of a scene built here clear with a six-sided sky of six solid colours, each looking
// at one face from the lit scene's eye: the centre of each camera's viewport shows exactly its
// face's colour, and the camera looking along +Z (with a 100-degree view) sees the +X face at its
// right edge and the -X face at its left. Under the camera looking down the lit scene's plate
// colour lights the top of a cube as the sun and the ambient light it; the frame matches its
// reference.
TEST(PlayerFrameProcess, ASixSidedSkyShowsEachFaceWhereTheCameraLooksAndTheCubeBeforeItIsLit)
{
    using namespace LitTestScene;
    const Vector3f cubeTop(2.5f, 0.4f, 0.0f);
    std::ostringstream scene;
    scene << R"({"objects": [)";
    for (int i = 0; i < 6; ++i)
    {
        const Rectf cell = SkyCell(i);
        scene << R"(
        {"name": "Eye)" << i << R"(", "position": [0, 10, 0], "rotation": )" << kSkyFaces[i].rotation
              << R"(, "components": [{"class": "Camera", "fields": {"m_ClearFlags": 1,
            "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
            "field of view": )" << (i == 0 ? 100 : 60) << R"(, "m_HDR": false, "m_AllowMSAA": false,
            "m_NormalizedViewPortRect": {"x": )" << cell.x << R"(, "y": )" << cell.y << R"(, "width": )" << cell.width
              << R"(, "height": )" << cell.height << R"(}}}]},)";
    }
    scene << R"(
        {"name": "Sun", "rotation": [50, 0, 0], "components": [{"class": "Light", "fields": {"m_Type": 1,
            "m_Color": {"r": 1, "g": 0.9, "b": 0.8, "a": 1}, "m_Intensity": 1}}]},
        {"name": "Cube", "position": [2.5, 0, 0], "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Box-0.8x0.8x0.8.mesh"}},
                {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Plate.material"]}}]}
        ], "renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.25, "b": 0.3, "a": 1},
            "m_Sun": "Sun:Light", "m_SkyboxMaterial": "Materials/Sky.material"}})";
    std::map<std::string, std::string> sources = {
        {"Content/Materials/Plate.material", R"({"shader": "Standard", "floats": {"_Glossiness": 0}, "colors": {"_Color": [0.8, 0.6, 0.4, 0.5]}})"}};
    std::string sky = R"({"shader": "Skybox/6 Sided", "textures": {)";
    for (int i = 0; i < 6; ++i)
    {
        const SkyFace& face = kSkyFaces[i];
        const std::string name = std::string("Textures/Sky") + face.texture + ".texture";
        sources["Content/" + name] = "{\"kind\": \"solid\", \"width\": 4, \"height\": 4, \"color\": [" + std::to_string(face.rgb[0] / 255) + ", " +
                                     std::to_string(face.rgb[1] / 255) + ", " + std::to_string(face.rgb[2] / 255) + ", 1]}";
        sky += std::string(i == 0 ? "" : ", ") + "\"" + face.texture + "\": \"" + name + "\"";
    }
    sources["Content/Materials/Sky.material"] = sky + "}}";
    TemporaryFolder bundle("sixsidedsky");
    ASSERT_TRUE(MakeOneSceneBundle(bundle, scene.str(), sources));
    RGBAImage frame;
    std::string output;
    ASSERT_TRUE(RunAndCapture(bundle.Path(), "-frame-count 8 -no-frame-pacing", 5, &frame, &output)) << output;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    auto expectColour = [&](int x, int y, const uint8_t* rgb, const char* what) {
        // Image rows run top-down; viewports count from the bottom.
        const uint8_t* pixel = frame.At(x, kHeight - 1 - y);
        EXPECT_TRUE(Is(pixel, rgb[0], rgb[1], rgb[2]))
            << what << " at (" << x << ", " << y << ") is " << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]);
    };
    for (int i = 0; i < 6; ++i)
    {
        const Rectf cell = RoundToPixels(Rectf(SkyCell(i).x * kWidth, SkyCell(i).y * kHeight, kWidth / 3.0f, kHeight / 2.0f));
        SCOPED_TRACE("face " + std::to_string(i));
        expectColour(int(cell.x + cell.width / 2), int(cell.y + cell.height / 2), kSkyFaces[i].rgb, "the centre");
        if (i == 0)
        {
            expectColour(int(cell.x + cell.width) - 1, int(cell.y + cell.height / 2), kSkyFaces[2].rgb, "the right edge");
            expectColour(int(cell.x), int(cell.y + cell.height / 2), kSkyFaces[3].rgb, "the left edge");
        }
    }

    // Where the camera looking down puts the cube's top: the same camera here.
    ScreenManager& screen = ScreenManager::Instance();
    const int width = screen.GetWidth(), height = screen.GetHeight();
    screen.SetRenderingSize(kWidth, kHeight);
    GameObject* eye = CreateGameObject("Eye", true, "Transform", "Camera", nullptr);
    Camera& camera = *eye->QueryComponent<Camera>();
    PlaceEye(camera);
    camera.SetNormalizedViewportRect(SkyCell(5));
    const Pixel top = PixelOf(camera, cubeTop, kHeight);
    DestroyObjectImmediately(eye);
    screen.SetRenderingSize(width, height);
    const uint8_t* pixel = frame.At(top.x, top.row);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(float(pixel[c]), ExpectedByte(SunLit(c)), 2.0f) << "the cube's top at " << top.x << ", " << top.row << ", channel " << c;
    EXPECT_TRUE(MatchesReference(frame, ZELKO_CLASSES_REFERENCES_FOLDER "/SkySixSided.png"));
}

// A procedural sky behind a camera whose far clip plane is 1 unit away: the sky lies at infinity
// and is never clipped, so no pixel keeps the camera's clear colour (magenta, which the sky's
// colours never reach); the frame matches its reference.
TEST(PlayerFrameProcess, AProceduralSkyIsNeverClippedByTheFarPlane)
{
    const std::string scene = R"({"objects": [
        {"name": "Eye", "rotation": [-10, 0, 0], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 1,
            "m_BackGroundColor": {"r": 1, "g": 0, "b": 1, "a": 1}, "near clip plane": 0.3, "far clip plane": 1,
            "field of view": 60, "m_HDR": false, "m_AllowMSAA": false}}]}
        ], "renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_SkyboxMaterial": "Materials/Sky.material"}})";
    TemporaryFolder bundle("proceduralsky");
    ASSERT_TRUE(MakeOneSceneBundle(bundle, scene, {{"Content/Materials/Sky.material", R"({"shader": "Skybox/Procedural"})"}}));
    RGBAImage frame;
    std::string output;
    ASSERT_TRUE(RunAndCapture(bundle.Path(), "-frame-count 8 -no-frame-pacing", 5, &frame, &output)) << output;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    size_t clear = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
            clear += Is(frame.At(x, row), 255, 0, 255) ? 1 : 0;
    EXPECT_EQ(clear, 0u);
    EXPECT_TRUE(MatchesReference(frame, ZELKO_CLASSES_REFERENCES_FOLDER "/SkyProcedural.png"));
}

// Data whose player settings turn the splash on (no logos, the engine logo, light logos, no
// animation, a plain background) over a scene whose camera clears orange. The captured splash
// frames match their references; trusting none, the corner is the background colour, the middle
// (the engine logo's centre texel, opaque white) fades in at 0.8 s to white, and once the logo
// time is over the fade-out takes half a second and the scene's orange shows next.
TEST(PlayerFrameProcess, TheEngineSplashFadesItsLogoInOverItsBackgroundAndFadesOutIntoTheFirstScene)
{
    const std::string scene = R"({"objects": [
        {"name": "Eye", "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
            "m_BackGroundColor": {"r": 1, "g": 0.5, "b": 0, "a": 1}, "m_HDR": false, "m_AllowMSAA": false}}]}]})";
    std::ifstream managersFile(ZELKO_ASSETS_FOLDER "/Content/Managers.settings");
    std::string managers((std::istreambuf_iterator<char>(managersFile)), std::istreambuf_iterator<char>());
    const std::string gameSplash = R"("PlayerSettings": {"m_ShowZelkoSplashScreen": false)";
    const size_t settingsAt = managers.find(gameSplash);
    ASSERT_NE(settingsAt, std::string::npos) << "the game's data keeps the splash off";
    managers.replace(settingsAt, gameSplash.size(),
                     R"("PlayerSettings": {"m_ShowZelkoSplashScreen": true, "m_ShowZelkoSplashLogo": true, "m_SplashScreenLogoStyle": 1, )"
                     R"("m_SplashScreenAnimation": 0, "m_SplashScreenOverlayOpacity": 0, "m_SplashScreenLogos": [], )"
                     R"("m_SplashScreenBackgroundColor": {"r": 0.1, "g": 0.2, "b": 0.4, "a": 1})");
    TemporaryFolder bundle("splashframes");
    ASSERT_TRUE(MakeOneSceneBundle(bundle, scene, {{"Content/Managers.settings", managers}}));
    constexpr int kFirst = 1, kLast = 90;
    std::vector<int> list;
    for (int frame = kFirst; frame <= kLast; ++frame)
        list.push_back(frame);
    // The frame the first scene comes in presents nothing: its capture is missing, the others
    // are read.
    TemporaryFolder home("splashhome");
    TemporaryFolder captures("splashcaptures");
    std::string listed;
    for (int frame : list)
        listed += (listed.empty() ? "" : ",") + std::to_string(frame);
    const ChildRun run = RunWithOwnUserFolders(bundle.Path(), home.Path(),
                                               "./ZelkoPlayer -frame-count 100 -no-frame-pacing -capture-frames " + captures.Path() +
                                                   " -capture-frame-list " + listed);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<RGBAImage> frames(list.size());
    std::vector<int> missing;
    for (int frame : list)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
        if (!ReadPNG(captures.PathOf(name), &frames[size_t(frame - kFirst)]))
            missing.push_back(frame);
    }
    ASSERT_LE(missing.size(), 1u) << "at most the frame the scene comes in";
    auto captured = [&](int frame) { return frames[size_t(frame - kFirst)].width != 0; };
    auto at = [&](int frame) -> const RGBAImage& { return frames[size_t(frame - kFirst)]; };
    ASSERT_EQ(at(kFirst).width, kWidth);
    ASSERT_EQ(at(kFirst).height, kHeight);
    const uint8_t background[3] = {25, 51, 102};
    auto near = [](const uint8_t* pixel, const uint8_t* rgb, int tolerance) {
        return std::abs(pixel[0] - rgb[0]) <= tolerance && std::abs(pixel[1] - rgb[1]) <= tolerance && std::abs(pixel[2] - rgb[2]) <= tolerance;
    };
    auto middle = [&](int frame) { return int(at(frame).At(kWidth / 2, kHeight / 2)[0]); };

    // The logo time (2 s at 30 frames a second): the background at the corner, the logo's
    // middle over it from black-blue to white.
    for (int frame = kFirst; frame <= 58; ++frame)
    {
        ASSERT_TRUE(captured(frame)) << frame;
        EXPECT_TRUE(near(at(frame).At(0, 0), background, 2)) << "frame " << frame;
    }
    // The red channel runs from the background's 25 to 255 with the logo's alpha: six frames
    // (0.2 s) of the fade-in add 0.2 / 0.8 of the way.
    EXPECT_LT(middle(2), middle(8));
    EXPECT_NEAR(float(middle(14) - middle(8)) / (255.0f - 25.0f), 0.25f, 0.03f);
    EXPECT_LT(middle(21), 250) << "still fading in before 0.8 s";
    EXPECT_GE(middle(25), 253) << "white from 0.8 s on";
    const uint8_t white[3] = {255, 255, 255};
    EXPECT_TRUE(near(at(30).At(kWidth / 2, kHeight / 2), white, 2));
    EXPECT_TRUE(MatchesReference(at(12), ZELKO_GRAPHICS_REFERENCES_FOLDER "/SplashEngineLogoFadingIn.png"));
    EXPECT_TRUE(MatchesReference(at(30), ZELKO_GRAPHICS_REFERENCES_FOLDER "/SplashEngineLogo.png"));

    // The fade-out: from the first frame whose corner leaves the background, the scene's orange
    // is there within half a second (15 frames, and the frame the scene comes in).
    const uint8_t orange[3] = {255, 128, 0};
    int fadeStart = 0, sceneShown = 0;
    for (int frame = 50; frame <= kLast && sceneShown == 0; ++frame)
    {
        if (!captured(frame))
            continue;
        if (fadeStart == 0 && !near(at(frame).At(0, 0), background, 2))
            fadeStart = frame;
        if (near(at(frame).At(0, 0), orange, 2) && near(at(frame).At(kWidth / 2, kHeight / 2), orange, 2))
            sceneShown = frame;
    }
    ASSERT_NE(fadeStart, 0) << "the splash never faded out";
    ASSERT_NE(sceneShown, 0) << "the first scene never showed";
    EXPECT_GE(fadeStart, 59) << "the logos show for 2 s";
    EXPECT_LE(sceneShown - fadeStart, 16);
    EXPECT_GE(sceneShown - fadeStart, 13);
    for (int frame = sceneShown; frame <= kLast; ++frame)
    {
        if (!captured(frame))
            continue;
        EXPECT_TRUE(near(at(frame).At(kWidth - 1, kHeight - 1), orange, 2)) << "frame " << frame;
    }
}
