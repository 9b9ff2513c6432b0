// The object model's hot queries beside their usual alternatives: the derives-from test on class
// records against a walk up the base chain and on objects against dynamic_cast, and resolving an
// instance ID through the instance-ID map against a standard unordered map hashing with the same
// integer hash (with mixed hits and misses); the unordered map with its own hash for reference.
#include <benchmark/benchmark.h>
#include "bench/EngineScope.h"
#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/OpenHashMap.h"

namespace
{
// Every class record of the registry, as component queries meet them.
std::vector<const RTTI*> AllTypes()
{
    std::vector<const RTTI*> types;
    for (int i = 0; i < GetRuntimeTypeTable().count; ++i)
        types.push_back(GetRuntimeTypeTable().types[i]);
    return types;
}

bool DerivesByBaseChain(const RTTI* type, const RTTI* base)
{
    for (; type != nullptr; type = type->base)
        if (type == base)
            return true;
    return false;
}

// ratio-target: TypeDerivesFrom <= 0.5
// The registry's test on class records against the walk up the base chain it replaces.
void BM_TypeDerivesFrom_Ours(benchmark::State& state)
{
    EngineScope engine;
    std::vector<const RTTI*> types = AllTypes();
    const RTTI* base = Zelko::Component::GetTypeStatic();
    for (auto _ : state)
    {
        int hits = 0;
        for (const RTTI* t : types)
            hits += RTTI::IsDerivedFrom(*t, *base) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(types.size()));
}

void BM_TypeDerivesFrom_Anchor(benchmark::State& state)
{
    EngineScope engine;
    std::vector<const RTTI*> types = AllTypes();
    const RTTI* base = Zelko::Component::GetTypeStatic();
    for (auto _ : state)
    {
        int hits = 0;
        for (const RTTI* t : types)
            hits += DerivesByBaseChain(t, base) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(types.size()));
}

// Objects of classes from two to five levels below Object, in a fixed shuffled order so that
// neither side is helped by a repeating pattern.
std::vector<Object*> MixedObjects()
{
    std::vector<Object*> objects;
    for (int i = 0; i < 16; ++i)
    {
        objects.push_back(CreateObject<GameObject>());
        objects.push_back(CreateObject<Transform>());
        objects.push_back(CreateObject<UI::RectTransform>());
        objects.push_back(CreateObject<MonoBehaviour>());
        objects.push_back(CreateObject<TextAsset>());
    }
    std::mt19937 random(7);
    std::shuffle(objects.begin(), objects.end(), random);
    return objects;
}

// ratio-target: DerivesFrom <= 1.0
// An object's class tested against a base class as engine code does it, against the language's
// own test on the same objects.
void BM_DerivesFrom_Ours(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Object*> objects = MixedObjects();
    for (auto _ : state)
    {
        int hits = 0;
        for (Object* o : objects)
        {
            benchmark::DoNotOptimize(o);
            hits += o->Is<Zelko::Component>() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
    for (Object* o : objects)
        DeleteObject(o);
}

void BM_DerivesFrom_Anchor(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Object*> objects = MixedObjects();
    for (auto _ : state)
    {
        int hits = 0;
        for (Object* o : objects)
        {
            benchmark::DoNotOptimize(o);
            hits += dynamic_cast<Zelko::Component*>(o) != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
    for (Object* o : objects)
        DeleteObject(o);
}

// Resolving instance IDs: `count` live game objects, plus one destroyed object for every four
// live ones (run-time IDs count down in steps of 2, so a destroyed object leaves a gap among the
// live IDs). The lookups visit every ID once in shuffled order, so one in five misses.
struct ResolveWorkload
{
    std::vector<Object*> live;
    std::vector<InstanceID> lookups;
};

void MakeResolveWorkload(int count, ResolveWorkload& w)
{
    const int total = count + count / 4;
    std::vector<Object*> destroyed;
    for (int i = 0; i < total; ++i)
    {
        Object* o = CreateObject<GameObject>();
        w.lookups.push_back(o->GetInstanceID());
        (i % 5 == 4 ? destroyed : w.live).push_back(o);
    }
    for (Object* o : destroyed)
        DeleteObject(o);
    std::mt19937 shuffle(20240611u);
    std::shuffle(w.lookups.begin(), w.lookups.end(), shuffle);
}

void DestroyResolveWorkload(ResolveWorkload& w)
{
    for (Object* o : w.live)
        DeleteObject(o);
}

// Resolves every ID of the workload per iteration through lookup; checks the hit count.
template<class Lookup>
void RunResolve(benchmark::State& state, int count, const ResolveWorkload& w, Lookup lookup)
{
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (InstanceID id : w.lookups)
        {
            Object* o = lookup(id);
            benchmark::DoNotOptimize(o);
            found += o != nullptr;
        }
    }
    if (found != count)
        state.SkipWithError("lookups found a wrong number of objects");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.lookups.size()));
}

void ResolveInInstanceIdMap(benchmark::State& state, int count)
{
    EngineScope engine;
    ResolveWorkload w;
    MakeResolveWorkload(count, w);
    RunResolve(state, count, w, [](InstanceID id) { return Object::IDToPointer(id); });
    DestroyResolveWorkload(w);
}

// The standard map with the engine's hash: its nodes keep each hash code (as for a slow hash),
// so walking a bucket compares stored codes instead of hashing every node's key again.
struct CachedEngineIntegerHash : OpenHashDefaultHash<InstanceID>
{
};
}
template<>
struct std::__is_fast_hash<CachedEngineIntegerHash> : std::false_type
{
};
namespace
{
// Hash: the map's hash function; the instance-ID map hashes with the engine's integer hash.
template<class Hash>
void ResolveInUnorderedMap(benchmark::State& state, int count)
{
    EngineScope engine;
    ResolveWorkload w;
    MakeResolveWorkload(count, w);
    std::unordered_map<InstanceID, Object*, Hash> map;
    map.reserve(size_t(count));
    for (Object* o : w.live)
        map[o->GetInstanceID()] = o;
    RunResolve(state, count, w, [&map](InstanceID id) {
        typename std::unordered_map<InstanceID, Object*, Hash>::const_iterator it = map.find(id);
        return it != map.end() ? it->second : nullptr;
    });
    DestroyResolveWorkload(w);
}

// The anchor computes the specified hash as the instance-ID map must; the standard map's identity
// hash of an integer skips that step and is reported beside the pair.
#define RESOLVE_PAIR(pair, count) \
    void BM_##pair##_Ours(benchmark::State& state) { ResolveInInstanceIdMap(state, count); } \
    void BM_##pair##_Anchor(benchmark::State& state) { ResolveInUnorderedMap<CachedEngineIntegerHash>(state, count); } \
    void BM_##pair##_StdHash(benchmark::State& state) { ResolveInUnorderedMap<std::hash<InstanceID>>(state, count); } \
    BENCHMARK(BM_##pair##_Ours); \
    BENCHMARK(BM_##pair##_Anchor); \
    BENCHMARK(BM_##pair##_StdHash)

constexpr int kObjectCount = 10000;

// The same table form with the instance-ID map's initial size, and grown from empty instead.
void ResolveInOpenHashMap(benchmark::State& state)
{
    OpenHashMap<InstanceID, void*> map(kMemHashMap);
    if (state.range(0) != 0)
        map.Resize(uint32_t(state.range(0)));
    std::vector<InstanceID> ids;
    for (int i = 0; i < kObjectCount; ++i)
    {
        ids.push_back(-12 - 2 * i);
        map.Insert(ids.back(), &ids);
    }
    for (auto _ : state)
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(map.Find(id)->second);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
}

BENCHMARK(BM_TypeDerivesFrom_Ours);
BENCHMARK(BM_TypeDerivesFrom_Anchor);
BENCHMARK(BM_DerivesFrom_Ours);
BENCHMARK(BM_DerivesFrom_Anchor);
// Object::IDToPointer through the instance-ID map against a presized standard unordered map with
// the same hash.
// ratio-target: InstanceIDResolve1K <= 1.0
RESOLVE_PAIR(InstanceIDResolve1K, 1000);
// ratio-target: InstanceIDResolve100K <= 1.0
RESOLVE_PAIR(InstanceIDResolve100K, 100000);
// ratio-target: InstanceIDResolve1M <= 1.0
RESOLVE_PAIR(InstanceIDResolve1M, 1000000);
BENCHMARK(ResolveInOpenHashMap)->Arg(262144)->Arg(0);
BENCHMARK_MAIN();
