/*
 * Provides the transport's packet pools, its item allocator and the queue that hands pointers from
 * one thread to another. A queue is one chain of nodes: the producer links nodes at the tail, the
 * consumer moves the head along, and nodes behind the head return to the producer. Release stores
 * to a node's next and to m_Head, paired with acquire loads, make a node's contents visible before
 * the other side uses it.
 */
#include "Modules/TarrowTransport/NetTransportMemory.h"
#include "Runtime/Memory/MemoryManager.h"

NetQueue::NetQueue()
{
    Node* node = NewNode();
    m_Tail = m_HeadCopy = m_First = node;
    m_Head.store(node);
}

NetQueue::~NetQueue()
{
    // Starts at m_First rather than the head, so nodes waiting for reuse are freed as well.
    Node* node = m_First;
    while (node != nullptr)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        ZELKO_FREE(kMemTarrow, node);
        node = next;
    }
}

NetQueue::Node* NetQueue::NewNode()
{
    // Nodes the consumer has passed come back first; the consumer's position is read again only
    // when the last copy of it is used up.
    if (m_First != m_HeadCopy)
    {
        Node* node = m_First;
        m_First = node->next.load(std::memory_order_relaxed);
        return node;
    }
    // m_First is null only while the constructor makes the first node, when m_Head has no value to
    // read yet.
    if (m_First != nullptr)
    {
        m_HeadCopy = m_Head.load(std::memory_order_acquire);
        if (m_First != m_HeadCopy)
        {
            Node* node = m_First;
            m_First = node->next.load(std::memory_order_relaxed);
            return node;
        }
    }
    void* memory = MallocWithLabel(sizeof(Node), 16, kMemTarrow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    ++m_NodeCount;
    Node* node = static_cast<Node*>(memory);
    node->next.store(nullptr, std::memory_order_relaxed);
    node->item = nullptr;
    return node;
}

bool NetQueue::Push(void* item)
{
    Node* node = NewNode();
    if (node == nullptr)
        return false;
    node->item = item;
    // A reused node still points to its old successor, which Pop would follow past the tail.
    node->next.store(nullptr, std::memory_order_relaxed);
    m_Tail->next.store(node, std::memory_order_release);
    m_Tail = node;
    m_ItemCount.fetch_add(1);
    return true;
}

void* NetQueue::Pop()
{
    Node* head = m_Head.load(std::memory_order_relaxed);
    Node* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return nullptr;
    // The head node itself carries no pending item. Its successor does, and becomes the new head;
    // the item is read first because the producer may reuse nodes once m_Head has passed them.
    void* item = next->item;
    m_Head.store(next, std::memory_order_release);
    m_ItemCount.fetch_sub(1);
    return item;
}

NetPacketPool::NetPacketPool(int packetSize, int bubbleSize)
    : pool(kMemTarrow, false, "NetPacketPool", packetSize, bubbleSize), reserved(0)
{
}

NetTransportMemory::NetTransportMemory(int packetSize, int bubbleSize, int allocatorBlockSize, int allocatorBlocks)
    : packetPools{NetPacketPool(packetSize, bubbleSize), NetPacketPool(packetSize, bubbleSize), NetPacketPool(packetSize, bubbleSize)},
      allocators{ThreadsafeLinearAllocator(allocatorBlockSize, allocatorBlocks, false, "NetTransport"),
                 ThreadsafeLinearAllocator(allocatorBlockSize, allocatorBlocks, false, "NetTransportItems")}
{
}

void NetTransportMemory::FreeItem(void* item)
{
    GetItemAllocator().Deallocate(item);
}
