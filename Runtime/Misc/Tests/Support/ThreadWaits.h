#pragma once
#include <atomic>
#include <functional>
#include <sys/types.h>

// Makes "the other thread has not got past this point" observable without sleeping: a test
// waits until the thread is asleep in the kernel (blocked on a lock, a semaphore or a condition),
// or until the thread has shown that it got through. Preemption never looks like sleeping, so a
// slow or loaded machine only makes the wait longer.

// The kernel's id of the calling thread; the thread stores it for the waiting test.
pid_t CurrentKernelThreadID();

// Waits until the thread has stored its id and is then asleep, or until gotThrough() returns
// true; true when it was seen asleep (gotThrough() was false then). A thread that does neither
// within a minute fails the test.
bool WaitUntilThreadSleeps(const std::atomic<pid_t>& thread, const std::function<bool()>& gotThrough);
