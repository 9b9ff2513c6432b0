// The kit's memory: the program's hooks once Memory_Initialize installed them, the heap otherwise;
// 16-byte aligned either way. Hooks change only while nothing the kit allocated is alive, so every
// block goes back to the allocator it came from.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include "Platform/AudioKit/KitInternal.h"

namespace audiokit
{
namespace
{
std::atomic<FMOD_MEMORY_ALLOCCALLBACK> g_Alloc{nullptr};
std::atomic<FMOD_MEMORY_FREECALLBACK> g_Free{nullptr};
std::atomic<FMOD_MEMORY_TYPE> g_HookedTypes{0};
std::atomic<long> g_LiveBlocks{0};
std::atomic<FMOD_DEBUGLEVEL> g_DebugLevel{0};

// General allocations always take the hooks; typed ones when their bit is among the hooked types.
bool Hooked(FMOD_MEMORY_TYPE type)
{
    return g_Alloc.load() != nullptr && (type == FMOD_MEMORY_GENERAL || (type & g_HookedTypes.load()) != 0);
}
} // namespace

void* KitAllocate(size_t size, FMOD_MEMORY_TYPE type, const char* source)
{
    if (size == 0)
        size = 1;
    if (size > 0xFFFFFFF0u)
        return nullptr;
    void* memory;
    if (Hooked(type))
        memory = g_Alloc.load()(unsigned(size), type, source);
    else
        memory = aligned_alloc(16, (size + 15) & ~size_t(15));
    if (memory != nullptr)
        g_LiveBlocks.fetch_add(1);
    return memory;
}

void KitFree(void* pointer, FMOD_MEMORY_TYPE type, const char* source)
{
    if (pointer == nullptr)
        return;
    g_LiveBlocks.fetch_sub(1);
    if (Hooked(type))
        g_Free.load()(pointer, type, source);
    else
        free(pointer);
}

void* KitAllocateOrDie(size_t size, FMOD_MEMORY_TYPE type)
{
    void* memory = KitAllocate(size, type, "container");
    if (memory == nullptr)
    {
        fprintf(stderr, "audio kit: the memory hook refused %zu bytes of bookkeeping\n", size);
        abort();
    }
    return memory;
}

bool KitBuffer::Resize(size_t floats)
{
    if (floats == count && data != nullptr)
        return true;
    Free();
    data = static_cast<float*>(KitAllocate(floats * sizeof(float), FMOD_MEMORY_DSPBUFFER, "mix buffer"));
    if (data == nullptr)
        return false;
    count = floats;
    for (size_t i = 0; i < floats; ++i)
        data[i] = 0;
    return true;
}

void KitBuffer::Free()
{
    KitFree(data, FMOD_MEMORY_DSPBUFFER, "mix buffer");
    data = nullptr;
    count = 0;
}

FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                              FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags)
{
    (void)userrealloc; // the kit never grows a block in place
    if (poolmem != nullptr || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    if (g_LiveBlocks.load() != 0)
        return FMOD_ERR_INVALID_PARAM; // blocks of the old allocator are still out
    g_HookedTypes.store(memtypeflags);
    g_Free.store(userfree);
    g_Alloc.store(useralloc);
    return FMOD_OK;
}

FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level)
{
    if (level == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *level = g_DebugLevel.load();
    return FMOD_OK;
}

FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level)
{
    g_DebugLevel.store(level);
    return FMOD_OK;
}

int SpeakerModeChannelCount(FMOD_SPEAKERMODE mode)
{
    static const int kChannels[] = {0, 1, 2, 4, 5, 6, 8, 2};
    return mode >= 0 && mode <= FMOD_SPEAKERMODE_STEREO_MATRIX ? kChannels[mode] : 0;
}
} // namespace audiokit
