/*
 * Keeps native object pointers in a two-level table indexed by resource id, and hands out texture
 * ids whose reuse is delayed by a queue. Changes to the table and to the queue each run under
 * their own lock, while table lookups go through the inline reader without one. One registered
 * clean-up callback empties both process-wide objects.
 */
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

// Its pages are freed by ClearResourceIDMap, never by a static destructor.
constinit ResourceIDMap g_ResourceIDMap;

namespace
{
TextureIdAllocator s_TextureIds;

InitCleanupRegistry::Node s_PagesNode;
void FreePages(void*)
{
    g_ResourceIDMap.ClearResourceIDMap();
    s_TextureIds.Reset();
}
RegisterInitCleanup s_PagesRegistration(s_PagesNode, nullptr, &FreePages, 0);
}

void* ResourceIDMap::OutOfRange(const char* function, uint32_t id)
{
    ErrorString(Format("Resource ID out of range in %s: %u (max is %u)", function, id, kMaxID).c_str());
    return nullptr;
}

// Id 5000 lands in page 4, entry 904 (4 * 1024 + 904). Storing null empties the entry but keeps
// its page.
void ResourceIDMap::Update(uint32_t id, void* object)
{
    if (id > kMaxID)
    {
        OutOfRange("UpdateResource", id);
        return;
    }
    std::lock_guard<std::mutex> lock(m_WriterLock);
    std::atomic<void**>& slot = m_Pages[id / kPageSize];
    // Relaxed is enough here, since page pointers change only under the lock already held.
    void** page = slot.load(std::memory_order_relaxed);
    if (page == nullptr)
    {
        page = static_cast<void**>(ZELKO_MALLOC(kMemGfxDevice, kPageSize * sizeof(void*)));
        memset(page, 0, kPageSize * sizeof(void*));
        // Pairs with the acquire load in Get: a reader that sees the page also sees its zeros.
        slot.store(page, std::memory_order_release);
    }
    page[id % kPageSize] = object;
}

void ResourceIDMap::ClearResourceIDMap()
{
    std::lock_guard<std::mutex> lock(m_WriterLock);
    for (std::atomic<void**>& slot : m_Pages)
    {
        // The slot turns null before its block is freed, so a later Update makes a new page.
        void** page = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (page != nullptr)
            ZELKO_FREE(kMemGfxDevice, page);
    }
}

void UpdateResource(ResourceIDMap& map, uint32_t id, void* object)
{
    map.Update(id, object);
}

TextureIdAllocator& GetTextureIdAllocator()
{
    return s_TextureIds;
}

uint32_t TextureIdAllocator::Create()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    uint32_t index;
    // The oldest index is reused once 1025 are waiting; until then the counter supplies 11, 12, 13
    // and so on.
    if (m_QueueSize - m_QueueRead > kReuseDelay)
        index = m_Queue[m_QueueRead++];
    else
        index = m_NextIndex++;
    return kBase + index;
}

void TextureIdAllocator::Free(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Only ids this allocator handed out may come back: anything else would wrap into the queue.
    if (id < kBase || id - kBase >= m_NextIndex)
        return;
    const size_t pending = m_QueueSize - m_QueueRead;
    // Compacts only when the consumed part is at least 1024 entries and no shorter than the
    // waiting part, which keeps moves rare.
    if (m_QueueRead > 0 && m_QueueRead >= (pending > kReuseDelay ? pending : size_t(kReuseDelay)))
    {
        memmove(m_Queue, m_Queue + m_QueueRead, pending * sizeof(uint32_t));
        m_QueueSize = pending;
        m_QueueRead = 0;
    }
    if (m_QueueSize == m_QueueCapacity)
    {
        const size_t capacity = m_QueueCapacity == 0 ? 64 : m_QueueCapacity * 2;
        // The C heap: the allocator outlives the memory manager's teardown at exit.
        uint32_t* grown = static_cast<uint32_t*>(realloc(m_Queue, capacity * sizeof(uint32_t)));
        // A failed realloc leaves the old block valid, so the queue survives and this id is just
        // not reused.
        if (grown == nullptr)
            return;
        m_Queue = grown;
        m_QueueCapacity = capacity;
    }
    m_Queue[m_QueueSize++] = id - kBase;
}

void TextureIdAllocator::Reset()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    free(m_Queue);
    m_Queue = nullptr;
    m_QueueRead = m_QueueSize = m_QueueCapacity = 0;
    // Numbering restarts at 11, so ids from before the reset must be out of use.
    m_NextIndex = 0;
}
