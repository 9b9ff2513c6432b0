#pragma once
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/ProcessorCount.h"

// Restarts the engine's job system with that many workers (the main queue takes one worker fewer
// than the processors it is told of). Main thread, between benchmark runs.
inline void RestartJobSystem(int workers)
{
    StopJobWorkers();
    CleanupJobSystem();
    SetProcessorCountOverride(workers + 1);
    InitializeJobSystem();
}
