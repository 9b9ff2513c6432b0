// The headless player run as a process on the first level scene built from the repository's
// sources (with its own two balls, or one), with a scripted tilt that rolls each ball of the
// level's sequence into one of its two goals. The level ends by itself; afterwards the
// preferences store holds the world-1 record and the counters. The goal's side decides the
// outcome: side A is the player's side.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "Game/Gameplay/Tests/LevelRunSupport.h"

namespace
{
using LevelRunSupport::StoredValue;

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
    // The level is the only scene (its required names checked), and the launch screen does not
    // hold the run. The cases of one ball sequence share its build.
    LevelRunSupport::UseSharedLevelData(folder, "Level-1-1", ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH,
                                        std::string("ball sequence ") + run.sequence, [&run](const std::filesystem::path& sources) {
                                            const std::filesystem::path path = sources / "Content/Scenes/Level-1-1.scene";
                                            std::string scene = LevelRunSupport::ReadAll(path);
                                            LevelRunSupport::Replace(scene, "\"ballSequence\": [0, 3]",
                                                                     std::string("\"ballSequence\": ") + run.sequence);
                                            std::ofstream(path) << scene;
                                        });
    ASSERT_FALSE(HasFatalFailure());
    // The device leans from the first frame on: every ball rolls down the field into the goal ahead
    // (side A's) or back into the one behind the start (side B's).
    folder.Write("tilt.txt", std::string("1 tilt ") + run.tilt + "\n");
    LevelRunSupport::PlayerRun played;
    LevelRunSupport::RunPlayer(folder, "tilt.txt", 3000, played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(played.output.find("NullReferenceException"), std::string::npos) << played.output;
    const std::string& store = played.store;
    ASSERT_FALSE(store.empty()) << "no store file\n" << played.output;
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
