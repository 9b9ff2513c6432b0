/*
 * Moves a thread's cache through its phases: the first small release arms a thread-local closer
 * and starts keeping blocks, and the thread's end returns them all and turns keeping off for good.
 */
#include "Runtime/Memory/ThreadBlockCache.h"

constinit thread_local ThreadBlockCache::State ThreadBlockCache::t_State = {};

namespace
{
// Gives the thread's kept blocks back when the thread ends; made on the thread's first release.
struct ThreadBlockCacheCloser
{
    ~ThreadBlockCacheCloser() { ThreadBlockCache::EndThread(); }
};
}

bool ThreadBlockCache::FreeSlow(void* block, size_t bytes)
{
    State& state = t_State;
    if (state.phase != kFresh)
        return false;
    static thread_local ThreadBlockCacheCloser closer;
    (void)closer;
    // Set before calling Free, which would otherwise still see the fresh phase and come back here
    // without end.
    state.phase = kCaching;
    Free(block, bytes);
    return true;
}

void ThreadBlockCache::ReleaseThreadBlocks()
{
    State& state = t_State;
    for (int c = 0; c < kClassCount; ++c)
    {
        while (void* block = state.heads[c])
        {
            // The link lives in the block itself, so it is read before the block is freed.
            state.heads[c] = *static_cast<void**>(block);
            std::free(block);
        }
        state.counts[c] = 0;
    }
    state.bytes = 0;
}

void ThreadBlockCache::EndThread()
{
    ReleaseThreadBlocks();
    t_State.phase = kEnded;
}

uint32_t ThreadBlockCache::GetKeptBlockCount()
{
    uint32_t total = 0;
    for (uint32_t count : t_State.counts)
        total += count;
    return total;
}
