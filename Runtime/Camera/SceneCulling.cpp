#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include <cstring>
#include <new>

namespace
{
// One list's culling: written by the main thread before the jobs run; each range job then writes
// only its own range's count and output slice, and the combine step, which runs after all of
// them, moves the slices together and frees the record.
struct SceneCullingListJob
{
    struct Range
    {
        int32_t start;
        int32_t count; // nodes of the range before its job, visible nodes it wrote after
    };

    const CameraCullingContext* context;
    const SceneCullingParameters* parameters;
    RendererCullData nodeList;
    IndexList* output;
    int32_t listIndex;
    Range ranges[kMaxCullingRanges];
    int32_t rangeCount;
};

void CullListRange(void* userData, unsigned rangeIndex)
{
    SceneCullingListJob& job = *static_cast<SceneCullingListJob*>(userData);
    SceneCullingListJob::Range& range = job.ranges[rangeIndex];
    IndexList rangeOutput(job.output->indices + range.start, 0, range.count);
    // The node visibility tests (masks, layer distance, culling volume) in one pass over the range.
    CullVisibleNodesByPlanes(rangeOutput, *job.parameters, job.nodeList.nodes, job.nodeList.bounds, range.start, range.start + range.count);
    const CameraCullingContext& context = *job.context;
    if (context.cullingCallback != nullptr)
        context.cullingCallback(job.nodeList, job.nodeList.nodes, rangeOutput, context.cullingCallbackUserData);
    range.count = rangeOutput.size;
}

void CombineListRanges(void* userData)
{
    SceneCullingListJob* job = static_cast<SceneCullingListJob*>(userData);
    int32_t* indices = job->output->indices;
    int32_t total = job->ranges[0].count;
    for (int32_t i = 1; i < job->rangeCount; ++i)
    {
        const SceneCullingListJob::Range& range = job->ranges[i];
        if (range.count > 0 && range.start != total)
            std::memmove(indices + total, indices + range.start, size_t(range.count) * sizeof(int32_t));
        total += range.count;
    }
    job->output->size = total;
    job->~SceneCullingListJob();
    ZELKO_FREE(kMemTempJobAlloc, job);
}
}

void ScheduleSceneCullingListJobs(const CameraCullingContext& context, JobFence& fence, CullingOutput& output, const SceneCullingParameters& parameters)
{
    // No occlusion-culling interface is installed in this system: a context that asks for
    // occlusion culling is culled by its volume alone, in as many ranges as any other.
    const JobFence dependency = fence;
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    JobFence listFences[kVisibleListCount];
    int fenceCount = 0;
    for (int32_t list = 0; list < kVisibleListCount; ++list)
    {
        const RendererCullData& nodes = context.renderers[list];
        IndexList& listOutput = output.visible[list];
        if (nodes.rendererCount <= 0)
        {
            listOutput.size = 0;
            continue;
        }
        if (listOutput.reservedSize < nodes.rendererCount)
        {
            AssertString("A culling output list has less room than its node list; the list is not culled");
            listOutput.size = 0;
            continue;
        }
        void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SceneCullingListJob), 16);
        SceneCullingListJob* job = new (memory) SceneCullingListJob();
        job->context = &context;
        job->parameters = &parameters;
        job->nodeList = nodes;
        job->output = &listOutput;
        job->listIndex = list;
        JobRange ranges[kMaxCullingRanges];
        job->rangeCount = CalculateAndConfigureRanges(ranges, nodes.rendererCount, kMinNodesPerCullingRange);
        for (int32_t i = 0; i < job->rangeCount; ++i)
            job->ranges[i] = {int32_t(ranges[i].startIndex), int32_t(ranges[i].rangeSize)};
        dispatcher.ScheduleJobForEachDepends(listFences[fenceCount++], &CullListRange, job, job->rangeCount, &CombineListRanges, dependency);
    }
    if (fenceCount > 0)
        dispatcher.CombineDependencies(fence, listFences, fenceCount);
}

int CountNonEmptyCullingOutputs(const CullingOutput& output)
{
    int count = 0;
    for (const IndexList& list : output.visible)
        count += list.size != 0 ? 1 : 0;
    return count;
}
