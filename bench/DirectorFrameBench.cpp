// One director frame over many playing graphs of plain playables, evaluated as job graphs, against
// a plain recursive walk over the same trees that advances each node's clock and visits each input
// once.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Memory/MemoryManager.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

// ratio-target: DirectorFrame <= 2.0

namespace
{
constexpr int kGraphs = 200;
constexpr int kPlayablesPerGraph = 32;
constexpr float kFrameDelta = 1.0f / 60.0f;

class AnyOutput : public PlayableOutput
{
public:
    explicit AnyOutput(PlayableGraph* graph) : PlayableOutput(0, graph) {}
    int GetOutputKind(const Playable*) const override { return 0; }
    void OnSourceChanged() override {}
};

// The graphs of both sides: node i reads nodes 2i + 1 and 2i + 2, so every node has one consumer.
struct Scene
{
    std::vector<HPlayableGraph> graphs;
    std::vector<Playable*> roots;

    Scene()
    {
        DirectorManager& manager = GetDirectorManager();
        for (int g = 0; g < kGraphs; ++g)
        {
            PlayableGraph* graph = manager.CreateGraph("bench");
            std::vector<Playable*> nodes;
            for (int i = 0; i < kPlayablesPerGraph; ++i)
            {
                nodes.push_back(ZELKO_NEW(Playable, kMemDirector)(0));
                graph->AddPlayable(nodes.back());
            }
            for (int i = 1; i < kPlayablesPerGraph; ++i)
                Playable::Connect(nodes[i], nodes[(i - 1) / 2], -1, -1);
            AnyOutput* output = ZELKO_NEW(AnyOutput, kMemDirector)(graph);
            graph->AddOutput(output);
            output->SetSourcePlayable(nodes[0]);
            graph->SetTimeUpdateMode(1);
            graph->Play();
            graphs.push_back(graph->GetHandle());
            roots.push_back(nodes[0]);
        }
        manager.ProcessGraphOperations();
    }
    ~Scene()
    {
        for (const HPlayableGraph& graph : graphs)
            GetDirectorManager().DestroyGraph(graph);
        GetDirectorManager().ProcessGraphOperations();
    }

    static void Frame()
    {
        DirectorManager& manager = GetDirectorManager();
        manager.SampleTime(1.0f, kFrameDelta, kFrameDelta, DirectorAudioReading{false, 0, 0, 0});
        manager.RunPhase(kDirectorUpdate);
        manager.RunPhase(kDirectorAnimationBegin);
        manager.RunPhase(kDirectorAnimationEnd);
        manager.DeferredEvaluate();
        manager.LateUpdate();
        manager.RenderImage(true);
    }

    static void Walk(Playable* playable, double delta)
    {
        playable->AdvanceTime(delta);
        for (int i = 0; i < playable->GetInputCount(); ++i)
        {
            if (Playable* input = playable->GetInput(i))
                Walk(input, delta);
        }
    }
};

// Per frame once warm: the C heap calls (the job system's own records still grow now and then, one
// schedule a frame) and the engine blocks the frames kept, which the director's own state adds to
// only by an allocation.
void BM_DirectorFrame_Ours(benchmark::State& state)
{
    WaitForStartingThreads();
    Scene scene;
    Scene::Frame();
    Scene::Frame();
    const int64_t liveBefore = CountEngineLiveAllocations();
    StartCountingAllocations();
    for (auto _ : state)
        Scene::Frame();
    const double heap = double(StopCountingAllocations());
    state.counters["heap_allocations_per_frame"] = heap / double(state.iterations());
    state.counters["engine_blocks_kept"] = double(CountEngineLiveAllocations() - liveBefore);
    state.SetItemsProcessed(state.iterations() * kGraphs * kPlayablesPerGraph);
}
BENCHMARK(BM_DirectorFrame_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DirectorFrame_Anchor(benchmark::State& state)
{
    Scene scene;
    StartCountingAllocations();
    for (auto _ : state)
    {
        for (Playable* root : scene.roots)
            Scene::Walk(root, kFrameDelta);
        benchmark::ClobberMemory();
    }
    state.counters["heap_allocations_per_frame"] = double(StopCountingAllocations()) / double(state.iterations());
    state.counters["engine_blocks_kept"] = 0;
    state.SetItemsProcessed(state.iterations() * kGraphs * kPlayablesPerGraph);
}
BENCHMARK(BM_DirectorFrame_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
