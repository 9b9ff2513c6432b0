// The engine's string, array and hash map beside the standard library (and a dense hash map)
// on their common paths.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>
#include <random>
#include <sparsehash/dense_hash_map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "bench/HeapLimits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/OpenHashMap.h"

namespace
{
const char kShortText[] = "m_LocalScale";
const char kLongText[] = "a text of forty bytes that lives on heap";

template<class String>
void StringAssign(benchmark::State& state, const char* text)
{
    String source(text);
    String target;
    for (auto _ : state)
    {
        target = source;
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

template<class String>
void StringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s;
        for (int i = 0; i < 128; ++i)
            s.append("chunk-8b", 8);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

// Appends into reserved room: the path without growth.
template<class String>
void StringAppendReserved(benchmark::State& state)
{
    String s;
    s.reserve(1024);
    for (auto _ : state)
    {
        s.clear();
        for (int i = 0; i < 128; ++i)
            s.append("chunk-8b", 8);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

template<class String>
void StringCompare(benchmark::State& state)
{
    String a(kLongText);
    String b(kLongText);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        bool equal = a == b;
        benchmark::DoNotOptimize(equal);
    }
}

template<class Array>
void ArrayPushBack(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        Array a;
        for (int i = 0; i < count; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Appends into reserved room: the path without growth.
template<class Array>
void ArrayPushBackReserved(benchmark::State& state)
{
    const int count = int(state.range(0));
    Array a;
    a.reserve(size_t(count));
    for (auto _ : state)
    {
        a.clear();
        for (int i = 0; i < count; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

std::vector<int32_t> MakeKeys(int count)
{
    std::vector<int32_t> keys(count);
    uint32_t x = 12345;
    for (int i = 0; i < count; ++i)
    {
        x = x * 1664525u + 1013904223u;
        keys[i] = int32_t(x >> 1);
    }
    return keys;
}

struct EngineMap
{
    OpenHashMap<int32_t, void*> map;
    void Insert(int32_t k) { map.Insert(k, nullptr); }
    bool Find(int32_t k) const { return map.Find(k) != map.end(); }
    void Erase(int32_t k) { map.Erase(k); }
};
struct StdMap
{
    std::unordered_map<int32_t, void*> map;
    void Insert(int32_t k) { map.emplace(k, nullptr); }
    bool Find(int32_t k) const { return map.find(k) != map.end(); }
    void Erase(int32_t k) { map.erase(k); }
};
template<class Hash>
struct DenseMapWith
{
    DenseMapWith()
    {
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
    google::dense_hash_map<int32_t, void*, Hash> map;
    void Insert(int32_t k) { map.insert(std::make_pair(k, nullptr)); }
    bool Find(int32_t k) const { return map.find(k) != map.end(); }
    void Erase(int32_t k) { map.erase(k); }
};
// The dense hash map with its own default hash, and with the hash the engine's table specifies
// (the honest anchor for a find: both hash the same way, so only the tables differ).
typedef DenseMapWith<std::hash<int32_t>> DenseMap;
typedef DenseMapWith<OpenHashDefaultHash<int32_t>> DenseMapEngineHash;

template<class Map>
void Fill(Map& m, const std::vector<int32_t>& keys)
{
    for (int32_t k : keys)
        m.Insert(k);
}

template<class Map>
void MapInsert(benchmark::State& state)
{
    std::vector<int32_t> keys = MakeKeys(int(state.range(0)));
    for (auto _ : state)
    {
        Map m;
        Fill(m, keys);
        benchmark::DoNotOptimize(&m);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// A find workload: `count` distinct keys from a fixed-seed generator (mixed in every bit, so no
// table is flattered by keys whose low bits never repeat) are inserted; the lookups visit every
// key once in shuffled order, and one lookup in five asks for a key that is absent.
struct FindWorkload
{
    std::vector<int32_t> inserted;
    std::vector<int32_t> lookups;
};

const FindWorkload& MakeFindWorkload(int count)
{
    static std::map<int, FindWorkload> cache;
    FindWorkload& w = cache[count];
    if (!w.inserted.empty())
        return w;
    const int misses = count / 4;
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> keys;
    uint64_t x = 0x9E3779B97F4A7C15ull;
    while (int(keys.size()) < count + misses)
    {
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        const int32_t key = int32_t(uint32_t((z ^ (z >> 31)) >> 32));
        // -1 and -2 are the dense map's empty and deleted markers.
        if (key != -1 && key != -2 && seen.insert(key).second)
            keys.push_back(key);
    }
    w.inserted.assign(keys.begin(), keys.begin() + count);
    w.lookups = keys;
    std::mt19937 shuffle(20240611u);
    std::shuffle(w.lookups.begin(), w.lookups.end(), shuffle);
    return w;
}

template<class Map>
void MapFind(benchmark::State& state, int count)
{
    const FindWorkload& w = MakeFindWorkload(count);
    Map m;
    Fill(m, w.inserted);
    int found = count;
    for (auto _ : state)
    {
        found = 0;
        for (int32_t k : w.lookups)
            found += m.Find(k);
        benchmark::DoNotOptimize(found);
    }
    if (found != count)
        state.SkipWithError("lookups found a wrong number of keys");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.lookups.size()));
}

template<class Map>
void MapEraseInsert(benchmark::State& state)
{
    std::vector<int32_t> keys = MakeKeys(int(state.range(0)));
    Map m;
    Fill(m, keys);
    for (auto _ : state)
    {
        for (int32_t k : keys)
            m.Erase(k);
        Fill(m, keys);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
}

void CoreStringAssignShort(benchmark::State& state) { StringAssign<core::string>(state, kShortText); }
void StdStringAssignShort(benchmark::State& state) { StringAssign<std::string>(state, kShortText); }
void CoreStringAssignLong(benchmark::State& state) { StringAssign<core::string>(state, kLongText); }
void StdStringAssignLong(benchmark::State& state) { StringAssign<std::string>(state, kLongText); }
BENCHMARK(CoreStringAssignShort);
BENCHMARK(StdStringAssignShort);
BENCHMARK(CoreStringAssignLong);
BENCHMARK(StdStringAssignLong);
BENCHMARK_TEMPLATE(StringAppend, core::string);
BENCHMARK_TEMPLATE(StringAppend, std::string);
BENCHMARK_TEMPLATE(StringAppendReserved, core::string);
BENCHMARK_TEMPLATE(StringAppendReserved, std::string);
BENCHMARK_TEMPLATE(StringCompare, core::string);
BENCHMARK_TEMPLATE(StringCompare, std::string);
BENCHMARK_TEMPLATE(ArrayPushBack, dynamic_array<int>)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(ArrayPushBack, std::vector<int>)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(ArrayPushBackReserved, dynamic_array<int>)->Arg(1000);
BENCHMARK_TEMPLATE(ArrayPushBackReserved, std::vector<int>)->Arg(1000);
BENCHMARK_TEMPLATE(MapInsert, EngineMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(MapInsert, StdMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(MapInsert, DenseMap)->Arg(1000)->Arg(100000);
// OpenHashMap find (integer keys, the engine's integer hash, which stored data and iteration
// orders depend on) against the dense hash map using that same hash, at three table sizes; the
// dense hash map with its default hash and the standard unordered map for reference.
#define FIND_PAIR(pair, count) \
    void BM_##pair##_Ours(benchmark::State& state) { MapFind<EngineMap>(state, count); } \
    void BM_##pair##_Anchor(benchmark::State& state) { MapFind<DenseMapEngineHash>(state, count); } \
    void BM_##pair##_DenseDefaultHash(benchmark::State& state) { MapFind<DenseMap>(state, count); } \
    BENCHMARK(BM_##pair##_DenseDefaultHash); \
    BENCHMARK(BM_##pair##_Ours); \
    BENCHMARK(BM_##pair##_Anchor)
// ratio-target: OpenHashFind1K <= 1.25
FIND_PAIR(OpenHashFind1K, 1000);
// ratio-target: OpenHashFind100K <= 1.25
FIND_PAIR(OpenHashFind100K, 100000);
// ratio-target: OpenHashFind1M <= 1.25
FIND_PAIR(OpenHashFind1M, 1000000);
void MapFindStd1K(benchmark::State& state) { MapFind<StdMap>(state, 1000); }
void MapFindStd100K(benchmark::State& state) { MapFind<StdMap>(state, 100000); }
BENCHMARK(MapFindStd1K);
BENCHMARK(MapFindStd100K);
BENCHMARK_TEMPLATE(MapEraseInsert, EngineMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(MapEraseInsert, StdMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(MapEraseInsert, DenseMap)->Arg(1000)->Arg(100000);

int main(int argc, char** argv)
{
    // Keep freed blocks in the heap: otherwise large tables are served by fresh mappings whose
    // page faults, not the containers, dominate, depending on which benchmark ran before.
    FixHeapLimits(1 << 30, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
