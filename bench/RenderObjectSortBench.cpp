// The forward loop's object sort against the standard library's sort with the same comparator
// over the same 10,000 render-loop objects, each on a node of its own.
//
// RenderObjectSortOpaque: opaque objects of 16 materials at distances spread over two hundred
// units (the rough front-to-back buckets set), an eighth of them statically batched, two
// lightmaps, in the opaque order with the rough flag.
// RenderObjectSortTransparent: transparent objects of 16 materials at distinct spread distances,
// a few of them in sorting groups, in the transparent order.
// Each pass restores the unsorted objects outside the timing. Both sides are checked sorted, and
// one sort of ours is counted for heap allocations (the counter must read 0).
#include "AllocationCounter.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kObjects = 10000;
constexpr uint32_t kMaterials = 16;

uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

struct SortInput
{
    std::vector<RenderLoopObject> objects;
    std::vector<RenderNode> nodes;

    explicit SortInput(bool opaque)
    {
        uint32_t seed = opaque ? 0x2545F491u : 0x9E3779B9u;
        objects.resize(kObjects);
        nodes.resize(kObjects);
        for (size_t i = 0; i < kObjects; ++i)
        {
            const uint32_t r = NextRandom(seed);
            RenderNode& node = nodes[i];
            node.priority = uint16_t(r % 3);
            node.lightmapIndex = uint16_t(opaque ? (r >> 4) % 2 : 0xFFFF);
            node.meshHandle = (r >> 8) % 64;
            if (opaque && (r >> 16) % 8 == 0)
            {
                node.subMeshCount = 1;
                node.firstSubMesh = uint16_t((r >> 20) % 4);
            }
            RenderLoopObject& object = objects[i];
            std::memset(&object, 0, sizeof(object));
            object.nodeIndex = uint32_t(i);
            object.subShader = -1;
            object.renderQueue = uint16_t(opaque ? 2000 : 3000);
            object.batchingKey = ((NextRandom(seed) % kMaterials) + 1) << 20;
            object.instancingKey = 0;
            object.sortingGroup = !opaque && (r >> 24) % 16 == 0 ? 0x1000u * ((r >> 28) % 4) : 0xFFFFF000u;
            const float d = 1.0f + float(NextRandom(seed) % 199000) * 0.001f;
            object.sortDistance = -d * d;
            object.viewDepth = d;
        }
    }
};

const SortInput& GetInput(bool opaque)
{
    static const SortInput opaqueInput(true), transparentInput(false);
    return opaque ? opaqueInput : transparentInput;
}

template<class Order, class Sort>
void RunSort(benchmark::State& state, const SortInput& input, Sort sort, bool countAllocations)
{
    std::vector<RenderLoopObject> objects = input.objects;
    const Order order{objects.data(), input.nodes.data(), true};
    if (countAllocations)
    {
        StartCountingAllocations();
        sort(objects.data(), objects.data() + objects.size(), order);
        state.counters["heap allocations"] = benchmark::Counter(double(StopCountingAllocations()));
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(input.objects.begin(), input.objects.end(), objects.begin());
        state.ResumeTiming();
        sort(objects.data(), objects.data() + objects.size(), order);
        benchmark::DoNotOptimize(objects.data());
        benchmark::ClobberMemory();
    }
    if (!std::is_sorted(objects.begin(), objects.end(), order))
        state.SkipWithError("the objects are not in order");
    state.SetItemsProcessed(state.iterations() * int64_t(objects.size()));
}

auto StandardSort = [](RenderLoopObject* first, RenderLoopObject* last, const auto& order) { std::sort(first, last, order); };

void BM_RenderObjectSortOpaque_Ours(benchmark::State& state)
{
    const SortInput& input = GetInput(true);
    RunSort<ForwardOpaqueObjectOrder>(state, input, [&input](RenderLoopObject* first, RenderLoopObject* last, const ForwardOpaqueObjectOrder&) {
        SortRenderObjects(first, last, input.nodes.data(), true, true);
    }, true);
}

void BM_RenderObjectSortOpaque_Anchor(benchmark::State& state)
{
    RunSort<ForwardOpaqueObjectOrder>(state, GetInput(true), StandardSort, false);
}

void BM_RenderObjectSortTransparent_Ours(benchmark::State& state)
{
    const SortInput& input = GetInput(false);
    RunSort<ForwardTransparentObjectOrder>(
        state, input,
        [&input](RenderLoopObject* first, RenderLoopObject* last, const ForwardTransparentObjectOrder&) {
            SortRenderObjects(first, last, input.nodes.data(), false, true);
        },
        true);
}

void BM_RenderObjectSortTransparent_Anchor(benchmark::State& state)
{
    RunSort<ForwardTransparentObjectOrder>(state, GetInput(false), StandardSort, false);
}
}

BENCHMARK(BM_RenderObjectSortOpaque_Ours);
BENCHMARK(BM_RenderObjectSortOpaque_Anchor);
BENCHMARK(BM_RenderObjectSortTransparent_Ours);
BENCHMARK(BM_RenderObjectSortTransparent_Anchor);
// ratio-target: RenderObjectSortOpaque <= 1.1
// ratio-target: RenderObjectSortTransparent <= 1.1

BENCHMARK_MAIN();
