// World 1's first item stage played by the headless player as a process, with its first item
// under the ball's drop and its second on the far side of the board. The stage's hint shows at
// its start; once it is gone, a ball that rolls into the exit zone at the right end of the board
// opens the exit popup, whose continue button stores the stage's found items in the world record,
// pays one coin for each new one and leaves for the world map (not in these builds, so its load
// fails with one line). A ball that never reaches the exit, or that has rolled out of it again,
// leaves the popup closed and the tap on its button place does nothing. A second visit on the
// same store keeps the items of the first and pays only for the new ones.
#include <gtest/gtest.h>
#include <fstream>
#include <ostream>
#include <string>
#include "Game/Gameplay/Tests/LevelRunSupport.h"

namespace
{
using LevelRunSupport::StoredValue;

const char* const kStage = "Item-1-1";
// The player's own screen is 1334 x 750 pixels at scale 2; touches are in points. The popup's
// continue button sits 115 px below the centre.
const std::string kContinueTap = " touch 1 began 333.5 245\n";
const std::string kContinueRelease = " touch 1 ended 333.5 245\n";
// Leaning the device this way rolls the ball along the board: toward the exit (+x) or away.
const std::string kTowardTheExit = " tilt 0 -0.6 -0.8\n";
const std::string kAwayFromTheExit = " tilt 0 0.6 -0.8\n";
const std::string kStagesLevel = " tilt 0 0 -1\n";

std::string At(int frame, const std::string& event)
{
    return std::to_string(frame) + event;
}

std::string TapContinue(int frame)
{
    return At(frame, kContinueTap) + At(frame + 1, kContinueRelease);
}

void BuildStage(const TemporaryFolder& folder)
{
    // Every case plays the same stage: one build serves them all.
    LevelRunSupport::UseSharedLevelData(folder, kStage, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH, "items placed",
                                        [](const std::filesystem::path& sources) {
                                            const std::filesystem::path scene = sources / "Content/Scenes" / (std::string(kStage) + ".scene");
                                            std::string text = LevelRunSupport::ReadAll(scene);
                                            // The stage's own overrides (the board's theme) follow these.
                                            LevelRunSupport::Replace(text, "{\"prefab\": \"Prefabs/MapItemStage.prefab\", \"overrides\": {",
                                                                     "{\"prefab\": \"Prefabs/MapItemStage.prefab\", \"overrides\": {"
                                                                     "\"CountedItems/Item-1\": {\"position\": [0, 0.5, 0]}, "
                                                                     "\"CountedItems/Item-2\": {\"position\": [-8, 0.5, 0]}, ");
                                            std::ofstream(scene) << text;
                                        });
}

// Plays the stage built in the folder with the events, on the store the folder's earlier runs
// left: no exception and no warning is logged.
void Play(const TemporaryFolder& folder, const std::string& events, int frames, LevelRunSupport::PlayerRun& run)
{
    const std::string file = folder.PathOf("stage.events");
    std::ofstream(file) << events;
    LevelRunSupport::RunPlayer(folder, file, frames, run);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(GameProcess::Count(run.output, "Exception"), 0u) << run.output;
    EXPECT_EQ(GameProcess::Count(run.output, "Logged Warning"), 0u) << run.output;
}

size_t WorldMapLoads(const std::string& output)
{
    return GameProcess::Count(output, GameProcess::LoadFailureOf("World-1"));
}

struct ExitVisit
{
    const char* name;
    std::string events;
    int frames;
    bool leaves; // through the popup's continue button
};

void PrintTo(const ExitVisit& visit, std::ostream* out)
{
    *out << visit.name;
}

class ItemStageExit : public ::testing::TestWithParam<ExitVisit>
{
};

// The ball drops onto the first item at about frame 100 and, leaning toward the exit from frame
// 150, is in the exit zone by frame 260.
TEST_P(ItemStageExit, OnlyABallInTheExitZoneOpensThePopupThatStoresTheFoundItemsAndLeaves)
{
    const ExitVisit& visit = GetParam();
    TemporaryFolder folder("itemexit");
    BuildStage(folder);
    ASSERT_FALSE(HasFatalFailure());
    LevelRunSupport::PlayerRun played;
    Play(folder, visit.events, visit.frames, played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(WorldMapLoads(played.output), visit.leaves ? 1u : 0u) << played.output;
    const std::string counters = StoredValue(played.store, "counters");
    const std::string world = StoredValue(played.store, "world01");
    if (visit.leaves)
    {
        EXPECT_NE(world.find(R"("stage00":{"stageNumber":1,"collected":{"item00":true,"item01":false,)"), std::string::npos) << world;
        EXPECT_NE(counters.find(R"("credits":6,)"), std::string::npos) << counters;
    }
    else
    {
        // Nothing of the stage was stored: the world's first stage has no found item.
        EXPECT_EQ(world.find(R"("item00":true)"), std::string::npos) << world;
        EXPECT_EQ(counters.find(R"("credits":6,)"), std::string::npos) << counters;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Visits, ItemStageExit,
    ::testing::Values(ExitVisit{"RolledIntoTheExit", At(150, kTowardTheExit) + TapContinue(300), 360, true},
                      ExitVisit{"NeverLeftTheCentre", TapContinue(300), 360, false},
                      // Out again before the tap: the popup closed with the ball's leaving.
                      ExitVisit{"RolledOutAgain", At(150, kTowardTheExit) + At(270, kAwayFromTheExit) + At(330, kStagesLevel) + TapContinue(360),
                                420, false}),
    [](const ::testing::TestParamInfo<ExitVisit>& info) { return std::string(info.param.name); });

struct SecondVisit
{
    const char* name;
    std::string events; // the second visit's; the first takes the first item and leaves
    int frames;
    const char* found;   // the world's first stage afterwards
    const char* credits; // a new store holds 5 coins; each newly found item earns one
};

void PrintTo(const SecondVisit& visit, std::ostream* out)
{
    *out << visit.name;
}

class ItemStageRevisit : public ::testing::TestWithParam<SecondVisit>
{
};

// The first item, found on the first visit, is gone when the stage starts again, stays found
// when the stage is left again and is not paid for twice.
TEST_P(ItemStageRevisit, ItemsFoundOnTheFirstVisitStayFoundAndOnlyNewOnesArePaid)
{
    const SecondVisit& visit = GetParam();
    TemporaryFolder folder("itemrevisit");
    BuildStage(folder);
    ASSERT_FALSE(HasFatalFailure());
    LevelRunSupport::PlayerRun first;
    Play(folder, At(150, kTowardTheExit) + TapContinue(300), 360, first);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(WorldMapLoads(first.output), 1u) << first.output;
    LevelRunSupport::PlayerRun second;
    Play(folder, visit.events, visit.frames, second);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(WorldMapLoads(second.output), 1u) << second.output;
    const std::string world = StoredValue(second.store, "world01");
    EXPECT_NE(world.find(visit.found), std::string::npos) << world;
    const std::string counters = StoredValue(second.store, "counters");
    EXPECT_NE(counters.find(visit.credits), std::string::npos) << counters;
}

INSTANTIATE_TEST_SUITE_P(
    Visits, ItemStageRevisit,
    ::testing::Values(SecondVisit{"StraightToTheExit", At(150, kTowardTheExit) + TapContinue(300), 360,
                                  R"("stage00":{"stageNumber":1,"collected":{"item00":true,"item01":false,)", R"("credits":6,)"},
                      // Over to the second item first, then across the board into the exit.
                      SecondVisit{"TheSecondItemOnTheWay", At(150, kAwayFromTheExit) + At(230, kTowardTheExit) + TapContinue(450), 510,
                                  R"("stage00":{"stageNumber":1,"collected":{"item00":true,"item01":true,)", R"("credits":7,)"}),
    [](const ::testing::TestParamInfo<SecondVisit>& info) { return std::string(info.param.name); });
}
