#pragma once
#include <cstdint>
#include "Modules/TarrowTransport/NetTransportMemory.h"

// The transport's host table and what each host record owns: a queue of items from the item
// allocator, a queue of packet references, a table of list sets and an optional block store.
// Destroying the table hands every queued item and packet reference back and frees everything
// the records own. It runs once, on the thread that shuts the transport down, after the
// transport's worker has been joined and before the transport's memory record goes; no lock.

// A node of an intrusive circular doubly linked list; a list head is a node linked to itself.
struct NetListNode
{
    NetListNode* previous;
    NetListNode* next;
};

// Five intrusive lists; the nodes are owned elsewhere.
struct NetListSet
{
    NetListSet();
    // Unlinks every node (both links null, nothing freed) and leaves each head linked to itself.
    void Clear();

    NetListNode lists[5];
};

// Owns its list sets (label "Tarrow").
struct NetListSetTable
{
    struct Entry
    {
        uintptr_t key;
        NetListSet* listSet;
    };
    // Clears and frees each list set in index order, then the entry array (label "Tarrow").
    ~NetListSetTable();
    // Clears and frees each list set in index order, leaving its entry null.
    void ClearListSets();

    Entry* entries = nullptr;
    uint32_t reserved = 0;
    uint32_t count = 0;
};

// Owns plain blocks (label "Tarrow").
struct NetBlockTable
{
    struct Entry
    {
        uintptr_t key;
        void* block;
    };
    // Frees each block in index order, then the entry array (label "Tarrow").
    ~NetBlockTable();

    Entry* entries = nullptr;
    uint32_t count = 0;
};

struct NetBlockStore
{
    NetBlockStore(int blockSize, int bubbleSize);
    // The tables go third, second, first, then the pool.
    ~NetBlockStore();

    MemoryPool pool;
    NetBlockTable tables[3];
};

struct NetHostRecord
{
    NetHostRecord() = default;
    // Items back to the item allocator, packet references released, then the list sets, the
    // block store and the queues freed.
    ~NetHostRecord();
    NetHostRecord(const NetHostRecord&) = delete;
    NetHostRecord& operator=(const NetHostRecord&) = delete;

    uintptr_t reserved0 = 0;
    // The word that holds the owning transport.
    NetTransport** owner = nullptr;
    uintptr_t reserved2 = 0;
    NetQueue itemQueue;
    NetListSetTable listSets;
    // Owned (label "Tarrow"); may be null.
    NetBlockStore* blockStore = nullptr;
    // Each queued pointer is one reference to a packet of the transport's first packet pool.
    NetQueue packetQueue;
};

struct NetHostTable
{
    // Destroys the records in index order and frees their array (label "Tarrow"); a null array
    // means nothing is destroyed or freed.
    ~NetHostTable();
    // Called by the transport's shutdown before the table is destroyed; nothing to do here.
    void PrepareForShutdown() {}

    uintptr_t reserved = 0;
    uint8_t recordCount = 0;
    NetHostRecord* records = nullptr;
};
