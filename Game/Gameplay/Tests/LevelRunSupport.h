#pragma once
// One level scene of the repository's sources played by the headless player as a process: the
// sources are copied into a temporary folder with that level as the build's only scene (its
// required-names line checked, the launch screen off), the data is built there, and the player
// runs a number of frames with an input-events file in a home folder of its own. The data builder
// and the player both run as programs, so a test program needs no engine of its own. Afterwards the
// run holds the player's output, its exit status and the preferences store it left. The helpers
// raise gtest failures; callers check HasFatalFailure() after each step. Main thread.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Game/Tests/GameProcessSupport.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/SharedTestBuilds.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace LevelRunSupport
{
namespace fs = std::filesystem;
using GameProcess::ReadAll;
using GameProcess::StoredValue;

inline void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Runs the command through the shell with its output; the output is returned, the exit status
// must be 0.
inline void RunCommand(const std::string& command, std::string& output)
{
    FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << command << "\n" << output;
    ASSERT_EQ(WEXITSTATUS(status), 0) << command << "\n" << output;
}

// Copies assetsFolder into folder/Assets with the level as its first scene, followed only by the
// scenes named in also (each with its required-names line checked), lets edit change the copied
// sources (the Assets folder is its argument), and builds folder/Data from them with the builder
// program, beside a link to the player.
inline void BuildLevelData(const TemporaryFolder& folder, const std::string& level, const char* assetsFolder, const char* builderPath,
                           const char* playerPath, const std::vector<std::string>& also = {},
                           const std::function<void(const fs::path&)>& edit = {})
{
    const fs::path sources = fs::path(folder.Path()) / "Assets";
    fs::copy(assetsFolder, sources, fs::copy_options::recursive);
    std::vector<std::string> scenes{level};
    scenes.insert(scenes.end(), also.begin(), also.end());
    for (const fs::directory_entry& entry : fs::directory_iterator(sources / "Content/Scenes"))
        if (std::find(scenes.begin(), scenes.end(), entry.path().stem().string()) == scenes.end())
            fs::remove(entry.path());
    const std::string names = ReadAll(sources / "Content/RequiredNames.list");
    std::ofstream list(sources / "Content/Scenes.list");
    std::ofstream required(sources / "Content/RequiredNames.list");
    for (const std::string& scene : scenes)
    {
        list << "Scenes/" << scene << ".scene\n";
        const size_t line = names.find("\n" + scene + ": ");
        ASSERT_NE(line, std::string::npos) << scene;
        required << names.substr(line + 1, names.find('\n', line + 1) - line);
    }
    list.close();
    required.close();
    if (edit)
    {
        edit(sources);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    std::string built;
    RunCommand(SharedTestImageAssignment() + "'" + std::string(builderPath) + "' '" + sources.string() + "' '" + folder.PathOf("Data") + "'", built);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(symlink(playerPath, folder.PathOf("ZelkoPlayer").c_str()), 0);
}

namespace Detail
{
// The builds that cases share, by level and edit. They go when the program's tests are over,
// before the engine's memory is taken down at exit (which a static's own destructor would follow).
class SharedLevelBuilds : public ::testing::Environment
{
public:
    struct Build
    {
        std::unique_ptr<TemporaryFolder> folder;
        bool built = false;
    };
    static Build& Of(const std::string& key) { return s_Builds[key]; }
    void TearDown() override { s_Builds.clear(); }

private:
    inline static std::map<std::string, Build> s_Builds;
};
inline ::testing::Environment* const s_SharedLevelBuilds = ::testing::AddGlobalTestEnvironment(new SharedLevelBuilds);
}

// The Data folder of the level built by BuildLevelData (alone, with the edit that editName names,
// empty for none) made once per test program, the first time a case asks for it, in a folder of
// its own that lasts until the program's tests are over; the case's folder gets links to that Data and to the
// player, and its runs keep their homes in that folder. The cases that share a build must not
// change its sources or its Data (the player writes only into its home), so they pass in any
// order or alone. A failed build fails every case that asks for it.
inline void UseSharedLevelData(const TemporaryFolder& folder, const std::string& level, const char* assetsFolder, const char* builderPath,
                               const char* playerPath, const std::string& editName = std::string(),
                               const std::function<void(const fs::path&)>& edit = {})
{
    Detail::SharedLevelBuilds::Build& shared = Detail::SharedLevelBuilds::Of(level + "\n" + editName);
    if (shared.folder == nullptr)
    {
        shared.folder = std::make_unique<TemporaryFolder>("sharedlevel");
        BuildLevelData(*shared.folder, level, assetsFolder, builderPath, playerPath, {}, edit);
        shared.built = !::testing::Test::HasFatalFailure();
    }
    ASSERT_TRUE(shared.built) << "the shared build of " << level << (editName.empty() ? "" : " (" + editName + ")") << " failed";
    ASSERT_EQ(symlink(shared.folder->PathOf("Data").c_str(), folder.PathOf("Data").c_str()), 0);
    ASSERT_EQ(symlink(playerPath, folder.PathOf("ZelkoPlayer").c_str()), 0);
}

// The error lines logged after the player's first frame, whose lines name what the engine looks
// up and does not find yet.
inline size_t ErrorsAfterStartUp(const std::string& output)
{
    const std::string start = "Logged Error (frame ";
    size_t count = 0;
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1))
        count += output.compare(at + start.size(), 2, "1)") != 0 ? 1 : 0;
    return count;
}

struct PlayerRun
{
    std::string output;
    // The preferences file the run left, empty when it wrote none.
    std::string store;
};

// The scripts' random numbers of every run: with a fixed seed two runs of the same data and
// events play alike, so a recorded win or loss stays one.
constexpr int kRandomSeed = 1;

// Leaves the store of the folder's home holding these stored texts (key, value) before the
// player's first run there, as an earlier run that had saved them would have left it (the
// documents folder under the home's data folder).
inline void SeedStore(const TemporaryFolder& folder, const std::vector<std::pair<std::string, std::string>>& values)
{
    const fs::path documents = fs::path(folder.PathOf("home")) / "data/zelko";
    fs::create_directories(documents);
    // Texts without tabs, line breaks or backslashes need no escapes; the closing line counts the
    // values and holds the CRC-32 of everything before it.
    std::string text = "ZelkoPreferences 1\n";
    for (const auto& [key, value] : values)
        text += "s\t" + key + "\t" + value + "\n";
    char closing[32];
    snprintf(closing, sizeof(closing), "end\t%zu\t%08lx\n", values.size(),
             crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    std::ofstream(documents / "preferences.txt") << text << closing;
}

namespace Detail
{
// Runs the linked player in the folder with a home folder of its own (under the folder) and the
// arguments after the ones every run has; it must exit by itself with status 0. The store it
// left is read from that home.
inline void RunPlayerInHome(const TemporaryFolder& folder, const std::string& homeName, const std::string& arguments, PlayerRun& run)
{
    const std::string home = folder.PathOf(homeName);
    fs::create_directories(home);
    RunCommand("cd '" + folder.Path() + "' && " + OwnUserFolders(home) + " ./ZelkoPlayer " + arguments + " -no-frame-pacing -random-seed " +
                   std::to_string(kRandomSeed),
               run.output);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "preferences.txt")
            run.store = ReadAll(entry.path());
}
}

// Runs the linked player headless for the frames with the events file (a path inside the
// folder, or absolute); it must exit by itself with status 0. The run draws nothing (the null
// device, "-nographics"): the tests read its log and its store, which do not depend on drawing,
// and drawing a frame on Mesa costs about a hundred times its simulation. `drawn` runs it on
// OpenGL ES instead, for the runs that take a world's content through the renderer.
inline void RunPlayer(const TemporaryFolder& folder, const std::string& events, int frames, PlayerRun& run, bool drawn = false)
{
    Detail::RunPlayerInHome(folder, "home", std::string(drawn ? "" : "-nographics ") + "-frame-count " + std::to_string(frames) + " -input-events '" + events + "'",
                            run);
}

// Runs the linked player on OpenGL ES for the frames with the events file, in a home folder of its
// own beside the one RunPlayer uses (so the two runs of a folder do not share a store), and writes
// the one frame named as "<captures>/frame-NNNNN.png". A short drawn run takes a level's props,
// materials and lights through the renderer at the cost of a few dozen frames.
inline void RunPlayerDrawingOneFrame(const TemporaryFolder& folder, const std::string& events, int frames, int captured,
                                     const std::string& captures, PlayerRun& run)
{
    Detail::RunPlayerInHome(folder, "drawnhome",
                            "-frame-count " + std::to_string(frames) + " -input-events '" + events + "' -capture-frames '" + captures +
                                "' -capture-frame-list " + std::to_string(captured),
                            run);
}
}
