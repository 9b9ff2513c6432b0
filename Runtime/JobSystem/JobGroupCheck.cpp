#include "Runtime/JobSystem/JobGroupCheck.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
const uint32_t kRemainingCountMask = 0x7fffffffu;
}

bool ValidateCreatedJobGroup(const JobGroup& group, core::string& problem)
{
    problem.clear();
    const AtomicDoubleWord state = AtomicLoadDoubleWord(&group.state);
    const uint32_t remaining = group.remaining.load(std::memory_order_relaxed) & kRemainingCountMask;
    const uint32_t expected = group.combineJob != nullptr ? remaining - 1 : remaining;
    if ((static_cast<uint32_t>(state.version) & 1u) != 0)
        problem = Format("version %u is odd: the group is scheduled already", static_cast<uint32_t>(state.version));
    else if (group.isDefaultDependency)
        problem = "the queue's no-dependency group is being scheduled";
    else if (group.combineJob != nullptr && remaining == 0)
        problem = "a combine job is set but no count is kept for it";
    else if ((group.dependencies != nullptr) != (group.dependencyCount != 0))
        problem = Format("%u dependencies counted, the array is %s", group.dependencyCount, group.dependencies != nullptr ? "set" : "missing");
    else if (group.indexCount != 0 && group.indexShares == 0)
        problem = Format("%u indices to hand out in shares of 0", group.indexCount);
    else if (group.indexCount == 0 && group.indexShares != 0)
        problem = Format("shares of %u but no indices", group.indexShares);
    else if (group.nextIndex.load(std::memory_order_relaxed) != 0)
        problem = Format("index %u is handed out before the group runs", group.nextIndex.load(std::memory_order_relaxed));
    else if (group.mainThreadTakesPart.load(std::memory_order_relaxed))
        problem = "the main thread takes part before the group runs";
    if (!problem.empty())
        return false;
    // The walk stops one past the count it expects, so a list that loops or runs on ends too.
    uint32_t count = 0;
    const JobInstance* last = nullptr;
    for (const JobInstance* job = static_cast<const JobInstance*>(state.pointer); job != nullptr && count <= expected;
         job = static_cast<const JobInstance*>(job->next))
    {
        if (job->group != &group)
        {
            problem = Format("instance %u names another group", count);
            return false;
        }
        last = job;
        ++count;
    }
    if (count != expected)
        problem = Format("%s%u instances listed, %u counted to run", count > expected ? "more than " : "", count > expected ? expected : count, expected);
    else if (last != group.lastJob)
        problem = "the list does not end at the group's last job";
    return problem.empty();
}

void CheckJobGroupBeforeScheduling(const JobGroup& group)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateCreatedJobGroup(group, problem))
        AssertString(Format("The job group is inconsistent: %s.", problem.c_str()).c_str());
#else
    static_cast<void>(group);
#endif
}
