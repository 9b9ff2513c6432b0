// The worlds' levels played by the headless player as processes, each with the recorded tilt kept
// beside the levels (Assets/Content/Inputs): the first level of every world after the first is won
// with the device tipped toward the far goal, and the second level of every world is lost with it
// tipped back. The level decides itself; afterwards the preferences store holds the counters of
// one finished level and the world's record: the won level's goals and points, or, for a loss,
// the level's record left as it was (a loss is no result to keep). The last level of a world, won,
// runs the world-end sequence: the world's bonus once-flag is set and the bonus counter gains the
// world bonus; on the game's last level the ending scene loads after it. A player's saved
// profile entries stand in the level that shows them without an error, and level 5-7's bonus
// prize, once revealed, pays for its piece while the bonus display shows it. Every level prop
// class stands in at least one level's sources, the prefabs it places counted, and every item
// stage holds its items and its exit.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include "Game/Gameplay/Tests/LevelRunSupport.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"

namespace
{
using LevelRunSupport::StoredValue;

struct WorldLevelRun
{
    int world;
    int level;
    bool won;
};

void PrintTo(const WorldLevelRun& run, std::ostream* out)
{
    *out << "world " << run.world << " level " << run.level << (run.won ? " won" : " lost");
}

std::string LevelName(const WorldLevelRun& run)
{
    return "Level-" + std::to_string(run.world) + "-" + std::to_string(run.level);
}

class WorldLevelsProcess : public ::testing::TestWithParam<WorldLevelRun>
{
};

// The drawn run's frames, and the one it captures: the level is on screen by then.
constexpr int kDrawnFrames = 40;
constexpr int kCapturedFrame = 30;

// The number of different RGB colours of the image.
size_t DistinctColours(const RGBAImage& image)
{
    std::set<uint32_t> colours;
    for (size_t at = 0; at + 3 < image.pixels.size(); at += 4)
        colours.insert(uint32_t(image.pixels[at]) << 16 | uint32_t(image.pixels[at + 1]) << 8 | image.pixels[at + 2]);
    return colours.size();
}

TEST_P(WorldLevelsProcess, TheRecordedTiltDecidesTheLevelAndTheStoreHoldsItsRecords)
{
    const WorldLevelRun& run = GetParam();
    const std::string level = LevelName(run);
    TemporaryFolder folder("worldlevels");
    // The saved-game cases play some of these levels' sources unchanged too.
    LevelRunSupport::UseSharedLevelData(folder, level, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH);
    ASSERT_FALSE(HasFatalFailure());
    const std::string events = std::string(ZELKO_ASSETS_FOLDER) + "/Content/Inputs/" + level + (run.won ? ".win" : ".loss") + ".events";
    // The four balls of the longest of these levels are decided 25 s into play; 900 frames are 30 s.
    LevelRunSupport::PlayerRun played;
    LevelRunSupport::RunPlayer(folder, events, 900, played);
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

    // The won first level of each world is also drawn on Mesa for its first frames, so that every
    // world's props, materials and lights pass through the renderer under the sanitizers (world
    // 1's in the frame tests). No reference is kept for these frames: the captured one has the
    // screen's size and shows the level, many colours where a failed draw leaves one.
    if (!run.won || run.level != 1)
        return;
    TemporaryFolder captures("worldframes");
    LevelRunSupport::PlayerRun drawn;
    LevelRunSupport::RunPlayerDrawingOneFrame(folder, events, kDrawnFrames, kCapturedFrame, captures.Path(), drawn);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(drawn.output.find("Exception"), std::string::npos) << drawn.output;
    EXPECT_EQ(LevelRunSupport::ErrorsAfterStartUp(drawn.output), 0u) << drawn.output;
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", kCapturedFrame);
    RGBAImage frame;
    ASSERT_TRUE(ReadPNG(captures.PathOf(name), &frame)) << drawn.output;
    ASSERT_EQ(frame.width, 1334);
    ASSERT_EQ(frame.height, 750);
    EXPECT_GE(DistinctColours(frame), 64u) << "the drawn level shows too few colours";
    // By the frame checks' own rule the frame is no fill of one colour (its first pixel's).
    RGBAImage filled(frame.width, frame.height);
    for (size_t at = 0; at < filled.pixels.size(); ++at)
        filled.pixels[at] = frame.pixels[at % 4];
    EXPECT_FALSE(CompareImages(frame, filled).Passes()) << "the drawn level is one colour";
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

struct WorldEndRun
{
    int world;
    // The scene the level leads to once the sequence is over, built after it; empty for none.
    const char* next;
};

void PrintTo(const WorldEndRun& run, std::ostream* out)
{
    *out << "world " << run.world << " level 10, then " << (*run.next != 0 ? run.next : "nothing");
}

class WorldEndProcess : public ::testing::TestWithParam<WorldEndRun>
{
};

TEST_P(WorldEndProcess, TheWonLastLevelGivesTheWorldBonusOnceAndLeadsOn)
{
    const WorldEndRun& run = GetParam();
    const std::string level = "Level-" + std::to_string(run.world) + "-10";
    TemporaryFolder folder("worldend");
    std::vector<std::string> also;
    if (*run.next != 0)
        also.push_back(run.next);
    LevelRunSupport::BuildLevelData(folder, level, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH, also);
    ASSERT_FALSE(HasFatalFailure());
    // The balls, the outcome's 7 s and the sequence's 25 s (then 3 s to the next scene) fit in 80 s.
    LevelRunSupport::PlayerRun played;
    LevelRunSupport::RunPlayer(folder, std::string(ZELKO_ASSETS_FOLDER) + "/Content/Inputs/" + level + ".win.events", 2400, played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(played.output.find("NullReferenceException"), std::string::npos) << played.output;

    const std::string counters = StoredValue(played.store, "counters");
    // The bonus counter starts at 5 and gains the world bonus of 10.
    EXPECT_NE(counters.find(R"("levelsFinished":1,"levelsWon":1,"levelsLost":0,)"), std::string::npos) << counters;
    EXPECT_NE(counters.find(R"("credits":15,)"), std::string::npos) << counters;
    const std::string flags = StoredValue(played.store, "optionFlags");
    for (int world = 1; world <= 7; ++world)
        EXPECT_NE(flags.find("\"WorldBonus" + std::to_string(world) + (world == run.world ? "\":true" : "\":false")), std::string::npos)
            << flags;
    const std::string record = StoredValue(played.store, "world0" + std::to_string(run.world));
    EXPECT_NE(record.find(R"("level09":{"levelNumber":10,)"), std::string::npos) << record;
    EXPECT_EQ(record.find(R"("level09":{"levelNumber":10,"playerGoals":0,)"), std::string::npos) << record;
    // Each scene load unloads what the scene before left: one line for the level, one for the ending.
    size_t loads = 0;
    for (size_t at = played.output.find("UnloadTime:"); at != std::string::npos; at = played.output.find("UnloadTime:", at + 1))
        ++loads;
    EXPECT_EQ(loads, *run.next != 0 ? 2u : 1u) << played.output;
    EXPECT_EQ(played.output.find("couldn't be loaded"), std::string::npos) << played.output;
}

INSTANTIATE_TEST_SUITE_P(LastLevels, WorldEndProcess, ::testing::Values(WorldEndRun{3, ""}, WorldEndRun{7, "Credits"}),
                         [](const ::testing::TestParamInfo<WorldEndRun>& info) {
                             return "World" + std::to_string(info.param.world) + (*info.param.next != 0 ? "ToTheEnding" : "");
                         });

// A player with saved profile entries: the level that shows them (each entry's figure and label
// in a free slot of its slot pool, a random one as a spectator, and the launcher's) plays with
// them from its start on without an error, an exception or a warning. One entry asks for the
// second figure.
TEST(WorldLevelsEntries, ALevelWithSavedEntriesShowsThemWithoutAnError)
{
    const std::string level = "Level-4-9";
    TemporaryFolder folder("worldentries");
    LevelRunSupport::BuildLevelData(folder, level, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH);
    ASSERT_FALSE(HasFatalFailure());
    std::string profiles = R"({"profiles":{)";
    const char* const names[] = {"Ann", "Bo", "Cy"};
    for (int i = 0; i < 3; ++i)
        profiles += std::string(i > 0 ? "," : "") + "\"profile0" + std::to_string(i) + "\":{\"extraText\":\"" + names[i] + "\",\"popupText\":\"" +
                    names[i] + "\",\"prefabVariant\":" + (i == 1 ? "1" : "0") + ",\"themeIndex\":" + std::to_string(i + 1) +
                    ",\"levelsWon\":" + std::to_string(3 * i) + ",\"profileValue\":" + std::to_string(i + 2) + "}";
    profiles += "}}";
    LevelRunSupport::SeedStore(folder, {{"profileList", profiles}});
    // The balls roll in with the device tipped toward the far goal, so the level goes on between
    // its balls, where the launcher may take an entry.
    LevelRunSupport::PlayerRun played;
    LevelRunSupport::RunPlayer(folder, std::string(ZELKO_ASSETS_FOLDER) + "/Content/Inputs/Level-4-1.win.events", 900, played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(played.output.find("Exception"), std::string::npos) << played.output;
    EXPECT_EQ(LevelRunSupport::ErrorsAfterStartUp(played.output), 0u) << played.output;
    EXPECT_EQ(played.output.find("Logged Warning"), std::string::npos) << played.output;
    EXPECT_EQ(StoredValue(played.store, "profileList"), profiles) << "the run read another list";
}

// The bonus prize of level 5-7 revealed 2 s into play, as the level's end screens reveal it
// (with 0 when the level was won, 1 when it was lost), or never: once revealed, its piece is lit
// and thrown, its fuse runs out over the prize target and the prize pays for the piece's count,
// which changes the stored progress flags (the coins); the bonus display shows the piece while
// it is there and the collect line after it, without an error or a warning. Without the reveal
// the piece waits and nothing is paid.
TEST(WorldLevelsBonus, TheRevealedPrizePaysForItsThrownPieceWhileTheBonusDisplayShowsIt)
{
    const std::string level = "Level-5-7";
    std::vector<std::string> flags;
    for (const char* reveal : {"", "0", "1"})
    {
        SCOPED_TRACE(*reveal != 0 ? std::string("revealed with ") + reveal : std::string("never revealed"));
        TemporaryFolder folder("worldbonus");
        LevelRunSupport::BuildLevelData(folder, level, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH, {},
                                        [&](const std::filesystem::path& sources) {
                                            if (*reveal == 0)
                                                return;
                                            const std::filesystem::path prize = sources / "Content/Prefabs/PropBonusPrize.prefab";
                                            std::string text = LevelRunSupport::ReadAll(prize);
                                            LevelRunSupport::Replace(text, R"("components": [{"script": "BonusPrize",)",
                                                                     std::string(R"("components": [{"script": "MessageTimeline", "fields": {"entries": [)") +
                                                                         R"({"time": 2, "message": "Reveal", "argument": ")" + reveal +
                                                                         R"(", "argumentKind": 2}]}}, {"script": "BonusPrize",)");
                                            std::ofstream(prize) << text;
                                        });
        ASSERT_FALSE(HasFatalFailure());
        // 2 s to the reveal, 2 s to the throw and the fuse's 3 s after the piece has settled.
        LevelRunSupport::PlayerRun played;
        LevelRunSupport::RunPlayer(folder, "/dev/null", 600, played);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(played.output.find("Exception"), std::string::npos) << played.output;
        EXPECT_EQ(LevelRunSupport::ErrorsAfterStartUp(played.output), 0u) << played.output;
        EXPECT_EQ(played.output.find("Logged Warning"), std::string::npos) << played.output;
        flags.push_back(StoredValue(played.store, "progressFlags"));
        ASSERT_FALSE(flags.back().empty()) << played.store;
    }
    // The store's cipher is the same every run, so equal flags read alike.
    EXPECT_NE(flags[1], flags[0]) << "the won level's prize paid nothing";
    EXPECT_NE(flags[2], flags[0]) << "the lost level's prize paid nothing";
    EXPECT_NE(flags[2], flags[1]) << "the lost level's prize paid the whole bonus";
}

// The script classes of a content source and of every prefab it places or names, once each.
void ScriptsOfSource(const std::filesystem::path& content, const std::string& source, std::set<std::string>& visited,
                     std::set<std::string>& scripts)
{
    if (!visited.insert(source).second)
        return;
    const std::string text = LevelRunSupport::ReadAll(content / source);
    ASSERT_FALSE(text.empty()) << source;
    // The sources are written with one space after each colon: "script": "<class>".
    const std::string scriptKey = "\"script\": \"";
    for (size_t at = text.find(scriptKey); at != std::string::npos; at = text.find(scriptKey, at + 1))
    {
        const size_t from = at + scriptKey.size();
        scripts.insert(text.substr(from, text.find('"', from) - from));
    }
    const std::string prefabStart = "\"Prefabs/";
    for (size_t at = text.find(prefabStart); at != std::string::npos; at = text.find(prefabStart, at + 1))
    {
        const size_t end = text.find_first_of("\":", at + 1);
        const std::string path = text.substr(at + 1, end - at - 1);
        if (path.size() > 7 && path.compare(path.size() - 7, 7, ".prefab") == 0)
            ScriptsOfSource(content, path, visited, scripts);
    }
}

// The script classes placed by the scenes whose names start with the prefix, and their number.
int ScriptsOfScenes(const std::filesystem::path& content, const std::string& prefix, std::set<std::string>& placed)
{
    int scenes = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(content / "Scenes"))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
        {
            std::set<std::string> visited;
            ScriptsOfSource(content, "Scenes/" + entry.path().filename().string(), visited, placed);
            ++scenes;
        }
    return scenes;
}

TEST(WorldLevelsContent, EveryLevelPropClassStandsInALevel)
{
    const std::filesystem::path content = std::filesystem::path(ZELKO_ASSETS_FOLDER) / "Content";
    std::set<std::string> placed;
    EXPECT_EQ(ScriptsOfScenes(content, "Level-", placed), 70);
    ASSERT_FALSE(HasFatalFailure());
    for (const char* prop : {"TimedSwitch", "ProgressDeposit", "CollectedItemSpawner", "NoticeSpot", "RewardSpawner", "TextureScroller",
                             "QueuedAnimationPlayer", "ExplosiveBallVariant", "BonusPrize", "AlertZone", "FollowCamera",
                             "FollowCameraHeightSlider", "PadGroup", "Pad", "ExplosiveBall", "ExplosiveFuseZone", "FuseKey",
                             "MessageTimeline", "HintPopup", "FlagSwitch", "FlagReveal", "LowCounterHint", "HitChanceSettings",
                             "SlotSpawnerCleaner", "SlotPool", "NamedEntryList", "SlotSpawner", "LaunchingSlotSpawner", "EntryFigure",
                             "EntryLabel"})
        EXPECT_EQ(placed.count(prop), 1u) << prop << " stands in no level";
}

// Every item stage of the seven worlds has its items, their counter, the hint that opens the
// stage and the exit zone with its popup.
TEST(WorldLevelsContent, EveryItemStageHoldsItsItemsAndItsExit)
{
    const std::filesystem::path content = std::filesystem::path(ZELKO_ASSETS_FOLDER) / "Content";
    for (int world = 1; world <= 7; ++world)
        for (int stage = 1; stage <= 2; ++stage)
        {
            const std::string scene = "Item-" + std::to_string(world) + "-" + std::to_string(stage) + ".scene";
            std::set<std::string> placed;
            ASSERT_EQ(ScriptsOfScenes(content, scene, placed), 1) << scene;
            ASSERT_FALSE(HasFatalFailure());
            for (const char* part : {"LevelCollectible", "ChildCounterA", "LevelResults", "HintPopup", "FocusZone", "ExitZonePopup", "BackdropComponent"})
                EXPECT_EQ(placed.count(part), 1u) << part << " stands not in " << scene;
        }
}
}
