// The headless player run as a process on the first level scene built from the repository's
// sources (with its own two balls, or one), with a scripted tilt that rolls each ball of the
// level's sequence into one of its two goals. The level ends by itself; afterwards the
// preferences store holds the world-1 record and the counters. The goal's side decides the
// outcome: side A is the player's side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "Game/Tests/GameProcessSupport.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
using GameProcess::ReadAll;
using GameProcess::StoredValue;

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

struct LevelRun
{
    const char* sequence; // the level's ball sequence, as the scene writes it
    const char* tilt;
    const char* counters;
    const char* firstLevel;
};

class LevelPlayProcess : public ::testing::TestWithParam<LevelRun>
{
};

TEST_P(LevelPlayProcess, TheBuiltLevelEndsByItselfAndTheStoreHoldsTheWorldRecordAndCounters)
{
    const LevelRun& run = GetParam();
    TemporaryFolder folder("levelplay");
    const fs::path sources = fs::path(folder.Path()) / "Assets";
    fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive);
    // The level is the only scene (its required names checked), and the launch screen does not
    // hold the run.
    for (const fs::directory_entry& entry : fs::directory_iterator(sources / "Content/Scenes"))
        if (entry.path().stem() != "Level-1-1")
            fs::remove(entry.path());
    std::ofstream(sources / "Content/Scenes.list") << "Scenes/Level-1-1.scene\n";
    std::string scene = ReadAll(sources / "Content/Scenes/Level-1-1.scene");
    Replace(scene, "\"ballSequence\": [0, 3]", std::string("\"ballSequence\": ") + run.sequence);
    std::ofstream(sources / "Content/Scenes/Level-1-1.scene") << scene;
    const std::string names = ReadAll(sources / "Content/RequiredNames.list");
    const size_t line = names.find("\nLevel-1-1: ");
    ASSERT_NE(line, std::string::npos);
    std::ofstream(sources / "Content/RequiredNames.list") << names.substr(line + 1, names.find('\n', line + 1) - line);
    std::string managers = ReadAll(sources / "Content/Managers.settings");
    Replace(managers, "\"PlayerSettings\": {}", "\"PlayerSettings\": {\"m_ShowZelkoSplashScreen\": false}");
    std::ofstream(sources / "Content/Managers.settings") << managers;
    RegisterAllInternalCalls();
    ASSERT_TRUE(BuildDataFolder(core::string(sources.c_str()), core::string(folder.PathOf("Data").c_str())));
    ASSERT_EQ(symlink(ZELKO_PLAYER_PATH, folder.PathOf("ZelkoPlayer").c_str()), 0);
    // The device leans from the first frame on: every ball rolls down the field into the goal ahead
    // (side A's) or back into the one behind the start (side B's).
    folder.Write("tilt.txt", std::string("1 tilt ") + run.tilt + "\n");

    const std::string home = folder.PathOf("home");
    fs::create_directories(home);
    const std::string command = "cd '" + folder.Path() + "' && HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" + home +
                                "/config' ./ZelkoPlayer -frame-count 3000 -no-frame-pacing -input-events tilt.txt 2>&1 </dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    ASSERT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("NullReferenceException"), std::string::npos) << output;

    std::string store;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "preferences.txt")
            store = ReadAll(entry.path());
    ASSERT_FALSE(store.empty()) << "no store file under " << home << "\n" << output;
    // Decided once: one finished level, counted as the goal's side says.
    const std::string counters = StoredValue(store, "counters");
    EXPECT_NE(counters.find(run.counters), std::string::npos) << counters;
    const std::string world = StoredValue(store, "world01");
    EXPECT_NE(world.find(run.firstLevel), std::string::npos) << world;
}

INSTANTIATE_TEST_SUITE_P(
    GoalSides, LevelPlayProcess,
    ::testing::Values(
        // The one ball scores for side A, the player's: won 1 to 0.
        LevelRun{"[0]", "0.45 0 -0.89", R"("levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":1,)",
                 R"("level00":{"levelNumber":1,"playerGoals":1,"opponentGoals":0,)"},
        // Both balls score for side A: the level is won and its record kept.
        LevelRun{"[0, 3]", "0.45 0 -0.89", R"("levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":2,)",
                 R"("level00":{"levelNumber":1,"playerGoals":2,"opponentGoals":0,)"},
        // Both score for side B: the level is lost, and a loss is no result to keep.
        LevelRun{"[0, 3]", "-0.45 0 -0.89", R"("levelsFinished":1,"levelsWon":0,"levelsLost":1,"levelsLeft":0,"goalsScored":0,)",
                 R"("level00":{"levelNumber":1,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":0,"isDefault":true})"}));
}
