// The per-frame touch commit beside a copy of the same touch table: with every touch held still
// the commit walks the slots twice and snapshots them into the frame table, which should cost
// little more than copying the records.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"

// ratio-target: TouchCommit <= 4.0

namespace
{
// n touches down on a 1334 x 750 screen, committed once so every later commit finds them still.
void HoldTouches(ShellTouchSource& source, int count)
{
    ScreenManager::Instance().SetRenderingSize(1334, 750);
    ShellView& view = GetShellMainView();
    view.width = 667.0f;
    view.height = 375.0f;
    if (!IsLegacyTouchInputEnabled())
        InitPlatformInput();
    ResetInputFrame();
    for (int i = 0; i < count; ++i)
    {
        const ShellTouchSource::Batch& batch = source.Apply(i, kShellTouchBegan, float(i % 600), float(i % 300), 1, 0.0);
        UpdateTouchesFromEvent(batch.changed, batch.all);
    }
    ProcessTouchFrame();
}

void BM_TouchCommit_Ours(benchmark::State& state)
{
    ShellTouchSource source;
    HoldTouches(source, int(state.range(0)));
    for (auto _ : state)
    {
        ProcessTouchFrame();
        benchmark::DoNotOptimize(GetTouchCount());
    }
    source.Clear();
    ResetInputFrame();
}
BENCHMARK(BM_TouchCommit_Ours)->Arg(10)->Arg(128);

void BM_TouchCommit_Anchor(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    std::vector<Touch> table(count), frame(count);
    for (size_t i = 0; i < count; ++i)
        table[i].fingerId = int32_t(i);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table.data());
        memcpy(frame.data(), table.data(), count * sizeof(Touch));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TouchCommit_Anchor)->Arg(10)->Arg(128);
}

BENCHMARK_MAIN();
