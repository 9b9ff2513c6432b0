#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueueCheck.h"
#include "Runtime/Camera/RenderNodeReferences.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/ReferenceTally.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>

namespace
{
// A thread takes a block whole, the main thread among them: large blocks leave the workers idle
// while the slowest thread finishes its own, and each node's renderer and record lines come from
// other processors' caches. A preparation is cut into blocks of about 128 nodes, up to a cap, so
// the threads end within a small block of each other.
// Tuned on bench/SceneCullingBench.cpp (RenderNodePreparation).
constexpr int32_t kNodesPerPreparationBlock = 128;
constexpr int kMaxPreparationBlocks = 64;

// The blocks of a preparation of count nodes: one without workers, else one per 128 nodes (at
// least one, at most the cap).
int PreparationBlockCount(int32_t count)
{
    if (GetJobQueueThreadCount() == 0)
        return 1;
    return int(std::clamp<int32_t>((count + kNodesPerPreparationBlock - 1) / kNodesPerPreparationBlock, 1, kMaxPreparationBlocks));
}

struct RunCleanup
{
    RenderNodeCleanupCallback perNode;
    RenderNodeRunCallback run;
};
constexpr int kMaxRunCleanups = 8;
RunCleanup s_RunCleanups[kMaxRunCleanups];

RenderNodeRunCallback FindRunCleanup(RenderNodeCleanupCallback perNode)
{
    for (const RunCleanup& entry : s_RunCleanups)
        if (entry.perNode == perNode)
            return entry.run;
    return nullptr;
}

// The cleanup of nodes[begin .. end), which share the cleanup callback perNode.
void CleanUpRun(RenderNode* nodes, int32_t begin, int32_t end, RenderNodeCleanupCallback perNode)
{
    if (RenderNodeRunCallback run = FindRunCleanup(perNode))
    {
        run(nodes, begin, end);
        return;
    }
    for (int32_t i = begin; i < end; ++i)
        perNode(nodes, i);
}
}

// One preparation: written by the main thread before the jobs, then each block job writes its
// own block and its part of the node array; the main thread reads it again after the fence.
struct RenderNodePreparationContext
{
    RenderNodeQueue* queue = nullptr;
    RenderNodeSourceNodes sources;
    IndexList visible[kVisibleListCount];
    uint32_t flags = 0;
    int32_t nodeCountBefore = 0;
    int32_t visibleCount = 0;
    const void* sceneData = nullptr;
    // What the renderers sample probes with; the preparing context of every thread that fills.
    RenderNodeProbeContext probes;
    void* typeUserData[RenderNodePrepareCallbacks::kTableSize] = {};
    JobFence fence;
    RenderNodeQueueBuilder::JobBlock blocks[kMaxPreparationBlocks];
    // Each block's allocator on a cache line of its own: a block bumps its allocator for every
    // node it prepares, and two allocators on one line would pass that line between their
    // threads node by node. Made by the block's job, which takes the allocator's first page off
    // the scheduling thread.
    struct alignas(64) BlockAllocator
    {
        std::optional<PagedLinearAllocator> allocator;
    };
    BlockAllocator allocators[kMaxPreparationBlocks];
    int32_t blockCount = 0;
};

namespace
{
// A renderer is looked up this many nodes ahead of its fill, and its type's warm callback (a
// type's hook to touch what its fill will read) runs half as many ahead.
constexpr int32_t kFetchRendererAhead = 8;
constexpr int32_t kWarmRendererAhead = 4;

// Walks a run of the concatenated visible lists in order: the scene node of each index.
struct VisibleCursor
{
    const RenderNodePreparationContext& context;
    int32_t kind = 0;
    int32_t kindStart = 0;

    const SceneNode& At(int32_t index)
    {
        while (index - kindStart >= context.visible[kind].size)
            kindStart += context.visible[kind++].size;
        return context.sources.nodes[kind][context.visible[kind].indices[index - kindStart]];
    }
};

// The node's LOD fade for the camera: its renderer's share of its group's active levels.
float RenderNodeLODFade(const RenderNodePreparationContext& context, const SceneNode& node)
{
    const uint32_t group = node.flags & SceneNode::kLODGroupIndexMask;
    if (group == 0 || node.lodCollection >= context.sources.lodSetCount)
        return 0.0f;
    const CullingLODDataSet& set = context.sources.lodSets[node.lodCollection];
    if (set.lodFades == nullptr || int32_t(group) >= set.groupCount)
        return 0.0f;
    return ComputeLODCrossFade(node.lodMask, set.activeLODMasks[group], set.lodFades[group]);
}

// A renderer between its lookup and its fill, with its type's callbacks once it is warmed.
struct AheadRenderer
{
    BaseRenderer* renderer;
    const RenderNodePrepareCallbacks* callbacks;
    float lodFade;
};
static_assert((kFetchRendererAhead & (kFetchRendererAhead - 1)) == 0 && kWarmRendererAhead < kFetchRendererAhead,
              "the renderers ahead live in a ring indexed by the low bits of the visible index");

// The callbacks of a renderer type, looked up again only when the type changes: consecutive
// renderers are mostly of one type.
struct CallbacksOfType
{
    uint32_t type = ~0u;
    const RenderNodePrepareCallbacks* callbacks = nullptr;

    const RenderNodePrepareCallbacks* Of(const BaseRenderer& renderer)
    {
        const uint32_t of = uint32_t(renderer.GetRendererType());
        if (of != type)
        {
            type = of;
            callbacks = &GetRenderNodePrepareCallbacks(of);
        }
        return callbacks;
    }
};

// The references a type's borrowing job callback left to its nodes nodes[begin .. end).
void TakeRunReferences(const RenderNodePrepareCallbacks* callbacks, RenderNode* nodes, int32_t begin, int32_t end)
{
    if (callbacks != nullptr && callbacks->takeReferences != nullptr && begin < end)
        callbacks->takeReferences(nodes, begin, end);
}

// Prepares the block's run of the concatenated visible lists with each type's job callback (its
// borrowing one where it has one: the block takes the references of each run of nodes one type
// made before it ends). Each renderer is looked up once, when its fetch starts, and waits in a
// ring for its warm and its fill. The counts live in locals while the block runs: blocks of other
// jobs share cache lines with it.
void PrepareBlock(void* userData, unsigned blockIndex)
{
    RenderNodePreparationContext& context = *static_cast<RenderNodePreparationContext*>(userData);
    RenderNodeQueueBuilder::JobBlock& block = context.blocks[blockIndex];
    RenderNode* const nodes = block.nodes;
    PagedLinearAllocator& allocator = context.allocators[blockIndex].allocator.emplace(&context.queue->GetPageAllocator());
    block.allocator = &allocator;
    const RenderNodeProbeContextScope probeScope(&context.probes);
    int32_t written = 0;
    const int32_t start = block.start;
    const int32_t end = start + block.count;
    constexpr int32_t kRingMask = kFetchRendererAhead - 1;
    AheadRenderer ahead[kFetchRendererAhead];
    VisibleCursor fetch{context};
    CallbacksOfType types;
    auto startFetch = [&](int32_t i) {
        const SceneNode& node = fetch.At(i);
        ahead[i & kRingMask].renderer = node.renderer;
        ahead[i & kRingMask].lodFade = RenderNodeLODFade(context, node);
    };
    auto warm = [&](int32_t i) {
        AheadRenderer& entry = ahead[i & kRingMask];
        entry.callbacks = types.Of(*entry.renderer);
        if (RenderNodePrepareCallbacks::WarmCallback warmCallback = entry.callbacks->warm)
            warmCallback(*entry.renderer);
    };
    for (int32_t i = start; i < std::min(start + kFetchRendererAhead, end); ++i)
        startFetch(i);
    for (int32_t i = start; i < std::min(start + kWarmRendererAhead, end); ++i)
        warm(i);
    bool mixedCleanup = false;
    void* cleanup = nullptr;
    // The nodes made by the callbacks of one type since runStart.
    const RenderNodePrepareCallbacks* runCallbacks = nullptr;
    int32_t runStart = start;
    for (int32_t i = start; i < end; ++i)
    {
        if (i + kWarmRendererAhead < end)
            warm(i + kWarmRendererAhead);
        // The entry is taken before the fetch of the renderer that reuses its place.
        const AheadRenderer current = ahead[i & kRingMask];
        if (i + kFetchRendererAhead < end)
            startFetch(i + kFetchRendererAhead);
        const RenderNodePrepareCallbacks& callbacks = *current.callbacks;
        if (&callbacks != runCallbacks)
        {
            TakeRunReferences(runCallbacks, nodes, runStart, start + written);
            runCallbacks = &callbacks;
            runStart = start + written;
        }
        RenderNodePrepareCallbacks::Callback prepare = callbacks.prepareBorrowing != nullptr ? callbacks.prepareBorrowing : callbacks.prepareStrict;
        if (prepare != nullptr && prepare(*current.renderer, nodes, start + written, current.lodFade, allocator, callbacks.userWord0, callbacks.userWord1))
        {
            // The node was just written here: its last line is still in this processor's cache.
            void* const nodeCleanup = nodes[start + written].cleanupCallback;
            mixedCleanup |= written > 0 && nodeCleanup != cleanup;
            cleanup = nodeCleanup;
            ++written;
        }
        else
        {
            block.currentVisibleIndex = i;
            RenderNodeQueueBuilder::RecordSkippedNode(block);
        }
    }
    TakeRunReferences(runCallbacks, nodes, runStart, start + written);
    block.written = written;
    block.mixedCleanup = mixedCleanup;
    block.cleanup = cleanup;
}

// The cleanup callback every node the preparation's blocks wrote shares, if they share one (the
// nodes the main thread prepares again behind them are not looked at).
bool FindSharedCleanup(const RenderNodePreparationContext& context, void*& cleanup)
{
    bool found = false;
    for (int32_t b = 0; b < context.blockCount; ++b)
    {
        const RenderNodeQueueBuilder::JobBlock& block = context.blocks[b];
        if (block.mixedCleanup || (found && block.written > 0 && block.cleanup != cleanup))
            return false;
        if (block.written > 0 && !found)
        {
            cleanup = block.cleanup;
            found = true;
        }
    }
    return found;
}

// Moves the blocks' nodes together behind the nodes the queue held before; the count they make.
// The main thread does it after the fence rather than a combine job: a for-each with a combine
// job leaves its last block to the main thread once that takes part, which ended the preparation
// up to a block late behind idle workers, and with no renderer skipped the moves are none.
int32_t CombineBlocks(const RenderNodePreparationContext& context)
{
    int32_t total = 0;
    for (int32_t b = 0; b < context.blockCount; ++b)
    {
        const RenderNodeQueueBuilder::JobBlock& block = context.blocks[b];
        if (block.written > 0 && block.start != total)
            std::memmove(static_cast<void*>(block.nodes + total), block.nodes + block.start, sizeof(RenderNode) * size_t(block.written));
        total += block.written;
    }
    return total;
}

// The node of a concatenated visible index.
const SceneNode& VisibleSceneNode(const RenderNodePreparationContext& context, int32_t index)
{
    int32_t kind = 0;
    while (index >= context.visible[kind].size)
        index -= context.visible[kind++].size;
    return context.sources.nodes[kind][context.visible[kind].indices[index]];
}
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label)
    : m_Nodes(label), m_Pages("RenderNodeQueue", label), m_Allocator(&m_Pages), m_JobFences(label)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    SyncJobFences();
    Clear(false);
}

void RegisterRenderNodeRunCleanup(RenderNodeCleanupCallback perNode, RenderNodeRunCallback run)
{
    RunCleanup* free = nullptr;
    for (RunCleanup& entry : s_RunCleanups)
    {
        if (entry.perNode == perNode)
        {
            entry.run = run;
            if (run == nullptr)
                entry.perNode = nullptr;
            return;
        }
        if (free == nullptr && entry.perNode == nullptr)
            free = &entry;
    }
    if (run == nullptr)
        return;
    ZELKO_FAIL_IF_VOID(free == nullptr, "A run cleanup of render nodes is refused: the table of 8 is full");
    *free = RunCleanup{perNode, run};
}

void RenderNodeQueue::Clear(bool keepStorage)
{
    CheckRenderNodeQueueBeforeRelease(*this);
    RenderNode* nodes = GetNodes();
    const int32_t size = GetSize();
    {
        // Consecutive nodes mostly share their mesh and often their material: the runs let each
        // object's references go in one change of its count, not one a node. Materials also
        // come in turn (a few shared by many renderers): a tally gathers those.
        ReleaseTally<SharedMaterialData> materials;
        ReleaseRun<ShaderPropertySheet> sheets;
        // The range a preparation found sharing one cleanup is one run; the others are found
        // node by node, stopping at that range.
        const int32_t sharedBegin = std::min(m_SharedCleanupBegin, size);
        const int32_t sharedEnd = std::min(m_SharedCleanupEnd, size);
        for (int32_t begin = 0; begin < size;)
        {
            void* cleanup;
            int32_t end;
            if (begin == sharedBegin && sharedBegin < sharedEnd)
            {
                cleanup = m_SharedCleanup;
                end = sharedEnd;
                for (int32_t i = begin; i < end; ++i)
                    Assert(nodes[i].cleanupCallback == cleanup);
            }
            else
            {
                cleanup = nodes[begin].cleanupCallback;
                end = begin + 1;
                const int32_t stop = begin < sharedBegin && sharedBegin < sharedEnd ? sharedBegin : size;
                while (end < stop && nodes[end].cleanupCallback == cleanup)
                    ++end;
            }
            if (cleanup != nullptr)
                CleanUpRun(nodes, begin, end, reinterpret_cast<RenderNodeCleanupCallback>(cleanup));
            for (int32_t i = begin; i < end; ++i)
                HandOverRenderNodeReferences(nodes[i], materials, sheets);
            begin = end;
        }
    }
    m_Size = 0;
    m_SharedCleanupBegin = m_SharedCleanupEnd = 0;
    m_SharedCleanup = nullptr;
    if (!keepStorage)
        m_Nodes.clear_dealloc();
    m_PreparedNodeCount = 0;
    m_ProjectorNodeCount = 0;
    m_Allocator.Clear();
    m_Pages.ReleaseAllPages();
    m_Allocator = PagedLinearAllocator(&m_Pages);
}

void RenderNodeQueue::NoteSharedCleanup(int32_t begin, int32_t end, void* cleanup)
{
    Assert(0 <= begin && begin <= end && end <= int32_t(m_Nodes.size()));
    if (m_SharedCleanupBegin != m_SharedCleanupEnd)
        return;
    m_SharedCleanupBegin = begin;
    m_SharedCleanupEnd = end;
    m_SharedCleanup = cleanup;
}

RenderNode* RenderNodeQueue::ReserveNodes(int32_t count)
{
    Assert(count >= 0);
    const size_t needed = size_t(m_Size) + size_t(count);
    if (needed > m_Nodes.size())
        m_Nodes.resize_uninitialized(needed);
    return GetNodes() + m_Size;
}

void RenderNodeQueue::SetSize(int32_t size)
{
    Assert(size >= 0 && size_t(size) <= m_Nodes.size());
    m_Size = size;
}

RenderNode& RenderNodeQueue::AppendNode(const RenderNode& node)
{
    RenderNode* slot = new (ReserveNodes(1)) RenderNode(node);
    ++m_Size;
    return *slot;
}

void RenderNodeQueue::AddJobFence(const JobFence& fence)
{
    m_JobFences.push_back(fence);
}

void RenderNodeQueue::SyncJobFences()
{
    for (JobFence& fence : m_JobFences)
        if (!fence.IsEmpty())
            SyncFence(fence);
    m_JobFences.clear();
}

void RenderNodeQueueBuilder::RecordSkippedNode(JobBlock& block)
{
    block.skipped.push_back(SkippedNode{block.blockIndex, block.currentVisibleIndex});
}

RenderNodePreparationContext* ScheduleRenderNodePreparation(RenderNodeQueue& queue, const RenderNodeSourceNodes& sources,
                                                            const IndexList* visibleLists, const void* sceneData,
                                                            uint32_t flags, const JobFence* dependsOn,
                                                            const AmbientAndLightmapState* lightProbes)
{
    int32_t visibleCount = 0;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
        visibleCount += visibleLists[kind].size;
    if (visibleCount == 0)
        return nullptr;

    void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderNodePreparationContext), alignof(RenderNodePreparationContext));
    RenderNodePreparationContext* context = new (memory) RenderNodePreparationContext();
    for (uint32_t type = 0; type < RenderNodePrepareCallbacks::kTableSize; ++type)
    {
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(type);
        context->typeUserData[type] = callbacks.begin != nullptr ? callbacks.begin() : nullptr;
    }
    context->flags = flags;
    if ((flags & kPrepareRenderNodesFillProbes) != 0 && lightProbes != nullptr)
    {
        context->probes.lightProbes = lightProbes;
        context->probes.hasLightProbes = (lightProbes->flags & AmbientAndLightmapState::kHasProbes) != 0;
    }
    context->sources = sources;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
        context->visible[kind] = visibleLists[kind];
    context->sceneData = sceneData;
    context->queue = &queue;
    context->visibleCount = visibleCount;

    // No projector is registered in this system, so flag bit 0 reserves no further room.
    context->nodeCountBefore = queue.GetSize();
    RenderNode* blockNodes = queue.ReserveNodes(visibleCount);

    JobRange ranges[kMaxPreparationBlocks];
    context->blockCount = ConfigureBlockRanges(ranges, visibleCount, PreparationBlockCount(visibleCount));
    for (int32_t b = 0; b < context->blockCount; ++b)
    {
        RenderNodeQueueBuilder::JobBlock& block = context->blocks[b];
        block.nodes = blockNodes;
        block.blockIndex = b;
        block.start = int32_t(ranges[b].startIndex);
        block.count = int32_t(ranges[b].rangeSize);
    }

    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    dispatcher.ScheduleJobForEachDepends(context->fence, &PrepareBlock, context, context->blockCount, nullptr,
                                         dependsOn != nullptr ? *dependsOn : JobFence());
    return context;
}

int GetRenderNodePreparationBlockCount(const RenderNodePreparationContext* context)
{
    return context != nullptr ? context->blockCount : 0;
}

bool FinishRenderNodePreparation(RenderNodePreparationContext* context)
{
    if (context == nullptr)
        return false;
    SyncFence(context->fence);
    RenderNodeQueue& queue = *context->queue;
    RenderNode* nodes = queue.GetNodes() + context->nodeCountBefore;
    int32_t produced = CombineBlocks(*context);
    void* sharedCleanup = nullptr;
    if (FindSharedCleanup(*context, sharedCleanup))
        queue.NoteSharedCleanup(context->nodeCountBefore, context->nodeCountBefore + produced, sharedCleanup);
    PagedLinearAllocator& allocator = queue.GetAllocator();
    const RenderNodeProbeContextScope probeScope(&context->probes);
    for (int32_t b = 0; b < context->blockCount; ++b)
        for (const RenderNodeQueueBuilder::SkippedNode& skipped : context->blocks[b].skipped)
        {
            const SceneNode& node = VisibleSceneNode(*context, skipped.visibleIndex);
            BaseRenderer* renderer = node.renderer;
            const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(uint32_t(renderer->GetRendererType()));
            if (callbacks.prepare(*renderer, nodes, produced, RenderNodeLODFade(*context, node), allocator, callbacks.userWord0, callbacks.userWord1))
                ++produced;
        }
    queue.SetPreparedNodeCount(produced);
    queue.SetProjectorNodeCount(0);
    queue.SetSize(context->nodeCountBefore + produced);

    for (uint32_t type = 0; type < RenderNodePrepareCallbacks::kTableSize; ++type)
    {
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(type);
        if (callbacks.end != nullptr)
            callbacks.end(context->typeUserData[type]);
    }
    const bool changed = queue.GetSize() != context->nodeCountBefore;
    CheckRenderNodeQueueAfterPreparation(queue);
    context->~RenderNodePreparationContext();
    ZELKO_FREE(kMemTempJobAlloc, context);
    return changed;
}

bool PrepareRenderNodeQueue(CullResults& results, uint32_t flags, RenderNodeQueue& queue, const AmbientAndLightmapState* lightProbes)
{
    RenderNodeSourceNodes sources;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
        sources.nodes[kind] = results.cullingContext.renderers[kind].nodes;
    sources.lodSets = results.lodDataSets.data();
    sources.lodSetCount = int32_t(results.lodDataSets.size());
    RenderNodePreparationContext* context =
        ScheduleRenderNodePreparation(queue, sources, results.visibleRenderers.visible, results.sceneCullParameters.rendererSceneData, flags,
                                      nullptr, lightProbes);
    return FinishRenderNodePreparation(context);
}

void PrepareSceneForRendering()
{
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->UpdateAll(GetRendererScene());
}

void ApplyObjectToWorldMatrix(const Matrix4x4f& matrix, uint32_t transformType)
{
    if (IsGfxDevice())
        GetGfxDevice().SetWorldMatrixAndType(matrix, int(transformType));
}

void ApplyRenderNodeWorldMatrix(GfxDevice& device, const RenderNode& node)
{
    if (node.hasWorldInverse != 0)
        device.SetWorldMatrixWithInverse(node.worldMatrix, node.worldInverse, int(node.transformType));
    else
        device.SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
}

void ApplyRenderNodeCustomProperties(const RenderNode& node, int subMeshIndex)
{
    const RenderNodeCustomPropertiesView properties = GetRenderNodeCustomProperties(node, subMeshIndex);
    if (properties.sheet != nullptr && IsGfxDevice())
        GetGfxDevice().SetShaderPropertiesShared(*properties.sheet);
}
