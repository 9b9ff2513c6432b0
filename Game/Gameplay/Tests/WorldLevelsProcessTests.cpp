// The worlds' levels played by the headless player as processes, each with the recorded tilt kept
// beside the levels (Assets/Content/Inputs): the first level of every world after the first is won
// with the device tipped toward the far goal, and the second level of every world is lost with it
// tipped back. The level decides itself; afterwards the preferences store holds the counters of
// one finished level and the world's record: the won level's goals and points, or, for a loss,
// the level's record left as it was (a loss is no result to keep).
#include <gtest/gtest.h>
#include <string>
#include "Game/Gameplay/Tests/LevelRunSupport.h"

namespace
{
using LevelRunSupport::StoredValue;

struct WorldLevelRun
{
    int world;
    int level;
    bool won;
};

std::string LevelName(const WorldLevelRun& run)
{
    return "Level-" + std::to_string(run.world) + "-" + std::to_string(run.level);
}

class WorldLevelsProcess : public ::testing::TestWithParam<WorldLevelRun>
{
};

TEST_P(WorldLevelsProcess, TheRecordedTiltDecidesTheLevelAndTheStoreHoldsItsRecords)
{
    const WorldLevelRun& run = GetParam();
    const std::string level = LevelName(run);
    TemporaryFolder folder("worldlevels");
    LevelRunSupport::BuildLevelData(folder, level, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH);
    ASSERT_FALSE(HasFatalFailure());
    const std::string events = std::string(ZELKO_ASSETS_FOLDER) + "/Content/Inputs/" + level + (run.won ? ".win" : ".loss") + ".events";
    // The balls of these levels are decided well within 24 s of play (720 frames at 30 a second).
    LevelRunSupport::PlayerRun played;
    LevelRunSupport::RunPlayer(folder, events, 720, played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(played.output.find("NullReferenceException"), std::string::npos) << played.output;
    ASSERT_FALSE(played.store.empty()) << "no store file\n" << played.output;

    const std::string counters = StoredValue(played.store, "counters");
    EXPECT_NE(counters.find(run.won ? R"("levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,)"
                                    : R"("levelsFinished":1,"levelsWon":0,"levelsLost":1,"levelsLeft":0,"goalsScored":0,)"),
              std::string::npos)
        << counters;
    const std::string slot = "\"level0" + std::to_string(run.level - 1) + "\":{\"levelNumber\":" + std::to_string(run.level) + ",";
    const std::string record = StoredValue(played.store, "world0" + std::to_string(run.world));
    // Every ball of the sequence scored for side A: no goal for side B, the points of two goals.
    EXPECT_NE(record.find(slot + (run.won ? R"("playerGoals":2,"opponentGoals":0,"points":200,)"
                                          : R"("playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":0,"isDefault":true})")),
              std::string::npos)
        << record;
}

INSTANTIATE_TEST_SUITE_P(RecordedTilts, WorldLevelsProcess,
                         ::testing::Values(WorldLevelRun{2, 1, true}, WorldLevelRun{3, 1, true}, WorldLevelRun{4, 1, true},
                                           WorldLevelRun{5, 1, true}, WorldLevelRun{6, 1, true}, WorldLevelRun{7, 1, true},
                                           WorldLevelRun{1, 2, false}, WorldLevelRun{2, 2, false}, WorldLevelRun{3, 2, false},
                                           WorldLevelRun{4, 2, false}, WorldLevelRun{5, 2, false}, WorldLevelRun{6, 2, false},
                                           WorldLevelRun{7, 2, false}),
                         [](const ::testing::TestParamInfo<WorldLevelRun>& info) {
                             return "World" + std::to_string(info.param.world) + "Level" + std::to_string(info.param.level) +
                                    (info.param.won ? "Won" : "Lost");
                         });
}
