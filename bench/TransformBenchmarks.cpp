// Transform storage beside plain heap nodes: world matrices of a wide tree and of a 10,000-deep
// chain (every node, and the chain's leaf alone) against a recursive walk over heap-allocated
// nodes that reuses each parent's matrix, change collection with a few changed transforms against
// a full scan of dirty flags, and hierarchy notifications of up to 124 nodes, which must not
// allocate.
#include <benchmark/benchmark.h>
#include "bench/EngineScope.h"
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "bench/AllocationCounter.h"

namespace
{
constexpr int kNodeCount = 10000;

Transform& NewTransform(Transform* parent)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->Reset();
    Transform& transform = *static_cast<Transform*>(AddComponentUnchecked(*gameObject, Transform::GetTypeStatic(), nullptr, nullptr, nullptr));
    if (parent != nullptr)
        transform.SetParent(parent, false);
    return transform;
}

void SetPose(Transform& transform, int i)
{
    transform.SetLocalPosition(Vector3f(0.01f * float(i % 7), 0.5f, -0.25f));
    transform.SetLocalRotation(Quaternionf(0.01f, 0.02f * float(i % 5), 0.0f, 1.0f));
    transform.SetLocalScale(Vector3f(1.0f, 1.0f + 0.0001f * float(i % 3), 1.0f));
}

// A wide tree (a root and 9,999 children) or a deep one (a chain of 10,000).
std::vector<Transform*> MakeTree(bool deep)
{
    std::vector<Transform*> nodes;
    nodes.push_back(&NewTransform(nullptr));
    nodes.back()->SetHierarchyCapacity(kNodeCount);
    SetPose(*nodes.back(), 0);
    // Each pose is set before the node has children, so setting up a chain marks no descendants.
    for (int i = 1; i < kNodeCount; ++i)
    {
        nodes.push_back(&NewTransform(deep ? nodes.back() : nodes.front()));
        SetPose(*nodes.back(), i);
    }
    return nodes;
}

void DestroyTree(std::vector<Transform*>& nodes)
{
    DestroyObjectImmediately(nodes.front()->GetGameObjectPtr());
}

// The usual alternative: every node a heap object with its local pose and children.
struct HeapNode
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    HeapNode* parent = nullptr;
    std::vector<std::unique_ptr<HeapNode> > children;
    Matrix4x4f world;
    bool dirty = false;
};

Matrix4x4f LocalMatrix(const HeapNode& node)
{
    Matrix4x4f m;
    m.SetTRS(node.position, node.rotation, node.scale);
    return m;
}

void ComputeWorldRecursive(HeapNode& node, const Matrix4x4f& parentWorld)
{
    MultiplyMatrices4x4(parentWorld, LocalMatrix(node), node.world);
    for (std::unique_ptr<HeapNode>& child : node.children)
        ComputeWorldRecursive(*child, node.world);
}

std::unique_ptr<HeapNode> MakeHeapTree(bool deep, std::vector<HeapNode*>& all)
{
    std::unique_ptr<HeapNode> root(new HeapNode());
    all.push_back(root.get());
    for (int i = 1; i < kNodeCount; ++i)
    {
        HeapNode* parent = deep ? all.back() : root.get();
        parent->children.emplace_back(new HeapNode());
        parent->children.back()->parent = parent;
        all.push_back(parent->children.back().get());
    }
    for (int i = 0; i < kNodeCount; ++i)
    {
        all[i]->position = Vector3f(0.01f * float(i % 7), 0.5f, -0.25f);
        all[i]->rotation = NormalizeSafeRotation(Quaternionf(0.01f, 0.02f * float(i % 5), 0.0f, 1.0f));
        all[i]->scale = Vector3f(1.0f, 1.0f + 0.0001f * float(i % 3), 1.0f);
    }
    return root;
}

// ---- World matrices ----

// ratio-target: WorldMatricesWide <= 1.5
// Engine code asks each transform for its own matrix; in a wide tree that walks one parent.
void BM_WorldMatricesWide_Ours(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Transform*> nodes = MakeTree(false);
    Matrix4x4f m;
    for (auto _ : state)
    {
        for (Transform* t : nodes)
        {
            t->GetLocalToWorldMatrix(m);
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeCount);
    DestroyTree(nodes);
}

// The chain's destructors would recurse 10,000 deep: every node is freed on its own.
void FreeHeapTree(std::unique_ptr<HeapNode>& root, std::vector<HeapNode*>& all)
{
    for (HeapNode* node : all)
        for (std::unique_ptr<HeapNode>& child : node->children)
            static_cast<void>(child.release());
    for (size_t i = 1; i < all.size(); ++i)
        delete all[i];
    root.reset();
}

// Every node's world matrix, each from its parent's.
void HeapWorldMatricesRecursive(benchmark::State& state, bool deep)
{
    std::vector<HeapNode*> all;
    std::unique_ptr<HeapNode> root = MakeHeapTree(deep, all);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (auto _ : state)
    {
        ComputeWorldRecursive(*root, identity);
        benchmark::DoNotOptimize(all.back()->world);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeCount);
    FreeHeapTree(root, all);
}

void BM_WorldMatricesWide_Anchor(benchmark::State& state) { HeapWorldMatricesRecursive(state, false); }

// ratio-target: WorldMatricesDeep <= 1.5
// Every node of the chain: asked one by one, each walks all its ancestors (10,000 x 5,000 steps),
// so the whole tree goes through the one-pass entry point, as a job over a hierarchy would.
void BM_WorldMatricesDeep_Ours(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Transform*> nodes = MakeTree(true);
    TransformAccess access = nodes.front()->GetTransformAccess();
    std::vector<Matrix4x4f> matrices(access.hierarchy->capacity);
    // The leaf through the per-node walk: the two must agree before either is timed.
    CalculateLocalToWorldMatrices(*access.hierarchy, matrices.data());
    Matrix4x4f leaf = nodes.back()->GetLocalToWorldMatrix();
    const Matrix4x4f& batched = matrices[nodes.back()->GetTransformAccess().index];
    bool agree = true;
    for (int i = 0; i < 16; ++i)
        agree = agree && std::fabs(batched.m_Data[i] - leaf.m_Data[i]) <= 1e-3f * std::fmax(1.0f, std::fabs(leaf.m_Data[i]));
    if (!agree)
        state.SkipWithError("the one-pass matrices differ from the per-node walk");
    for (auto _ : state)
    {
        access = nodes.front()->GetTransformAccess();
        CalculateLocalToWorldMatrices(*access.hierarchy, matrices.data());
        benchmark::DoNotOptimize(matrices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeCount);
    DestroyTree(nodes);
}

void BM_WorldMatricesDeep_Anchor(benchmark::State& state) { HeapWorldMatricesRecursive(state, true); }

// ratio-target: WorldMatrixDeepLeaf <= 1.0
// The leaf of the chain alone: one matrix through 10,000 ancestors.
void BM_WorldMatrixDeepLeaf_Ours(benchmark::State& state)
{
    EngineScope engine;
    std::vector<Transform*> nodes = MakeTree(true);
    Matrix4x4f m;
    for (auto _ : state)
    {
        nodes.back()->GetLocalToWorldMatrix(m);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DestroyTree(nodes);
}

// The leaf's matrix by multiplying the local matrices up the parent links.
void BM_WorldMatrixDeepLeaf_Anchor(benchmark::State& state)
{
    std::vector<HeapNode*> all;
    std::unique_ptr<HeapNode> root = MakeHeapTree(true, all);
    for (auto _ : state)
    {
        Matrix4x4f world = LocalMatrix(*all.back());
        for (HeapNode* node = all.back()->parent; node != nullptr; node = node->parent)
        {
            Matrix4x4f product;
            MultiplyMatrices4x4(LocalMatrix(*node), world, product);
            world = product;
        }
        benchmark::DoNotOptimize(world);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    FreeHeapTree(root, all);
}

// ---- Change collection: 100 trees of 100 transforms, 5 of them changed per round ----

constexpr int kTrees = 100;
constexpr int kChangedPerRound = 5;

// ratio-target: CollectFewChanged <= 0.5
// Items are the changed transforms found, the work both sides exist for.
void BM_CollectFewChanged_Ours(benchmark::State& state)
{
    EngineScope engine;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterSystem("BenchmarkTranslation", 1u << kTransformChangeTranslation);
    std::vector<Transform*> roots;
    std::vector<Transform*> all;
    for (int tree = 0; tree < kTrees; ++tree)
    {
        roots.push_back(&NewTransform(nullptr));
        roots.back()->SetHierarchyCapacity(kNodeCount / kTrees);
        all.push_back(roots.back());
        for (int i = 1; i < kNodeCount / kTrees; ++i)
            all.push_back(&NewTransform(roots.back()));
    }
    for (Transform* t : all)
    {
        TransformAccess access = t->GetTransformAccess();
        dispatch.SetSystemInterested(*access.hierarchy, access.index, system, true);
    }
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch.GetChangedTransforms(system, changed);
    float x = 0.0f;
    uint64_t found = 0;
    for (auto _ : state)
    {
        x += 1.0f;
        for (int i = 0; i < kChangedPerRound; ++i)
            all[(size_t(i) * 1999 + 7) % all.size()]->SetLocalPosition(Vector3f(x, 0, 0));
        found += dispatch.GetChangedTransforms(system, changed);
    }
    state.counters["found_per_round"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(found));
    dispatch.UnregisterSystem(system);
    for (Transform* root : roots)
        DestroyObjectImmediately(root->GetGameObjectPtr());
}

void BM_CollectFewChanged_Anchor(benchmark::State& state)
{
    std::vector<HeapNode*> all;
    std::vector<std::unique_ptr<HeapNode> > roots;
    for (int tree = 0; tree < kTrees; ++tree)
    {
        roots.emplace_back(new HeapNode());
        all.push_back(roots.back().get());
        for (int i = 1; i < kNodeCount / kTrees; ++i)
        {
            roots.back()->children.emplace_back(new HeapNode());
            all.push_back(roots.back()->children.back().get());
        }
    }
    std::vector<HeapNode*> changed;
    changed.reserve(all.size());
    float x = 0.0f;
    uint64_t found = 0;
    for (auto _ : state)
    {
        x += 1.0f;
        for (int i = 0; i < kChangedPerRound; ++i)
        {
            HeapNode& node = *all[(size_t(i) * 1999 + 7) % all.size()];
            node.position = Vector3f(x, 0, 0);
            node.dirty = true;
        }
        changed.clear();
        for (HeapNode* node : all)
            if (node->dirty)
            {
                node->dirty = false;
                changed.push_back(node);
            }
        found += changed.size();
    }
    state.counters["found_per_round"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(found));
}

// ---- Hierarchy notification scratch lists ----

const char* s_StackMark = nullptr;
bool s_ListOnStack = false;
uint64_t s_Notified = 0;

void RecordNotification(const TransformAccess* accesses, uint32_t count)
{
    const char* list = reinterpret_cast<const char*>(accesses);
    s_ListOnStack = list < s_StackMark && list > s_StackMark - 1024 * 1024;
    s_Notified += count;
}

void BM_NotifySubtree(benchmark::State& state)
{
    EngineScope engine;
    int nodes = int(state.range(0));
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    int32_t system = dispatch.RegisterSystem("BenchmarkParent", kHierarchyChangeParent, &RecordNotification);
    Transform& root = NewTransform(nullptr);
    root.SetHierarchyCapacity(uint32_t(nodes));
    for (int i = 1; i < nodes; ++i)
        NewTransform(&root);
    TransformAccess access = root.GetTransformAccess();
    for (int32_t slot = 0; slot != -1; slot = access.hierarchy->nextIndex[slot])
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, uint32_t(slot), system, true);
    char mark;
    s_StackMark = &mark;
    s_Notified = 0;
    StartCountingAllocations();
    for (auto _ : state)
        dispatch.NotifySubtree(*access.hierarchy, 0, kHierarchyChangeParent);
    uint64_t heapCalls = StopCountingAllocations();
    state.counters["heap_calls_per_round"] = double(heapCalls) / double(state.iterations());
    state.counters["scratch_on_stack"] = s_ListOnStack ? 1.0 : 0.0;
    state.counters["notified_per_round"] = double(s_Notified) / double(state.iterations());
    dispatch.UnregisterSystem(system);
    DestroyObjectImmediately(root.GetGameObjectPtr());
}
}

BENCHMARK(BM_WorldMatricesWide_Ours);
BENCHMARK(BM_WorldMatricesWide_Anchor);
BENCHMARK(BM_WorldMatricesDeep_Ours);
BENCHMARK(BM_WorldMatricesDeep_Anchor);
BENCHMARK(BM_WorldMatrixDeepLeaf_Ours);
BENCHMARK(BM_WorldMatrixDeepLeaf_Anchor);
BENCHMARK(BM_CollectFewChanged_Ours);
BENCHMARK(BM_CollectFewChanged_Anchor);
BENCHMARK(BM_NotifySubtree)->Arg(124)->Arg(200);
BENCHMARK_MAIN();
