#pragma once
#include <atomic>

// The job function of tests that count how often a job ran: its data is a std::atomic<int>, and
// each run adds one to it (from any thread).
inline void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}
