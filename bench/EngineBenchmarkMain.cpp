// The main of a benchmark program whose benchmarks need the engine: one engine for the whole run,
// because the benchmark library calls each function several times and the engine starts once per
// process.
#include "bench/EngineScope.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    EngineScope engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
