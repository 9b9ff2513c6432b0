// The player run as a process over two scenes built from the repository's sources: the first
// finds an object by tag, moves it, waits in a coroutine, writes a preference and loads the
// second scene by name; the second logs its name. The preference is in the store file after
// the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/SharedTestBuilds.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t Find(const std::string& text, const std::string& part) { return text.find(part); }

// The repository's sources copied into the folder (their settings keep the engine's splash off).
fs::path CopySources(const TemporaryFolder& folder)
{
    const fs::path sources = fs::path(folder.Path()) / "Assets";
    fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive);
    return sources;
}

// The build lists these scenes in order, the content's other scenes are removed, and the built
// scenes are checked against the required names given.
void KeepScenes(const fs::path& sources, const std::vector<std::string>& scenes, const std::string& requiredNames)
{
    const fs::path folder = sources / "Content/Scenes";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (std::find(scenes.begin(), scenes.end(), entry.path().stem().string()) == scenes.end())
            fs::remove(entry.path());
    std::ofstream list(sources / "Content/Scenes.list");
    for (const std::string& scene : scenes)
        list << "Scenes/" << scene << ".scene\n";
    std::ofstream(sources / "Content/RequiredNames.list") << requiredNames;
}

struct PlayerRun
{
    std::string output;
    int exitCode = -1;
};

// The sources built into the folder's Data and the probe player run over them headless, with the
// user's folders under home so that the preference file is found there, and the further options
// given ("-nographics " for a run whose frames need not be drawn).
PlayerRun BuildAndRun(const TemporaryFolder& folder, const fs::path& sources, const std::string& home, int frames,
                      const std::string& options = std::string())
{
    PlayerRun run;
    // The built-in skin's classes construct through internal calls.
    RegisterAllInternalCalls();
    if (!BuildDataFolder(core::string(sources.c_str()), core::string(folder.PathOf("Data").c_str()), SharedTestImageFolder()))
        return run;
    if (symlink(ZELKO_INPUT_PROBE_PLAYER_PATH, folder.PathOf("ZelkoPlayer").c_str()) != 0)
        return run;
    const ChildRun child = RunWithOwnUserFolders(folder.Path(), home,
                                                 "./ZelkoPlayer " + options + "-frame-count " + std::to_string(frames) + " -no-frame-pacing");
    run.output = child.output;
    run.exitCode = child.exitCode;
    return run;
}
}

TEST(PlayerSceneFlowProcess, TheFirstSceneWaitsWritesAPreferenceAndLoadsTheSecondByName)
{
    TemporaryFolder folder("sceneflow");
    const fs::path sources = CopySources(folder);
    std::ofstream(sources / "Content/Scenes/Start.scene") << R"({"objects": [
        {"name": "Startup", "components": [{"script": "StartupLog"}, {"script": "SceneFlowProbe"}]},
        {"name": "Hero", "tag": "Player"}]})";
    std::ofstream(sources / "Content/Scenes/Second.scene") << R"({"objects": [{"name": "Namer", "components": [{"script": "SceneNameProbe"}]}]})";
    KeepScenes(sources, {"Start", "Second"}, "");
    const std::string home = folder.PathOf("home");
    const PlayerRun run = BuildAndRun(folder, sources, home, 40);
    const std::string& output = run.output;
    EXPECT_EQ(run.exitCode, 0) << output;

    const size_t moved = Find(output, "SceneFlowProbe: moved Hero to (1.5, 2, -3)\n");
    const size_t waited = Find(output, "SceneFlowProbe: waited until ");
    const size_t named = Find(output, "SceneNameProbe: the active scene is Second\n");
    ASSERT_NE(moved, std::string::npos) << output;
    ASSERT_NE(waited, std::string::npos) << output;
    ASSERT_NE(named, std::string::npos) << output;
    EXPECT_LT(moved, waited);
    EXPECT_LT(waited, named);
    // The wait ends at the first frame past 0.35 seconds of the fixed-step clock.
    const float until = std::stof(output.substr(waited + std::strlen("SceneFlowProbe: waited until ")));
    EXPECT_GE(until, 0.35f);
    EXPECT_LT(until, 0.5f);
    EXPECT_EQ(CountOccurrences(output, "StartupLog: the first scene has started\n"), 1) << "the first scene ran once";

    std::string stored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "preferences.txt")
            stored = ReadAll(entry.path());
    EXPECT_NE(stored.find("SceneFlow"), std::string::npos) << "no store file holds the preference under " << home;
    EXPECT_NE(stored.find("waited"), std::string::npos) << stored;
}

// The links screen's scene of the repository first: its screen and the service objects it finds
// start and draw every frame without an error, and every icon it draws is in the data.
TEST(PlayerSceneFlowProcess, TheLinksSceneRunsItsScreenOverTheServiceObjectsWithoutAnError)
{
    TemporaryFolder folder("links");
    const fs::path sources = CopySources(folder);
    std::string scene = ReadAll(sources / "Content/Scenes/Links.scene");
    const std::string objects = "\"objects\": [";
    scene.insert(scene.find(objects) + objects.size(), R"({"name": "Namer", "components": [{"script": "SceneNameProbe"}]}, )");
    std::ofstream(sources / "Content/Scenes/Links.scene") << scene;
    KeepScenes(sources, {"Links", "MainMenu"}, "Links: RegistryObjectName LoadingOverlayObjectName\n");
    const PlayerRun run = BuildAndRun(folder, sources, folder.PathOf("home"), 30);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "SceneNameProbe: the active scene is Links\n"), 1) << run.output;
    EXPECT_EQ(Find(run.output, "Exception"), std::string::npos) << run.output;
    EXPECT_EQ(Find(run.output, "GUI.DrawTexture was given no texture"), std::string::npos) << "the screen's icons are in the data" << run.output;
}

// The intro scene of the repository: its screen shows the splash and, after the wait (eight
// seconds on this phone player), loads the main menu; the code screen's and the hub card's scenes
// start and draw over their service objects without an error.
TEST(PlayerSceneFlowProcess, TheIntroLoadsTheMainMenuAfterItsWaitAndTheCodeAndHubScreensRun)
{
    TemporaryFolder folder("intro");
    const fs::path sources = CopySources(folder);
    const std::string objects = "\"objects\": [";
    for (const char* name : {"MainMenu", "Settings", "Hub"})
    {
        const fs::path path = sources / "Content/Scenes" / (std::string(name) + ".scene");
        std::string scene = ReadAll(path);
        scene.insert(scene.find(objects) + objects.size(), R"({"name": "Namer", "components": [{"script": "SceneNameProbe"}]}, )");
        std::ofstream(path) << scene;
    }
    KeepScenes(sources, {"Intro", "MainMenu"}, "Intro: RegistryObjectName LoadingOverlayObjectName\n");
    // The intro's wait is what this run checks, not its picture: its frames are not drawn (the
    // windowed frame test draws the intro and the menus).
    PlayerRun run = BuildAndRun(folder, sources, folder.PathOf("home"), 700, "-nographics ");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "SceneNameProbe: the active scene is MainMenu\n"), 1) << run.output;
    EXPECT_EQ(Find(run.output, "Exception"), std::string::npos) << run.output;

    for (const char* first : {"Settings", "Hub"})
    {
        SCOPED_TRACE(first);
        TemporaryFolder other(first);
        const fs::path copied = CopySources(other);
        std::string scene = ReadAll(copied / "Content/Scenes" / (std::string(first) + ".scene"));
        scene.insert(scene.find(objects) + objects.size(), R"({"name": "Namer", "components": [{"script": "SceneNameProbe"}]}, )");
        std::ofstream(copied / "Content/Scenes" / (std::string(first) + ".scene")) << scene;
        KeepScenes(copied, {first, "MainMenu"}, "");
        run = BuildAndRun(other, copied, other.PathOf("home"), 30);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(CountOccurrences(run.output, std::string("SceneNameProbe: the active scene is ") + first + "\n"), 1) << run.output;
        EXPECT_EQ(Find(run.output, "Exception"), std::string::npos) << run.output;
    }
}
