// The two calls every GUI control makes in every event: measuring a one-line text through the
// managed style against the native measure called directly, and reading the event type through
// the managed event against the GUI state's filter called directly. Counters report the C-heap
// calls and the engine allocations kept per iteration: both paths allocate nothing.
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "bench/AllocationReport.h"
#include "bench/ScriptedEngineScope.h"

#include <benchmark/benchmark.h>

namespace
{
const char kLabel[] = "Start game";

// Reachable from the stack of main while the benchmarks run.
ZelkoEngine::GUIStyle* s_Style = nullptr;
ZelkoEngine::GUIContent* s_Content = nullptr;
ZelkoEngine::Event* s_Event = nullptr;

void BM_GUIStyleCalcSize_Ours(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Style->CalcSize(s_Content));
    counters.Report(state);
}
BENCHMARK(BM_GUIStyleCalcSize_Ours);

// ratio-target: GUIStyleCalcSize <= 1.5
void BM_GUIStyleCalcSize_Anchor(benchmark::State& state)
{
    const ::GUIStyle& style = *static_cast<const ::GUIStyle*>(s_Style->m_NativeStyle);
    ::GUIContent content;
    content.m_Text = UTF16String(kLabel, kMemTempAlloc);
    AllocationReport counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(style.CalcSize(content));
    counters.Report(state);
}
BENCHMARK(BM_GUIStyleCalcSize_Anchor);

void BM_GUIEventType_Ours(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Event->get_type());
    counters.Report(state);
}
BENCHMARK(BM_GUIEventType_Ours);

// ratio-target: GUIEventType <= 1.5
void BM_GUIEventType_Anchor(benchmark::State& state)
{
    const GUIState& gui = *GetGUIStateForDisplay(0);
    const InputEvent& record = *static_cast<const InputEvent*>(s_Event->m_Handle);
    AllocationReport counters;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        benchmark::DoNotOptimize(gui.GetEventType(record));
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIEventType_Anchor);
}

int main(int argc, char** argv)
{
    ScriptedEngineScope engine;
    if (!engine.started)
        return 1;
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
    content->Ctor(NewManagedString(kLabel, sizeof(kLabel) - 1));
    ZelkoEngine::Event::Internal_MakeMasterEventCurrent(0);
    ZelkoEngine::Event* event = ZelkoEngine::Event::s_MasterEvent;
    event->set_type(int32_t(ZelkoEngine::EventType::MouseDown));
    s_Style = style;
    s_Content = content;
    s_Event = event;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    s_Style = nullptr;
    s_Content = nullptr;
    s_Event = nullptr;
    benchmark::DoNotOptimize(style);
    benchmark::DoNotOptimize(content);
    return 0;
}
