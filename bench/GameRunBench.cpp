// The game's content against the limits the project sets for it: the data builder on a copy of
// the sources grown to seventy levels (each a copy of the first), in full and again after one
// level changed, and the headless player running the first level for a minute of game time
// without frame pacing, on one core. Each anchor is its limit (manual time), so the ratio says how
// much of the limit is used: 30 s for the full build, 2 s for the build after one change, and a
// twentieth of the minute (20 times faster than real time) for the level.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kRoot = fs::temp_directory_path() / "zelko-game-run-bench";
constexpr int kWorlds = 7;
constexpr int kLevelsPerWorld = 10;
// The player's rate while no script sets one, and the frames before the level is in.
constexpr int kFramesPerSecond = 30;
constexpr int kLeadInFrames = 64;
constexpr double kLevelSeconds = 60.0;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The repository's sources with levels 1-2 to 7-10 added as copies of level 1-1, in the scene
// list and with the same required names.
bool WriteSeventyLevels(const fs::path& sources)
{
    std::error_code error;
    fs::remove_all(sources, error);
    fs::create_directories(sources.parent_path(), error);
    fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive, error);
    if (error)
        return false;
    const fs::path content = sources / "Content";
    const std::string names = ReadAll(content / "RequiredNames.list");
    const size_t line = names.find("\nLevel-1-1: ");
    if (line == std::string::npos)
        return false;
    const std::string required = names.substr(line + 10, names.find('\n', line + 1) - line - 10);
    std::ofstream list(content / "Scenes.list", std::ios::app);
    std::ofstream requiredList(content / "RequiredNames.list", std::ios::app);
    for (int world = 1; world <= kWorlds; ++world)
        for (int level = 1; level <= kLevelsPerWorld; ++level)
        {
            const std::string name = "Level-" + std::to_string(world) + "-" + std::to_string(level);
            if (name == "Level-1-1" || fs::exists(content / "Scenes" / (name + ".scene")))
                continue;
            fs::copy_file(content / "Scenes/Level-1-1.scene", content / "Scenes" / (name + ".scene"), error);
            list << "Scenes/" << name << ".scene\n";
            requiredList << name << required << "\n";
        }
    return !error;
}

bool Build(const fs::path& sources)
{
    return BuildDataFolder(core::string(sources.c_str()), core::string((kRoot / "out/Data").c_str()));
}

void ManualTime(benchmark::State& state, std::chrono::steady_clock::time_point started)
{
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}
}

// ratio-target: SeventyLevelDataBuild <= 1.0
void BM_SeventyLevelDataBuild_Ours(benchmark::State& state)
{
    const fs::path sources = kRoot / "Assets";
    if (!WriteSeventyLevels(sources))
        state.SkipWithError("the sources can't be written");
    for (auto _ : state)
    {
        std::error_code ignored;
        fs::remove_all(kRoot / "out", ignored);
        const auto started = std::chrono::steady_clock::now();
        if (!Build(sources))
            state.SkipWithError("the build failed");
        ManualTime(state, started);
    }
}
BENCHMARK(BM_SeventyLevelDataBuild_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SeventyLevelDataBuild_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(30.0);
}
BENCHMARK(BM_SeventyLevelDataBuild_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One level's ball sequence changes between two, so every build has one changed scene.
// ratio-target: OneSceneChangedDataBuild <= 1.0
void BM_OneSceneChangedDataBuild_Ours(benchmark::State& state)
{
    const fs::path sources = kRoot / "Assets";
    if (!WriteSeventyLevels(sources) || !Build(sources))
        state.SkipWithError("the first build failed");
    const fs::path scene = sources / "Content/Scenes/Level-4-5.scene";
    const std::string original = ReadAll(scene);
    std::string moved = original;
    const std::string from = "\"ballSequence\": [2, 0, 3, 1]";
    const size_t at = moved.find(from);
    if (at == std::string::npos)
        state.SkipWithError("the level's ball sequence is not the one the benchmark changes");
    else
        moved.replace(at, from.size(), "\"ballSequence\": [2, 0, 3, 0]");
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        std::ofstream(scene) << (flip ? moved : original);
        const auto started = std::chrono::steady_clock::now();
        if (!Build(sources))
            state.SkipWithError("the build failed");
        ManualTime(state, started);
    }
}
BENCHMARK(BM_OneSceneChangedDataBuild_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneSceneChangedDataBuild_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(2.0);
}
BENCHMARK(BM_OneSceneChangedDataBuild_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole process: start-up, the launch screen, the level's minute under a steady tilt, and
// shutting down; on the first core this process may use.
// ratio-target: HeadlessLevelMinute <= 1.0
void BM_HeadlessLevelMinute_Ours(benchmark::State& state)
{
    const fs::path place = kRoot / "player";
    std::error_code error;
    fs::remove_all(place, error);
    fs::create_directories(place / "home");
    fs::create_symlink(ZELKO_PLAYER_PATH, place / "ZelkoPlayer", error);
    fs::create_directory_symlink(fs::path(ZELKO_PLAYER_PATH).parent_path() / "Data", place / "Data", error);
    std::ofstream(place / "tilt.txt") << "1 tilt 0.45 0 -0.89\n";
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int core = 0;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        while (core < CPU_SETSIZE - 1 && !CPU_ISSET(core, &allowed))
            ++core;
    const std::string home = (place / "home").string();
    const std::string command = "cd '" + place.string() + "' && HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" + home +
                                "/config' taskset -c " + std::to_string(core) +
                                " ./ZelkoPlayer -nographics -no-frame-pacing -scene Level-1-1 -input-events tilt.txt -frame-count " +
                                std::to_string(kLeadInFrames + int(kLevelSeconds) * kFramesPerSecond) + " >/dev/null 2>&1 </dev/null";
    for (auto _ : state)
    {
        fs::remove_all(place / "home/data", error);
        const auto started = std::chrono::steady_clock::now();
        const int status = system(command.c_str());
        ManualTime(state, started);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the player failed");
    }
}
BENCHMARK(BM_HeadlessLevelMinute_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HeadlessLevelMinute_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(kLevelSeconds / 20.0);
}
BENCHMARK(BM_HeadlessLevelMinute_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RuntimeInitialize();
    const char* arguments[] = {argv[0]};
    if (!StartScriptingRuntime(ZELKO_ASSETS_FOLDER, ZELKO_ASSETS_FOLDER, 1, arguments))
        return 1;
    InitializeEngineNoGraphics();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(kRoot, ignored);
    CleanupEngine();
    StopScriptingRuntime();
    RuntimeCleanup();
    return 0;
}
