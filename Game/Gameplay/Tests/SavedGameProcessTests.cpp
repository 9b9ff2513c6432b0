// The saved game under a damaged store, a store that cannot be written and two players at once,
// played by the headless player as processes: level 2-1 is won with its recorded tilt whatever
// the store holds, the records the damage did not touch keep their values, the damaged record
// is written whole again, and two players on one home both keep their wins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "Game/Gameplay/Tests/LevelRunSupport.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"

namespace
{
namespace fs = std::filesystem;
using LevelRunSupport::StoredValue;

// The four balls of the level are decided within 30 seconds of play.
constexpr int kFrames = 900;
const char kSavedLevel[] = "Level-2-1";

std::string EventsOf(const std::string& level)
{
    return std::string(ZELKO_ASSETS_FOLDER) + "/Content/Inputs/" + level + ".win.events";
}

// The store file of a home, as the player finds it.
fs::path StoreFile(const std::string& home)
{
    return fs::path(home) / "data/zelko/preferences.txt";
}

// The player run from the built folder over the home with the level's winning tilt, without
// drawing (only the store and the log are read).
ChildRun Play(const std::string& folder, const std::string& home, const std::string& level)
{
    return RunWithOwnUserFolders(folder, home,
                                 "./ZelkoPlayer -nographics -frame-count " + std::to_string(kFrames) + " -no-frame-pacing -play-trace -random-seed " +
                                     std::to_string(LevelRunSupport::kRandomSeed) + " -input-events '" + EventsOf(level) + "'");
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Lines that tell of an exception, the damaged record's own report (which names the reason) aside.
size_t ExceptionLines(const std::string& output)
{
    size_t count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        count += line.find("Exception") != std::string::npos && line.find("The saved record '") == std::string::npos ? 1 : 0;
    return count;
}

// A good store file holding the texts by key (texts without tabs, line breaks or backslashes).
std::string StoreText(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = "ZelkoPreferences 1\n";
    for (const auto& [key, value] : values)
        text += "s\t" + key + "\t" + value + "\n";
    char closing[32];
    snprintf(closing, sizeof(closing), "end\t%zu\t%08x\n", values.size(), ComputeCRC32(text.data(), text.size()));
    return text + closing;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A record the level does not touch, whose value must outlive every damage, and the world record
// of the level's world, whose level 1 is then won.
const char kSlots[] = R"({"slot1":"Kept","slot2":"b","slot3":"c","slot4":"d","slot5":"e"})";
const char kGoodCounters[] = R"({"levelsFinished":6,"levelsWon":4,"levelsLost":2,"levelsLeft":0,"goalsScored":9,"credits":30,"taggedTotal":0,"levelPlayTime":0,"stagePlayTime":0})";

struct StoreCase
{
    const char* name;
    // Leaves the home as the case has it before the run.
    std::function<void(const std::string& home)> prepare;
    // The counters text's part the run must leave (the level's win counted).
    const char* counters;
    // Whether the record that the level does not touch is still in the store afterwards.
    bool slotsKept;
    // A part of the output that must appear exactly once (the one report), or empty.
    const char* reportedOnce;
    // What else the home must show afterwards.
    std::function<void(const std::string& home)> after = {};
};

void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.name;
}

class SavedGameProcess : public ::testing::TestWithParam<StoreCase>
{
protected:
    // One build of the level serves every case; each case has its own home.
    static void SetUpTestSuite()
    {
        s_Built = std::make_unique<TemporaryFolder>("savedgame");
        LevelRunSupport::UseSharedLevelData(*s_Built, kSavedLevel, ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH);
    }
    static void TearDownTestSuite() { s_Built.reset(); }
    static std::unique_ptr<TemporaryFolder> s_Built;
};
std::unique_ptr<TemporaryFolder> SavedGameProcess::s_Built;

TEST_P(SavedGameProcess, TheLevelEndsAndTheRecordsTheDamageDidNotTouchKeepTheirValues)
{
    ASSERT_TRUE(fs::exists(s_Built->PathOf("Data")));
    const StoreCase& c = GetParam();
    TemporaryFolder homeFolder("savedgamehome");
    const std::string home = homeFolder.Path();
    c.prepare(home);
    ASSERT_FALSE(HasFatalFailure());

    const ChildRun run = Play(s_Built->Path(), home, kSavedLevel);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "\nLevel won"), 1u) << run.output;
    EXPECT_EQ(ExceptionLines(run.output), 0u) << run.output;
    // Each log entry is printed as "Logged Error (frame n): <text>" and as the text alone.
    if (*c.reportedOnce != '\0')
    {
        EXPECT_EQ(Count(run.output, std::string("): ") + c.reportedOnce), 1u) << run.output;
    }

    if (*c.counters == '\0')
    {
        EXPECT_EQ(Count(run.output, "Could not store the preference"), 0u) << run.output;
        return;
    }
    std::ifstream in(StoreFile(home), std::ios::binary);
    const std::string store((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(StoredValue(store, "counters").find(c.counters), std::string::npos) << store << run.output;
    EXPECT_NE(StoredValue(store, "world02").find(R"("level00":{"levelNumber":1,"playerGoals":2,)"), std::string::npos) << store;
    if (c.slotsKept)
    {
        EXPECT_EQ(StoredValue(store, "textSlots"), kSlots) << store;
    }
    if (c.after)
        c.after(home);
}

// A store whose checksum is right and whose counters or world record cannot be read.
std::function<void(const std::string&)> WithRecords(const std::string& counters, const std::string& world)
{
    return [counters, world](const std::string& home) {
        std::vector<std::pair<std::string, std::string>> values = {{"textSlots", kSlots}};
        if (!counters.empty())
            values.emplace_back("counters", counters);
        if (!world.empty())
            values.emplace_back("world02", world);
        WriteText(StoreFile(home), StoreText(values));
    };
}

const StoreCase kStoreCases[] = {
    {"CountersInvalidJson", WithRecords(R"({"levelsFinished":)", ""), R"("levelsFinished":1,"levelsWon":1,)", true,
     "The saved record 'counters' cannot be read"},
    {"CountersAJsonArray", WithRecords("[1,2]", ""), R"("levelsFinished":1,"levelsWon":1,)", true,
     "The saved record 'counters' cannot be read"},
    {"CountersAMemberOfTheWrongKind",
     WithRecords(R"({"levelsFinished":"one","levelsWon":4,"levelsLost":2,"goalsScored":9,"credits":30,"taggedTotal":0,"levelPlayTime":0,"stagePlayTime":0})",
                 ""),
     R"("levelsFinished":1,"levelsWon":1,)", true, "The saved record 'counters' cannot be read"},
    {"WorldInvalidJson", WithRecords(kGoodCounters, R"({"id":2,"levels":)"), R"("levelsFinished":7,"levelsWon":5,)", true,
     "The saved record 'world02' cannot be read"},
    {"WorldAJsonArray", WithRecords(kGoodCounters, "[2]"), R"("levelsFinished":7,"levelsWon":5,)", true,
     "The saved record 'world02' cannot be read"},
    // Every record still reads: all are kept, the damaged file is kept aside.
    {"OneChangedByteInTheFile",
     [](const std::string& home) {
         std::string text = StoreText({{"counters", kGoodCounters}, {"textSlots", kSlots}});
         char& digit = text[text.size() - 2];
         digit = digit == '0' ? '1' : '0';
         WriteText(StoreFile(home), text);
     },
     R"("levelsFinished":7,"levelsWon":5,)", true, "The preferences file '",
     [](const std::string& home) { EXPECT_TRUE(fs::exists(StoreFile(home).string() + ".damaged.1")); }},
    {"NumbersOutOfRange",
     WithRecords(R"({"levelsFinished":2147483647,"levelsWon":4,"levelsLost":2,"goalsScored":9,"credits":99999999999999999999,"taggedTotal":0,"levelPlayTime":0,"stagePlayTime":0})",
                 ""),
     R"("levelsFinished":2147483647,"levelsWon":5,"levelsLost":2,"levelsLeft":0,"goalsScored":11,"credits":2147483647,)", true, ""},
    {"AStaleTemporaryFileOfAStoppedSave",
     [](const std::string& home) {
         WithRecords(kGoodCounters, "")(home);
         const fs::path stale = StoreFile(home).string() + ".Kq93xZ";
         WriteText(stale, std::string(1 << 20, 'x'));
         const timespec old[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
         ASSERT_EQ(0, utimensat(AT_FDCWD, stale.c_str(), old, 0));
     },
     R"("levelsFinished":7,"levelsWon":5,)", true, "",
     [](const std::string& home) { EXPECT_FALSE(fs::exists(StoreFile(home).string() + ".Kq93xZ")) << "removed at start-up"; }},
    // Stores that cannot be written: reported once with the path and the reason; play goes on.
    {"TheStoreFileIsAFolder", [](const std::string& home) { fs::create_directories(StoreFile(home) / "inside"); }, "", false,
     "Could not save the preferences to '"},
    {"TheDataFolderIsAFile", [](const std::string& home) { WriteText(fs::path(home) / "data/zelko", "a file"); }, "", false,
     "Could not save the preferences to '"},
};

INSTANTIATE_TEST_SUITE_P(Stores, SavedGameProcess, ::testing::ValuesIn(kStoreCases),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// Two players on one home, each winning a level of another world at the same time: the store
// keeps both wins, both world records and the other's counters.
TEST(SavedGameTwoPlayersProcess, TwoPlayersOnOneHomeBothKeepTheirWins)
{
    TemporaryFolder first("savedgamefirst");
    TemporaryFolder second("savedgamesecond");
    TemporaryFolder homeFolder("savedgameshared");
    LevelRunSupport::UseSharedLevelData(first, "Level-2-1", ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH);
    ASSERT_FALSE(HasFatalFailure());
    LevelRunSupport::UseSharedLevelData(second, "Level-3-1", ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_PATH);
    ASSERT_FALSE(HasFatalFailure());
    const std::string home = homeFolder.Path();
    WriteText(StoreFile(home), StoreText({{"counters", kGoodCounters}, {"textSlots", kSlots}}));

    ChildRun runs[2];
    std::thread other([&] { runs[1] = Play(second.Path(), home, "Level-3-1"); });
    runs[0] = Play(first.Path(), home, "Level-2-1");
    other.join();
    for (const ChildRun& run : runs)
    {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Count(run.output, "\nLevel won"), 1u) << run.output;
        EXPECT_EQ(ExceptionLines(run.output), 0u) << run.output;
    }
    std::ifstream in(StoreFile(home), std::ios::binary);
    const std::string store((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(StoredValue(store, "counters").find(R"("levelsFinished":8,"levelsWon":6,"levelsLost":2,)"), std::string::npos) << store;
    EXPECT_NE(StoredValue(store, "world02").find(R"("level00":{"levelNumber":1,"playerGoals":2,)"), std::string::npos) << store;
    EXPECT_NE(StoredValue(store, "world03").find(R"("level00":{"levelNumber":1,"playerGoals":2,)"), std::string::npos) << store;
    EXPECT_EQ(StoredValue(store, "textSlots"), kSlots) << store;
}
}
