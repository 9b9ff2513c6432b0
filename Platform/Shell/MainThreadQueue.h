#pragma once
#include <functional>

// The shell run loop's queue of work for the main thread: any thread posts a task; the main thread
// runs the tasks at the start of its next loop turn, in the order they were posted. A task posted
// while the queue is drained waits for the following turn, so a task that posts itself cannot
// hold a turn forever.
void PostToMainThread(std::function<void()> task);
// Runs the tasks posted before this call; main thread. Returns how many ran.
int DrainMainThreadQueue();
// Drops the tasks still waiting (the run loop's end); returns how many.
int ClearMainThreadQueue();
