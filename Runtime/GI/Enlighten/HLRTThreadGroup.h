#pragma once
#include <cstdint>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Utilities/DynamicArray.h"

class Thread;

// One "EnlightenWorker" thread's hand-off: the task record it must run (null between tasks) and
// the two signals of the fork and join. The record is written by the thread that calls Execute
// before it signals start and read by the worker after its wait, so the semaphores order them.
struct WorkerThreadRecord
{
    Thread* thread = nullptr;
    const gikit::Enlighten::TaskRecord* task = nullptr;
    PlatformSemaphore startSignal;
    PlatformSemaphore doneSignal;
};

// The threads the engine lends the GI kit's worker: a fixed number of "EnlightenWorker" threads at
// priority 1, made when the kit's worker starts (CreateThreads) and stopped when it stops. Execute
// is a fork and join: each thread runs exactly one task record and Execute returns once all are
// done. CreateThreads, StopThreads and Execute come from one thread at a time (the kit's worker);
// the group is released with its update manager.
class HLRTThreadGroup : public gikit::Enlighten::IThreadGroup
{
public:
    // A group of count threads (at least 1), none running yet. Label GI, 16-byte aligned.
    static HLRTThreadGroup* Create(int32_t count);

    void Release() override;
    void CreateThreads() override;
    // Stops and frees every running thread; a group never started does nothing. The arrays keep
    // their size.
    void StopThreads() override;
    int32_t GetNumThreads() override { return m_ThreadCount; }
    // tasks holds one record a thread, in thread order; the phase name is not used.
    void Execute(gikit::Enlighten::TaskRecord* tasks, const char* phaseName) override;

    // The threads made so far (for tests): null entries before CreateThreads and after StopThreads.
    const dynamic_array<Thread*>& GetThreads() const { return m_Threads; }

private:
    explicit HLRTThreadGroup(int32_t count) : m_ThreadCount(count) {}
    ~HLRTThreadGroup();

    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads{kMemDynamicArray};
    dynamic_array<WorkerThreadRecord*> m_Records{kMemDynamicArray};
};

// The entry of every "EnlightenWorker" thread (record: its WorkerThreadRecord): priority 1, its id
// and priority printed, then a task each time it is started until its thread is told to quit.
void* EnlightenWorkerThreadMain(void* record);

// The number of worker threads for processorCount processors at the active graphics tier's
// realtime-GI CPU usage (a percentage): the processors times the usage clamped to [0, 1],
// truncated, at most the processors; below 2 it is 1.
int32_t ComputeWorkerThreadCount(int32_t processorCount);
