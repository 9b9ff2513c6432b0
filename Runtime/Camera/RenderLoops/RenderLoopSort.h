#pragma once
// The orders the render-loop passes draw their lists in, and the one sort they all use. Every
// order is a strict weak ordering over its entries even with NaN sort distances: a NaN distance
// orders after every number in the distance comparisons. Comparators read the scene's nodes and
// the pass's object list, which nothing writes while a sort runs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/Camera/RenderLoops/RenderPassEntries.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Utilities/IntroSort.h"

namespace render_loop_sort_detail
{
// Larger distances first; NaN after every number and tied with NaN.
inline bool DistanceOrdersBefore(float a, float b)
{
    if (b != b)
        return a == a;
    return a > b;
}

inline bool DistancesTie(float a, float b)
{
    return a == b || (a != a && b != b);
}

// The coarse distance bucket: the top byte of the distance's bit pattern (sign and upper seven
// exponent bits); a NaN of either sign after every byte, as the distance comparisons order it.
inline uint32_t DistanceBucket(float distance)
{
    if (distance != distance)
        return 0x100u;
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

inline uint32_t LightmapWord(const RenderNode& node)
{
    return uint32_t(node.lightmapIndex) | (uint32_t(node.lightmapIndexDynamic) << 16);
}

// The static-batching steps every object order shares: 0 when neither node is statically
// batched (the comparison goes on), else the comparison ends: positive when a orders first,
// negative when it does not (b first, or two batched objects that tie).
inline int CompareStaticBatches(const RenderLoopObject& a, const RenderNode& nodeA, const RenderLoopObject& b, const RenderNode& nodeB)
{
    const bool batchedA = nodeA.subMeshCount != 0, batchedB = nodeB.subMeshCount != 0;
    if (batchedA != batchedB)
        return batchedA ? 1 : -1;
    if (!batchedA)
        return 0;
    bool before = false;
    if (a.batchingKey != b.batchingKey)
        before = a.batchingKey < b.batchingKey;
    else if (nodeA.meshHandle != nodeB.meshHandle)
        before = int32_t(nodeA.meshHandle) < int32_t(nodeB.meshHandle);
    else
        before = nodeA.firstSubMesh < nodeB.firstSubMesh;
    return before ? 1 : -1;
}

// The steps both deferred object orders take: sorting value, render queue (signed), when bucketed
// the distance bucket, static batching, lightmap word, batching key, instancing key descending,
// sort distance descending; with kPriorityBreaksTies the node's priority descending at equal
// distances, else fully equal objects are unordered.
template<bool kPriorityBreaksTies>
inline bool DeferredObjectOrdersBefore(const RenderLoopObject& a, const RenderLoopObject& b, const RenderNode* nodes, bool bucketed)
{
    if (a.sortingValue != b.sortingValue)
        return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
    if (a.renderQueue != b.renderQueue)
        return int16_t(a.renderQueue) < int16_t(b.renderQueue);
    if (bucketed)
    {
        const uint32_t bucketA = DistanceBucket(a.sortDistance), bucketB = DistanceBucket(b.sortDistance);
        if (bucketA != bucketB)
            return bucketA < bucketB;
    }
    const RenderNode& nodeA = nodes[a.nodeIndex];
    const RenderNode& nodeB = nodes[b.nodeIndex];
    if (const int batched = CompareStaticBatches(a, nodeA, b, nodeB))
        return batched > 0;
    const uint32_t lightmapA = LightmapWord(nodeA), lightmapB = LightmapWord(nodeB);
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB;
    if (a.batchingKey != b.batchingKey)
        return a.batchingKey < b.batchingKey;
    if (a.instancingKey != b.instancingKey)
        return a.instancingKey > b.instancingKey;
    if constexpr (kPriorityBreaksTies)
    {
        if (!DistancesTie(a.sortDistance, b.sortDistance))
            return DistanceOrdersBefore(a.sortDistance, b.sortDistance);
        return nodeA.priority > nodeB.priority;
    }
    else
        return DistanceOrdersBefore(a.sortDistance, b.sortDistance);
}
}

// Depth entries: key ascending, then material index ascending.
struct DepthEntryOrder
{
    bool operator()(const DepthPassEntry& a, const DepthPassEntry& b) const
    {
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.materialIndex < b.materialIndex;
    }
};

// Replacement entries: sorting value (unsigned), then key ascending, then priority descending.
struct ReplacementEntryOrder
{
    bool operator()(const ReplacementPassEntry& a, const ReplacementPassEntry& b) const
    {
        if (a.sortingValue != b.sortingValue)
            return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.priority > b.priority;
    }
};

// Motion-vector entries, compared through the objects their objectIndex names in the pass's copy
// of the opaque list: sorting value, render queue (signed), the distance bucket,
// instancing key descending, sort distance descending, the node's priority descending, and last
// the list index, so entries equal in everything else keep list order.
struct MotionVectorEntryOrder
{
    const RenderLoopObject* objects;
    const RenderNode* nodes;

    bool ObjectOrdersBefore(int32_t ia, int32_t ib) const
    {
        using namespace render_loop_sort_detail;
        const RenderLoopObject& a = objects[ia];
        const RenderLoopObject& b = objects[ib];
        if (a.sortingValue != b.sortingValue)
            return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
        if (a.renderQueue != b.renderQueue)
            return int16_t(a.renderQueue) < int16_t(b.renderQueue);
        const uint32_t topA = DistanceBucket(a.sortDistance), topB = DistanceBucket(b.sortDistance);
        if (topA != topB)
            return topA < topB;
        if (a.instancingKey != b.instancingKey)
            return a.instancingKey > b.instancingKey;
        if (!DistancesTie(a.sortDistance, b.sortDistance))
            return DistanceOrdersBefore(a.sortDistance, b.sortDistance);
        const uint16_t priorityA = nodes[a.nodeIndex].priority, priorityB = nodes[b.nodeIndex].priority;
        if (priorityA != priorityB)
            return priorityA > priorityB;
        return ia < ib;
    }

    template<class Entry>
    bool operator()(const Entry& a, const Entry& b) const
    {
        return ObjectOrdersBefore(a.objectIndex, b.objectIndex);
    }
};

// Objects of the legacy deferred path, compared with the scene's nodes: sorting value, render
// queue (signed), with distance sorting the distance bucket; then statically
// batched objects by batching key, mesh and first submesh, ahead of the unbatched ones, which go
// by lightmap word, batching key, instancing key descending, sort distance descending and, at
// equal distances, the node's priority descending.
struct LegacyDeferredObjectOrder
{
    const RenderNode* nodes;
    bool distanceSort;

    bool operator()(const RenderLoopObject& a, const RenderLoopObject& b) const
    {
        using namespace render_loop_sort_detail;
        return DeferredObjectOrdersBefore<true>(a, b, nodes, distanceSort);
    }
};

// Whether the legacy deferred order sorts by distance for the camera's opaque sort mode: mode 1
// does, mode 2 does not, mode 0 does unless the device sorts opaque objects itself.
inline bool LegacyDeferredSortsByDistance(int opaqueSortMode, bool deviceSortsOpaqueObjects)
{
    if (opaqueSortMode == 0)
        return !deviceSortsOpaqueObjects;
    return opaqueSortMode == 1;
}

// Sorts [first, last) in the order from the given depth budget (the element count for a whole
// list). One sort for every pass list; the element types with an order of their own are sorted
// by the forms below, instantiated once.
void SortRenderLoopEntries(DepthPassEntry* first, DepthPassEntry* last, size_t budget, const DepthEntryOrder& order);
void SortRenderLoopEntries(ReplacementPassEntry* first, ReplacementPassEntry* last, size_t budget, const ReplacementEntryOrder& order);
void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const LegacyDeferredObjectOrder& order);
// Motion-vector entries of any record type with an int32 objectIndex.
template<class Entry>
void SortRenderLoopEntries(Entry* first, Entry* last, size_t budget, const MotionVectorEntryOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

// ---- Sorting as a job ----

namespace render_loop_sort_detail
{
void* AllocateSortJob(size_t size, size_t alignment);
void FreeSortJob(void* job);

// The record a sort job owns: its range, the initial budget and the order's data. Made under
// TempJobAlloc by the scheduler, freed by the job.
template<class Entry, class Order>
struct SortJob
{
    Entry* first;
    Entry* end;
    size_t count;
    Order order;

    static void Run(void* data)
    {
        SortJob* job = static_cast<SortJob*>(data);
        SortRenderLoopEntries(job->first, job->end, job->count, job->order);
        FreeSortJob(job);
    }
};
}

// Schedules a job that sorts [first, last) in the order once dependsOn is done; fence becomes the
// job's fence. The range and what the order reads must stay as they are until the fence is done.
template<class Entry, class Order>
void ScheduleSortRenderLoopEntries(JobFence& fence, Entry* first, Entry* last, const Order& order, const JobFence& dependsOn = JobFence())
{
    typedef render_loop_sort_detail::SortJob<Entry, Order> Job;
    static_assert(std::is_trivially_destructible_v<Order>, "the job frees its record without destroying it");
    void* memory = render_loop_sort_detail::AllocateSortJob(sizeof(Job), alignof(Job));
    Job* job = new (memory) Job{first, last, size_t(last - first), order};
    ScheduleJobDepends(fence, &Job::Run, job, dependsOn);
}
