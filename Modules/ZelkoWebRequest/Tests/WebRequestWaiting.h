#pragma once
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include <chrono>
#include <thread>

// Waits (at most 20 s) for a request to reach a terminal state, running the main-thread jobs it
// queues meanwhile; false when it did not.
inline bool WaitUntilDone(const ZelkoWebRequest& request)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request.IsDone())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    return true;
}
