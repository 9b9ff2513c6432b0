#pragma once
#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include "Runtime/Memory/MemoryManager.h"

// A queue of one producer thread and one consumer thread without locks: a list of ring chunks,
// the producer appending a chunk twice the size of the last when its tail chunk is full (up to
// the capacity limit), the consumer freeing a chunk once it has read it empty and a newer one
// exists. Items are plain values. Each chunk's produced count is written by the producer alone,
// its consumed count by the consumer alone.
template<class T>
class ChunkedRingQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "queue items are copied as bytes");

public:
    static constexpr uint64_t kNoLimit = ~uint64_t(0);

    ChunkedRingQueue(MemLabelId label, uint64_t firstCapacity, uint64_t capacityLimit = kNoLimit)
        : m_Limit(capacityLimit), m_Label(label), m_TotalCapacity(0)
    {
        m_Head = m_Tail = NewChunk(firstCapacity < capacityLimit ? firstCapacity : capacityLimit);
    }
    ~ChunkedRingQueue()
    {
        while (m_Head != nullptr)
        {
            Chunk* next = m_Head->next.load(std::memory_order_acquire);
            FreeChunk(m_Head);
            m_Head = next;
        }
    }
    ChunkedRingQueue(const ChunkedRingQueue&) = delete;
    ChunkedRingQueue& operator=(const ChunkedRingQueue&) = delete;

    // Producer: false only when the queue is full at its capacity limit.
    bool Push(const T& item)
    {
        Chunk* tail = m_Tail;
        uint64_t produced = tail->produced.load(std::memory_order_relaxed);
        if (produced - tail->consumed.load(std::memory_order_acquire) == tail->capacity)
        {
            uint64_t total = m_TotalCapacity.load(std::memory_order_relaxed);
            if (total >= m_Limit)
                return false;
            uint64_t capacity = tail->capacity * 2;
            if (capacity > m_Limit - total)
                capacity = m_Limit - total;
            Chunk* chunk = NewChunk(capacity);
            tail->next.store(chunk, std::memory_order_release);
            m_Tail = tail = chunk;
            produced = 0;
        }
        tail->items[produced % tail->capacity] = item;
        tail->produced.store(produced + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest item, false when none is there yet.
    bool Peek(T& item)
    {
        for (;;)
        {
            uint64_t consumed = m_Head->consumed.load(std::memory_order_relaxed);
            if (m_Head->produced.load(std::memory_order_acquire) != consumed)
            {
                item = m_Head->items[consumed % m_Head->capacity];
                return true;
            }
            Chunk* next = m_Head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return false;
            // Items written before the next chunk was published are visible now.
            if (m_Head->produced.load(std::memory_order_acquire) != consumed)
                continue;
            m_TotalCapacity.fetch_sub(m_Head->capacity, std::memory_order_relaxed);
            FreeChunk(m_Head);
            m_Head = next;
        }
    }
    // Consumer: drops the item Peek returned.
    void Pop() { m_Head->consumed.store(m_Head->consumed.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    uint64_t GetTotalCapacity() const { return m_TotalCapacity.load(std::memory_order_relaxed); }

private:
    struct alignas(64) Chunk
    {
        std::atomic<uint64_t> consumed{0};
        alignas(64) std::atomic<uint64_t> produced{0};
        T* items = nullptr;
        uint64_t capacity = 0;
        std::atomic<Chunk*> next{nullptr};
    };

    Chunk* NewChunk(uint64_t capacity)
    {
        Chunk* chunk = new (ZELKO_MALLOC_ALIGNED(m_Label, sizeof(Chunk), 64)) Chunk();
        chunk->capacity = capacity > 0 ? capacity : 1;
        chunk->items = static_cast<T*>(ZELKO_MALLOC_ALIGNED(m_Label, sizeof(T) * chunk->capacity, alignof(T)));
        m_TotalCapacity.fetch_add(chunk->capacity, std::memory_order_relaxed);
        return chunk;
    }
    void FreeChunk(Chunk* chunk)
    {
        ZELKO_FREE(m_Label, chunk->items);
        chunk->~Chunk();
        ZELKO_FREE(m_Label, chunk);
    }

    uint64_t m_Limit;
    MemLabelId m_Label;
    Chunk* m_Head;
    Chunk* m_Tail;
    std::atomic<uint64_t> m_TotalCapacity;
};
