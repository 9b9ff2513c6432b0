// The object model's hot queries beside their usual alternatives: the derives-from test by type
// index range against a walk up the base chain and against dynamic_cast, and resolving an instance
// ID through the instance-ID map against a standard unordered map.
#include <benchmark/benchmark.h>
#include "bench/EngineScope.h"
#include <unordered_map>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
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

void DerivesFromByRange(benchmark::State& state)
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

void DerivesFromByBaseChain(benchmark::State& state)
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

void DerivesFromByDynamicCast(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Object*> objects;
    for (int i = 0; i < 32; ++i)
    {
        objects.push_back(CreateObject<GameObject>());
        objects.push_back(CreateObject<Transform>());
    }
    for (auto _ : state)
    {
        int hits = 0;
        for (Object* o : objects)
            hits += dynamic_cast<Zelko::Component*>(o) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
    for (Object* o : objects)
        DeleteObject(o);
}

void DerivesFromByObjectTypeIndex(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Object*> objects;
    for (int i = 0; i < 32; ++i)
    {
        objects.push_back(CreateObject<GameObject>());
        objects.push_back(CreateObject<Transform>());
    }
    const RTTI& base = *Zelko::Component::GetTypeStatic();
    for (auto _ : state)
    {
        int hits = 0;
        for (Object* o : objects)
            hits += o->GetRuntimeTypeIndex() - base.typeIndex < base.subtreeCount ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
    for (Object* o : objects)
        DeleteObject(o);
}

constexpr int kObjectCount = 10000;

void ResolveInstanceIDInMap(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Object*> objects;
    std::vector<InstanceID> ids;
    for (int i = 0; i < kObjectCount; ++i)
    {
        objects.push_back(CreateObject<GameObject>());
        ids.push_back(objects.back()->GetInstanceID());
    }
    for (auto _ : state)
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(Object::IDToPointer(id));
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
    for (Object* o : objects)
        DeleteObject(o);
}

void ResolveInstanceIDInUnorderedMap(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Object*> objects;
    std::vector<InstanceID> ids;
    std::unordered_map<InstanceID, Object*> map;
    map.reserve(kObjectCount);
    for (int i = 0; i < kObjectCount; ++i)
    {
        objects.push_back(CreateObject<GameObject>());
        ids.push_back(objects.back()->GetInstanceID());
        map[ids.back()] = objects.back();
    }
    for (auto _ : state)
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(map.find(id)->second);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
    for (Object* o : objects)
        DeleteObject(o);
}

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

BENCHMARK(DerivesFromByRange);
BENCHMARK(DerivesFromByBaseChain);
BENCHMARK(DerivesFromByObjectTypeIndex);
BENCHMARK(DerivesFromByDynamicCast);
BENCHMARK(ResolveInstanceIDInMap);
BENCHMARK(ResolveInstanceIDInUnorderedMap);
BENCHMARK(ResolveInOpenHashMap)->Arg(262144)->Arg(0);
BENCHMARK_MAIN();
