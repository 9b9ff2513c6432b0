// The marking phase of the collection of unused assets with the direct walks of the common
// classes against the same phase following every object's reference transfer (the general
// pointer-remap walk) over the same objects; the whole collection, whose other phases both sides
// share (the instance-ID map walk over 262,144 buckets dominates), reported without a target; and
// vertex welding against welding through a standard unordered map keyed by the three float bit
// patterns.
#include <benchmark/benchmark.h>
#include "bench/EngineScope.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjects.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Geometry/WeldVertices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kGameObjects = 2500;       // each with a transform, a behaviour, a mesh filter, a mesh renderer and a collider
constexpr int kComponents = 5;
constexpr int kSharedAssets = 8;         // meshes, materials and physic materials, each reached only through the components
constexpr int kKeptAssets = 12200;       // text assets kept by their hide flags
constexpr int kUnusedAssets = 300;       // deleted by every collection
constexpr int kCandidates = kGameObjects * (1 + kComponents) + 3 * kSharedAssets + kKeptAssets + kUnusedAssets;

template<class T>
T* MakeAsset()
{
    T* asset = CreateObject<T>();
    asset->SetIsPersistent(true);
    return asset;
}

// A scene of 27,500 objects: game objects in chains of ten under one another, each with a
// transform, a behaviour, a mesh filter and renderer and a box or mesh collider (every other one),
// the meshes and materials these share, text assets that are kept, and a few hundred that nothing
// uses.
class CollectionFixture
{
public:
    CollectionFixture()
    {
        m_NullConsole = fopen("/dev/null", "w");
        SetConsoleStream(m_NullConsole);
        for (int i = 0; i < kSharedAssets; ++i)
        {
            m_Meshes.push_back(MakeAsset<Mesh>());
            m_Materials.push_back(MakeAsset<Material>());
            m_PhysicMaterials.push_back(MakeAsset<PhysicMaterial>());
        }
        Transform* parent = nullptr;
        for (int i = 0; i < kGameObjects; ++i)
        {
            GameObject* gameObject = CreateObject<GameObject>();
            gameObject->Reset();
            AddComponentUnchecked(*gameObject, Transform::GetTypeStatic(), nullptr, nullptr, nullptr);
            AddComponentUnchecked(*gameObject, MonoBehaviour::GetTypeStatic(), nullptr, nullptr, nullptr);
            AddShownParts(*gameObject, i);
            // Prefab-like assets: persistent, so the collection walks them (scene objects it
            // skips outright); each chain is kept through its root's hide flag.
            gameObject->SetIsPersistent(true);
            for (int c = 0; c < gameObject->GetComponentCount(); ++c)
                gameObject->GetComponentAtIndex(c)->SetIsPersistent(true);
            if (i % 10 != 0 && parent != nullptr)
                gameObject->GetTransformPtr()->SetParent(parent);
            else
                gameObject->SetHideFlags(32);
            parent = gameObject->GetTransformPtr();
            m_Roots.push_back(gameObject);
        }
        for (int i = 0; i < kKeptAssets; ++i)
        {
            TextAsset* asset = MakeAsset<TextAsset>();
            asset->SetHideFlags(32);
            m_Kept.push_back(asset);
        }
    }
    ~CollectionFixture()
    {
        for (size_t i = m_Roots.size(); i-- > 0;)
            if (i % 10 == 0)
                DestroyObjectImmediately(m_Roots[i]);
        for (TextAsset* asset : m_Kept)
            DeleteObject(asset);
        for (int i = 0; i < kSharedAssets; ++i)
        {
            DeleteObject(m_Meshes[size_t(i)]);
            DeleteObject(m_Materials[size_t(i)]);
            DeleteObject(m_PhysicMaterials[size_t(i)]);
        }
        SetConsoleStream(nullptr);
        fclose(m_NullConsole);
    }
    static void AddUnused()
    {
        for (int i = 0; i < kUnusedAssets; ++i)
            MakeAsset<TextAsset>();
    }

private:
    void AddShownParts(GameObject& gameObject, int i)
    {
        const size_t shared = size_t(i % kSharedAssets);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(
            AddComponentUnchecked(gameObject, MeshRenderer::GetTypeStatic(), nullptr, nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(m_Materials[shared]->GetInstanceID(), 0);
        MeshFilter* filter = static_cast<MeshFilter*>(
            AddComponentUnchecked(gameObject, MeshFilter::GetTypeStatic(), nullptr, nullptr, nullptr));
        filter->SetSharedMesh(PPtr<Mesh>(m_Meshes[shared]->GetInstanceID()));
        const PPtr<PhysicMaterial> physicMaterial(m_PhysicMaterials[shared]->GetInstanceID());
        if (i % 2 == 0)
        {
            static_cast<BoxCollider*>(AddComponentUnchecked(gameObject, BoxCollider::GetTypeStatic(), nullptr, nullptr, nullptr))
                ->SetMaterial(physicMaterial);
        }
        else
        {
            MeshCollider* collider = static_cast<MeshCollider*>(
                AddComponentUnchecked(gameObject, MeshCollider::GetTypeStatic(), nullptr, nullptr, nullptr));
            collider->SetMaterial(physicMaterial);
            collider->SetSharedMesh(m_Meshes[shared]->GetInstanceID());
        }
    }

    FILE* m_NullConsole;
    std::vector<GameObject*> m_Roots;
    std::vector<TextAsset*> m_Kept;
    std::vector<Mesh*> m_Meshes;
    std::vector<Material*> m_Materials;
    std::vector<PhysicMaterial*> m_PhysicMaterials;
};

void RunCollections(benchmark::State& state, bool fastPaths)
{
    EngineScope engine;
    CollectionFixture fixture;
    for (auto _ : state)
    {
        state.PauseTiming();
        CollectionFixture::AddUnused();
        state.ResumeTiming();
        GarbageCollectSharedAssets(false, false, fastPaths);
    }
    fprintf(stderr, "loaded after: %zu\n", GetLoadedObjectCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kCandidates);
}

// The marking phase alone, as the collection itself times it: each collection prints its phase
// times to the console, which is read back here.
void RunMarkingPhases(benchmark::State& state, bool fastPaths)
{
    EngineScope engine;
    CollectionFixture fixture;
    char* text = nullptr;
    size_t size = 0;
    FILE* console = open_memstream(&text, &size);
    if (console == nullptr)
        return state.SkipWithError("no memory stream for the console");
    SetConsoleStream(console);
    size_t read = 0;
    for (auto _ : state)
    {
        CollectionFixture::AddUnused();
        GarbageCollectSharedAssets(false, false, fastPaths);
        fflush(console);
        const char* found = text != nullptr ? strstr(text + read, "MarkObjects: ") : nullptr;
        if (found == nullptr)
        {
            state.SkipWithError("the collection printed no marking time");
            break;
        }
        state.SetIterationTime(strtod(found + 13, nullptr) / 1000.0);
        read = size;
    }
    SetConsoleStream(nullptr);
    fclose(console);
    free(text);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCandidates);
}

// ratio-target: GarbageCollectMarking <= 0.5
void BM_GarbageCollectMarking_Ours(benchmark::State& state)
{
    RunMarkingPhases(state, true);
}

void BM_GarbageCollectMarking_Anchor(benchmark::State& state)
{
    RunMarkingPhases(state, false);
}

// The whole collection, reported without a target.
void BM_GarbageCollectSharedAssets_Ours(benchmark::State& state)
{
    RunCollections(state, true);
}

void BM_GarbageCollectSharedAssets_Anchor(benchmark::State& state)
{
    RunCollections(state, false);
}

// 100,000 positions, half of them repeats of the other half, in random order.
std::vector<Vector3f> WeldInput()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::vector<Vector3f> unique(50000);
    for (Vector3f& v : unique)
        v = Vector3f(coordinate(random), coordinate(random), coordinate(random));
    std::vector<Vector3f> positions(unique);
    positions.insert(positions.end(), unique.begin(), unique.end());
    std::shuffle(positions.begin(), positions.end(), random);
    return positions;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct BitsKey
{
    uint32_t x, y, z;
    bool operator==(const BitsKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct BitsKeyHash
{
    size_t operator()(const BitsKey& k) const { return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u); }
};

// ratio-target: WeldVertices <= 0.8
void BM_WeldVertices_Ours(benchmark::State& state)
{
    const std::vector<Vector3f> input = WeldInput();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    dynamic_array<int32_t> remap(kMemTempAlloc);
    for (auto _ : state)
    {
        state.PauseTiming();
        positions.assign(input.begin(), input.end());
        indices.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(WeldVertices(positions, indices, remap));
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void BM_WeldVertices_Anchor(benchmark::State& state)
{
    const std::vector<Vector3f> input = WeldInput();
    std::vector<Vector3f> positions;
    std::vector<int32_t> remap;
    for (auto _ : state)
    {
        state.PauseTiming();
        positions = input;
        state.ResumeTiming();
        std::unordered_map<BitsKey, int32_t, BitsKeyHash> seen;
        remap.resize(positions.size());
        size_t unique = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const Vector3f p = positions[i];
            // Bit patterns tell +0 from -0 apart: fold them first, as float equality would.
            const BitsKey key{Bits(p.x == 0.0f ? 0.0f : p.x), Bits(p.y == 0.0f ? 0.0f : p.y), Bits(p.z == 0.0f ? 0.0f : p.z)};
            auto inserted = seen.emplace(key, int32_t(unique));
            remap[i] = inserted.first->second;
            if (inserted.second)
                positions[unique++] = p;
        }
        positions.resize(unique);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
}

BENCHMARK(BM_GarbageCollectMarking_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarbageCollectMarking_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarbageCollectSharedAssets_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarbageCollectSharedAssets_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldVertices_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeldVertices_Anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
