#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <vector>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/AtomicQueue.h"
#include "Runtime/Threading/AtomicRingBuffer.h"
#include "Runtime/Threading/AtomicStack.h"
#include "Runtime/Threading/Thread.h"

namespace
{
template<class Body>
void RunOnThreads(int threadCount, Body& body)
{
    struct Start
    {
        Body* body;
        int index;
        static void* Run(void* data)
        {
            Start* start = static_cast<Start*>(data);
            (*start->body)(start->index);
            return nullptr;
        }
    };
    std::vector<Thread> threads(threadCount);
    std::vector<Start> starts(threadCount);
    for (int i = 0; i < threadCount; ++i)
    {
        starts[i] = Start{ &body, i };
        threads[i].Run(&Start::Run, &starts[i]);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
}
}

TEST(AtomicStack, PushAllPopAndEmptyCases)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);

    AtomicNode nodes[3];
    nodes[0].next = &nodes[1];
    nodes[1].next = &nodes[2];
    stack->PushAll(&nodes[0], &nodes[2]);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), &nodes[0]);
    EXPECT_EQ(stack->Pop(), &nodes[1]);
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), nullptr);

    stack->Push(&nodes[2]);
    stack->Push(&nodes[1]);
    AtomicNode* all = stack->PopAll();
    EXPECT_EQ(all, &nodes[1]);
    EXPECT_EQ(all->next, &nodes[2]);
    EXPECT_EQ(nodes[2].next, nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    DestroyAtomicStack(stack);
}

TEST(AtomicStack, ConcurrentPushPopLosesAndDuplicatesNothing)
{
    const int kNodes = 64;
    const int kRounds = 20000;
    AtomicStack* stack = CreateAtomicStack();
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& node : nodes)
        stack->Push(&node);
    // Each thread pops and pushes back: a node popped twice at once would be caught by the owner tag.
    std::vector<std::atomic<int>> owners(kNodes);
    for (auto& owner : owners)
        owner.store(-1);
    std::atomic<int> faults(0);
    auto body = [&](int index) {
        for (int i = 0; i < kRounds; ++i)
        {
            AtomicNode* node = stack->Pop();
            if (node == nullptr)
                continue;
            int slot = static_cast<int>(node - nodes.data());
            int expected = -1;
            if (!owners[slot].compare_exchange_strong(expected, index))
                faults.fetch_add(1);
            owners[slot].store(-1);
            stack->Push(node);
        }
    };
    RunOnThreads(4, body);
    EXPECT_EQ(faults.load(), 0);
    int count = 0;
    while (stack->Pop() != nullptr)
        ++count;
    EXPECT_EQ(count, kNodes);
    DestroyAtomicStack(stack);
}

TEST(AtomicQueue, DequeuedNodesCarryPayloadInOrder)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    int a = 1, b = 2;
    AtomicNode nodes[2];
    nodes[0].data[0] = &a;
    nodes[1].data[0] = &b;
    queue->Enqueue(&nodes[0]);
    queue->Enqueue(&nodes[1]);
    EXPECT_FALSE(queue->IsEmpty());
    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data[0], &a);
    AtomicNode* second = queue->Dequeue();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data[0], &b);
    EXPECT_EQ(queue->Dequeue(), nullptr);
    // The returned nodes are the old dummy and node a; node b is now the dummy the queue frees.
    EXPECT_EQ(second, &nodes[0]);
    EXPECT_EQ(queue->GetTail(), &nodes[1]);
    ZELKO_FREE(kMemThread, first);

    AtomicNode chain[3];
    for (int i = 0; i < 3; ++i)
    {
        chain[i].data[0] = reinterpret_cast<void*>(static_cast<intptr_t>(10 + i));
        chain[i].next = i < 2 ? &chain[i + 1] : nullptr;
    }
    queue->EnqueueAll(&chain[0], &chain[2]);
    for (int i = 0; i < 3; ++i)
    {
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->data[0], reinterpret_cast<void*>(static_cast<intptr_t>(10 + i)));
    }
    EXPECT_EQ(queue->Dequeue(), nullptr);
    // The dummy is now chain[2], owned by this test: cycle a heap node in so the queue frees that one.
    AtomicNode* spare = static_cast<AtomicNode*>(ZELKO_MALLOC(kMemThread, sizeof(AtomicNode)));
    spare->data[0] = nullptr;
    queue->Enqueue(spare);
    EXPECT_NE(queue->Dequeue(), nullptr);
    DestroyAtomicQueue(queue, kMemThread);
}

TEST(AtomicQueue, ManyProducersAndConsumersKeepEachProducersOrder)
{
    const int kProducers = 2;
    const int kConsumers = 2;
    const int kPerProducer = 20000;
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    // Nodes circulate through a pool and are never freed while the queue lives: a consumer that
    // lost a race may still read the node it looked at.
    std::vector<AtomicNode> nodes(256);
    AtomicStack* pool = CreateAtomicStack();
    for (AtomicNode& node : nodes)
        pool->Push(&node);
    std::atomic<int> consumed(0);
    std::atomic<int> orderFaults(0);
    std::vector<long long> sums(kConsumers, 0);
    auto body = [&](int index) {
        if (index < kProducers)
        {
            for (int i = 0; i < kPerProducer; ++i)
            {
                AtomicNode* node;
                while ((node = pool->Pop()) == nullptr)
                    Thread::Sleep(0);
                node->SetData(0, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
                node->SetData(1, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
                queue->Enqueue(node);
            }
            return;
        }
        int consumer = index - kProducers;
        std::vector<int> last(kProducers, -1);
        while (consumed.load() < kProducers * kPerProducer)
        {
            AtomicNode* node = queue->Dequeue();
            if (node == nullptr)
                continue;
            int producer = static_cast<int>(reinterpret_cast<intptr_t>(node->data[0]));
            int value = static_cast<int>(reinterpret_cast<intptr_t>(node->data[1]));
            if (value <= last[producer])
                orderFaults.fetch_add(1);
            last[producer] = value;
            sums[consumer] += value;
            consumed.fetch_add(1);
            pool->Push(node);
        }
    };
    RunOnThreads(kProducers + kConsumers, body);
    EXPECT_EQ(orderFaults.load(), 0);
    long long expected = static_cast<long long>(kProducers) * kPerProducer * (kPerProducer - 1) / 2;
    EXPECT_EQ(sums[0] + sums[1], expected);
    EXPECT_TRUE(queue->IsEmpty());
    // When the dummy is one of the test's nodes, cycle the queue's own heap node back in.
    auto isTestNode = [&](AtomicNode* node) { return node >= nodes.data() && node < nodes.data() + nodes.size(); };
    if (isTestNode(queue->GetTail()))
    {
        AtomicNode* own = pool->Pop();
        while (own != nullptr && isTestNode(own))
            own = pool->Pop();
        ASSERT_NE(own, nullptr);
        queue->Enqueue(own);
        queue->Dequeue();
    }
    DestroyAtomicQueue(queue, kMemThread);
    DestroyAtomicStack(pool);
}

TEST(AtomicRingBuffer, ReserveStopsShortOfTheReader)
{
    AtomicRingBuffer ring(64);
    // 8-byte records: 7 fit (56 bytes), the 8th would reach the reader at 0.
    int accepted = 0;
    while (ring.Reserve(4) != nullptr)
        ++accepted;
    EXPECT_EQ(accepted, 7);
    EXPECT_EQ(ring.reservePos.load(), 56);
    // A zero-length record (4 bytes) still fits in the last 8; after it nothing does.
    EXPECT_NE(ring.Reserve(0), nullptr);
    EXPECT_EQ(ring.Reserve(0), nullptr);
    // The reader moves on: the freed space is reusable across the end.
    ring.readPos.store(16);
    EXPECT_NE(ring.Reserve(12), nullptr);
    EXPECT_EQ(ring.reservePos.load(), 12);
    EXPECT_EQ(ring.Reserve(4), nullptr);
    // A record larger than the free space is refused even where its end would wrap past the reader.
    ring.readPos.store(4);
    ring.reservePos.store(40);
    EXPECT_EQ(ring.Reserve(100), nullptr);
    EXPECT_EQ(ring.Reserve(1u << 31), nullptr);
}

TEST(AtomicRingBuffer, ARecordCompletedEarlyBecomesVisibleOnlyWithTheOnesBeforeIt)
{
    AtomicRingBuffer ring(64);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t* first = ring.Reserve(4);
    uint8_t* second = ring.Reserve(8);
    uint8_t* third = ring.Reserve(4);
    ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
    // The later two complete first and their producers return: nothing is visible yet.
    ring.Commit(third, bytes, 0, 4);
    ring.Commit(second, bytes, 0, 8);
    EXPECT_EQ(ring.commitPos.load(), 0);
    // The first one completes: all three become visible at once.
    ring.Commit(first, bytes, 0, 4);
    EXPECT_EQ(ring.commitPos.load(), 8 + 12 + 8);
    // Once they are read, the same places serve the next lap's records as a fresh ring would.
    ring.readPos.store(ring.commitPos.load());
    for (int lap = 0; lap < 20; ++lap)
    {
        uint8_t* a = ring.Reserve(8);
        uint8_t* b = ring.Reserve(4);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        const int32_t before = ring.commitPos.load();
        ring.Commit(b, bytes, 0, 4);
        EXPECT_EQ(ring.commitPos.load(), before);
        ring.Commit(a, bytes, 0, 8);
        EXPECT_EQ(ring.commitPos.load(), (before + 12 + 8) & 63);
        ring.readPos.store(ring.commitPos.load());
    }
}

TEST(AtomicRingBuffer, ProducersCommitInOrderAndRecordsArriveWhole)
{
    // A small ring, so the producers go round it many times.
    AtomicRingBuffer ring(256);
    const int kProducers = 3;
    const int kPerProducer = 5000;
    int nextSequence[kProducers] = {};
    std::atomic<int> finished(0);
    int faults = 0;
    int received = 0;
    auto body = [&](int index) {
        if (index == kProducers)
        {
            // Consumer: read complete records from readPos up to commitPos.
            for (;;)
            {
                int32_t read = ring.readPos.load();
                int32_t commit = ring.commitPos.load();
                if (read == commit)
                {
                    if (finished.load() == kProducers && ring.commitPos.load() == read)
                        return;
                    continue;
                }
                uint32_t length;
                memcpy(&length, ring.data + read, 4);
                uint8_t payload[64];
                for (uint32_t i = 0; i < length && i < sizeof(payload); ++i)
                    payload[i] = ring.data[(read + 4 + i) & (ring.size - 1)];
                // Payload: producer index, that producer's record number (2 bytes), then the
                // length repeated. Each producer's records arrive in the order it made them.
                if (length < 3 || length > sizeof(payload) || payload[0] >= kProducers)
                    ++faults;
                else
                {
                    const int sequence = payload[1] | (payload[2] << 8);
                    if (sequence != (nextSequence[payload[0]] & 0xFFFF))
                        ++faults;
                    ++nextSequence[payload[0]];
                    for (uint32_t i = 3; i < length; ++i)
                        if (payload[i] != static_cast<uint8_t>(length))
                            ++faults;
                }
                ++received;
                ring.readPos.store(static_cast<int32_t>((read + AtomicRingBuffer::RecordSize(length)) & (ring.size - 1)));
            }
        }
        for (int i = 0; i < kPerProducer; ++i)
        {
            uint32_t length = 3 + static_cast<uint32_t>((i * 7 + index) % 40);
            uint8_t* record;
            while ((record = ring.Reserve(length)) == nullptr)
                Thread::Sleep(0);
            uint8_t payload[64];
            payload[0] = static_cast<uint8_t>(index);
            payload[1] = static_cast<uint8_t>(i & 0xFF);
            payload[2] = static_cast<uint8_t>((i >> 8) & 0xFF);
            memset(payload + 3, static_cast<int>(length), length - 3);
            // Two commits per record are not allowed; copy it in one go.
            ring.Commit(record, payload, 0, length);
        }
        finished.fetch_add(1);
    };
    RunOnThreads(kProducers + 1, body);
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(received, kProducers * kPerProducer);
}
