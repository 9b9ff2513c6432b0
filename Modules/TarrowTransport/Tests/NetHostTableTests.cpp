/*
 * Exercises the pointer queue, the list sets and above all the teardown of a host table. A fixture
 * owns the transport memory and builds the records by hand, the tests fill their queues and
 * tables, and DestroyTable then runs the real destructors. Because the memory outlives the table,
 * a test can afterwards read reference counts, the usage count and the allocator's size, and can
 * draw blocks from the pool to see which packets came back.
 */
#include <gtest/gtest.h>
#include <new>
#include <set>
#include <vector>
#include "Modules/TarrowTransport/NetHostTable.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
constexpr int kPacketSize = 64;

// A transport memory record, a host table with records built by the test, and a way to see what
// went back to the first packet pool.
struct TransportFixture
{
    NetTransportMemory memory{kPacketSize, 1024, 4096, 4};
    NetTransport transport;
    NetTransport* transportWord = &transport;
    NetHostTable* table = nullptr;

    TransportFixture() { transport.memory = &memory; }
    // This body runs before the members are destroyed, so the records can still return items and
    // packets to memory.
    ~TransportFixture() { DestroyTable(); }

    // Builds the records the way NetHostTable's destructor takes them apart: one raw array, with
    // each record constructed in place. A count of 0 still allocates room for one record, so
    // records is not null and the destructor has an array to free.
    NetHostRecord* MakeTable(uint8_t count)
    {
        table = ZELKO_NEW(NetHostTable, kMemTarrow)();
        table->recordCount = count;
        table->records = static_cast<NetHostRecord*>(ZELKO_MALLOC_ALIGNED(kMemTarrow, sizeof(NetHostRecord) * (count > 0 ? count : 1), 16));
        for (uint8_t i = 0; i < count; ++i)
        {
            new (&table->records[i]) NetHostRecord();
            table->records[i].owner = &transportWord;
        }
        return table->records;
    }
    void DestroyTable()
    {
        // Runs a second time from the fixture's destructor after a test has called it, and relies
        // on ZELKO_DELETE having set table to null.
        if (table != nullptr)
            ZELKO_DELETE(table, kMemTarrow);
    }
    // Adds the references to the usage count as well, since teardown takes one off for every
    // queued reference it releases.
    NetPacket* NewPacket(int32_t references)
    {
        NetPacket* packet = static_cast<NetPacket*>(memory.packetPools[0].pool.Allocate());
        packet->referenceCount.store(references);
        memory.packetPools[0].usageCount.fetch_add(references);
        return packet;
    }
    // The packets handed out next by the pool: those that went back come first, newest first.
    std::vector<void*> NextFromPool(size_t count)
    {
        std::vector<void*> blocks;
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(memory.packetPools[0].pool.Allocate());
        return blocks;
    }
    void* NewItem() { return memory.GetItemAllocator().Allocate(32, 16); }
};

// Returns raw storage that the table's destructor later frees. The entries are not initialized, so
// the caller must fill each one that count covers.
template<class Table>
typename Table::Entry* NewEntries(uint32_t count)
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemTarrow, sizeof(typename Table::Entry) * (count > 0 ? count : 1), 16);
    return static_cast<typename Table::Entry*>(memory);
}
}

TEST(NetQueue, KeepsOrderAndReusesTheNodesTheConsumerPassed)
{
    NetQueue queue;
    int values[6];
    EXPECT_EQ(queue.Pop(), nullptr);
    for (int& value : values)
        ASSERT_TRUE(queue.Push(&value));
    EXPECT_EQ(queue.GetItemCount(), 6);
    const int32_t nodes = queue.GetNodeCount();
    for (int& value : values)
        EXPECT_EQ(queue.Pop(), &value);
    EXPECT_EQ(queue.Pop(), nullptr);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(queue.Push(&values[i]));
    // The queue starts with one node and six pushes add six, making seven. After six pops the head
    // stands on the last node with six passed nodes behind it, so five more pushes need no
    // allocation.
    EXPECT_EQ(queue.GetNodeCount(), nodes) << "passed nodes are used again";
    EXPECT_EQ(queue.Pop(), &values[0]);
}

TEST(NetHostTable, NullOrEmptyRecordArraysFreeOnlyWhatTheyHave)
{
    // The count of 3 must not matter here: with a null array the destructor returns before it
    // looks at any record.
    NetHostTable* withoutRecords = ZELKO_NEW(NetHostTable, kMemTarrow)();
    withoutRecords->recordCount = 3;
    ZELKO_DELETE(withoutRecords, kMemTarrow);

    TransportFixture fixture;
    fixture.MakeTable(0);
    fixture.DestroyTable();
    // Leak checking of the sanitized run proves the array was freed.
}

TEST(NetHostTable, TeardownReturnsItemsAndReleasesPacketReferences)
{
    TransportFixture fixture;
    NetHostRecord* records = fixture.MakeTable(2);
    NetPacketPool& pool = fixture.memory.packetPools[0];

    // The references add up to 1 + 2 + 2 + 2 = 7 and five are queued, so the usage count ends at
    // 2. Teardown takes sole from 1 to 0, shared and heldElsewhere from 2 to 1, and twice from 2
    // through 1 to 0.
    NetPacket* sole = fixture.NewPacket(1);
    NetPacket* shared = fixture.NewPacket(2);
    NetPacket* heldElsewhere = fixture.NewPacket(2);
    NetPacket* twice = fixture.NewPacket(2);
    records[0].packetQueue.Push(sole);
    records[0].packetQueue.Push(shared);
    records[1].packetQueue.Push(heldElsewhere);
    records[1].packetQueue.Push(twice);
    records[1].packetQueue.Push(twice);
    records[0].itemQueue.Push(fixture.NewItem());
    records[0].itemQueue.Push(fixture.NewItem());
    records[1].itemQueue.Push(fixture.NewItem());
    const int32_t usageBefore = pool.usageCount.load();

    LogCapture log;
    // Destroyed explicitly, while the log capture is active and the fixture's memory can still be
    // inspected.
    fixture.DestroyTable();
    EXPECT_TRUE(log.Entries().empty()) << "every item came from the item allocator";
    EXPECT_EQ(pool.usageCount.load(), usageBefore - 5) << "one less per reference released";
    EXPECT_EQ(shared->referenceCount.load(), 1);
    EXPECT_EQ(heldElsewhere->referenceCount.load(), 1);
    EXPECT_EQ(fixture.memory.GetItemAllocator().GetAllocatedMemorySize(), 0u);

    // Back in the pool: twice (on its second pop) and sole; the two still held stay out.
    const std::vector<void*> next = fixture.NextFromPool(2);
    // Compared as sets, so the test does not depend on the order in which the two packets went
    // back.
    EXPECT_EQ(std::set<void*>(next.begin(), next.end()), (std::set<void*>{twice, sole}));
}

// One reference is queued twice. The first pop takes the count from 1 to 0 and returns the packet;
// the second takes it to -1, which is logged instead of freed. The count is still readable then
// because the pool's link overwrites only the packet's leading word. The usage count drops for
// both pops, from 1 to -1.
TEST(NetHostTable, APacketReleasedTooOftenIsLoggedAndNotFreedTwice)
{
    TransportFixture fixture;
    NetHostRecord* records = fixture.MakeTable(1);
    NetPacket* packet = fixture.NewPacket(1);
    records[0].packetQueue.Push(packet);
    records[0].packetQueue.Push(packet);
    const int32_t usageBefore = fixture.memory.packetPools[0].usageCount.load();
    LogCapture log;
    fixture.DestroyTable();
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(fixture.memory.packetPools[0].usageCount.load(), usageBefore - 2);
    // Three blocks are drawn because a packet linked into the free list twice would be handed out
    // more than once.
    const std::vector<void*> next = fixture.NextFromPool(3);
    EXPECT_EQ(std::count(next.begin(), next.end(), static_cast<void*>(packet)), 1) << "on the free list once";
}

TEST(NetHostTable, ListSetsAreUnlinkedWhileTheirNodesLiveAndBlockStoresFreed)
{
    TransportFixture fixture;
    NetHostRecord* records = fixture.MakeTable(2);

    // Record 0: two list-set entries, one empty; its nodes live in its own block store, which
    // must still hold them when the lists are unlinked (the sanitizer sees any use after free).
    NetHostRecord& first = records[0];
    first.blockStore = ZELKO_NEW(NetBlockStore, kMemTarrow)(sizeof(NetListNode), 1024);
    NetListNode* nodes[3];
    for (NetListNode*& node : nodes)
        node = static_cast<NetListNode*>(first.blockStore->pool.Allocate());
    first.listSets.count = 2;
    first.listSets.entries = NewEntries<NetListSetTable>(2);
    first.listSets.entries[0] = {7, ZELKO_NEW(NetListSet, kMemTarrow)()};
    first.listSets.entries[1] = {8, nullptr};
    NetListNode& head = first.listSets.entries[0].listSet->lists[2];
    // Inserts each node just before the head, that is at the tail, so the ring runs head,
    // nodes[0], nodes[1], nodes[2] and back.
    for (NetListNode* node : nodes)
    {
        node->previous = head.previous;
        node->next = &head;
        head.previous->next = node;
        head.previous = node;
    }
    // Each of the three tables gets one real block and one null entry, so teardown meets both.
    for (NetBlockTable& blocks : first.blockStore->tables)
    {
        blocks.count = 2;
        blocks.entries = NewEntries<NetBlockTable>(2);
        blocks.entries[0] = {1, ZELKO_MALLOC(kMemTarrow, 40)};
        blocks.entries[1] = {2, nullptr};
    }

    // Record 1: no block store; its list set's nodes are the test's own and come out unlinked.
    NetHostRecord& second = records[1];
    NetListNode outside[2];
    second.listSets.count = 1;
    second.listSets.entries = NewEntries<NetListSetTable>(1);
    second.listSets.entries[0] = {9, ZELKO_NEW(NetListSet, kMemTarrow)()};
    NetListNode& otherHead = second.listSets.entries[0].listSet->lists[0];
    // Links the ring by hand: head, outside[0], outside[1] and back to head, in both directions.
    otherHead.next = &outside[0];
    outside[0] = {&otherHead, &outside[1]};
    outside[1] = {&outside[0], &otherHead};
    otherHead.previous = &outside[1];

    // Must be called here: outside is declared after the fixture and so dies before it, and a
    // teardown left to the fixture's destructor would write to dead nodes.
    fixture.DestroyTable();
    for (const NetListNode& node : outside)
    {
        EXPECT_EQ(node.previous, nullptr);
        EXPECT_EQ(node.next, nullptr);
    }
}

// Uses the last of the five lists, so a loop that stopped short would leave it linked; the other
// four check that clearing an empty list keeps its head intact.
TEST(NetListSet, ClearingLeavesEachHeadLinkedToItself)
{
    NetListSet set;
    NetListNode a, b;
    NetListNode& head = set.lists[4];
    head.next = &a;
    a = {&head, &b};
    b = {&a, &head};
    head.previous = &b;
    set.Clear();
    for (const NetListNode& list : set.lists)
    {
        EXPECT_EQ(list.next, &list);
        EXPECT_EQ(list.previous, &list);
    }
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(b.previous, nullptr);
}
