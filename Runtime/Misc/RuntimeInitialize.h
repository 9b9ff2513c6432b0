#pragma once

// Runtime start-up: records the calling thread as the main thread and completes the memory
// manager's main-thread set-up. Runs once; later calls return at once. Main thread only.
void RuntimeInitialize();
// Runtime shutdown, only after RuntimeInitialize: the memory manager's clean-up form of frame
// maintenance and, last, the main thread's memory clean-up. Main thread only.
void RuntimeCleanup();
bool IsRuntimeInitialized();
