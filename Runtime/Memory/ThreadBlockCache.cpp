#include "Runtime/Memory/ThreadBlockCache.h"

#if ZELKO_BLOCK_CACHE_POISONS
#include <sanitizer/asan_interface.h>
// The link word stays readable: the list is walked by the thread that keeps the block.
void ThreadBlockCache::Poison(void* block, size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(void*), bytes - sizeof(void*));
}
void ThreadBlockCache::Unpoison(void* block, size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
}
#endif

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
            Unpoison(block, static_cast<size_t>(c) * 16);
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
