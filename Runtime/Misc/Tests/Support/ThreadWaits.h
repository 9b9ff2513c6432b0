#pragma once
#include <functional>
#include <sys/types.h>

// Makes "the other thread has not got past this point" observable without sleeping: a test
// waits until the thread is asleep in the kernel (blocked on a lock, a semaphore or a condition),
// or until the thread has shown that it got through. Preemption never looks like sleeping, so a
// slow or loaded machine only makes the wait longer.

// The kernel's id of the calling thread; the thread records it for the waiting test.
pid_t CurrentKernelThreadID();

// Waits until the thread is asleep or gotThrough() returns true; true when it was seen asleep
// (gotThrough() was false then). A thread that does neither within a minute fails the test.
bool WaitUntilThreadSleeps(pid_t thread, const std::function<bool()>& gotThrough);
