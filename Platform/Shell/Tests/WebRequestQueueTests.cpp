#include "Platform/Shell/WebRequestQueue.h"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace
{
constexpr double kWaitSeconds = 20.0;

// Operations that each hold their worker until all of them have started: they finish only when
// the queue woke a worker for every one, whether it was queued by a test thread or by a worker.
struct Rendezvous
{
    std::mutex mutex;
    std::condition_variable changed;
    int expected = 0;
    int started = 0;
    int met = 0;
    int finished = 0;
    std::set<std::thread::id> threads;

    void Meet()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
        if (changed.wait_for(lock, std::chrono::duration<double>(kWaitSeconds), [this] { return started == expected; }))
            ++met;
        ++finished;
        changed.notify_all();
    }
    bool WaitUntilFinished()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(kWaitSeconds), [this] { return finished == expected; });
    }
};

TEST(WebRequestQueueTest, OperationsQueuedTogetherRunAtOnceOnAWorkerEach)
{
    WebRequestQueue& queue = WebRequestQueue::Get();
    // Fewer than the workers, so that a connection another test left ending cannot hold one back.
    const int count = std::min(8, queue.WorkerCount() - 1);
    ASSERT_GE(count, 2);
    // Shared with the operations, which outlive a failed wait.
    std::shared_ptr<Rendezvous> rendezvous = std::make_shared<Rendezvous>();
    rendezvous->expected = count;
    const int fromTest = count / 2;
    // The first operation queues the rest from its worker before it waits.
    queue.Queue([&queue, rendezvous, fromTest, count] {
        for (int i = fromTest; i < count; ++i)
            queue.Queue([rendezvous] { rendezvous->Meet(); });
        rendezvous->Meet();
    });
    for (int i = 1; i < fromTest; ++i)
        queue.Queue([rendezvous] { rendezvous->Meet(); });

    ASSERT_TRUE(rendezvous->WaitUntilFinished());
    {
        std::lock_guard<std::mutex> lock(rendezvous->mutex);
        EXPECT_EQ(rendezvous->met, count);
        EXPECT_EQ(rendezvous->threads.size(), size_t(count));
    }
    EXPECT_TRUE(queue.WaitUntilIdle(kWaitSeconds));
}
}
