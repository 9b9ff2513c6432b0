// Hits of the device caches' lock-free map: GfxDoubleCache::Get over 64 vertex layouts (56-byte
// keys of 14 four-byte channels) against sparsehash's dense_hash_map::find over the same keys with
// the same hash (XXH32 with the caches' seed over the key bytes) and byte-wise equality, from one
// thread and from four at once (the map read-only). std::unordered_map::find with the same hash is
// reported beside them.
#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>
#include <cstring>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GfxDoubleCache.h"

// ratio-target: GfxDoubleCacheGet <= 1.3

namespace
{
struct Layout
{
    uint32_t channels[14];
};

struct LayoutEqual
{
    bool operator()(const Layout& a, const Layout& b) const { return memcmp(&a, &b, sizeof(Layout)) == 0; }
};

constexpr int kLayouts = 64;

std::vector<Layout> MakeLayouts()
{
    std::vector<Layout> layouts(kLayouts);
    for (int i = 0; i < kLayouts; ++i)
    {
        memset(&layouts[size_t(i)], 0, sizeof(Layout));
        for (int c = 0; c < 14; ++c)
            layouts[size_t(i)].channels[c] = (i >> (c % 6)) & 1 ? uint32_t(0x00040000 | (c << 8) | (i & 0xFF)) : 0;
    }
    return layouts;
}

const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts = MakeLayouts();
    return layouts;
}

int s_Values[kLayouts];

GfxDoubleCache<Layout, int*, GfxGenericHasher<Layout>, LayoutEqual>& Cache()
{
    static auto* cache = [] {
        auto* made = new GfxDoubleCache<Layout, int*, GfxGenericHasher<Layout>, LayoutEqual>();
        for (int i = 0; i < kLayouts; ++i)
            made->Get(Layouts()[size_t(i)], [i](const Layout&) { return &s_Values[i]; });
        return made;
    }();
    return *cache;
}

google::dense_hash_map<Layout, int*, GfxGenericHasher<Layout>, LayoutEqual>& DenseMap()
{
    static auto* map = [] {
        auto* made = new google::dense_hash_map<Layout, int*, GfxGenericHasher<Layout>, LayoutEqual>();
        Layout empty;
        memset(&empty, 0xFE, sizeof(empty));
        made->set_empty_key(empty);
        for (int i = 0; i < kLayouts; ++i)
            (*made)[Layouts()[size_t(i)]] = &s_Values[i];
        return made;
    }();
    return *map;
}

std::unordered_map<Layout, int*, GfxGenericHasher<Layout>, LayoutEqual>& StandardMap()
{
    static auto* map = [] {
        auto* made = new std::unordered_map<Layout, int*, GfxGenericHasher<Layout>, LayoutEqual>();
        for (int i = 0; i < kLayouts; ++i)
            (*made)[Layouts()[size_t(i)]] = &s_Values[i];
        return made;
    }();
    return *map;
}

void BM_GfxDoubleCacheGet_Ours(benchmark::State& state)
{
    auto& cache = Cache();
    const std::vector<Layout>& layouts = Layouts();
    for (auto _ : state)
        for (const Layout& layout : layouts)
        {
            // Through a copy: DoNotOptimize on the bucket's own value would store it back, and four
            // threads writing the shared table measure cache-line transfers the cache never makes.
            int* value = *cache.Get(layout, [](const Layout&) -> int* { return nullptr; });
            benchmark::DoNotOptimize(value);
        }
    state.SetItemsProcessed(state.iterations() * kLayouts);
}

void BM_GfxDoubleCacheGet_Anchor(benchmark::State& state)
{
    const auto& map = DenseMap();
    const std::vector<Layout>& layouts = Layouts();
    for (auto _ : state)
        for (const Layout& layout : layouts)
            benchmark::DoNotOptimize(map.find(layout)->second);
    state.SetItemsProcessed(state.iterations() * kLayouts);
}

void BM_GfxDoubleCacheGetStandardMap(benchmark::State& state)
{
    const auto& map = StandardMap();
    const std::vector<Layout>& layouts = Layouts();
    for (auto _ : state)
        for (const Layout& layout : layouts)
            benchmark::DoNotOptimize(map.find(layout)->second);
    state.SetItemsProcessed(state.iterations() * kLayouts);
}
}

BENCHMARK(BM_GfxDoubleCacheGet_Ours);
BENCHMARK(BM_GfxDoubleCacheGet_Anchor);
BENCHMARK(BM_GfxDoubleCacheGetStandardMap);
BENCHMARK(BM_GfxDoubleCacheGet_Ours)->Threads(4);
BENCHMARK(BM_GfxDoubleCacheGet_Anchor)->Threads(4);
BENCHMARK(BM_GfxDoubleCacheGetStandardMap)->Threads(4);
