// The data builder on the repository's sources: a full build (nothing kept from an earlier one)
// against the limit the project sets for it, and a build where nothing changed.
#include <benchmark/benchmark.h>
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

// The limit is two seconds for a full build of the current data; the anchor is that limit.
// ratio-target: FullDataBuild <= 1.0
void BM_FullDataBuild_Ours(benchmark::State& state)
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
BENCHMARK(BM_FullDataBuild_Ours)->Unit(benchmark::kMillisecond);

void BM_FullDataBuild_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(2.0);
}
BENCHMARK(BM_FullDataBuild_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond);

// A build where nothing changed reads and resolves every source but makes no file; against a
// full build.
// ratio-target: UnchangedDataBuild <= 0.8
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
    BM_FullDataBuild_Ours(state);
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
