/*
 * Walks a queue's counts first and its nodes second, and turns the first disagreement into a
 * message that carries the actual numbers. The order matters: the counts bound the loops over the
 * nodes, so no node is read until the counts have passed. The two step checks wrap that
 * validation, raise an assertion with the name of the step, and compile to nothing where
 * assertions are off.
 */
#include "Runtime/Camera/RenderNodeQueueCheck.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The node's own rule broken, or null.
const char* BrokenNodeRule(const RenderNode& node)
{
    if (node.materialCount < 0)
        return "a negative material count";
    if (node.materialCount > 0 && node.materials == nullptr)
        return "materials counted but no material array";
    if (node.customPropertyCount < 0)
        return "a negative custom-property count";
    // The low bit of the hash word tells the two layouts apart. A word of 5 has it set and needs a
    // count, a list and hashes; a word of 4 has it clear and allows a count of 0 or 1 with a null
    // list.
    if ((node.customPropertiesHash & 1u) != 0)
    {
        if (node.customPropertyCount == 0 || node.customPropertyList == nullptr || node.customPropertyHashes == nullptr)
            return "the hash word marks a custom-property list, but the list, its hashes or its count is missing";
    }
    else if (node.customPropertyCount > 1 || node.customPropertyList != nullptr)
        return "custom properties past the one inline sheet without the hash word's list bit";
    return nullptr;
}

#if ZELKO_ENABLE_ASSERTS
void Report(const char* step, const core::string& problem)
{
    AssertString(Format("The render-node queue is inconsistent %s: %s.", step, problem.c_str()).c_str());
}
#endif
}

bool ValidateRenderNodeQueue(const RenderNodeQueue& queue, core::string& problem)
{
    // The text doubles as the failure flag below, so what the caller left in it must go first.
    problem.clear();
    const int64_t room = int64_t(queue.m_Nodes.size());
    const int32_t size = queue.m_Size;
    // Size comes first because the later rules measure against it. The sum of the two node counts
    // is taken in 64 bits, as two large 32-bit counts could wrap and seem to fit.
    if (size < 0 || size > room)
        problem = Format("size %d, room for %lld nodes", size, static_cast<long long>(room));
    else if (queue.m_PreparedNodeCount < 0 || queue.m_ProjectorNodeCount < 0 ||
             int64_t(queue.m_PreparedNodeCount) + queue.m_ProjectorNodeCount > size)
        problem = Format("%d prepared and %d projector nodes in a size of %d", queue.m_PreparedNodeCount, queue.m_ProjectorNodeCount, size);
    else if (queue.m_SharedCleanupBegin < 0 || queue.m_SharedCleanupBegin > queue.m_SharedCleanupEnd || queue.m_SharedCleanupEnd > room)
        problem = Format("the shared-cleanup range [%d, %d) is not within the room for %lld nodes", queue.m_SharedCleanupBegin,
                         queue.m_SharedCleanupEnd, static_cast<long long>(room));
    if (!problem.empty())
        return false;
    const RenderNode* nodes = queue.GetNodes();
    // The range may reach past the size, and nodes up there are not looked at: with range [2, 6)
    // and size 4 only nodes 2 and 3 are compared.
    for (int32_t i = queue.m_SharedCleanupBegin; i < queue.m_SharedCleanupEnd && i < size; ++i)
        if (nodes[i].cleanupCallback != queue.m_SharedCleanup)
        {
            problem = Format("node %d lies in the shared-cleanup range but has another cleanup", i);
            return false;
        }
    for (int32_t i = 0; i < size; ++i)
        if (const char* rule = BrokenNodeRule(nodes[i]))
        {
            problem = Format("node %d has %s", i, rule);
            return false;
        }
    return true;
}

void CheckRenderNodeQueueAfterPreparation(const RenderNodeQueue& queue)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateRenderNodeQueue(queue, problem))
        Report("after a preparation", problem);
#else
    static_cast<void>(queue);
#endif
}

void CheckRenderNodeQueueBeforeRelease(const RenderNodeQueue& queue)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateRenderNodeQueue(queue, problem))
        Report("before its release", problem);
    // Runs even when the validation above has failed, so one release can raise both assertions.
    // The first unfinished fence ends the loop, which gives one report instead of one for each
    // fence.
    for (int32_t i = 0; i < queue.GetJobFenceCount(); ++i)
        if (!IsFenceDone(queue.m_JobFences[size_t(i)]))
        {
            Report("before its release", Format("job fence %d still runs", i));
            break;
        }
#else
    static_cast<void>(queue);
#endif
}
