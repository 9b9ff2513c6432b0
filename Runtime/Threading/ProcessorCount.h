#pragma once
// How many processors this process may run on: the device fact the job system sizes its workers
// by. Safe from any thread.

// Processors this process may run on (its CPU affinity), at least 1.
int GetProcessorCount();
// The processors the system lets this process run on, whatever the override says, at least 1.
int GetAllowedProcessorCount();
// Makes GetProcessorCount answer `count` (tests use 1 and many); 0 restores the system's answer.
void SetProcessorCountOverride(int count);
