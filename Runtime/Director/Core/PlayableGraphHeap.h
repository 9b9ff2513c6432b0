#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/AllocatorLock.h"

struct TLSFHeap;

// The memory one playable graph's animation nodes and their runtime records are carved from:
// pieces come in request order from chunks the heap owns, so that what one walk of the graph
// reads (the nodes, then the records their binding made) lies together instead of wherever the
// general heap had room. A piece freed alone goes back to its chunk and is reused. The graph and
// every holder of pieces (a node's storage, a node's record allocator) keep a reference; the
// chunks go back to the system (label Director) when the last reference goes. Allocate answers
// null for a request larger than kLargestPiece (the caller serves it from the general heap) or
// when the system has no memory. Threading: any thread; the chunks change under a spin lock, as a
// node may allocate scratch on a job worker while another worker evaluates the same graph.
class PlayableGraphHeap
{
public:
    static constexpr size_t kChunkSize = 24 * 1024;
    static constexpr size_t kLargestPiece = 4 * 1024;

    // A heap holding one reference, the creator's.
    static PlayableGraphHeap* Create();
    void Retain();
    // Frees the heap and its chunks with the last reference.
    void Release();

    void* Allocate(size_t size, size_t alignment);
    // False, changing nothing, for a pointer that does not lie in one of the heap's chunks.
    bool Deallocate(void* pointer);

    // For tests: whether the pointer lies in one of the chunks, the chunks held, the pieces live.
    bool Contains(const void* pointer) const;
    int GetChunkCount() const;
    int GetLivePieceCount() const;

private:
    struct Chunk
    {
        Chunk* next;
        TLSFHeap* tlsf;
        const uint8_t* end;
    };

    PlayableGraphHeap() = default;
    ~PlayableGraphHeap();
    Chunk* AddChunk();
    Chunk* FindChunk(const void* pointer) const;

    mutable AllocatorSpinLock m_Lock;
    std::atomic<int32_t> m_References{1};
    int32_t m_LivePieces = 0;
    Chunk* m_Chunks = nullptr;
};
