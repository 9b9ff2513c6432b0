// The data builder on the repository's sources: a full build (nothing kept from an earlier one)
// against the limit the project sets for it, and a build where nothing changed.
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kRoot = fs::temp_directory_path() / "zelko-data-builder-bench";

bool Build()
{
    return BuildDataFolder(core::string(ZELKO_ASSETS_FOLDER), core::string((kRoot / "Data").c_str()));
}

void RemoveOutput()
{
    std::error_code ignored;
    fs::remove_all(kRoot, ignored);
}
}

// Each full build is timed alone, without the removal of the last one's output before it.
void TimeFullBuilds(benchmark::State& state)
{
    for (auto _ : state)
    {
        RemoveOutput();
        const auto started = std::chrono::steady_clock::now();
        if (!Build())
            state.SkipWithError("the build failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}

// A full build of the current data, reported without a target: the whole game's build has its
// own limit (SeventyLevelDataBuild in GameRunBench).
void BM_FullDataBuild(benchmark::State& state)
{
    TimeFullBuilds(state);
}
BENCHMARK(BM_FullDataBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

// A build where nothing changed reads and resolves every source but encodes and writes no file;
// against a full build. Both carry the same fixed cost of a build (the script manager's start,
// the class layouts), which is most of it with today's small data, so the target only says that
// an unchanged build never costs more.
// ratio-target: UnchangedDataBuild <= 1.0
void BM_UnchangedDataBuild_Ours(benchmark::State& state)
{
    RemoveOutput();
    if (!Build())
        state.SkipWithError("the build failed");
    for (auto _ : state)
        if (!Build())
            state.SkipWithError("the build failed");
}
BENCHMARK(BM_UnchangedDataBuild_Ours)->Unit(benchmark::kMillisecond);

void BM_UnchangedDataBuild_Anchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        RemoveOutput();
        state.ResumeTiming();
        if (!Build())
            state.SkipWithError("the build failed");
    }
}
BENCHMARK(BM_UnchangedDataBuild_Anchor)->Unit(benchmark::kMillisecond);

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
    RemoveOutput();
    CleanupEngine();
    StopScriptingRuntime();
    RuntimeCleanup();
    return 0;
}
