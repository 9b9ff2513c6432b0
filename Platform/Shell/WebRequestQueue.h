#pragma once
#include <functional>

// The one queue every web connection runs on: a pool of 5 x the active processor count worker
// threads, made on the first use and kept for the rest of the process (connections may still be
// running while the engine shuts down). Operations run in the order queued, as many at once as
// there are workers; the worker that went idle last takes the next one. Any thread may queue.
class WebRequestQueue
{
public:
    static WebRequestQueue& Get();
    void Queue(std::function<void()> operation);
    // Waits until nothing is queued or running, at most `seconds`; false when time ran out.
    bool WaitUntilIdle(double seconds);
    int WorkerCount() const;

private:
    WebRequestQueue();
    struct State;
    State* m_State;
};
