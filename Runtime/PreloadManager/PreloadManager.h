#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// An operation run through the preload manager: the loading thread performs it, the main thread
// integrates it in budgeted slices and completes it. The state moves Queued -> Performed (loading
// thread, after Perform) -> Done (main thread), each write after a full barrier.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t { kQueued = 0, kPerformed = 1, kDone = 2 };

    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    bool IsDone() const override { return GetState() == kDone; }
    float GetProgress() const override { return m_Progress; }
    int32_t GetPriority() const override { return m_Priority; }
    void SetPriority(int32_t priority) override { m_Priority = priority; }

    // Durations in milliseconds: perform, main-thread integration, time-sliced integration, total.
    virtual void ReportTimings(float performMs, float integrateMs, float timeSlicedMs, float totalMs) = 0;
    // Loading thread.
    virtual void Perform() = 0;
    // Main thread; true when the sliced part is finished.
    virtual bool IntegrateTimeSliced(int budgetMs) = 0;
    virtual void IntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() = 0;
    // True lets the loading thread start the next operation before this one is integrated.
    virtual bool AllowsLoadAhead() = 0;
    virtual core::string GetDebugName() { return core::string(); }

    State GetState() const { return State(m_State.load(std::memory_order_acquire)); }

protected:
    float m_Progress = 0.0f;

private:
    friend class PreloadManager;

    std::atomic<int32_t> m_State{kQueued};
    uint64_t m_PerformStart = 0;
    uint64_t m_TimeSlicedIntegrationTime = 0;
    uint64_t m_PerformTime = 0;
    int32_t m_Priority = 0;
};

// The process-wide queue of load operations and the "ZelkoPreload" thread that performs them one
// at a time, highest priority first. Queueing and integration are main-thread calls; the queue
// mutex guards both lists and is never held while an operation works, except for the priority
// and must-complete queries. Each list holds one reference on each operation in it.
class PreloadManager : public Thread
{
public:
    enum ProcessFlags { kShuttingDown = 1, kWaitingForAll = 2 };

    PreloadManager();
    ~PreloadManager();

    void AddToQueue(PreloadManagerOperation* operation);
    void UpdatePreloading();
    void WaitForAllOperations();
    // One main-thread step on the front of the integration list; true when an operation completed.
    bool ProcessSingleOperation(int flags, int budgetMs);
    bool HasPendingOperations();
    void Stop();

    // The per-frame budget that follows the loading thread's priority.
    static int FrameBudgetForPriority(int priority);

    // Settling: each frame's update waits until every operation queued so far is performed and
    // integrates it whole (an operation held from activation waits for a later frame), so a load
    // ends in a frame that does not depend on how fast the loading thread ran. The headless shell
    // settles: its frames run on a virtual clock, and a run is the same frame for frame however
    // long it takes.
    void SetSettling(bool settling) { m_Settling = settling; }
    bool IsSettling() const { return m_Settling; }

private:
    static void* ThreadEntry(void* manager);
    void StartThreadIfNeeded(bool forbid);
    void ThreadLoop();
    PreloadManagerOperation* PickNextOperation();
    void PerformNextOperation();
    void SettleOperations();
    // Whether the oldest operation awaiting integration has been performed by the loading thread.
    bool FrontOperationIsPerformed();
    // Sleeps until the loading thread has performed the front operation, it no longer runs, or
    // limitMs passed; returns at once while the thread does not run.
    void WaitUntilFrontPerformed(int limitMs);

    PlatformSemaphore m_WorkSemaphore;
    PlatformSemaphore m_IntegrationDoneSemaphore;
    // Notified by the loading thread after each operation it performed; WaitForAllOperations and
    // settling updates sleep on it until the front operation is performed instead of polling. A
    // condition, not a count: performs nobody waited for must not wake a later wait early.
    std::mutex m_PerformedMutex;
    std::condition_variable m_Performed;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_Queue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationList;
    bool m_Settling = false;
};

// Created on first use, on the main thread.
PreloadManager& GetPreloadManager();
// The graphics device's step of pending resource uploads (a time slice in milliseconds and a
// buffer size in megabytes) that each integration step runs first. The device lives above this
// layer and installs it before main when it is linked; skipped while null.
void SetAsyncResourceUploadHook(void (*upload)(int timeSliceMs, int bufferSizeMB));
// Waits (with a buffer size in megabytes) for every resource upload queued so far; run once a
// load is performed, before its objects are integrated, so a texture is on the device before its
// scene activates however fast the reads are. Installed the same way; skipped while null.
void SetAsyncUploadWaitHook(void (*wait)(int bufferSizeMB));
void StopPreloadManager();
void DestroyPreloadManager();
