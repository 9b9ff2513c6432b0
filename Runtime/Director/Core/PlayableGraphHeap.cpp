/*
 * Serves pieces from a linked list of equal chunks, each a single block with its record in front
 * and a TLSF heap over the rest. Allocate has AddChunk append a block when no chunk can serve a
 * request, and Deallocate finds the owning chunk by address range, since a piece must return to
 * the TLSF heap it came from. AddChunk and FindChunk take no lock themselves and rely on the
 * caller holding m_Lock. An emptied chunk stays in the list until the last Release runs the
 * destructor.
 */
#include "Runtime/Director/Core/PlayableGraphHeap.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/TLSFHeap.h"

namespace
{
// The chunk's record sits at its start, the TLSF heap after it on a 16-byte boundary.
constexpr size_t kChunkHeaderRoom = 32;
}

PlayableGraphHeap* PlayableGraphHeap::Create()
{
    void* memory = MallocWithLabel(sizeof(PlayableGraphHeap), alignof(PlayableGraphHeap), kMemDirector, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    return memory != nullptr ? new (memory) PlayableGraphHeap() : nullptr;
}

PlayableGraphHeap::~PlayableGraphHeap()
{
    for (Chunk* chunk = m_Chunks; chunk != nullptr;)
    {
        // The link lives inside the block about to be freed, so it is read first.
        Chunk* next = chunk->next;
        FreeWithLabel(chunk, kMemDirector);
        chunk = next;
    }
}

void PlayableGraphHeap::Retain()
{
    m_References.fetch_add(1, std::memory_order_relaxed);
}

void PlayableGraphHeap::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder;
    // acquire-release ordering makes the other holders' writes visible before teardown.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~PlayableGraphHeap();
    FreeWithLabel(this, kMemDirector);
}

PlayableGraphHeap::Chunk* PlayableGraphHeap::AddChunk()
{
    static_assert(sizeof(Chunk) <= kChunkHeaderRoom);
    uint8_t* memory = static_cast<uint8_t*>(MallocWithLabel(kChunkSize, 16, kMemDirector, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
        return nullptr;
    // The TLSF heap gets 24576 - 32 = 24544 bytes, less its own bookkeeping.
    TLSFHeap* tlsf = tlsf_create(memory + kChunkHeaderRoom, kChunkSize - kChunkHeaderRoom);
    if (tlsf == nullptr)
    {
        FreeWithLabel(memory, kMemDirector);
        return nullptr;
    }
    // Later chunks go last: the first chunk is tried first, so pieces keep the request order.
    Chunk* chunk = new (memory) Chunk{nullptr, tlsf, memory + kChunkSize};
    // Walking the links rather than the chunks lets an empty list take the same path: tail then
    // still points at m_Chunks.
    Chunk** tail = &m_Chunks;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = chunk;
    return chunk;
}

void* PlayableGraphHeap::Allocate(size_t size, size_t alignment)
{
    // A request of exactly 4096 bytes still passes; 4097 is refused before the lock is taken.
    if (size > kLargestPiece || alignment > kLargestPiece)
        return nullptr;
    AllocatorSpinLock::Scope lock(m_Lock);
    void* piece = nullptr;
    for (Chunk* chunk = m_Chunks; piece == nullptr && chunk != nullptr; chunk = chunk->next)
        piece = tlsf_memalign(chunk->tlsf, alignment, size);
    if (piece == nullptr)
    {
        Chunk* chunk = AddChunk();
        piece = chunk != nullptr ? tlsf_memalign(chunk->tlsf, alignment, size) : nullptr;
    }
    if (piece != nullptr)
        ++m_LivePieces;
    return piece;
}

PlayableGraphHeap::Chunk* PlayableGraphHeap::FindChunk(const void* pointer) const
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    // The end is exclusive, and the chunk's own start address does not match.
    for (Chunk* chunk = m_Chunks; chunk != nullptr; chunk = chunk->next)
        if (p > reinterpret_cast<const uint8_t*>(chunk) && p < chunk->end)
            return chunk;
    return nullptr;
}

bool PlayableGraphHeap::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return false;
    AllocatorSpinLock::Scope lock(m_Lock);
    Chunk* chunk = FindChunk(pointer);
    if (chunk == nullptr)
        return false;
    tlsf_free(chunk->tlsf, pointer);
    --m_LivePieces;
    return true;
}

bool PlayableGraphHeap::Contains(const void* pointer) const
{
    AllocatorSpinLock::Scope lock(m_Lock);
    return FindChunk(pointer) != nullptr;
}

int PlayableGraphHeap::GetChunkCount() const
{
    AllocatorSpinLock::Scope lock(m_Lock);
    int count = 0;
    for (const Chunk* chunk = m_Chunks; chunk != nullptr; chunk = chunk->next)
        ++count;
    return count;
}

int PlayableGraphHeap::GetLivePieceCount() const
{
    AllocatorSpinLock::Scope lock(m_Lock);
    return m_LivePieces;
}
