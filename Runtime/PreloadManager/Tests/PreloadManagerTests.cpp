/*
 * Drives PreloadManager with operations that record what happens to them, and checks order,
 * budgets and shutdown. The loading thread and the main thread write to one locked EventLog, while
 * plain fields on each operation set its slices, activation and load-ahead. The tests hold an
 * operation from activation to freeze the integration list at a known point, then wait on its
 * state before checking. Each log is declared before its manager, because operations still write
 * to it when they are destroyed.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/ThreadWaits.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
// What the operations of one test did, in order, from either thread.
struct EventLog
{
    // Guards the events, since Perform adds from the loading thread while the main thread adds
    // integration steps.
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        // Swapping leaves the log empty, so a later call returns only what was added since.
        taken.swap(events);
        return taken;
    }
};

// An operation that records its steps; its slices, activation and load-ahead are set per test.
class RecordingOperation : public PreloadManagerOperation
{
public:
    // Keeps a reference to the log, which must therefore outlive the operation: the destructor
    // writes to it too.
    RecordingOperation(EventLog& log, const char* name, int priority = 0)
        : PreloadManagerOperation(kMemDefault), m_Log(log), m_Name(name)
    {
        SetPriority(priority);
    }
    // This entry marks the moment the last reference went, which lets tests check who held it.
    ~RecordingOperation() override { m_Log.Add(m_Name + " destroyed"); }

    void ReportTimings(float, float, float, float totalMs) override { reportedTotal = totalMs; }
    void Perform() override
    {
        // Linux limits a thread name to 15 characters plus the terminator, so the buffer has room
        // to spare.
        char thread[32] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        performingThread.store(CurrentKernelThreadID());
        m_Log.Add(m_Name + " performed on " + thread);
        performed = true;
    }
    bool IntegrateTimeSliced(int budgetMs) override
    {
        // Counts its own calls: with slicesNeeded at 3 it returns false, false, then true. It
        // stays true afterwards, as a held operation is sliced again on each update.
        budgets.push_back(budgetMs);
        return int(budgets.size()) >= slicesNeeded;
    }
    void IntegrateMainThread() override
    {
        m_Log.Add(m_Name + " integrated");
        if (sleepWhileIntegrating)
            Thread::Sleep(0.002);
    }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    // The loading thread asks for this after Perform and the main thread after integration, so a
    // test sets the plain field before queueing the operation.
    bool AllowsLoadAhead() override { return allowsLoadAhead; }
    // Asked on the main thread only, so a test may change the field while the loading thread runs.
    bool GetAllowSceneActivation() const override { return allowActivation; }

    // The callback runs only while its target object exists; the cleanup runs in any case.
    void ExpectCompletionCallbacks(Object* target)
    {
        // The lambdas capture nothing and get the operation as their user pointer. That pointer is
        // still valid when they run, because the manager releases its reference only after the
        // callbacks.
        SetCompletionCallback([](Object*, void* self) { static_cast<RecordingOperation*>(self)->m_Log.Add(static_cast<RecordingOperation*>(self)->m_Name + " completed"); },
                              target, this,
                              [](void* self) { static_cast<RecordingOperation*>(self)->m_Log.Add(static_cast<RecordingOperation*>(self)->m_Name + " cleaned up"); });
    }

    // Atomic because the main thread reads it while the loading thread may be setting it. It turns
    // true inside Perform, so slightly before the operation's state changes.
    std::atomic<bool> performed{false};
    // The kernel's id of the thread that performed it.
    std::atomic<pid_t> performingThread{0};
    // One entry per slice, touched by the main thread alone. An empty list means that the
    // operation never got as far as integration.
    std::vector<int> budgets;
    int slicesNeeded = 1;
    bool mustCompleteNextFrame = false;
    bool allowsLoadAhead = true;
    bool allowActivation = true;
    bool sleepWhileIntegrating = false;
    // Starts negative so that a reported time of zero can be told from no report.
    float reportedTotal = -1.0f;

private:
    EventLog& m_Log;
    std::string m_Name;
};

// Records how often the manager's upload step reached the device and with which arguments; all
// else stays as in the null device.
class CountingGfxDevice : public NullGfxDevice
{
public:
    void ProcessAsyncTextureUploads(int timeSliceMS, int bufferSizeMB) override
    {
        ++uploads;
        lastSlice = timeSliceMS;
        lastBuffer = bufferSizeMB;
    }
    int uploads = 0;
    int lastSlice = 0;
    int lastBuffer = 0;
};

// Waits (without a time limit the test depends on) until the loading thread has performed it;
// the main thread may already have integrated it by then.
void WaitUntilPerformed(PreloadManagerOperation& operation)
{
    // Looks at the state and not at the performed flag, because the manager integrates by state.
    // The caller must have run an update first, since only that starts the loading thread, and
    // must hold a reference of its own.
    while (operation.GetState() == PreloadManagerOperation::kQueued)
        Thread::Sleep(0.001);
}

RecordingOperation* NewOperation(EventLog& log, const char* name, int priority = 0)
{
    // The new operation carries one reference, which belongs to the test. Queueing adds the
    // manager's own, so the test may still inspect an operation after it is done.
    return ZELKO_NEW(RecordingOperation, kMemDefault)(log, name, priority);
}
}

TEST(PreloadManager, NothingStartsUntilTheFirstUpdateButTheUploadStepRuns)
{
    CountingGfxDevice device;
    SetGfxDevice(&device);
    EventLog log;
    {
        // The inner scope ends the manager while the device is still set and before the log is
        // compared.
        PreloadManager manager;
        EXPECT_STREQ("ZelkoPreload", manager.GetName());
        EXPECT_EQ(1, manager.GetPriority());
        // With an empty queue the update starts no thread, yet the upload step runs before the
        // integration list is looked at, hence exactly one call.
        manager.UpdatePreloading();
        EXPECT_EQ(1, device.uploads);
        EXPECT_EQ(2, device.lastSlice);
        EXPECT_EQ(4, device.lastBuffer);
        EXPECT_FALSE(manager.IsRunning());

        RecordingOperation* operation = NewOperation(log, "A");
        manager.AddToQueue(operation);
        // No loading thread yet, so nothing can have performed it.
        EXPECT_FALSE(manager.IsRunning());
        EXPECT_FALSE(operation->performed);
        EXPECT_TRUE(manager.HasPendingOperations());
        // The first step inside this wait starts the loading thread.
        manager.WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone());
        // The manager gave up its reference on completion, so this one is the last and "A
        // destroyed" ends the log.
        operation->Release();
    }
    SetGfxDevice(nullptr);
    EXPECT_EQ((std::vector<std::string>{"A performed on ZelkoPreload", "A integrated", "A destroyed"}), log.Take());
}

TEST(PreloadManager, PerformsByPriorityThenQueueOrderAndCompletesInThatOrder)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* first = NewOperation(log, "first");
    RecordingOperation* second = NewOperation(log, "second");
    // The other two share priority 0. A later entry wins only with a strictly higher priority, so
    // equal ones keep their queue order.
    RecordingOperation* urgent = NewOperation(log, "urgent", 5);
    GameObject* target = CreateObject<GameObject>();
    for (RecordingOperation* operation : {first, second, urgent})
    {
        operation->ExpectCompletionCallbacks(target);
        manager.AddToQueue(operation);
        // Leaves the manager as sole owner, so each operation is destroyed right after its
        // callbacks.
        operation->Release();
    }
    // The thread starts only here, when all three are queued; started earlier, it could have
    // picked "first" before "urgent" arrived.
    manager.WaitForAllOperations();
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_EQ((std::vector<std::string>{
                  "urgent performed on ZelkoPreload", "first performed on ZelkoPreload", "second performed on ZelkoPreload",
                  "urgent integrated", "urgent completed", "urgent cleaned up", "urgent destroyed",
                  "first integrated", "first completed", "first cleaned up", "first destroyed",
                  "second integrated", "second completed", "second cleaned up", "second destroyed"}),
              [&] {
                  // Performing and integrating overlap; compare each thread's own order.
                  std::vector<std::string> events = log.Take();
                  // "first" may be performed before or after "urgent" is integrated. Moving the
                  // performed entries to the front, each group in its own order, gives one
                  // comparable list.
                  std::stable_partition(events.begin(), events.end(), [](const std::string& e) { return e.find("performed") != std::string::npos; });
                  return events;
              }());
    DeleteObject(target);
}

TEST(PreloadManager, FrameBudgetFollowsThePriorityAndUnusedWorkWaitsForTheNextFrame)
{
    // Pairs of priority and budget in milliseconds; 5 and -1 lie outside the known range and get
    // the default of 4.
    const int expected[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const auto& pair : expected)
        EXPECT_EQ(pair[1], PreloadManager::FrameBudgetForPriority(pair[0])) << pair[0];

    EventLog log;
    PreloadManager manager;
    RecordingOperation* slow = NewOperation(log, "slow");
    RecordingOperation* next = NewOperation(log, "next");
    // Holding the front operation lets both be performed before either is integrated, so the next
    // update has two ready.
    slow->allowActivation = false;
    slow->sleepWhileIntegrating = true;
    manager.AddToQueue(slow);
    manager.AddToQueue(next);

    manager.UpdatePreloading();
    WaitUntilPerformed(*slow);
    WaitUntilPerformed(*next);
    slow->allowActivation = true;

    // A tick now lasts a thousand times longer, so the 2 ms integration uses the frame up.
    SetTicksTimebase(1000, 1);
    // The budget is 4 ms and the 2 ms sleep now counts as about 2000, so the remainder is far
    // below zero. The loop ends after "slow" without looking at "next".
    manager.UpdatePreloading();
    // Restored before anything else is timed, so the next update gets its normal budget.
    SetTicksTimebase(1, 1);
    EXPECT_TRUE(slow->IsDone());
    EXPECT_FALSE(next->IsDone());
    EXPECT_TRUE(next->budgets.empty());
    // Looks at the last entry, since the earlier update may already have sliced the held
    // operation.
    EXPECT_EQ(4, slow->budgets.back());
    EXPECT_GE(slow->reportedTotal, 0.0f);

    manager.UpdatePreloading();
    EXPECT_TRUE(next->IsDone());
    // A new frame starts with the full 4 ms; nothing of the previous overrun is carried over.
    EXPECT_EQ(std::vector<int>{4}, next->budgets);
    slow->Release();
    next->Release();
}

TEST(PreloadManager, HeldActivationBlocksTheQueueUntilAWaitOrShutdown)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* held = NewOperation(log, "held");
    RecordingOperation* behind = NewOperation(log, "behind");
    held->allowActivation = false;
    manager.AddToQueue(held);
    manager.AddToQueue(behind);
    manager.UpdatePreloading();
    WaitUntilPerformed(*held);
    WaitUntilPerformed(*behind);
    // Each update slices the held operation once and then stops, because only the front of the
    // list is ever integrated. That gives "held" at least three budgets and "behind" none.
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloading();
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone());
    EXPECT_GE(held->budgets.size(), 3u);
    EXPECT_TRUE(behind->budgets.empty());

    // A wait for all overrides the hold; otherwise it would never return here.
    manager.WaitForAllOperations();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    // The wait raised the loading thread to priority 4 and must put back the initial 1.
    EXPECT_EQ(1, manager.GetPriority());

    RecordingOperation* heldAtShutdown = NewOperation(log, "heldAtShutdown");
    heldAtShutdown->allowActivation = false;
    manager.AddToQueue(heldAtShutdown);
    manager.UpdatePreloading();
    WaitUntilPerformed(*heldAtShutdown);
    // Stopping integrates what was already performed, held or not, before it lets go of the queue.
    manager.Stop();
    EXPECT_TRUE(heldAtShutdown->IsDone());
    for (RecordingOperation* operation : {held, behind, heldAtShutdown})
        operation->Release();
}

TEST(PreloadManager, AnOperationWithoutLoadAheadHoldsTheLoadingThreadUntilIntegrated)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* exclusive = NewOperation(log, "exclusive");
    RecordingOperation* later = NewOperation(log, "later");
    exclusive->allowsLoadAhead = false;
    manager.AddToQueue(exclusive);
    manager.AddToQueue(later);
    // Without the hold, the update could integrate the operation and wake the loading thread
    // before the test has looked.
    exclusive->allowActivation = false;
    manager.UpdatePreloading();
    WaitUntilPerformed(*exclusive);
    // The loading thread waits for the integration, or goes on to the next operation if it fails to.
    EXPECT_TRUE(WaitUntilThreadSleeps(exclusive->performingThread, [&] { return later->performed.load(); }));
    // Both operations were queued before the thread started, so only the missing integration keeps
    // it from going on.
    EXPECT_FALSE(later->performed);
    exclusive->allowActivation = true;

    // Integrating "exclusive" signals the semaphore the loading thread sleeps on, which frees it
    // for "later".
    manager.UpdatePreloading();
    EXPECT_TRUE(exclusive->IsDone());
    WaitUntilPerformed(*later);
    // Returns at once if the update above already integrated "later" as well.
    manager.WaitForAllOperations();
    EXPECT_TRUE(later->IsDone());
    exclusive->Release();
    later->Release();
}

TEST(PreloadManager, MustCompleteNextFrameFinishesEverythingInOneUpdate)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* ordinary = NewOperation(log, "ordinary");
    RecordingOperation* urgent = NewOperation(log, "urgent");
    // One such operation is enough: the update scans both lists and then waits for everything,
    // including the ordinary one ahead of it.
    urgent->mustCompleteNextFrame = true;
    manager.AddToQueue(ordinary);
    manager.AddToQueue(urgent);
    manager.UpdatePreloading();
    EXPECT_TRUE(ordinary->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    ASSERT_FALSE(urgent->budgets.empty());
    // 16 ms is the slice of a full wait; an ordinary update would have passed at most 4.
    EXPECT_EQ(16, urgent->budgets.back());
    ordinary->Release();
    urgent->Release();
}

TEST(PreloadManager, ShutdownReleasesNeverPerformedOperationsWithOnlyTheirCleanup)
{
    EventLog log;
    {
        PreloadManager manager;
        RecordingOperation* queued = NewOperation(log, "queued");
        queued->ExpectCompletionCallbacks(nullptr);
        manager.AddToQueue(queued);
        queued->Release();
        // No update ran, so there is no thread and nothing to integrate. Stop goes straight to the
        // queue, drops the callback and releases the last reference. The destructor then stops
        // once more, on an empty queue.
        manager.Stop();
        EXPECT_FALSE(manager.HasPendingOperations());
    }
    EXPECT_EQ((std::vector<std::string>{"queued cleaned up", "queued destroyed"}), log.Take());

    GetPreloadManager();
    StopPreloadManager();
    DestroyPreloadManager();
    // Stopping after the destruction must find no manager and do nothing.
    StopPreloadManager();
}

// A settling manager ends each load in the update after its request however fast the loading
// thread is: whole (no real-time slices), an operation without load-ahead and the one behind it
// alike; an operation held from activation waits, with what queued after it, for the update after
// it is allowed.
TEST(PreloadManager, SettlingEndsEveryLoadInTheNextUpdateButAHeldOneWaitsUntilAllowed)
{
    EventLog log;
    PreloadManager manager;
    manager.SetSettling(true);
    RecordingOperation* sliced = NewOperation(log, "sliced");
    RecordingOperation* exclusive = NewOperation(log, "exclusive");
    RecordingOperation* after = NewOperation(log, "after");
    // Its first two slices report unfinished work, so the settling update has to come back to it
    // until the third.
    sliced->slicesNeeded = 3;
    exclusive->allowsLoadAhead = false;
    manager.AddToQueue(sliced);
    manager.AddToQueue(exclusive);
    manager.AddToQueue(after);
    // "exclusive" blocks the loading thread until it is integrated, so "after" can be performed
    // only because the update keeps alternating between integrating and waiting.
    manager.UpdatePreloading();
    for (RecordingOperation* operation : {sliced, exclusive, after})
        EXPECT_TRUE(operation->IsDone()) << "one update";
    ASSERT_FALSE(sliced->budgets.empty());
    // The settling budget is 1 << 30, or 1073741824 ms, where an ordinary update would pass 4.
    EXPECT_GT(sliced->budgets.back(), 1000000) << "no real-time budget";

    RecordingOperation* held = NewOperation(log, "held");
    RecordingOperation* behind = NewOperation(log, "behind");
    held->allowActivation = false;
    manager.AddToQueue(held);
    manager.AddToQueue(behind);
    manager.UpdatePreloading();
    // The update returns once the front operation is performed but held. Nothing is promised yet
    // about "behind", which may still be queued.
    EXPECT_TRUE(held->performed) << "performed before the update returns";
    manager.UpdatePreloading();
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone());
    held->allowActivation = true;
    // With the hold gone, one update finishes "held" and goes on to whatever is left behind it.
    manager.UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    for (RecordingOperation* operation : {sliced, exclusive, after, held, behind})
        operation->Release();
}
