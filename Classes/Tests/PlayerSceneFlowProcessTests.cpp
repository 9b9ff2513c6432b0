// The player run as a process over two scenes built from the repository's sources: the first
// finds an object by tag, moves it, waits in a coroutine, writes a preference and loads the
// second scene by name; the second logs its name. The preference is in the store file after
// the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
}

TEST(PlayerSceneFlowProcess, TheFirstSceneWaitsWritesAPreferenceAndLoadsTheSecondByName)
{
    TemporaryFolder folder("sceneflow");
    const fs::path sources = fs::path(folder.Path()) / "Assets";
    fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive);
    std::ofstream(sources / "Content/Scenes/Start.scene") << R"({"objects": [
        {"name": "Startup", "components": [{"script": "StartupLog"}, {"script": "SceneFlowProbe"}]},
        {"name": "Hero", "tag": "Player"}]})";
    std::ofstream(sources / "Content/Scenes/Second.scene") << R"({"objects": [{"name": "Namer", "components": [{"script": "SceneNameProbe"}]}]})";
    // Every scene source is listed; the repository's level comes after the two and is never loaded.
    std::ofstream(sources / "Content/Scenes.list") << "Scenes/Start.scene\nScenes/Second.scene\nScenes/Level-1-1.scene\n";
    std::string managers = ReadAll(sources / "Content/Managers.settings");
    const std::string empty = "\"PlayerSettings\": {}";
    managers.replace(managers.find(empty), empty.size(), "\"PlayerSettings\": {\"m_ShowZelkoSplashScreen\": false}");
    std::ofstream(sources / "Content/Managers.settings") << managers;
    // The built-in skin's classes construct through internal calls.
    RegisterAllInternalCalls();
    ASSERT_TRUE(BuildDataFolder(core::string(sources.c_str()), core::string(folder.PathOf("Data").c_str())));
    ASSERT_EQ(symlink(ZELKO_INPUT_PROBE_PLAYER_PATH, folder.PathOf("ZelkoPlayer").c_str()), 0);

    // The user's folders are the test's own, so the preference file is found there.
    const std::string home = folder.PathOf("home");
    fs::create_directories(home);
    const std::string command = "cd '" + folder.Path() + "' && HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" + home +
                                "/config' ./ZelkoPlayer -frame-count 40 -no-frame-pacing 2>&1 </dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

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
