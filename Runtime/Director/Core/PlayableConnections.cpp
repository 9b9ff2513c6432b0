/*
 * Hands out port records from one lock-free stack per size class and takes them back for reuse.
 * Acquire pops a record, or allocates one and marks the pool dry; Release empties a record and
 * pushes it back; Grow moves ports to a record of the next class. The dry mark is what makes the
 * next Refill do any work. Two counters per class follow the records that exist and those handed
 * out, so each path that makes, frees or moves a record must adjust them.
 */
#include "Runtime/Director/Core/PlayableConnections.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"

namespace
{
PlayableConnectionsPool s_ConnectionsPool;

PlayableConnections* FromNode(AtomicNode* node)
{
    // The cast holds only while link stays the first member of PlayableConnections, so that node
    // and record share one address.
    return reinterpret_cast<PlayableConnections*>(node);
}
}

PlayableConnectionsPool& GetPlayableConnectionsPool()
{
    return s_ConnectionsPool;
}

void PlayableConnectionsPool::Initialize()
{
    m_RefillFactor = 1.0f;
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        // A stack that already exists is kept, so a repeated call loses no pooled records.
        if (m_Pools[c] == nullptr)
            m_Pools[c] = CreateAtomicStack();
    }
}

void PlayableConnectionsPool::Cleanup()
{
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        if (m_Pools[c] == nullptr)
            continue;
        for (AtomicNode* node = m_Pools[c]->PopAll(); node != nullptr;)
        {
            // The link lies inside the record, so it must be read before Free.
            AtomicNode* next = node->next;
            PlayableConnections* record = FromNode(node);
            Free(record);
            __atomic_sub_fetch(&m_Allocated[c], 1, __ATOMIC_SEQ_CST);
            node = next;
        }
        DestroyAtomicStack(m_Pools[c]);
        // The null pointer tells a later Release to free its record instead of pushing it.
        m_Pools[c] = nullptr;
    }
    __atomic_store_n(&m_PoolRanDry, 0, __ATOMIC_RELEASE);
}

PlayableConnections* PlayableConnectionsPool::Allocate(int sizeClass)
{
    static_assert(alignof(PlayableInput) <= alignof(PlayableConnections) && alignof(Playable*) <= alignof(PlayableInput));
    // Together these checks let the record, inputs and outputs lie back to back without padding.
    static_assert(sizeof(PlayableConnections) % alignof(PlayableInput) == 0 && sizeof(PlayableInput) % alignof(Playable*) == 0);
    // Class 0 gives 4 entries, class 2 gives 16 and class 4 gives 64, for inputs and outputs
    // alike.
    const size_t capacity = size_t(4) << sizeClass;
    const size_t bytes = sizeof(PlayableConnections) + capacity * (sizeof(PlayableInput) + sizeof(Playable*));
    void* block = ZELKO_MALLOC_ALIGNED(kMemDirector, bytes, alignof(PlayableConnections));
    PlayableConnections* record = new (block) PlayableConnections();
    PlayableInput* inputs = reinterpret_cast<PlayableInput*>(record + 1);
    Playable** outputs = reinterpret_cast<Playable**>(inputs + capacity);
    record->link.next = nullptr;
    record->sizeClass = sizeClass;
    record->inputs.AssignExternal(inputs, 0, capacity);
    record->outputs.AssignExternal(outputs, 0, capacity);
    __atomic_add_fetch(&m_Allocated[sizeClass], 1, __ATOMIC_SEQ_CST);
    // A new record counts as in use; Refill takes this back for those it pools.
    __atomic_add_fetch(&m_InUse[sizeClass], 1, __ATOMIC_SEQ_CST);
    return record;
}

// The arrays free what they moved to on growing; the block holds the record and its first room.
void PlayableConnectionsPool::Free(PlayableConnections* record)
{
    record->~PlayableConnections();
    ZELKO_FREE(kMemDirector, record);
}

PlayableConnections* PlayableConnectionsPool::Acquire(int sizeClass)
{
    AtomicNode* node = m_Pools[sizeClass] != nullptr ? m_Pools[sizeClass]->Pop() : nullptr;
    if (node != nullptr)
    {
        __atomic_add_fetch(&m_InUse[sizeClass], 1, __ATOMIC_SEQ_CST);
        PlayableConnections* record = FromNode(node);
        record->inputs.clear();
        record->outputs.clear();
        return record;
    }
    __atomic_store_n(&m_PoolRanDry, 1, __ATOMIC_SEQ_CST);
    return Allocate(sizeClass);
}

void PlayableConnectionsPool::Release(PlayableConnections* record)
{
    if (record == nullptr)
        return;
    __atomic_sub_fetch(&m_InUse[record->sizeClass], 1, __ATOMIC_SEQ_CST);
    // Cleared before the push, since another thread may pop the record at once.
    record->inputs.clear();
    record->outputs.clear();
    if (m_Pools[record->sizeClass] == nullptr)
    {
        // The manager is gone: nothing will hand this record out again.
        __atomic_sub_fetch(&m_Allocated[record->sizeClass], 1, __ATOMIC_SEQ_CST);
        Free(record);
        return;
    }
    m_Pools[record->sizeClass]->Push(&record->link);
}

PlayableConnections* PlayableConnectionsPool::Grow(PlayableConnections* record)
{
    if (record->sizeClass >= kSizeClassCount - 1)
    {
        record->inputs.reserve(record->inputs.capacity() * 2);
        record->outputs.reserve(record->outputs.capacity() * 2);
        return record;
    }
    // The caller must replace its pointer with the returned one, as the old record goes back
    // below.
    PlayableConnections* grown = Acquire(record->sizeClass + 1);
    grown->inputs.assign(record->inputs.begin(), record->inputs.end());
    grown->outputs.assign(record->outputs.begin(), record->outputs.end());
    // Only after both copies, because Release clears the arrays they read.
    Release(record);
    return grown;
}

void PlayableConnectionsPool::Refill()
{
    if (!PoolRanDry())
        return;
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        const int allocated = Allocated(c);
        if (allocated <= 0 || !IsPoolEmpty(c))
            continue;
        // With 3 records allocated and a factor of 1, 3 more are made, and the class then counts
        // 6.
        const int count = static_cast<int>(allocated * m_RefillFactor);
        for (int i = 0; i < count; ++i)
        {
            PlayableConnections* record = Allocate(c);
            __atomic_sub_fetch(&m_InUse[c], 1, __ATOMIC_SEQ_CST);
            m_Pools[c]->Push(&record->link);
        }
    }
    __atomic_store_n(&m_PoolRanDry, 0, __ATOMIC_RELEASE);
}
