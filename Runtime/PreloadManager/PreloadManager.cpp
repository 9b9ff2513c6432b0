#include "Runtime/PreloadManager/PreloadManager.h"
#include <chrono>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;

constexpr uint64_t kLoadingThreadTempAllocatorSize = 256 * 1024;
constexpr int kLoadingThreadPriority = 1;
constexpr int kWaitingThreadPriority = 4;
constexpr int kWaitBudgetMs = 16;
// The longest a wait for the loading thread sleeps before it looks again whether the thread still runs.
constexpr int kPerformedWaitMs = 100;
// How often a settling update looks at the objects queued for integration while the loading
// thread still performs.
constexpr int kSettleLookMs = 1;
// A settling update integrates an operation whole: no real-time slice may split it over frames.
constexpr int kSettleBudgetMs = 1 << 30;
constexpr int kShutdownBudgetMs = 2147483647;
// The upload slice and buffer of the default quality level.
constexpr int kAsyncUploadTimeSliceMs = 2;
constexpr int kAsyncUploadBufferSizeMB = 4;
void (*s_AsyncResourceUpload)(int timeSliceMs, int bufferSizeMB) = nullptr;
void (*s_AsyncUploadWait)(int bufferSizeMB) = nullptr;

double TicksToMilliseconds(uint64_t ticks)
{
    return double(TicksToNanoseconds(ticks)) * 1e-9 * 1000.0;
}
}

PreloadManager::PreloadManager() : m_Queue(kMemDynamicArray), m_IntegrationList(kMemDynamicArray)
{
    SetName("ZelkoPreload");
    SetPriority(kLoadingThreadPriority);
    m_WorkSemaphore.Create();
    m_IntegrationDoneSemaphore.Create();
}

PreloadManager::~PreloadManager()
{
    Stop();
}

int PreloadManager::FrameBudgetForPriority(int priority)
{
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    MutexLock lock(m_QueueMutex);
    operation->AddRef();
    m_Queue.push_back(operation);
    m_WorkSemaphore.Signal();
}

bool PreloadManager::FrontOperationIsPerformed()
{
    MutexLock lock(m_QueueMutex);
    return !m_IntegrationList.empty() && m_IntegrationList[0]->GetState() != PreloadManagerOperation::kQueued;
}

bool PreloadManager::HasPendingOperations()
{
    MutexLock lock(m_QueueMutex);
    return !m_Queue.empty() || !m_IntegrationList.empty();
}

void PreloadManager::StartThreadIfNeeded(bool forbid)
{
    if (forbid || IsRunning())
        return;
    {
        MutexLock lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
    }
    SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    Run(&PreloadManager::ThreadEntry, this, 0, -1);
}

void* PreloadManager::ThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->ThreadLoop();
    return nullptr;
}

void PreloadManager::ThreadLoop()
{
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        GetGlobalCallbacks().preloadThreadWake.Invoke();
        if (IsQuitSignaled())
            break;
        // Loading reads script fields into managed objects (strings, arrays), so the collector has
        // to know this thread before it allocates.
        if (ScriptingDomainPtr domain = GetScriptingDomain())
            ScopedThreadAttach attach(domain);
        PerformNextOperation();
        GetMemoryManager().ThreadTempAllocFrameMaintenance();
    }
}

PreloadManagerOperation* PreloadManager::PickNextOperation()
{
    MutexLock lock(m_QueueMutex);
    if (m_Queue.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        int priority = m_Queue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + best);
    m_IntegrationList.push_back(operation);
    return operation;
}

void PreloadManager::PerformNextOperation()
{
    PreloadManagerOperation* operation = PickNextOperation();
    if (operation == nullptr)
        return;
    operation->m_PerformStart = GetClockTicks();
    operation->Perform();
    operation->m_PerformTime = GetClockTicks() - operation->m_PerformStart;
    // Read before the state changes: once Performed, the main thread may complete and release it.
    bool allowsLoadAhead = operation->AllowsLoadAhead();
    // Sequentially consistent: the full barrier the state change needs, in one operation.
    operation->m_State.store(PreloadManagerOperation::kPerformed, std::memory_order_seq_cst);
    {
        // Taken after the state changed, so a waiter that saw the old state is already waiting.
        std::lock_guard<std::mutex> lock(m_PerformedMutex);
    }
    m_Performed.notify_all();
    if (!allowsLoadAhead)
        m_IntegrationDoneSemaphore.WaitForSignal();
}

bool PreloadManager::ProcessSingleOperation(int flags, int budgetMs)
{
    StartThreadIfNeeded((flags & kShuttingDown) != 0);
    if (s_AsyncResourceUpload != nullptr)
        s_AsyncResourceUpload(kAsyncUploadTimeSliceMs, kAsyncUploadBufferSizeMB);

    PreloadManagerOperation* operation;
    {
        MutexLock lock(m_QueueMutex);
        if (m_IntegrationList.empty())
            return false;
        operation = m_IntegrationList[0];
    }
    PreloadManagerOperation::State state = operation->GetState();
    // Everything the operation loaded has queued its uploads once it is performed.
    if (state == PreloadManagerOperation::kPerformed && s_AsyncUploadWait != nullptr)
        s_AsyncUploadWait(kAsyncUploadBufferSizeMB);

    uint64_t sliceStart = GetClockTicks();
    bool sliced = operation->IntegrateTimeSliced(budgetMs);
    operation->m_TimeSlicedIntegrationTime += GetClockTicks() - sliceStart;
    if (!sliced)
        return false;
    bool held = !operation->GetAllowSceneActivation() && (flags & (kShuttingDown | kWaitingForAll)) == 0;
    if (state != PreloadManagerOperation::kPerformed || held)
        return false;

    uint64_t integrateStart = GetClockTicks();
    {
        MutexLock lock(m_QueueMutex);
        m_IntegrationList.erase(m_IntegrationList.begin());
    }
    operation->IntegrateMainThread();
    if (!operation->AllowsLoadAhead())
        m_IntegrationDoneSemaphore.Signal();
    uint64_t now = GetClockTicks();

    operation->ReportTimings(float(TicksToMilliseconds(operation->m_PerformTime)),
                             float(TicksToMilliseconds(now - integrateStart)),
                             float(TicksToMilliseconds(operation->m_TimeSlicedIntegrationTime)),
                             float(TicksToMilliseconds(now - operation->m_PerformStart)));

    operation->m_State.store(PreloadManagerOperation::kDone, std::memory_order_seq_cst);
    operation->InvokeCompletion();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        for (PreloadManagerOperation* operation : m_IntegrationList)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
    }
    if (mustComplete)
    {
        WaitForAllOperations();
        return;
    }
    if (m_Settling)
    {
        SettleOperations();
        return;
    }

    int budget = FrameBudgetForPriority(GetPriority());
    uint64_t start = GetClockTicks();
    int remaining = budget;
    while (ProcessSingleOperation(0, remaining))
    {
        remaining = budget - int(TicksToNanoseconds(GetClockTicks() - start) / 1000000);
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::SettleOperations()
{
    for (;;)
    {
        if (ProcessSingleOperation(0, kSettleBudgetMs))
            continue;
        PreloadManagerOperation* front = nullptr;
        {
            MutexLock lock(m_QueueMutex);
            if (m_Queue.empty() && m_IntegrationList.empty())
                return;
            if (!m_IntegrationList.empty())
                front = m_IntegrationList[0];
        }
        // Performed but held from activation: it (and what queues behind it) settles in a later
        // frame, once it is allowed.
        if (front != nullptr && front->GetState() == PreloadManagerOperation::kPerformed && !front->GetAllowSceneActivation())
            return;
        // Wakes as soon as the front operation is performed; meanwhile it looks every millisecond
        // at what the loading thread queued for integration so far. A loading thread that does not
        // run (the next step starts it) is not waited on, so the step is taken a millisecond later.
        if (IsRunning())
            WaitUntilFrontPerformed(kSettleLookMs);
        else
            Thread::Sleep(0.001);
    }
}

void PreloadManager::WaitUntilFrontPerformed(int limitMs)
{
    // The state is checked under the notifier's mutex, so no notification is missed.
    if (!IsRunning())
        return;
    std::unique_lock<std::mutex> lock(m_PerformedMutex);
    m_Performed.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return !IsRunning() || FrontOperationIsPerformed(); });
}

void PreloadManager::WaitForAllOperations()
{
    int previous = GetPriority();
    SetPriority(kWaitingThreadPriority);
    while (HasPendingOperations())
    {
        if (ProcessSingleOperation(kWaitingForAll, kWaitBudgetMs))
            continue;
        // Nothing could be integrated. When the loading thread has yet to perform the front
        // operation, sleep until it has; an operation that is performed but integrates in slices
        // is simply continued. The time-out only guards against a loading thread that ended
        // meanwhile.
        WaitUntilFrontPerformed(kPerformedWaitMs);
    }
    SetPriority(previous);
}

void PreloadManager::Stop()
{
    SignalQuit();
    m_WorkSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            MutexLock lock(m_QueueMutex);
            integrating = !m_IntegrationList.empty();
        }
        if (!IsRunning() && !integrating)
            break;
        ProcessSingleOperation(kShuttingDown, kShutdownBudgetMs);
        Thread::Sleep(0.01);
    }
    WaitForExit(true);
    m_WorkSemaphore.Reset();

    MutexLock lock(m_QueueMutex);
    // Never performed: their owners hear of it only through the cleanup callbacks.
    for (PreloadManagerOperation* operation : m_Queue)
    {
        operation->DropCompletionCallback();
        operation->Release();
    }
    m_Queue.clear();
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = ZELKO_NEW(PreloadManager, kMemDefault)();
    return *s_PreloadManager;
}

void SetAsyncResourceUploadHook(void (*upload)(int timeSliceMs, int bufferSizeMB))
{
    s_AsyncResourceUpload = upload;
}

void SetAsyncUploadWaitHook(void (*wait)(int bufferSizeMB))
{
    s_AsyncUploadWait = wait;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    ZELKO_DELETE(s_PreloadManager, kMemDefault);
}
