// The render-loop sort against the standard library's sort with the same comparators over the
// same entries, built from 10,000 render-loop objects whose keys are random (argument 0), drawn
// from 16 values (16) or all equal (1).
//
// RenderLoopSortDepth: depth-pass entries (key from each object's node, material and sort
// distance, then the material index) in the depth-entry order.
// RenderLoopSortMotionVectors: motion-vector pass entries (480-byte records moved by value) in
// the motion-vector order, which compares through each entry's index into the object list.
// Each pass restores the unsorted entries outside the timing. Both sides are checked sorted, and
// one sort of ours is counted for heap allocations (the counter must read 0).
#include "AllocationCounter.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kEntries = 10000;

uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The size and layout of the motion-vector pass's entries: material, shader, pass, pass index,
// object index, then the previous and current view-projections and the previous model matrix.
struct MotionVectorBenchEntry
{
    void* material;
    void* shader;
    void* pass;
    int32_t passIndex;
    int32_t objectIndex;
    Matrix4x4f matrices[7];
};

struct SortInput
{
    std::vector<RenderLoopObject> objects;
    std::vector<RenderNode> nodes;
    std::vector<DepthPassEntry> depth;
    std::vector<MotionVectorBenchEntry> motion;

    explicit SortInput(uint32_t distinct)
    {
        uint32_t seed = 0x9E3779B9u + distinct;
        auto key = [&] { return distinct == 0 ? NextRandom(seed) : NextRandom(seed) % distinct; };
        objects.resize(kEntries);
        nodes.resize(kEntries);
        for (size_t i = 0; i < kEntries; ++i)
        {
            const uint32_t k = key();
            RenderNode& node = nodes[i];
            node.meshHandle = k * 2654435761u;
            node.firstSubMesh = uint16_t(k % 3);
            node.priority = uint16_t(k % 5);
            RenderLoopObject& object = objects[i];
            std::memset(&object, 0, sizeof(object));
            object.nodeIndex = uint32_t(i);
            object.renderQueue = uint16_t(2000 + (k >> 8) % 3);
            object.sortingValue = int32_t((k >> 4) % 2);
            object.instancingKey = (k >> 12) % 7;
            object.batchingKey = k;
            object.sortDistance = -float(k % 100000) * 0.01f;
            object.SetMaterialIndex(int(k % 4));
        }
        // The entries come in an order of their own (the list order of the objects), so equal
        // keys do not arrive already sorted by material or index.
        std::vector<uint32_t> order(kEntries);
        for (size_t i = 0; i < kEntries; ++i)
            order[i] = uint32_t(i);
        for (size_t i = kEntries; i > 1; --i)
            std::swap(order[i - 1], order[NextRandom(seed) % i]);
        for (uint32_t i : order)
        {
            const RenderLoopObject& object = objects[i];
            const int material = object.GetMaterialIndex() + int(NextRandom(seed) % 2);
            depth.push_back(DepthPassEntry{MakeDrawSortKey(nodes[i], int32_t(object.batchingKey >> 20), object.sortDistance, 0),
                                           object.nodeIndex, 0, nullptr, material});
            MotionVectorBenchEntry entry;
            std::memset(&entry, 0, sizeof(entry));
            entry.objectIndex = int32_t(i);
            motion.push_back(entry);
        }
    }
};

const SortInput& GetInput(int64_t distinct)
{
    static const SortInput random(0), sixteen(16), equal(1);
    return distinct == 0 ? random : distinct == 16 ? sixteen : equal;
}

template<class Entry, class Order, class Sort>
void RunSort(benchmark::State& state, const std::vector<Entry>& input, const Order& order, Sort sort, bool countAllocations)
{
    std::vector<Entry> entries = input;
    if (countAllocations)
    {
        StartCountingAllocations();
        sort(entries.data(), entries.data() + entries.size(), order);
        state.counters["heap allocations"] = benchmark::Counter(double(StopCountingAllocations()));
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), entries.begin());
        state.ResumeTiming();
        sort(entries.data(), entries.data() + entries.size(), order);
        benchmark::DoNotOptimize(entries.data());
        benchmark::ClobberMemory();
    }
    if (!std::is_sorted(entries.begin(), entries.end(), order))
        state.SkipWithError("the entries are not in order");
    state.SetItemsProcessed(state.iterations() * int64_t(input.size()));
}

auto OurSort = [](auto* first, auto* last, const auto& order) { SortRenderLoopEntries(first, last, size_t(last - first), order); };
auto StandardSort = [](auto* first, auto* last, const auto& order) { std::sort(first, last, order); };

void BM_RenderLoopSortDepth_Ours(benchmark::State& state)
{
    RunSort(state, GetInput(state.range(0)).depth, DepthEntryOrder(), OurSort, true);
}

void BM_RenderLoopSortDepth_Anchor(benchmark::State& state)
{
    RunSort(state, GetInput(state.range(0)).depth, DepthEntryOrder(), StandardSort, false);
}

void BM_RenderLoopSortMotionVectors_Ours(benchmark::State& state)
{
    const SortInput& input = GetInput(state.range(0));
    RunSort(state, input.motion, MotionVectorEntryOrder{input.objects.data(), input.nodes.data()}, OurSort, true);
}

void BM_RenderLoopSortMotionVectors_Anchor(benchmark::State& state)
{
    const SortInput& input = GetInput(state.range(0));
    RunSort(state, input.motion, MotionVectorEntryOrder{input.objects.data(), input.nodes.data()}, StandardSort, false);
}
}

BENCHMARK(BM_RenderLoopSortDepth_Ours)->Arg(0)->Arg(16)->Arg(1);
BENCHMARK(BM_RenderLoopSortDepth_Anchor)->Arg(0)->Arg(16)->Arg(1);
BENCHMARK(BM_RenderLoopSortMotionVectors_Ours)->Arg(0)->Arg(16)->Arg(1);
BENCHMARK(BM_RenderLoopSortMotionVectors_Anchor)->Arg(0)->Arg(16)->Arg(1);
// ratio-target: RenderLoopSortDepth/0 <= 1.15
// ratio-target: RenderLoopSortDepth/16 <= 1.25
// ratio-target: RenderLoopSortDepth/1 <= 1.25
// ratio-target: RenderLoopSortMotionVectors/0 <= 1.15
// ratio-target: RenderLoopSortMotionVectors/16 <= 1.25
// ratio-target: RenderLoopSortMotionVectors/1 <= 1.25

BENCHMARK_MAIN();
