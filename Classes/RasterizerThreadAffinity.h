#pragma once
#include <vector>

// Where the software rasterizer's threads run when the shell chose their count (one a core the
// process may use). The rasterizer starts them ("llvmpipe-N") with the process's whole affinity,
// and the scheduler puts a thread woken while the other cores are busy on the one core it sees
// idle: on two cores both rasterizer threads were woken onto one core while the main thread was
// about to block on the other, and took turns there with that core idle until the kernel's next
// balance, some 15 ms later (a light level frame took 40 ms of wall instead of 25). Each thread
// given a core of its own, the frame's tiles are rasterized on every core the process has.
// Main thread; the threads are placed once, after the graphics context that starts them exists.

// The N of a rasterizer thread's name "llvmpipe-N" (decimal, 0 to 9999); -1 for any other name.
int RasterizerThreadIndex(const char* threadName);
// The core for the rasterizer thread of that index: the index-th of the allowed cores, wrapping
// around; -1 for a negative index or no cores.
int RasterizerThreadCore(int threadIndex, const std::vector<int>& allowedCores);
// The cores this process may run on, in the order of their numbers.
std::vector<int> AllowedCores();
// Gives each rasterizer thread of the process its core by that rule; the threads are found by
// their names in taskFolder (the process's "/proc/self/task": a folder a thread, named by its id,
// holding its name in "comm"). The number of threads placed; entries that are not threads of this
// process, or whose name or placement can't be read or set, are skipped.
int PinRasterizerThreads(const char* taskFolder = "/proc/self/task");
