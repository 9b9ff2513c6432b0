#include "Platform/Shell/WebRequestQueue.h"
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

struct WebRequestQueue::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> operations;
    int workers = 0;
};

namespace
{
std::once_flag s_QueueOnce;
WebRequestQueue* s_Queue = nullptr;
}

WebRequestQueue& WebRequestQueue::Get()
{
    // Made once and never freed: workers may be inside a connection at process exit.
    std::call_once(s_QueueOnce, [] { s_Queue = new WebRequestQueue(); });
    return *s_Queue;
}

WebRequestQueue::WebRequestQueue()
    : m_State(new State())
{
    m_State->workers = int(5 * std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    for (int i = 0; i < m_State->workers; ++i)
    {
        State* state = m_State;
        std::thread([state] {
            for (;;)
            {
                std::function<void()> operation;
                {
                    std::unique_lock<std::mutex> lock(state->mutex);
                    state->wake.wait(lock, [state] { return !state->operations.empty(); });
                    operation = std::move(state->operations.front());
                    state->operations.pop_front();
                }
                operation();
            }
        }).detach();
    }
}

void WebRequestQueue::Queue(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->operations.push_back(std::move(operation));
    }
    m_State->wake.notify_one();
}

int WebRequestQueue::WorkerCount() const
{
    return m_State->workers;
}
