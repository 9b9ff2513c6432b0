#pragma once
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include <chrono>
#include <thread>

// Waits (at most 20 s) until done() holds, running the main-thread jobs queued meanwhile; false
// when it did not.
template<class Done>
bool WaitWithMainThreadJobs(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    return true;
}

// Waits (at most 20 s) for a request to reach a terminal state.
inline bool WaitUntilDone(const ZelkoWebRequest& request)
{
    return WaitWithMainThreadJobs([&] { return request.IsDone(); });
}
