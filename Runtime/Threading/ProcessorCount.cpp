/*
 * Answers from an override when one is set, otherwise from the process's CPU affinity, falling
 * back to the online processor count.
 */
#include "Runtime/Threading/ProcessorCount.h"
#include <sched.h>
#include <unistd.h>
#include <atomic>

namespace
{
std::atomic<int> s_ProcessorCountOverride(0);
}

int GetAllowedProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    // Reached when the affinity call fails, for instance because the kernel's mask is larger than
    // cpu_set_t.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int GetProcessorCount()
{
    int forced = s_ProcessorCountOverride.load(std::memory_order_relaxed);
    return forced > 0 ? forced : GetAllowedProcessorCount();
}

void SetProcessorCountOverride(int count)
{
    s_ProcessorCountOverride.store(count > 0 ? count : 0, std::memory_order_relaxed);
}
