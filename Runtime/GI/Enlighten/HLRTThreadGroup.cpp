/*
 * Runs a fixed set of threads that each wait for a start signal, run one task record and signal
 * that they are done. Execute hands out the records and waits for all of them; stopping uses the
 * same start signal to wake idle threads so they can see the quit request. The order of the
 * signals and of the writes around them keeps a wake-up or a task from being lost.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/Thread.h"

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t count)
{
    return ZELKO_NEW_ALIGNED(HLRTThreadGroup, kMemGI, 16)(std::max(count, 1));
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopThreads();
}

void HLRTThreadGroup::Release()
{
    HLRTThreadGroup* self = this;
    self->~HLRTThreadGroup();
    FreeWithLabel(self, kMemGI);
}

void HLRTThreadGroup::CreateThreads()
{
    // Ends any earlier set first, since the arrays are refilled with null below and the old
    // pointers would be lost.
    StopThreads();
    m_Threads.resize_initialized(size_t(m_ThreadCount), nullptr);
    m_Records.resize_initialized(size_t(m_ThreadCount), nullptr);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[size_t(i)] = ZELKO_NEW(Thread, kMemGI)();
        WorkerThreadRecord* record = ZELKO_NEW(WorkerThreadRecord, kMemGI)();
        record->startSignal.Create();
        record->doneSignal.Create();
        m_Records[size_t(i)] = record;
    }
    PrintfConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        WorkerThreadRecord& record = *m_Records[size_t(i)];
        record.task = nullptr;
        record.thread = m_Threads[size_t(i)];
        record.startSignal.Reset();
        record.thread->SetName("EnlightenWorker");
        // Given before the start as well: Run reads the priority after the thread began, so the
        // worker's own call must find it set already (it then changes nothing).
        record.thread->SetPriority(1);
        record.thread->Run(&EnlightenWorkerThreadMain, &record, 0, -1);
    }
}

void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (thread == nullptr)
            continue;
        // Quit is set before the wake-up: a worker woken first could find no quit request, go back
        // to waiting and never exit.
        thread->SignalQuit();
        if (i < m_Records.size() && m_Records[i] != nullptr)
            m_Records[i]->startSignal.Signal();
        thread->WaitForExit(true);
    }
    for (Thread*& thread : m_Threads)
    {
        if (thread != nullptr)
            ZELKO_DELETE(thread, kMemGI);
        thread = nullptr;
    }
    // Records are freed only after every thread has exited, because each worker uses its record
    // until it returns.
    for (WorkerThreadRecord*& record : m_Records)
    {
        if (record != nullptr)
        {
            record->startSignal.Destroy();
            record->doneSignal.Destroy();
            ZELKO_DELETE(record, kMemGI);
        }
        record = nullptr;
    }
}

void HLRTThreadGroup::Execute(gikit::Enlighten::TaskRecord* tasks, const char*)
{
    // Only threads that run take part: a group the kit never started runs nothing.
    const size_t count = std::min(m_Records.size(), size_t(m_ThreadCount));
    for (size_t i = 0; i < count; ++i)
    {
        WorkerThreadRecord* record = m_Records[i];
        if (record == nullptr)
            continue;
        record->task = tasks + i;
        // Cleared before the start signal; clearing it afterwards could wipe out the signal of a
        // fast worker and leave the wait below hanging.
        record->doneSignal.Reset();
        record->startSignal.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        if (m_Records[i] != nullptr)
            m_Records[i]->doneSignal.WaitForSignal();
}

void* EnlightenWorkerThreadMain(void* argument)
{
    WorkerThreadRecord& record = *static_cast<WorkerThreadRecord*>(argument);
    Thread& thread = *record.thread;
    if (thread.GetPriority() != 1)
        thread.SetPriority(1);
    PrintfConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)GetCurrentThreadID(), thread.GetPriority());
    while (!thread.IsQuitSignaled())
    {
        record.startSignal.WaitForSignal();
        // Checked again after the wait, because the wake-up may come from StopThreads with no task
        // set.
        if (thread.IsQuitSignaled())
            break;
        if (record.task != nullptr)
            RunWorkerTasks(*record.task);
        // Task and start signal are cleared before done is signalled. Once done is seen, Execute
        // may return and be called again, and a later clear would erase the new task or its start.
        record.task = nullptr;
        record.startSignal.Reset();
        record.doneSignal.Signal();
    }
    return nullptr;
}

// At 50 percent, 8 processors give 4 threads; at 25 percent, 6 give 1.5, cut to 1. A usage of 150
// counts as 100. Missing settings count as 0 percent and still give 1 thread.
int32_t ComputeWorkerThreadCount(int32_t processorCount)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const int32_t usage = settings != nullptr ? settings->GetTierSettings(GraphicsCaps::Instance().graphicsTier).realtimeGICPUUsage : 0;
    const float fraction = std::clamp(float(usage) / 100.0f, 0.0f, 1.0f);
    int32_t count = std::min(int32_t(float(processorCount) * fraction), processorCount);
    return count < 2 ? 1 : count;
}
