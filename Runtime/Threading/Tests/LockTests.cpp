#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/Misc/Tests/Support/ThreadWaits.h"
#include "Runtime/Threading/CappedSemaphore.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Threading/SimpleLock.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Threading/ThreadLocalValue.h"

namespace
{
struct TryLockProbe
{
    Mutex* mutex;
    bool taken;
    static void* Run(void* data)
    {
        TryLockProbe* probe = static_cast<TryLockProbe*>(data);
        probe->taken = probe->mutex->TryLock();
        if (probe->taken)
            probe->mutex->Unlock();
        return nullptr;
    }
};

bool TryLockFromAnotherThread(Mutex& mutex)
{
    TryLockProbe probe = { &mutex, false };
    Thread thread;
    thread.Run(&TryLockProbe::Run, &probe);
    thread.WaitForExit();
    return probe.taken;
}
}

TEST(Mutex, IsRecursiveAndExclusive)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(TryLockFromAnotherThread(mutex));
    mutex.Unlock();
    EXPECT_FALSE(TryLockFromAnotherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

TEST(Mutex, AutoLockSerialisesWriters)
{
    struct Shared
    {
        Mutex mutex;
        int counter = 0;
        static void* Run(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            for (int i = 0; i < 20000; ++i)
            {
                MutexLock lock(shared->mutex);
                ++shared->counter;
            }
            return nullptr;
        }
    };
    Shared shared;
    Thread threads[4];
    for (Thread& thread : threads)
        thread.Run(&Shared::Run, &shared);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(shared.counter, 4 * 20000);
}

TEST(Mutex, LockAndReleaseWaitsForTheHolder)
{
    struct Waiter
    {
        Mutex* mutex;
        std::atomic<pid_t> thread{0};
        std::atomic<bool> passed{false};
        static void* Run(void* data)
        {
            Waiter* waiter = static_cast<Waiter*>(data);
            waiter->thread.store(CurrentKernelThreadID());
            waiter->mutex->LockAndRelease();
            waiter->passed.store(true);
            return nullptr;
        }
    };
    Mutex mutex;
    Waiter waiter;
    waiter.mutex = &mutex;
    mutex.Lock();
    Thread thread;
    thread.Run(&Waiter::Run, &waiter);
    // Asleep in the lock, or through it if the lock failed to hold it.
    EXPECT_TRUE(WaitUntilThreadSleeps(waiter.thread, [&] { return waiter.passed.load(); }));
    EXPECT_FALSE(waiter.passed.load());
    mutex.Unlock();
    thread.WaitForExit();
    EXPECT_TRUE(waiter.passed.load());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(SimpleLock, SerialisesHoldersAcrossThreads)
{
    struct Shared
    {
        SimpleLock lock;
        int counter = 0;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        static void* Run(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            for (int i = 0; i < 20000; ++i)
            {
                SimpleLockScope scope(shared->lock);
                if (shared->inside.fetch_add(1) != 0)
                    shared->overlapped.store(true);
                ++shared->counter;
                shared->inside.fetch_sub(1);
            }
            return nullptr;
        }
    };
    Shared shared;
    Thread threads[4];
    for (Thread& thread : threads)
        thread.Run(&Shared::Run, &shared);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(shared.counter, 4 * 20000);
    EXPECT_FALSE(shared.overlapped.load());
    EXPECT_EQ(shared.lock.GetCount(), 0);
}

TEST(SimpleLock, ASecondLockerSleepsUntilTheHolderUnlocks)
{
    struct Waiter
    {
        SimpleLock* lock;
        std::atomic<pid_t> thread{0};
        std::atomic<bool> passed{false};
        static void* Run(void* data)
        {
            Waiter* waiter = static_cast<Waiter*>(data);
            waiter->thread.store(CurrentKernelThreadID());
            waiter->lock->Lock();
            waiter->passed.store(true);
            waiter->lock->Unlock();
            return nullptr;
        }
    };
    SimpleLock lock;
    lock.Lock();
    EXPECT_EQ(lock.GetCount(), 1);
    Waiter waiter;
    waiter.lock = &lock;
    Thread thread;
    thread.Run(&Waiter::Run, &waiter);
    // Asleep on the semaphore, counted as a waiter behind the holder.
    EXPECT_TRUE(WaitUntilThreadSleeps(waiter.thread, [&] { return waiter.passed.load(); }));
    EXPECT_FALSE(waiter.passed.load());
    EXPECT_EQ(lock.GetCount(), 2);
    lock.Unlock();
    thread.WaitForExit();
    EXPECT_TRUE(waiter.passed.load());
    EXPECT_EQ(lock.GetCount(), 0);
}

TEST(PlatformSemaphore, ResetDropsPendingSignals)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Destroy();
    EXPECT_FALSE(semaphore.IsCreated());
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

TEST(PlatformSemaphore, CountsSignalsAcrossThreads)
{
    struct Producer
    {
        PlatformSemaphore* semaphore;
        static void* Run(void* data)
        {
            for (int i = 0; i < 1000; ++i)
                static_cast<Producer*>(data)->semaphore->Signal();
            return nullptr;
        }
    };
    PlatformSemaphore semaphore;
    semaphore.Create();
    Producer producer = { &semaphore };
    Thread threads[2];
    for (Thread& thread : threads)
        thread.Run(&Producer::Run, &producer);
    for (int i = 0; i < 2000; ++i)
        semaphore.WaitForSignal();
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

// The watch time before blocking: none, short enough that waiters also block, and longer than
// any test so that waiters only ever spin.
const uint32_t kSemaphoreSpinCases[] = { 0, 20, 10000000 };

TEST(CappedSemaphore, CountStopsAtTheCapAndEachWaitTakesOne)
{
    for (uint32_t spin : kSemaphoreSpinCases)
    {
        CappedSemaphore semaphore(3, spin);
        semaphore.Signal(10);
        EXPECT_EQ(semaphore.GetCount(), 3) << spin;
        semaphore.Signal();
        EXPECT_EQ(semaphore.GetCount(), 3) << spin;
        // Counts that were there already are taken without blocking.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(semaphore.WaitForSignal()) << spin;
        EXPECT_EQ(semaphore.GetCount(), 0) << spin;
        semaphore.Signal(2);
        EXPECT_EQ(semaphore.GetCount(), 2) << spin;
    }
}

TEST(CappedSemaphore, SignalReleasesAWaiterThatSpinsOrBlocks)
{
    struct Waiter
    {
        CappedSemaphore* semaphore;
        std::atomic<bool> started;
        std::atomic<bool> released;
        std::atomic<bool> blocked;
        static void* Run(void* data)
        {
            Waiter* waiter = static_cast<Waiter*>(data);
            waiter->started.store(true);
            waiter->blocked.store(waiter->semaphore->WaitForSignal());
            waiter->released.store(true);
            return nullptr;
        }
    };
    for (uint32_t spin : kSemaphoreSpinCases)
    {
        CappedSemaphore semaphore(1, spin);
        Waiter waiter;
        waiter.semaphore = &semaphore;
        waiter.started.store(false);
        waiter.released.store(false);
        Thread thread;
        thread.Run(&Waiter::Run, &waiter);
        while (!waiter.started.load())
            Thread::Sleep(0.0001);
        // A waiter that does not spin shows up as a count below zero once it blocks.
        if (spin == 0)
        {
            while (semaphore.GetCount() >= 0)
                Thread::Sleep(0.0001);
        }
        EXPECT_FALSE(waiter.released.load()) << spin;
        semaphore.Signal();
        thread.WaitForExit();
        EXPECT_TRUE(waiter.released.load()) << spin;
        // Only the waiter seen blocked reports it; one that spins for seconds took the signal
        // while it watched.
        if (spin == 0)
        {
            EXPECT_TRUE(waiter.blocked.load());
        }
        if (spin == kSemaphoreSpinCases[2])
        {
            EXPECT_FALSE(waiter.blocked.load());
        }
        // The signal was taken, not left over: the count is back at zero.
        EXPECT_EQ(semaphore.GetCount(), 0) << spin;
    }
}

TEST(CappedSemaphore, ManyWaitersAndRepeatedSignalsLoseNoWakeUp)
{
    struct Shared
    {
        CappedSemaphore* semaphore;
        std::atomic<int> waits;
        static void* Run(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            for (int i = 0; i < 500; ++i)
            {
                shared->semaphore->WaitForSignal();
                shared->waits.fetch_add(1);
            }
            return nullptr;
        }
    };
    for (uint32_t spin : kSemaphoreSpinCases)
    {
        CappedSemaphore semaphore(4, spin);
        Shared shared;
        shared.semaphore = &semaphore;
        shared.waits.store(0);
        Thread threads[4];
        for (Thread& thread : threads)
            thread.Run(&Shared::Run, &shared);
        // Signals beyond the cap are dropped, so keep signalling until every wait returned; a
        // waiter left blocked while the count is positive would hang here.
        while (shared.waits.load() < 2000)
        {
            semaphore.Signal(2);
            Thread::Sleep(0.00001);
        }
        for (Thread& thread : threads)
            thread.WaitForExit();
        EXPECT_GE(semaphore.GetCount(), 0) << spin;
        EXPECT_LE(semaphore.GetCount(), 4) << spin;
    }
}

// Signals from several threads at once, each covering some of the blocked waiters: every
// thread that blocked is reached in the end, whichever signal it was counted against. A wake-up
// lost between two signals would leave a waiter blocked here with the count already raised.
TEST(CappedSemaphore, SignalsFromSeveralThreadsAtOnceLoseNoWakeUp)
{
    const int kWaiters = 5;
    const int kWaitsEach = 300;
    struct Shared
    {
        CappedSemaphore* semaphore;
        std::atomic<int> waits;
        std::atomic<bool> stop;
        static void* Wait(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            for (int i = 0; i < kWaitsEach; ++i)
            {
                shared->semaphore->WaitForSignal();
                shared->waits.fetch_add(1);
            }
            return nullptr;
        }
        static void* Signal(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            for (int n = 1; !shared->stop.load(); n = n % kWaiters + 1)
            {
                shared->semaphore->Signal(n);
                Thread::Sleep(0.00002);
            }
            return nullptr;
        }
    };
    for (uint32_t spin : kSemaphoreSpinCases)
    {
        CappedSemaphore semaphore(kWaiters, spin);
        Shared shared;
        shared.semaphore = &semaphore;
        shared.waits.store(0);
        shared.stop.store(false);
        Thread waiters[kWaiters];
        Thread signallers[3];
        for (Thread& thread : waiters)
            thread.Run(&Shared::Wait, &shared);
        for (Thread& thread : signallers)
            thread.Run(&Shared::Signal, &shared);
        for (Thread& thread : waiters)
            thread.WaitForExit();
        shared.stop.store(true);
        for (Thread& thread : signallers)
            thread.WaitForExit();
        EXPECT_EQ(shared.waits.load(), kWaiters * kWaitsEach) << spin;
        EXPECT_GE(semaphore.GetCount(), 0) << spin;
        EXPECT_LE(semaphore.GetCount(), kWaiters) << spin;
    }
}

// Threads that each wait once on the semaphore and count themselves released.
struct CountedWaiters
{
    CappedSemaphore* semaphore;
    std::atomic<int> released;
    static void* Run(void* data)
    {
        CountedWaiters* shared = static_cast<CountedWaiters*>(data);
        shared->semaphore->WaitForSignal();
        shared->released.fetch_add(1);
        return nullptr;
    }

    // Starts one waiter per thread and returns once all of them are blocked.
    void Start(CappedSemaphore& on, Thread* threads, int count)
    {
        semaphore = &on;
        released.store(0);
        for (int i = 0; i < count; ++i)
            threads[i].Run(&CountedWaiters::Run, this);
        while (on.GetCount() > -count)
            Thread::Sleep(0.0001);
    }
};

// Every blocked waiter is released, also those whose wake-ups the first one released makes, and
// no count is left over; with none blocked nothing changes.
TEST(CappedSemaphore, ReleaseBlockedReleasesEveryBlockedWaiterAndLeavesNoCount)
{
    const int kWaiters = 3;
    for (int32_t directWakes : { 1, INT32_MAX })
    {
        CappedSemaphore semaphore(kWaiters);
        semaphore.ReleaseBlocked(directWakes);
        EXPECT_EQ(semaphore.GetCount(), 0) << directWakes;
        CountedWaiters waiter;
        Thread threads[kWaiters];
        waiter.Start(semaphore, threads, kWaiters);
        semaphore.ReleaseBlocked(directWakes);
        for (Thread& thread : threads)
            thread.WaitForExit();
        EXPECT_EQ(waiter.released.load(), kWaiters) << directWakes;
        EXPECT_EQ(semaphore.GetCount(), 0) << directWakes;
    }
}

// A signal covering several blocked waiters wakes exactly that many of them; one left blocked
// with the count already raised would hang here.
TEST(CappedSemaphore, OneSignalWakesEveryBlockedWaiterItCovers)
{
    const int kWaiters = 6;
    for (int round = 0; round < 20; ++round)
    {
        CappedSemaphore semaphore(kWaiters);
        CountedWaiters shared;
        Thread threads[kWaiters];
        shared.Start(semaphore, threads, kWaiters);
        // Two of six: the count says four are still blocked, whoever makes the wake-ups.
        semaphore.Signal(2);
        EXPECT_EQ(semaphore.GetCount(), 2 - kWaiters);
        while (shared.released.load() < 2)
            Thread::Sleep(0.0001);
        semaphore.Signal(kWaiters - 2);
        for (Thread& thread : threads)
            thread.WaitForExit();
        EXPECT_EQ(shared.released.load(), kWaiters);
        EXPECT_EQ(semaphore.GetCount(), 0);
    }
}

// A signalling thread that makes only some of the kernel wake-ups itself leaves the others to the
// waiter it woke: every waiter the signal covers is still released, and no other.
TEST(CappedSemaphore, WakeUpsLeftToTheWokenWaiterReleaseEveryWaiterTheSignalCovers)
{
    const int kWaiters = 6;
    // Wake-ups the signalling thread makes itself: one (the others all owed), two, and one more
    // than the signal covers (none owed).
    const int32_t kDirectWakes[] = { 1, 2, 4 };
    for (int32_t direct : kDirectWakes)
    {
        for (int round = 0; round < 10; ++round)
        {
            CappedSemaphore semaphore(kWaiters);
            CountedWaiters shared;
            Thread threads[kWaiters];
            shared.Start(semaphore, threads, kWaiters);
            semaphore.Signal(3, direct);
            EXPECT_EQ(semaphore.GetCount(), 3 - kWaiters) << direct;
            while (shared.released.load() < 3)
                Thread::Sleep(0.0001);
            semaphore.Signal(kWaiters - 3, direct);
            for (Thread& thread : threads)
                thread.WaitForExit();
            EXPECT_EQ(shared.released.load(), kWaiters) << direct;
            EXPECT_EQ(semaphore.GetCount(), 0) << direct;
        }
    }
}

TEST(ThreadLocalValue, EachThreadSeesItsOwnValueAndRecreateStartsOver)
{
    static ThreadLocalValue<int> depth;
    static ThreadLocalValue<const char*> label;
    depth = 7;
    label = "main";

    struct Body
    {
        int seenDepth;
        const char* seenLabel;
        static void* Run(void* data)
        {
            Body* body = static_cast<Body*>(data);
            body->seenDepth = depth;
            body->seenLabel = label;
            depth = -3;
            return nullptr;
        }
    };
    Body body = { 1, "unset" };
    Thread thread;
    thread.Run(&Body::Run, &body);
    thread.WaitForExit();
    EXPECT_EQ(body.seenDepth, 0);
    EXPECT_EQ(body.seenLabel, nullptr);
    EXPECT_EQ(depth.GetValue(), 7);
    EXPECT_STREQ(label.GetValue(), "main");

    depth.Recreate();
    EXPECT_EQ(depth.GetValue(), 0);
    EXPECT_STREQ(label.GetValue(), "main");
}
