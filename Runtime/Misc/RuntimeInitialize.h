#pragma once

// Runtime start-up: records the calling thread as the main thread, completes the memory
// manager's main-thread set-up, creates the file system and runs the init and cleanup registry's
// initializers. Runs once; later calls return at once. Main thread only.
void RuntimeInitialize();
// Runtime shutdown, only after RuntimeInitialize: the registry's cleanups, the current directory
// emptied and the file system destroyed, the memory manager's clean-up form of frame maintenance,
// the log system and, last, the main thread's memory clean-up. Main thread only.
void RuntimeCleanup();
bool IsRuntimeInitialized();
