#include "Runtime/Transform/TransformChangeDispatch.h"
#include <algorithm>
#include <atomic>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
TransformChangeDispatch* s_Dispatch = nullptr;

void CreateDispatch(void*)
{
    if (s_Dispatch == nullptr)
        s_Dispatch = ZELKO_NEW(TransformChangeDispatch, kMemDefault)();
}

void DestroyDispatch(void*)
{
    ZELKO_DELETE(s_Dispatch, kMemDefault);
}

InitCleanupRegistry::Node s_DispatchNode;
RegisterInitCleanup s_DispatchRegistration(s_DispatchNode, &CreateDispatch, &DestroyDispatch, -2);

constexpr int kMaxCollectionJobs = 16;
// Fewer queued blocks than this per job cost more to schedule than to walk.
constexpr int64_t kMinBlocksPerJob = 4;
// Walking fewer nodes than this costs less than starting the jobs and waiting for them (a node
// takes nanoseconds, waking a worker microseconds), however many blocks hold them.
constexpr int64_t kMinNodesForJobs = 8192;

// What the collection jobs share: written on the calling thread before they start; each job
// writes only its own range of the queue and its own kept count.
struct CollectionJobData
{
    uint64_t systems;
    uint64_t hasChangedSystems;
    TransformHierarchy** queue;
    JobRange ranges[kMaxCollectionJobs];
    int64_t keptCounts[kMaxCollectionJobs];
    int jobCount;
    void* userData;
    TransformChangeDispatch::BatchCallback batchCallback;
    // The next range to collect, taken by the calling thread and the helping jobs.
    std::atomic<int> nextRange{0};
};

// Collects the changed nodes of one range of the queue; kept blocks move to the range's front.
void CollectRange(CollectionJobData& data, int jobIndex)
{
    TransformAccess accesses[TransformChangeDispatch::kBatchSize];
    uint64_t masks[TransformChangeDispatch::kBatchSize];
    int batchCount = 0;
    const JobRange& range = data.ranges[jobIndex];
    int64_t kept = 0;
    for (int64_t q = range.startIndex; q < range.startIndex + range.rangeSize; ++q)
    {
        TransformHierarchy& block = *data.queue[q];
        // The block's pending writer finishes first; the range's collector waits for it, so the
        // caller starts the helpers without walking every block beforehand.
        TransformHierarchy::Sync(block);
        uint64_t summary = block.changedSummary & ~data.hasChangedSystems;
        if (summary & data.systems)
        {
            for (int32_t node = 0; node != -1; node = block.nextIndex[node])
            {
                uint64_t bits = block.changedMask[node] & data.systems;
                if (bits == 0)
                    continue;
                block.changedMask[node] &= ~bits;
                accesses[batchCount] = TransformAccess{&block, uint32_t(node)};
                masks[batchCount] = bits;
                if (++batchCount == TransformChangeDispatch::kBatchSize)
                {
                    data.batchCallback(data.userData, jobIndex, accesses, masks, batchCount);
                    batchCount = 0;
                }
            }
            summary &= ~data.systems;
            block.changedSummary = summary;
        }
        if (summary != 0)
        {
            block.queueIndex = -2;
            data.queue[range.startIndex + kept++] = &block;
        }
        else
            block.queueIndex = -1;
    }
    if (batchCount > 0)
        data.batchCallback(data.userData, jobIndex, accesses, masks, batchCount);
    data.keptCounts[jobIndex] = kept;
}

void CollectClaimedRanges(CollectionJobData& data)
{
    for (int range = data.nextRange.fetch_add(1, std::memory_order_relaxed); range < data.jobCount;
         range = data.nextRange.fetch_add(1, std::memory_order_relaxed))
        CollectRange(data, range);
}

void CollectClaimedRangesJob(void* argument, unsigned)
{
    CollectClaimedRanges(*static_cast<CollectionJobData*>(argument));
}

// Output of a collection: jobs reserve their positions with the atomic counter.
struct CollectedOutput
{
    TransformAccess* accesses;
    uint64_t* masks;
    uint32_t capacity;
    std::atomic<uint32_t> count;
};

void CopyBatchToOutput(void* userData, int, const TransformAccess* accesses, const uint64_t* masks, int count)
{
    CollectedOutput& output = *static_cast<CollectedOutput*>(userData);
    uint32_t at = output.count.fetch_add(uint32_t(count));
    // The output was sized by the upper bound; nothing is written past it.
    for (int i = 0; i < count && at + uint32_t(i) < output.capacity; ++i)
    {
        output.accesses[at + i] = accesses[i];
        if (output.masks != nullptr)
            output.masks[at + i] = masks[i];
    }
}

void CountBatch(void* userData, int, const TransformAccess*, const uint64_t*, int count)
{
    static_cast<std::atomic<uint32_t>*>(userData)->fetch_add(uint32_t(count));
}

void IgnoreBatch(void*, int, const TransformAccess*, const uint64_t*, int)
{
}
}

TransformChangeDispatch* GetTransformChangeDispatchPtr()
{
    return s_Dispatch;
}

TransformChangeDispatch::TransformChangeDispatch()
    : pendingSystems(0), queue(kMemDefault), usedSystems(0), typeBoundSystems(0), typeSystems(kMemHashMap), hasChangedSystems(0)
{
    for (uint64_t& systems : kindSystems)
        systems = 0;
}

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask)
{
    int id = 0;
    while (id < kMaxSystems && (usedSystems >> id) & 1)
        ++id;
    ZELKO_FAIL_IF(id == kMaxSystems, -1, "Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems);
    uint64_t bit = uint64_t(1) << id;
    systemNames[id] = name;
    usedSystems |= bit;
    for (int kind = 0; kind < kTransformChangeKindCount; ++kind)
        if ((kindMask >> kind) & 1)
            kindSystems[kind] |= bit;
    return id;
}

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystemForType(const char* name, const RTTI& type, uint32_t kindMask)
{
    TransformChangeSystemHandle id = RegisterSystem(name, kindMask);
    if (id == -1)
        return -1;
    uint64_t bit = uint64_t(1) << id;
    typeBoundSystems |= bit;
    // The type and its derived types hold the consecutive runtime type indices of its subtree.
    for (uint32_t index = type.typeIndex; index - type.typeIndex < type.subtreeCount; ++index)
        typeSystems.FindOrInsert(index) |= bit;
    return id;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle& id)
{
    if (id == -1)
        return;
    uint64_t bit = uint64_t(1) << id;
    systemNames[id].clear();
    usedSystems &= ~bit;
    pendingSystems &= ~bit;
    if (typeBoundSystems & bit)
    {
        for (auto& entry : typeSystems)
            entry.second &= ~bit;
        typeBoundSystems &= ~bit;
    }
    for (uint64_t& systems : kindSystems)
        systems &= ~bit;
    id = -1;
}

uint64_t TransformChangeDispatch::GetSystemsForChangeTypes(uint32_t kindMask) const
{
    uint64_t systems = 0;
    for (int kind = 0; kind < kTransformChangeKindCount; ++kind)
        if ((kindMask >> kind) & 1)
            systems |= kindSystems[kind];
    return systems;
}

void TransformChangeDispatch::CopyKindMasksInto(TransformHierarchy& block) const
{
    block.selfChangeSystems = kindSystems[kTransformChangeSelf];
    block.translationSystems = kindSystems[kTransformChangeTranslation];
    block.rotationSystems = kindSystems[kTransformChangeRotation];
    block.scaleSystems = kindSystems[kTransformChangeScale];
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& block, uint32_t node, TransformChangeSystemHandle id, bool on)
{
    CopyKindMasksInto(block);
    uint64_t bit = uint64_t(1) << id;
    if (on)
    {
        block.interestMask[node] |= bit;
        block.interestSummary |= bit;
    }
    else
    {
        block.changedMask[node] &= ~bit;
        block.interestMask[node] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& block, uint32_t node, TransformChangeSystemHandle id) const
{
    return (block.interestMask[node] >> id) & 1;
}

uint64_t TransformChangeDispatch::GetTypeSystems(const RTTI& type) const
{
    auto it = typeSystems.Find(type.typeIndex);
    return it != typeSystems.end() ? it->second : 0;
}

void TransformChangeDispatch::AddTypeInterest(TransformHierarchy& block, uint32_t node, const RTTI& type)
{
    auto it = typeSystems.Find(type.typeIndex);
    if (it == typeSystems.end())
        return;
    block.interestMask[node] |= it->second;
    block.interestSummary |= it->second;
}

void TransformChangeDispatch::RefreshTypeInterest(TransformHierarchy& block, uint32_t node, const RTTI& removedType)
{
    if (typeSystems.Find(removedType.typeIndex) == typeSystems.end())
        return;
    uint64_t interest = block.interestMask[node] & ~typeBoundSystems;
    Transform* transform = block.transforms[node];
    if (transform != nullptr)
    {
        interest |= GetTypeSystems(*transform->GetType());
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            for (const ComponentPair& pair : gameObject->GetComponentContainer())
                if (pair.component != nullptr && !pair.component->Is<Transform>())
                    interest |= GetTypeSystems(*pair.component->GetType());
    }
    block.interestMask[node] = interest;
    block.changedMask[node] &= interest;
    block.interestSummary |= interest;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& block)
{
    pendingSystems |= block.changedSummary;
    if (block.queueIndex == -1 && (block.changedSummary & ~hasChangedSystems) != 0)
    {
        block.queueIndex = int32_t(queue.size());
        queue.push_back(&block);
    }
}

void TransformChangeDispatch::RemoveFromQueue(TransformHierarchy& block)
{
    int32_t at = block.queueIndex;
    if (at < 0 || size_t(at) >= queue.size() || queue[at] != &block)
        return;
    TransformHierarchy* last = queue.back();
    queue[at] = last;
    last->queueIndex = at;
    queue.pop_back();
    block.queueIndex = -1;
}

void TransformChangeDispatch::GetChangedInJobs(uint64_t systems, BatchCallback batchCallback, void* userData,
                                               CompletionCallback completion)
{
    if ((pendingSystems & systems) == 0 || queue.empty())
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }
    CollectionJobData* data = new (ZELKO_MALLOC(kMemTempAlloc, sizeof(CollectionJobData))) CollectionJobData();
    data->systems = systems;
    data->hasChangedSystems = hasChangedSystems;
    data->queue = queue.data();
    data->userData = userData;
    data->batchCallback = batchCallback;
    int64_t queued = int64_t(queue.size());
    // The structure (and so each block's size) is the main thread's: read without a sync.
    int64_t nodes = 0;
    for (TransformHierarchy* block : queue)
        nodes += block->subtreeSize[0];
    data->jobCount = GetGlobalJobBatchDispatcher() != nullptr && nodes >= kMinNodesForJobs
                         ? CalculateAndConfigureRanges(data->ranges, queued, kMinBlocksPerJob)
                         : 0;
    if (data->jobCount <= 1)
    {
        // One range, or few nodes: the calling thread would only wait for the jobs, so it collects itself.
        data->jobCount = 1;
        data->ranges[0] = JobRange{0, queued, 1};
        CollectRange(*data, 0);
    }
    else
    {
        // Every worker that can help and the calling thread take ranges from one counter until
        // none is left, so no thread waits while another has several ranges to go. A range keeps
        // its index (the callbacks' job index) whichever thread collects it.
        // The helpers are one group, so the wait at the end is on their own fence: a combined
        // fence would be one more group to finish, and one more wake-up, before the caller runs on.
        const int helpers = std::min(GetJobQueueThreadCount(), data->jobCount - 1);
        JobFence fence;
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJobForEachDepends(fence, &CollectClaimedRangesJob, data, helpers, nullptr, JobFence());
        dispatcher.KickJobs();
        CollectClaimedRanges(*data);
        SyncFence(fence);
    }

    FinishCollection(systems, data->ranges, data->keptCounts, data->jobCount);
    if (completion != nullptr)
        completion(userData);
    ZELKO_FREE(kMemTempAlloc, data);
}

void TransformChangeDispatch::GetChangedOnCallingThread(uint64_t systems, BatchCallback batchCallback, void* userData)
{
    if ((pendingSystems & systems) == 0 || queue.empty())
        return;
    CollectionJobData data;
    data.systems = systems;
    data.hasChangedSystems = hasChangedSystems;
    data.queue = queue.data();
    data.userData = userData;
    data.batchCallback = batchCallback;
    data.jobCount = 1;
    data.ranges[0] = JobRange{0, int64_t(queue.size()), 1};
    const size_t queued = queue.size();
    CollectRange(data, 0);
    // The walk reads the queue as it was when it began; a callback that queued blocks may have
    // moved it away underneath.
    if (queue.size() != queued)
        ErrorString("A callback of a transform change collection changed transforms during the collection");
    FinishCollection(systems, data.ranges, data.keptCounts, data.jobCount);
}

void TransformChangeDispatch::ClearChanged(uint64_t systems)
{
    GetChangedOnCallingThread(systems, &IgnoreBatch, nullptr);
}

void TransformChangeDispatch::FinishCollection(uint64_t systems, const JobRange* ranges, const int64_t* keptCounts, int rangeCount)
{
    pendingSystems &= ~systems;
    // Kept blocks lie at the front of each range; close the gaps between ranges.
    size_t kept = 0;
    for (int range = 0; range < rangeCount; ++range)
        for (int64_t i = 0; i < keptCounts[range]; ++i)
            queue[kept++] = queue[ranges[range].startIndex + i];
    // Blocks queued after the walk began stay queued.
    const size_t walked = size_t(ranges[rangeCount - 1].startIndex + ranges[rangeCount - 1].rangeSize);
    for (size_t i = walked; i < queue.size(); ++i)
        queue[kept++] = queue[i];
    queue.resize_uninitialized(kept);
    for (size_t i = 0; i < kept; ++i)
        queue[i]->queueIndex = int32_t(i);
}

uint64_t TransformChangeDispatch::CountPotentiallyChanged(uint64_t systems) const
{
    if ((pendingSystems & systems) == 0 || queue.empty())
        return 0;
    uint64_t count = 0;
    for (TransformHierarchy* block : queue)
    {
        if ((block->interestSummary & systems) == 0)
            continue;
        TransformHierarchy::Sync(*block);
        if (block->changedSummary & systems)
            count += block->subtreeSize[0];
    }
    return count;
}

uint32_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle id, dynamic_array<TransformAccess>& out)
{
    uint64_t systems = uint64_t(1) << id;
    uint64_t bound = CountPotentiallyChanged(systems);
    out.resize_uninitialized(size_t(bound));
    if (bound == 0)
        return 0;
    CollectedOutput output{out.data(), nullptr, uint32_t(bound), {0}};
    GetChangedInJobs(systems, &CopyBatchToOutput, &output, nullptr);
    uint32_t count = std::min(output.count.load(), uint32_t(bound));
    out.resize_uninitialized(count);
    return count;
}

uint32_t TransformChangeDispatch::GetChangedTransformsAndMasks(uint64_t systems, dynamic_array<TransformAccess>& out,
                                                               dynamic_array<uint64_t>& outMasks)
{
    uint64_t bound = CountPotentiallyChanged(systems);
    out.resize_uninitialized(size_t(bound));
    outMasks.resize_uninitialized(size_t(bound));
    if (bound == 0)
        return 0;
    CollectedOutput output{out.data(), outMasks.data(), uint32_t(bound), {0}};
    GetChangedInJobs(systems, &CopyBatchToOutput, &output, nullptr);
    uint32_t count = std::min(output.count.load(), uint32_t(bound));
    out.resize_uninitialized(count);
    outMasks.resize_uninitialized(count);
    return count;
}

bool TransformChangeDispatch::AnyChanged(uint64_t systems)
{
    std::atomic<uint32_t> counter{0};
    GetChangedInJobs(systems, &CountBatch, &counter, nullptr);
    return counter.load() != 0;
}
