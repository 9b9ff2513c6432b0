#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

// The low-level network transport's memory: packet pools, the item allocator and the
// single-producer single-consumer queues between its threads. Nothing in this program creates a
// transport; these serve the host table's teardown and the code that will fill them.

// An unbounded queue of pointers for one producer and one consumer, a chain of nodes {next,
// item} that always holds at least one node. The producer reuses the nodes the consumer has
// passed (from first up to its copy of head) before it allocates; the spacer keeps the
// consumer's head on a cache line of its own.
class NetQueue
{
public:
    struct Node
    {
        std::atomic<Node*> next;
        void* item;
    };

    NetQueue();
    // Frees every node; the items are not touched. Only once no thread uses the queue.
    ~NetQueue();
    NetQueue(const NetQueue&) = delete;
    NetQueue& operator=(const NetQueue&) = delete;

    // Producer side; false when no node could be allocated.
    bool Push(void* item);
    // Consumer side; the oldest item, or null when the queue is empty.
    void* Pop();
    int32_t GetItemCount() const { return m_ItemCount.load(); }
    int32_t GetNodeCount() const { return m_NodeCount; }

private:
    Node* NewNode();

    Node* m_Tail = nullptr;
    Node* m_HeadCopy = nullptr;
    Node* m_First = nullptr;
    std::atomic<int32_t> m_ItemCount{0};
    int32_t m_NodeCount = 0;
    [[maybe_unused]] char m_Spacer[64] = {};
    std::atomic<Node*> m_Head;
};

// A reference-counted packet, one block of its pool. The leading word is left to the pool's free
// list, which links freed blocks through their first bytes.
struct NetPacket
{
    void* poolLink;
    std::atomic<int32_t> referenceCount;
};

// Packets as blocks of a memory pool; the usage count goes down by one for every reference
// released, whether or not the packet goes back to the pool.
struct NetPacketPool
{
    NetPacketPool(int packetSize, int bubbleSize);

    MemoryPool pool;
    uintptr_t reserved;
    NetQueue queues[2];
    std::atomic<int32_t> allocatedCount{0};
    std::atomic<int32_t> usageCount{0};
};

// The transport's memory record: three packet pools, then two linear allocators (the second
// hands out the items of the host records' item queues).
struct NetTransportMemory
{
    NetTransportMemory(int packetSize, int bubbleSize, int allocatorBlockSize, int allocatorBlocks);

    NetPacketPool packetPools[3];
    ThreadsafeLinearAllocator allocators[2];

    // Gives an item back to the item allocator (a pointer it did not hand out is logged there).
    void FreeItem(void* item);
    ThreadsafeLinearAllocator& GetItemAllocator() { return allocators[1]; }
};

// The transport, as far as its host table reaches it.
struct NetTransport
{
    NetTransportMemory* memory = nullptr;
};
