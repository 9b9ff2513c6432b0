/*
 * Checks job groups for consistency before they are scheduled and describes the first problem
 * found in a string. One validator looks at a single created group: its counters, its index shares
 * and its list of instances. The other walks a chain of groups, confirms its ends and length, then
 * looks for a group that waits for itself or for a later one. The two Check functions turn a
 * failure into an assertion where asserts are enabled and do nothing otherwise. The validators
 * only read, so the groups must not be running meanwhile.
 */
#include "Runtime/JobSystem/JobGroupCheck.h"
#include <algorithm>
#include <functional>
#include <utility>
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The count is the low 31 bits of the word; the top bit is left out of it.
const uint32_t kRemainingCountMask = 0x7fffffffu;

// Whether the fence waits for the group's run that comes next (a created group's fence).
bool WaitsForComingRun(const JobFence& fence, const JobGroup& group)
{
    // Versions move by two from one run to the next, odd meaning scheduled. With the group at
    // version 4, a fence of version 6 waits for the coming run, while one of version 4 does not.
    // The unsigned arithmetic keeps this right when the version wraps.
    return fence.group == &group && static_cast<uint32_t>(fence.version) == static_cast<uint32_t>(AtomicLoadDoubleWord(&group.state).version) + 2u;
}
}

bool ValidateCreatedJobGroup(const JobGroup& group, core::string& problem)
{
    problem.clear();
    const AtomicDoubleWord state = AtomicLoadDoubleWord(&group.state);
    const uint32_t remaining = group.remaining.load(std::memory_order_relaxed) & kRemainingCountMask;
    // A combine job takes one of the counts: 5 remaining with a combine job means 4 listed
    // instances. If remaining is 0 this wraps to a huge number, but the combine-job test below
    // then returns before the walk uses it.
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
    // Stays null for an empty list, so a group with no instances passes only if its lastJob is
    // null too.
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
    // If 3 are expected and the list loops, the walk stops at 4 and the text says more than 3.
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

bool ValidateJobGroupChain(const JobGroup* first, const JobGroup* last, int32_t count, core::string& problem)
{
    problem.clear();
    // Either both ends are set and the count is not 0, or both are null and it is 0. Once the two
    // tests after this have passed as well, first and last are not null and count is positive.
    if ((first == nullptr) != (last == nullptr) || (first == nullptr) != (count == 0))
    {
        problem = Format("a chain of %d groups with %s first and %s last group", count, first != nullptr ? "a" : "no", last != nullptr ? "a" : "no");
        return false;
    }
    if (count < 0)
    {
        problem = Format("a chain of %d groups", count);
        return false;
    }
    if (count == 0)
        return true;
    // The walk stops one past the count, so a chain that loops or runs on ends too.
    dynamic_array<std::pair<const JobGroup*, int32_t>> positions(kMemTempAlloc);
    const JobGroupNode* node = first != nullptr ? first->node : nullptr;
    for (; node != nullptr && int32_t(positions.size()) <= count; node = node->next)
    {
        const JobGroup* group = static_cast<const JobGroup*>(node->data[0]);
        // The link must hold both ways, because the walk goes from node to group while Append
        // links through the group's node.
        if (group == nullptr || group->node != node)
        {
            problem = Format("node %zu of the chain does not name the group it belongs to", positions.size());
            return false;
        }
        positions.emplace_back(group, int32_t(positions.size()));
        // Whatever the last node's next pointer holds is not followed.
        if (group == last)
            break;
    }
    // With a count of 3, a fourth group gives the first message, a chain that runs out before the
    // last group the second, and a last group reached after 2 the third.
    if (int32_t(positions.size()) > count)
        problem = Format("more than %d groups linked before the last one, %d counted", count, count);
    else if (positions.empty() || positions.back().first != last)
        problem = Format("the chain ends after %zu groups without reaching the last one", positions.size());
    else if (int32_t(positions.size()) != count)
        problem = Format("%zu groups linked up to the last one, %d counted", positions.size(), count);
    if (!problem.empty())
        return false;
    // A copy sorted by address allows a binary search for each fence, while positions keeps the
    // chain order. No group occurs twice by now, as a repeat would mean a loop that never reaches
    // last.
    dynamic_array<std::pair<const JobGroup*, int32_t>> sorted(positions, kMemTempAlloc);
    auto byAddress = [](const std::pair<const JobGroup*, int32_t>& a, const std::pair<const JobGroup*, int32_t>& b) {
        // std::less gives a total order even for pointers to unrelated objects, which the plain
        // operator does not promise.
        return std::less<const JobGroup*>()(a.first, b.first);
    };
    std::sort(sorted.begin(), sorted.end(), byAddress);
    auto positionOf = [&](const JobGroup* group) {
        // The comparison ignores the second member, so -1 is a mere filler in the key. As a
        // result, -1 means that the group is not in this chain.
        auto at = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(group, int32_t(-1)), byAddress);
        return at != sorted.end() && at->first == group ? at->second : -1;
    };
    for (const auto& [group, index] : positions)
    {
        const uint32_t waits = group->dependencies != nullptr ? group->dependencyCount : 0;
        // The extra turn at d == waits looks at the single dependency field: with 2 array entries,
        // d is 0 and 1 for the array and 2 for the field.
        for (uint32_t d = 0; d <= waits; ++d)
        {
            const JobFence& fence = d == waits ? group->dependency : group->dependencies[d];
            const int32_t target = fence.group != nullptr ? positionOf(fence.group) : -1;
            // Earlier groups and those outside the chain (-1) are fine. This test must come first,
            // since a fence without a group also gives -1 and is then not dereferenced. A fence on
            // a later group passes too if it names a run other than the coming one. When each
            // group waits only for earlier ones, the chain cannot hold a cycle.
            if (target < index || !WaitsForComingRun(fence, *fence.group))
                continue;
            problem = target == index ? Format("group %d waits for its own run", index)
                                      : Format("group %d waits for the run of group %d, which comes later in the chain", index, target);
            return false;
        }
    }
    return true;
}

void CheckJobGroupChainBeforeScheduling(const JobGroup* first, const JobGroup* last, int32_t count)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateJobGroupChain(first, last, count, problem))
        AssertString(Format("The job graph is inconsistent: %s.", problem.c_str()).c_str());
#else
    // The casts only keep the compiler from warning about unused parameters.
    static_cast<void>(first);
    static_cast<void>(last);
    static_cast<void>(count);
#endif
}
