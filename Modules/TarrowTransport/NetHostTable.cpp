#include "Modules/TarrowTransport/NetHostTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

NetListSet::NetListSet()
{
    for (NetListNode& head : lists)
        head.previous = head.next = &head;
}

void NetListSet::Clear()
{
    for (NetListNode& head : lists)
    {
        NetListNode* node = head.next;
        while (node != nullptr && node != &head)
        {
            NetListNode* next = node->next;
            node->previous = nullptr;
            node->next = nullptr;
            node = next;
        }
        head.previous = head.next = &head;
    }
}

void NetListSetTable::ClearListSets()
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].listSet != nullptr)
        {
            entries[i].listSet->Clear();
            ZELKO_DELETE(entries[i].listSet, kMemTarrow);
        }
}

NetListSetTable::~NetListSetTable()
{
    ClearListSets();
    ZELKO_FREE(kMemTarrow, entries);
    entries = nullptr;
}

NetBlockTable::~NetBlockTable()
{
    for (uint32_t i = 0; i < count; ++i)
    {
        ZELKO_FREE(kMemTarrow, entries[i].block);
        entries[i].block = nullptr;
    }
    ZELKO_FREE(kMemTarrow, entries);
    entries = nullptr;
}

NetBlockStore::NetBlockStore(int blockSize, int bubbleSize) : pool(kMemTarrow, false, "NetBlockStore", blockSize, bubbleSize)
{
}

NetBlockStore::~NetBlockStore()
{
    // Members go in reverse order: the third table first, the pool last.
}

NetHostRecord::~NetHostRecord()
{
    NetTransportMemory* memory = owner != nullptr && *owner != nullptr ? (*owner)->memory : nullptr;
    while (void* item = itemQueue.Pop())
        if (memory != nullptr)
            memory->FreeItem(item);
    while (NetPacket* packet = static_cast<NetPacket*>(packetQueue.Pop()))
    {
        if (memory == nullptr)
            continue;
        NetPacketPool& pool = memory->packetPools[0];
        pool.usageCount.fetch_add(-1);
        const int32_t remaining = packet->referenceCount.fetch_add(-1) - 1;
        if (remaining == 0)
            pool.pool.Deallocate(packet);
        else if (remaining < 0)
            // A release too many elsewhere: the packet went back to the pool already, and a
            // second time would link it into the free list twice.
            ErrorString("NetHostRecord: a queued packet was released more often than it was referenced");
    }
    // The list sets first: their nodes must still be alive when they are unlinked, and the
    // block store may hold them.
    listSets.ClearListSets();
    if (blockStore != nullptr)
        ZELKO_DELETE(blockStore, kMemTarrow);
    // Then the members in reverse order: the packet queue, the (now empty) list-set table, the
    // item queue.
}

NetHostTable::~NetHostTable()
{
    if (records == nullptr)
        return;
    for (uint32_t i = 0; i < recordCount; ++i)
        records[i].~NetHostRecord();
    ZELKO_FREE(kMemTarrow, records);
    records = nullptr;
}
