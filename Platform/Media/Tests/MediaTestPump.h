#pragma once
#include <chrono>
#include <functional>
#include <thread>
#include "Platform/Media/MediaPlayerClock.h"

namespace mediasw
{
// Lets the layer's threads answer while a test waits for something they cause: the clock thread
// caught up with the time, then flush (the owner's queue of the layer's callbacks, when it keeps
// one), until done holds. False after a long real-time wait, which only a broken player reaches.
inline bool PumpMediaUntil(const std::function<bool()>& done, const std::function<void()>& flush = {})
{
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        MediaPlayerClock::Get().Sync();
        if (flush)
            flush();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
}
}
