#include "Platform/Shell/WebRequestQueue.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <unistd.h>

struct WebRequestQueue::State
{
    // A worker waiting for an operation, on its own stack for the life of the process.
    struct Sleeper
    {
        std::condition_variable wake;
        bool woken = false;
    };

    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> operations;
    // Waiting workers, the one that went to sleep last at the back: it is woken first, so that
    // operations queued one after another run on a thread whose stack and caches are still warm
    // instead of going round the whole pool.
    std::vector<Sleeper*> sleepers;
    int workers = 0;
    int running = 0;
};

namespace
{
std::once_flag s_QueueOnce;
std::atomic<WebRequestQueue*> s_Queue{nullptr};

// The engine's memory goes away after the clean-ups: connections that are ending (cancelled or
// finished, their last references on a worker) get a few seconds to free what they hold first.
// One that is still transferring after that is left to the process exit.
void WaitForEndingConnections(void*)
{
    if (WebRequestQueue* queue = s_Queue.load(std::memory_order_acquire))
        queue->WaitUntilIdle(5.0);
}
InitCleanupRegistry::Node s_CleanupNode;
RegisterInitCleanup s_CleanupRegistration(s_CleanupNode, nullptr, &WaitForEndingConnections, 0, nullptr);
}

WebRequestQueue& WebRequestQueue::Get()
{
    // Made once and never freed: workers may be inside a connection at process exit.
    std::call_once(s_QueueOnce, [] { s_Queue.store(new WebRequestQueue(), std::memory_order_release); });
    return *s_Queue.load(std::memory_order_acquire);
}

WebRequestQueue::WebRequestQueue()
    : m_State(new State())
{
    m_State->workers = int(5 * std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    m_State->sleepers.reserve(size_t(m_State->workers));
    for (int i = 0; i < m_State->workers; ++i)
    {
        State* state = m_State;
        std::thread([state] {
            State::Sleeper self;
            for (;;)
            {
                std::function<void()> operation;
                {
                    std::unique_lock<std::mutex> lock(state->mutex);
                    while (state->operations.empty())
                    {
                        self.woken = false;
                        state->sleepers.push_back(&self);
                        self.wake.wait(lock, [&self] { return self.woken; });
                    }
                    operation = std::move(state->operations.front());
                    state->operations.pop_front();
                    ++state->running;
                }
                operation();
                // What the operation holds (a connection's last reference, say) is freed here,
                // before the queue counts it as done, so that a wait for the idle queue also
                // waits for those frees.
                operation = nullptr;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    --state->running;
                }
                state->idle.notify_all();
            }
        }).detach();
    }
}

void WebRequestQueue::Queue(std::function<void()> operation)
{
    State::Sleeper* sleeper = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->operations.push_back(std::move(operation));
        if (!m_State->sleepers.empty())
        {
            sleeper = m_State->sleepers.back();
            m_State->sleepers.pop_back();
            sleeper->woken = true;
        }
    }
    // The sleeper never goes away, so a late notification is at most a spurious wake-up.
    if (sleeper != nullptr)
        sleeper->wake.notify_one();
}

bool WebRequestQueue::WaitUntilIdle(double seconds)
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    return m_State->idle.wait_for(lock, std::chrono::duration<double>(seconds), [this] {
        return m_State->operations.empty() && m_State->running == 0;
    });
}

int WebRequestQueue::WorkerCount() const
{
    return m_State->workers;
}
