/*
 * Checks Thread against real POSIX threads: starting, quitting, joining, naming, priorities and
 * sleeping, and then how many looks SpinUntil takes. Bodies that must still be alive while the
 * test acts on them either block on a semaphore until the test signals it or poll the quit flag.
 * The priority tests swap in a scheduler made of static functions and static state, so the values
 * asked for can be read back. Its services have to be installed before Run and removed after the
 * join, since the pointer to them is shared by the whole process.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Threading/SpinWait.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// A scheduler with a real priority range (1..99, threads start at 20) that can refuse changes
// above a cap; it records the quality-of-service class asked for at creation.
struct FakeScheduler
{
    // Static because the services are plain function pointers with no context argument. The one
    // priority answers for whichever thread is asked about, so the tests using it run one thread
    // at a time.
    static int lastQosClass;
    static int qosCalls;
    static int priority;
    static int cap;
    static int setCalls;

    static int SetQos(pthread_attr_t*, int qosClass, int) { lastQosClass = qosClass; ++qosCalls; return 0; }
    static int Get(pthread_t, int* policy, int* current) { *policy = 1; *current = priority; return 0; }
    // Reports success even when the cap cuts the target down, so the caller learns of it only by
    // reading the priority back: with cap 10, a request for 99 leaves 10.
    static int Set(pthread_t, int, int target) { ++setCalls; priority = target < cap ? target : cap; return 0; }
    static int Min(int) { return 1; }
    static int Max(int) { return 99; }
};
int FakeScheduler::lastQosClass;
int FakeScheduler::qosCalls;
int FakeScheduler::priority;
int FakeScheduler::cap;
int FakeScheduler::setCalls;

const ThreadSchedulerServices kFakeServices = {
    &FakeScheduler::SetQos, &FakeScheduler::Get, &FakeScheduler::Set, &FakeScheduler::Min, &FakeScheduler::Max
};

class ThreadPriority : public ::testing::Test
{
protected:
    // Tests that loop over cases also call this themselves, to start each case from the same
    // scheduler state.
    void SetUp() override
    {
        // No priority maps to class -1, so it shows when no class was asked for.
        FakeScheduler::lastQosClass = -1;
        FakeScheduler::qosCalls = 0;
        FakeScheduler::priority = 20;
        // Above the maximum of 99, so nothing is cut down until a test lowers it.
        FakeScheduler::cap = 1000;
        FakeScheduler::setCalls = 0;
        SetThreadSchedulerServices(&kFakeServices);
    }
    void TearDown() override { SetThreadSchedulerServices(nullptr); }
};

void* ReturnAtOnce(void*) { return nullptr; }

// Keeps the thread running until the test signals, which SetPriority needs: it reaches the
// scheduler only while the body runs.
void* WaitForRelease(void* semaphore)
{
    static_cast<PlatformSemaphore*>(semaphore)->WaitForSignal();
    return nullptr;
}

// Takes its own Thread object as the argument and ends only after a quit request, so joining it
// without one would wait forever.
void* SpinUntilQuit(void* thread)
{
    Thread* self = static_cast<Thread*>(thread);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.0001);
    return nullptr;
}
}

TEST_F(ThreadPriority, RunMapsPriorityToQosClassAndSchedulerPriority)
{
    struct Case { int priority; int qosClass; int schedulerPriority; };
    // Range 1..99, default 20: halfway is 1 + (20 - 1) / 2 = 10.
    const Case cases[] = { {0, 9, 1}, {1, 17, 10}, {2, 21, 20}, {3, 21, 1}, {4, 25, 99}, {5, 33, 99}, {7, 21, 1} };
    for (const Case& c : cases)
    {
        // Without the reset, the priority left by one case would become the next thread's default:
        // after case 0 leaves 1, halfway would be 1 + (1 - 1) / 2 = 1 instead of 10.
        SetUp();
        Thread thread;
        thread.SetPriority(c.priority);
        // Stack size 0 selects the branch of Create that sets a quality-of-service class.
        thread.Run(&ReturnAtOnce, nullptr, 0);
        thread.WaitForExit();
        EXPECT_EQ(FakeScheduler::lastQosClass, c.qosClass) << "priority " << c.priority;
        EXPECT_EQ(FakeScheduler::priority, c.schedulerPriority) << "priority " << c.priority;
        EXPECT_EQ(thread.GetPriority(), c.priority);
    }
}

TEST_F(ThreadPriority, ExplicitStackSizeSetsNoQosClass)
{
    Thread thread;
    thread.SetPriority(4);
    // A nonzero stack size skips the class, yet Run still applies the scheduler priority
    // afterwards, so 4 ends at the maximum, 99.
    thread.Run(&ReturnAtOnce, nullptr, 256 * 1024);
    thread.WaitForExit();
    EXPECT_EQ(FakeScheduler::qosCalls, 0);
    EXPECT_EQ(FakeScheduler::priority, 99);
}

TEST_F(ThreadPriority, SetPriorityOnRunningThreadAppliesAtOnce)
{
    PlatformSemaphore release;
    release.Create();
    Thread thread;
    thread.Run(&WaitForRelease, &release);
    // The thread has the default priority 2, for which Run makes no scheduler call.
    EXPECT_EQ(FakeScheduler::setCalls, 0);
    thread.SetPriority(3);
    EXPECT_EQ(FakeScheduler::priority, 1);
    // Goes back to the 20 recorded at creation, not to the 1 that is current by now.
    thread.SetPriority(2);
    EXPECT_EQ(FakeScheduler::priority, 20);
    // Must come before the join: this body does not look at the quit flag, so WaitForExit alone
    // would hang.
    release.Signal();
    thread.WaitForExit();
}

TEST_F(ThreadPriority, RefusedChangeIsReflectedInPriority)
{
    struct Case { int cap; int requested; int reflected; };
    // A scheduler that grants at most the cap: what took is mapped back to the engine's number.
    const Case cases[] = { {20, 4, 2}, {10, 4, 1}, {50, 4, 4}, {1, 1, 0} };
    for (const Case& c : cases)
    {
        SetUp();
        // Set after SetUp, which would put it back to 1000.
        FakeScheduler::cap = c.cap;
        PlatformSemaphore release;
        release.Create();
        Thread thread;
        thread.Run(&WaitForRelease, &release);
        thread.SetPriority(c.requested);
        EXPECT_EQ(thread.GetPriority(), c.reflected) << "cap " << c.cap;
        release.Signal();
        thread.WaitForExit();
    }
}

TEST(Thread, WaitForExitJoinsWithOrWithoutQuitRequest)
{
    PlatformSemaphore release;
    release.Create();
    Thread waiting;
    waiting.Run(&WaitForRelease, &release);
    // Run raises the flag before it creates the thread and the body is blocked, so this does not
    // depend on timing.
    EXPECT_TRUE(waiting.IsRunning());
    release.Signal();
    // With false no quit is requested; the body ends because of the signal, and the flag checked
    // next stays down.
    waiting.WaitForExit(false);
    EXPECT_FALSE(waiting.IsQuitSignaled());
    EXPECT_FALSE(waiting.IsRunning());

    Thread spinning;
    spinning.Run(&SpinUntilQuit, &spinning);
    spinning.WaitForExit(true);
    EXPECT_TRUE(spinning.IsQuitSignaled());
    EXPECT_FALSE(spinning.IsRunning());

    // A second run of the same object starts afresh.
    spinning.Run(&SpinUntilQuit, &spinning);
    // Run lowers the flag left over from the first run before the new thread starts; otherwise the
    // second body could end at once.
    EXPECT_FALSE(spinning.IsQuitSignaled());
    spinning.WaitForExit();
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt)
{
    struct Body
    {
        Thread* thread;
        std::atomic<bool> finished;
        static void* Run(void* data)
        {
            Body* body = static_cast<Body*>(data);
            while (!body->thread->IsQuitSignaled())
                Thread::Sleep(0.0001);
            body->finished.store(true);
            return nullptr;
        }
    };
    // Declared outside the inner scope so that it outlives the thread, which writes to it until
    // the destructor has joined.
    Body body;
    body.finished.store(false);
    {
        Thread thread;
        body.thread = &thread;
        thread.Run(&Body::Run, &body);
    }
    // The destructor at the end of the scope returns only after the join, so the body's last store
    // is visible here.
    EXPECT_TRUE(body.finished.load());
}

TEST(Thread, LongNamesAreTruncatedToWhatTheSystemAllows)
{
    struct Body
    {
        char name[64];
        static void* Run(void* data)
        {
            Body* body = static_cast<Body*>(data);
            // Asked from inside the body, because the name belongs to the running thread and is
            // set before the entry point is called.
            pthread_getname_np(pthread_self(), body->name, sizeof(body->name));
            return nullptr;
        }
    };
    Body body;
    body.name[0] = '\0';
    Thread thread;
    // Has to precede Run, since the new thread applies the name once as it starts. The Thread
    // keeps just the pointer, and a literal lives long enough.
    thread.SetName("BackgroundWorkerWithALongName");
    thread.Run(&Body::Run, &body);
    thread.WaitForExit();
    EXPECT_STREQ(body.name, "BackgroundWorke");
    EXPECT_STREQ(thread.GetName(), "BackgroundWorkerWithALongName");
}

TEST(Thread, JoiningItselfReportsAndDoesNotHang)
{
    // Signals when the body's thread has ended: a thread-local value of the body's thread is
    // destroyed after the thread's own clean-up, the last engine code a detached thread runs.
    struct EndSignal
    {
        PlatformSemaphore* ended = nullptr;
        ~EndSignal()
        {
            if (ended != nullptr)
                ended->Signal();
        }
    };
    struct Body
    {
        Thread thread;
        PlatformSemaphore started;
        PlatformSemaphore ended;
        static void* Run(void* data)
        {
            Body* body = static_cast<Body*>(data);
            // Constructed when the body passes here and destroyed as this thread exits.
            thread_local EndSignal endSignal;
            endSignal.ended = &body->ended;
            // Holds the body until Run has returned on the test's thread, so the handle is in
            // place before the thread tries to join itself.
            body->started.WaitForSignal();
            body->thread.WaitForExit(false);
            return nullptr;
        }
    };
    // Outlives the detached body, which still touches its thread after its own failed join.
    static Body body;
    body.started.Create();
    body.ended.Create();
    body.thread.SetName("SelfJoiner");
    LogCapture console;
    body.thread.Run(&Body::Run, &body);
    body.started.Signal();
    // The self-join detached the thread and cleared its handle, so the test cannot join it and
    // waits for this signal instead.
    body.ended.WaitForSignal();
    EXPECT_FALSE(body.thread.GetPlatformThread().hasThread);
    // Both failures are told; the join fails as a deadlock without being attempted.
    std::string text;
    for (const LogCapture::Line& line : console.Lines())
        text += line.text;
    EXPECT_NE(text.find("***Thread 'SelfJoiner' tried to join itself!***"), std::string::npos) << text;
    EXPECT_NE(text.find("Error joining threads: " + std::to_string(EDEADLK)), std::string::npos) << text;
}

TEST(Thread, SleepIntervalHasMicrosecondResolution)
{
    struct Case { double seconds; long long wholeSeconds; long nanoseconds; };
    // Fractions are cut to whole microseconds: 1.5 us gives 1000 ns and 0.9 us gives 0. The last
    // value becomes 16777220 in single precision, one second too many, and the borrow brings it
    // back to 16777219.
    const Case cases[] = {
        {1.5, 1, 500000000}, {0.25, 0, 250000000}, {0.0000015, 0, 1000}, {0.0000009, 0, 0},
        {2.0, 2, 0}, {0.0, 0, 0}, {-3.0, 0, 0}, {16777219.0, 16777219, 0}
    };
    for (const Case& c : cases)
    {
        timespec interval = Thread::SleepInterval(c.seconds);
        EXPECT_EQ(static_cast<long long>(interval.tv_sec), c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(Thread, MainThreadIsTheRecordedOne)
{
    // Recorded here so that the result does not depend on what ran earlier or on which thread runs
    // the test.
    SetCurrentThreadAsMainThread();
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(pthread_equal(GetCurrentThreadID(), pthread_self()));

    struct Body
    {
        static void* Run(void* result)
        {
            *static_cast<bool*>(result) = IsMainThread();
            return nullptr;
        }
    };
    // Starts as true, so the final check also proves that the body wrote its answer.
    bool workerIsMain = true;
    Thread thread;
    thread.Run(&Body::Run, &workerIsMain);
    thread.WaitForExit();
    EXPECT_FALSE(workerIsMain);
}

// The watch returns at the look that finds the condition, whether it yields from the start or
// only late; with no time it looks not once. The time given is far beyond any test run, so the
// outcome never rests on the clock.
TEST(SpinUntil, ReturnsAtTheLookThatFindsTheConditionWhetherOrNotItYieldsThroughout)
{
    struct Countdown
    {
        int looksLeft;
        int looks;
        static bool Look(void* self)
        {
            Countdown& countdown = *static_cast<Countdown*>(self);
            ++countdown.looks;
            // True from the look numbered looksNeeded onwards: with 200, looks 1 to 199 return
            // false. Comparing the count of looks then shows that none follows the successful one.
            return --countdown.looksLeft <= 0;
        }
    };
    const struct
    {
        uint32_t microseconds;
        bool yieldThroughout;
        int looksNeeded;
        bool expected;
        int expectedLooks;
    } cases[] = {
        {1000000000u, false, 1, true, 1},
        {1000000000u, false, 200, true, 200},
        {1000000000u, true, 1, true, 1},
        {1000000000u, true, 200, true, 200},
        {0u, false, 1, false, 0},
        {0u, true, 1, false, 0},
    };
    for (const auto& c : cases)
    {
        Countdown countdown{c.looksNeeded, 0};
        EXPECT_EQ(SpinUntil(c.microseconds, &Countdown::Look, &countdown, c.yieldThroughout), c.expected)
            << c.microseconds << " us, yielding throughout " << c.yieldThroughout;
        EXPECT_EQ(countdown.looks, c.expectedLooks) << c.microseconds << " us, yielding throughout " << c.yieldThroughout;
    }
}

namespace
{
void* LowerOwnPriority(void* thread)
{
    // Does not wait for Run to finish, so this call can overlap with Run's own update of the
    // priority.
    static_cast<Thread*>(thread)->SetPriority(0);
    return nullptr;
}
}

// A thread that sets its own priority as it starts, while Run on the starting thread still applies
// the one it was given: whichever comes last stands, and the sanitized build sees no race.
TEST(ThreadPriorityOfItself, AStartingThreadMaySetItsOwnPriority)
{
    // Repeated because the order in which the two threads get there can differ from one start to
    // the next.
    for (int i = 0; i < 20; ++i)
    {
        Thread thread;
        // Not the default 2, for which Run would skip its update and leave nothing to overlap
        // with.
        thread.SetPriority(1);
        thread.Run(&LowerOwnPriority, &thread);
        thread.WaitForExit(false);
        EXPECT_TRUE(thread.GetPriority() == 0 || thread.GetPriority() == 1) << thread.GetPriority();
    }
}
