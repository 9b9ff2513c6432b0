// The headless player run as a process on the game's own built Data folder (the build's, made
// from Assets/ as the run command makes it). Every level the scene list holds loads by name and
// runs 60 simulated seconds under a seeded random tilt: no error, assertion, warning or exception
// is logged from its load on, and its match holds a ball sequence whose every ball has its prefab,
// goals for both sides and actors all sorted into a side (the run goes on through the scenes the level leads to);
// the world's item stages run the same minute without an error or warning. Every level is won
// with its recorded input, to the ending on the game's last level. Two runs of a level with the
// same input and seed give the same state hash every frame and the same outcome, with or without
// graphics; another input gives another sequence. One test case per world, so the worlds run side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "Game/Names/GameNames.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace
{
// A minute of the level; the player runs 30 frames a second while no script sets a rate.
constexpr double kLevelSeconds = 60.0;
constexpr int kLevelFrames = 30 * 60 + 30;
// Frames the launch screen and the first scene take before the named scene is in.
constexpr int kLeadInFrames = 150;


std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The scenes of the build's scene list named "<kind>-<world>-<number>", in list order: the level
// prefix gives the world's levels, the item prefix its item stages.
std::vector<std::string> ScenesOfWorld(int world, const char* kind = GameNames::SceneNames::Entry3)
{
    std::vector<std::string> levels;
    const std::string prefix = std::string("Scenes/") + kind + "-" + std::to_string(world) + "-";
    for (const std::string& line : Lines(ReadAll(fs::path(ZELKO_ASSETS_FOLDER) / "Content/Scenes.list")))
        if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() + 6)
            levels.push_back(line.substr(7, line.size() - 7 - 6));
    return levels;
}

// A new lean of the device every half second, each axis uniform in [-0.6, 0.6], from the seed.
std::string RandomTilt(uint32_t seed, int frames)
{
    std::mt19937 random(seed);
    std::string events;
    for (int frame = 1; frame <= frames; frame += 15)
    {
        const double x = double(random()) / 4294967296.0 * 1.2 - 0.6;
        const double y = double(random()) / 4294967296.0 * 1.2 - 0.6;
        char line[96];
        snprintf(line, sizeof(line), "%d tilt %.4f %.4f -0.8\n", frame, x, y);
        events += line;
    }
    return events;
}

struct PlayerRun
{
    int exitStatus = -1;
    std::string output;
    std::vector<std::string> hashes; // "<frame> <scene> <hash>" a frame
};

// Runs the build's player on its Data folder, beside which it finds them, from a folder of its
// own (its preferences under a home there).
// mode: how the player shows the play (headless by default; a window's run names its video
// driver and options before and after the player's name: "<environment>|<options>").
PlayerRun RunLevel(const TemporaryFolder& folder, const std::string& level, const std::string& events, int frames,
                   const std::string& mode = "|-nographics -no-frame-pacing")
{
    PlayerRun run;
    const fs::path built = fs::path(ZELKO_PLAYER_PATH).parent_path();
    const fs::path place = fs::path(folder.Path()) / level;
    fs::create_directories(place / "home");
    std::error_code error;
    fs::create_symlink(ZELKO_PLAYER_PATH, place / "ZelkoPlayer", error);
    fs::create_directory_symlink(built / "Data", place / "Data", error);
    std::ofstream(place / "events.txt") << events;
    const std::string home = (place / "home").string();
    const ChildRun child = RunWithOwnUserFolders(place.string(), home,
                                                 mode.substr(0, mode.find('|')) + " ./ZelkoPlayer " + mode.substr(mode.find('|') + 1) +
                                                     " -random-seed 7 -play-trace -state-hash hashes.txt -scene '" + level + "' -frame-count " +
                                                     std::to_string(frames) + " -input-events events.txt");
    run.output = child.output;
    run.exitStatus = child.exitCode;
    run.hashes = Lines(ReadAll(place / "hashes.txt"));
    return run;
}

// The trace lines of the run from the level's load on ("Scene loaded: <level> ..." and after).
std::vector<std::string> TraceFromLevel(const PlayerRun& run, const std::string& level)
{
    std::vector<std::string> trace;
    bool in = false;
    for (const std::string& line : Lines(run.output))
    {
        in = in || line.rfind("Scene loaded: " + level + " ", 0) == 0;
        if (in && (line.rfind("Scene loaded: ", 0) == 0 || line.rfind("Match: ", 0) == 0 || line.rfind("Goal for ", 0) == 0 ||
                   line.rfind("Level ", 0) == 0 || line.rfind("Logged ", 0) == 0))
            trace.push_back(line);
    }
    return trace;
}

// The seconds of the engine's clock the run went on for from the level's first frame.
double SecondsFromLevel(const PlayerRun& run, const std::string& level)
{
    double first = -1.0;
    double last = -1.0;
    for (const std::string& line : run.hashes)
    {
        std::istringstream in(line);
        long long frame = 0;
        double seconds = 0.0;
        std::string scene;
        in >> frame >> seconds >> scene;
        if (first < 0.0 && scene == level)
            first = seconds;
        last = seconds;
    }
    return first < 0.0 ? 0.0 : last - first;
}

class ContentRunProcess : public ::testing::TestWithParam<int>
{
protected:
    TemporaryFolder m_Folder{"contentrun"};
};

// Plays the scene for the lead-in and a minute under a random tilt from the seed: the player ends
// by itself, the scene stays in for the whole minute and logs no error, assertion, warning or
// exception line from its load on. trace: the run's trace from the scene's load on.
void PlayAMinute(const TemporaryFolder& folder, const std::string& scene, uint32_t seed, std::vector<std::string>& trace)
{
    const PlayerRun run = RunLevel(folder, scene, RandomTilt(seed, kLeadInFrames + kLevelFrames), kLeadInFrames + kLevelFrames);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_GE(SecondsFromLevel(run, scene), kLevelSeconds) << "the scene came in too late for a whole minute\n" << run.output;
    trace = TraceFromLevel(run, scene);
    ASSERT_FALSE(trace.empty()) << "the scene was never loaded\n" << run.output;
    for (const std::string& line : trace)
        EXPECT_NE(line.rfind("Logged ", 0), 0u) << line;
}

TEST_P(ContentRunProcess, EveryLevelOfTheWorldRunsAMinuteUnderARandomTiltWithoutAnErrorOrWarningAndItsMatchIsComplete)
{
    const int world = GetParam();
    const std::vector<std::string> levels = ScenesOfWorld(world);
    if (levels.empty())
    {
        GTEST_SKIP() << "the scene list holds no level of world " << world;
    }
    uint32_t seed = 20260000u + uint32_t(world) * 100u;
    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        std::vector<std::string> trace;
        PlayAMinute(m_Folder, level, ++seed, trace);
        if (HasFatalFailure())
            return;
        int matches = 0;
        for (const std::string& line : trace)
        {
            int balls = 0, withoutPrefab = 0, actors = 0, actorsA = 0, actorsB = 0, goalsA = 0, goalsB = 0;
            if (matches == 0 &&
                sscanf(line.c_str(), "Match: %d balls (%d without a prefab), %d actors (%d on side A, %d on side B), %d goals for side A, %d for side B",
                       &balls, &withoutPrefab, &actors, &actorsA, &actorsB, &goalsA, &goalsB) == 7)
            {
                ++matches;
                EXPECT_GT(balls, 0) << line;
                EXPECT_EQ(withoutPrefab, 0) << "every ball of the sequence can be made: " << line;
                EXPECT_GT(goalsA, 0) << line;
                EXPECT_GT(goalsB, 0) << line;
                EXPECT_EQ(actorsA + actorsB, actors) << "every actor plays for a side: " << line;
                EXPECT_GT(actorsA, 0) << "each side has its actor: " << line;
                EXPECT_GT(actorsB, 0) << "each side has its actor: " << line;
            }
        }
        EXPECT_EQ(matches, 1) << "the level's match never started";
    }
}

// The frame a run of the level's recorded winning input must reach to see its outcome, from the
// file's first line ("# <level>: wins at frame <w>; played to frame <n> ..."); 0 when it has none.
int PlayedToFrame(const std::string& events, const std::string& level)
{
    int won = 0, playedTo = 0;
    const std::string format = "# " + level + ": wins at frame %d; played to frame %d";
    if (sscanf(events.c_str(), format.c_str(), &won, &playedTo) != 2)
        return 0;
    return playedTo;
}

// Every level of the world is won with its recorded input (Assets/Content/Inputs, one a level,
// starting at the level as "-scene" does), at the frame the input's first line names, with no
// goal for side B and no error, assertion, warning or exception line from the level's load on;
// the game's last level then loads the ending. The run stops a few frames after the outcome.
TEST_P(ContentRunProcess, EveryLevelOfTheWorldIsWonWithItsRecordedInputWithoutAnErrorOrWarning)
{
    const int world = GetParam();
    const std::vector<std::string> levels = ScenesOfWorld(world);
    if (levels.empty())
    {
        GTEST_SKIP() << "the scene list holds no level of world " << world;
    }
    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        const fs::path input = fs::path(ZELKO_ASSETS_FOLDER) / "Content/Inputs" / (level + ".win.events");
        const std::string events = ReadAll(input);
        ASSERT_FALSE(events.empty()) << "no recorded input " << input;
        const int playedTo = PlayedToFrame(events, level);
        ASSERT_GT(playedTo, kLeadInFrames) << "the input's first line names no frame: " << input;
        const PlayerRun run = RunLevel(m_Folder, level, events, playedTo + 5);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        const std::vector<std::string> trace = TraceFromLevel(run, level);
        ASSERT_FALSE(trace.empty()) << "the scene was never loaded\n" << run.output;
        bool won = false, ending = false;
        for (const std::string& line : trace)
        {
            EXPECT_NE(line.rfind("Logged ", 0), 0u) << line;
            EXPECT_NE(line.rfind("Goal for side B", 0), 0u) << line;
            EXPECT_NE(line.rfind("Level lost", 0), 0u) << line;
            won = won || line.rfind("Level won: ", 0) == 0;
            ending = ending || (won && line.rfind("Scene loaded: ", 0) == 0);
        }
        EXPECT_TRUE(won) << "the level was not won by frame " << playedTo << "\n" << run.output;
        if (level == "Level-7-10")
        {
            EXPECT_TRUE(ending) << "the ending did not load after the game's last level\n" << run.output;
        }
    }
}

// The item stages have no match: their ball drops on the board, finds the items it rolls over and
// may roll into the exit, whose popup then waits for a tap.
TEST_P(ContentRunProcess, EveryItemStageOfTheWorldRunsAMinuteUnderARandomTiltWithoutAnErrorOrWarning)
{
    const int world = GetParam();
    const std::vector<std::string> stages = ScenesOfWorld(world, GameNames::SceneNames::Entry4);
    if (stages.empty())
    {
        GTEST_SKIP() << "the scene list holds no item stage of world " << world;
    }
    uint32_t seed = 20270000u + uint32_t(world) * 100u;
    for (const std::string& stage : stages)
    {
        SCOPED_TRACE(stage);
        std::vector<std::string> trace;
        PlayAMinute(m_Folder, stage, ++seed, trace);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, ContentRunProcess, ::testing::Values(1, 2, 3, 4, 5, 6, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return "World" + std::to_string(info.param); });

class ReproducibleRunProcess : public ::testing::Test
{
protected:
    // Two runs of world 1's first level for frames frames under one tilt, each in a folder of its
    // own (nothing of the first run's store carries over), the second shown as secondMode says;
    // both end well and the first plays at least minSeconds of the level.
    void RunTwice(int frames, const std::string& secondMode, double minSeconds)
    {
        const std::vector<std::string> levels = ScenesOfWorld(1);
        ASSERT_FALSE(levels.empty());
        m_Level = levels.front();
        m_Events = RandomTilt(11, frames);
        m_First = RunLevel(m_Folder, m_Level, m_Events, frames);
        TemporaryFolder other("reproducible");
        m_Second = RunLevel(other, m_Level, m_Events, frames, secondMode);
        ASSERT_EQ(m_First.exitStatus, 0) << m_First.output;
        ASSERT_EQ(m_Second.exitStatus, 0) << m_Second.output;
        ASSERT_GE(m_First.hashes.size(), size_t(frames));
        ASSERT_GE(SecondsFromLevel(m_First, m_Level), minSeconds) << m_First.output;
    }

    // The two runs' state hashes line by line.
    void ExpectHashesAlike() const
    {
        for (size_t i = 0; i < m_First.hashes.size() && i < m_Second.hashes.size(); ++i)
            ASSERT_EQ(m_First.hashes[i], m_Second.hashes[i]) << "the runs part at line " << i + 1;
        EXPECT_EQ(m_First.hashes.size(), m_Second.hashes.size());
    }

    TemporaryFolder m_Folder{"reproducible"};
    std::string m_Level;
    std::string m_Events;
    PlayerRun m_First;
    PlayerRun m_Second;
};

// The outcome lines of a run: the goals and the level's end, frame numbers included.
std::vector<std::string> Outcome(const PlayerRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines(run.output))
        if (line.rfind("Goal for ", 0) == 0 || line.rfind("Level won", 0) == 0 || line.rfind("Level lost", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST_F(ReproducibleRunProcess, TwoRunsOfALevelWithTheSameInputHashAlikeEveryFrameAndAnotherInputDoesNot)
{
    constexpr int kFrames = kLeadInFrames + 900;
    ASSERT_NO_FATAL_FAILURE(RunTwice(kFrames, "|-nographics -no-frame-pacing", 20.0));
    const PlayerRun& first = m_First;
    EXPECT_EQ(Outcome(first), Outcome(m_Second));
    ASSERT_NO_FATAL_FAILURE(ExpectHashesAlike());

    // The hash follows the play: the level's frames are not all alike, and another lean of the
    // device gives other frames.
    size_t changes = 0;
    for (size_t i = 1; i < first.hashes.size(); ++i)
        changes += first.hashes[i].substr(first.hashes[i].rfind(' ')) != first.hashes[i - 1].substr(first.hashes[i - 1].rfind(' ')) ? 1 : 0;
    EXPECT_GT(changes, 100u);
    TemporaryFolder third("reproducible");
    const PlayerRun otherTilt = RunLevel(third, m_Level, RandomTilt(12, kFrames), kFrames);
    ASSERT_EQ(otherTilt.exitStatus, 0) << otherTilt.output;
    EXPECT_NE(first.hashes, otherTilt.hashes);
}

// The state does not depend on the device: a run on the null device hashes alike the same run
// drawn headless through OpenGL ES, every frame from the first scene into the level, because
// both make the same objects (the built-in textures among them) under the same instance IDs.
TEST_F(ReproducibleRunProcess, ARunWithoutGraphicsHashesAlikeTheDrawnRunEveryFrame)
{
    // The first run on the null device, the second drawn, tracing what the animation writes.
    ASSERT_NO_FATAL_FAILURE(RunTwice(kLeadInFrames + 30, "|-no-frame-pacing -animation-trace", 0.5));
    ExpectHashesAlike();

    // "animation <frame> <position> <rotation> <path>": the actors' bodies bob from frame to frame.
    std::set<std::string> bodyPoses;
    size_t bodyLines = 0;
    for (const std::string& line : Lines(m_Second.output))
    {
        const std::string path = "ActorA/Actor/Body";
        if (line.rfind("animation ", 0) != 0 || line.size() < path.size() || line.compare(line.size() - path.size(), path.size(), path) != 0)
            continue;
        ++bodyLines;
        std::istringstream fields(line.substr(10));
        long long frame = 0;
        float values[7] = {};
        ASSERT_TRUE(fields >> frame >> values[0] >> values[1] >> values[2] >> values[3] >> values[4] >> values[5] >> values[6]) << line;
        bodyPoses.insert(line.substr(line.find(' ', 10)));
    }
    EXPECT_GE(bodyLines, 20u) << m_Second.output;
    EXPECT_GE(bodyPoses.size(), 10u) << m_Second.output;
    EXPECT_EQ(m_First.output.find("\nanimation "), std::string::npos) << "only the traced run prints the lines";
}

// A windowed run (SDL's offscreen driver, in real time) takes the event file's tilt as a headless
// run does: the recorded input that wins the level headless wins it in the window too, its goals
// all for side A. The window's keys and controllers only add to that tilt.
TEST(WindowedRunProcess, TheRecordedTiltWinsAWindowedRunAsItWinsAHeadlessOne)
{
    TemporaryFolder folder("windowedrun");
    const std::string level = "Level-2-1";
    const std::string events = ReadAll(fs::path(ZELKO_ASSETS_FOLDER) / "Content/Inputs" / (level + ".win.events"));
    const int playedTo = PlayedToFrame(events, level);
    ASSERT_GT(playedTo, kLeadInFrames);
    // Under SDL the sanitizers' leak check stays off (its libraries keep what they allocate).
    const PlayerRun run = RunLevel(folder, level, events, playedTo + 60,
                                   "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"|"
                                   "-window -nographics");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> trace = TraceFromLevel(run, level);
    bool won = false;
    for (const std::string& line : trace)
    {
        EXPECT_NE(line.rfind("Goal for side B", 0), 0u) << line;
        won = won || line.rfind("Level won: 2-0", 0) == 0;
    }
    EXPECT_TRUE(won) << run.output;
}
}
