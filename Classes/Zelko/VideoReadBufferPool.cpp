/*
 * Keeps released buffers in one vector per size class and hands the newest back first, while a
 * timer ages the rest and frees them. The atomic count of pooled buffers links the two sides: the
 * Release that lifts it to one starts the timer, and a Trim that finds it at zero stops it. Class
 * locks guard the vectors and the timer lock guards s_TimerRunning; neither is held while a buffer
 * is freed. Destroy stops the timer first and then empties the classes.
 */
#include "Classes/Zelko/VideoReadBufferPool.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Threading/SimpleLock.h"

namespace
{
struct PooledBuffer
{
    void* buffer;
    uint32_t age; // trim ticks spent in the pool
};

struct SizeClass
{
    // Oldest at the front. A vector: it holds no memory until a buffer comes back, and Destroy
    // frees what it held, so nothing of the pool is left to the static destruction at exit.
    std::vector<PooledBuffer> entries;
    ReadWriteSpinLock lock;           // taken for writing only
};

SizeClass s_Classes[VideoReadBufferPool::kClassCount];
// Release raises this after its push and outside the class lock, so an Allocate that takes the
// buffer in between can bring it to -1 for a moment.
std::atomic<int32_t> s_PooledCount{0};
bool s_TimerRunning = false; // under the timer lock
const VideoReadBufferPool::TrimTimer* s_Timer = nullptr;

SimpleLock& TimerLock()
{
    static SimpleLock lock;
    return lock;
}

// The pool's own timer: a thread that trims at once and then every second until cancelled.
struct TrimThread
{
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    std::thread thread;

    ~TrimThread()
    {
        Cancel();
        if (thread.joinable())
            thread.join();
    }

    static TrimThread& Get()
    {
        static TrimThread timer;
        return timer;
    }

    // UpdateTrimTimer calls this under the timer lock, so two starts cannot overlap. The old
    // thread is joined first because assigning to a std::thread that is still joinable terminates
    // the process.
    static void Start()
    {
        TrimThread& timer = Get();
        // A cancelled thread still finishing its last tick: it no longer waits for the timer lock
        // (it cancelled itself through it or found the timer stopped), so joining it here is safe.
        if (timer.thread.joinable())
            timer.thread.join();
        timer.cancelled = false;
        timer.thread = std::thread([&timer] {
            std::unique_lock<std::mutex> lock(timer.mutex);
            while (!timer.cancelled)
            {
                // Trim can come back through UpdateTrimTimer to Cancel, which locks this same
                // mutex, so it must be free during the tick.
                lock.unlock();
                VideoReadBufferPool::Trim();
                lock.lock();
                // The predicate is tested before the wait, so a cancel made during the tick ends
                // the loop without another second's delay.
                timer.wake.wait_for(lock, std::chrono::seconds(1), [&timer] { return timer.cancelled; });
            }
        });
    }

    static void Cancel()
    {
        TrimThread& timer = Get();
        {
            std::lock_guard<std::mutex> lock(timer.mutex);
            timer.cancelled = true;
        }
        timer.wake.notify_all();
    }

    // A thread must not join itself, hence the comparison of ids.
    static void JoinUnlessCurrent()
    {
        TrimThread& timer = Get();
        if (timer.thread.joinable() && timer.thread.get_id() != std::this_thread::get_id())
            timer.thread.join();
    }
};

const VideoReadBufferPool::TrimTimer s_ThreadTimer = { &TrimThread::Start, &TrimThread::Cancel };

const VideoReadBufferPool::TrimTimer& CurrentTimer()
{
    return s_Timer != nullptr ? *s_Timer : s_ThreadTimer;
}

void CreatePoolFromRegistry(void*)
{
    VideoReadBufferPool::Create();
}

void DestroyPoolFromRegistry(void*)
{
    VideoReadBufferPool::Destroy();
}

InitCleanupRegistry::Node s_PoolNode;
RegisterInitCleanup s_PoolRegistration(s_PoolNode, &CreatePoolFromRegistry, &DestroyPoolFromRegistry, 0);
}

// Counts the bits of n - 1, so an exact power of two stays in its own class: 131072 has 15 leading
// zeros and gives class 0, 131073 has 14 and gives class 1, 2^24 has 8 and gives class 7. Smaller
// requests come out negative and are raised to class 0.
int VideoReadBufferPool::SizeClassOf(size_t n)
{
    if (n == 0 || n > kLargestRequestBytes)
        return -1;
    // For 1 the value below would be 0, for which __builtin_clz is undefined.
    if (n == 1)
        return 0;
    const int leadingZeros = __builtin_clz(uint32_t(n - 1));
    const int sizeClass = 15 - leadingZeros;
    return sizeClass < 0 ? 0 : sizeClass;
}

void* VideoReadBufferPool::Allocate(size_t n)
{
    const int sizeClass = SizeClassOf(n);
    if (sizeClass < 0)
        return nullptr;
    SizeClass& pool = s_Classes[sizeClass];
    {
        WriteSpinLockScope scope(pool.lock);
        if (!pool.entries.empty())
        {
            // Taking from the back leaves the oldest entries at the front to go on ageing. If this
            // was the last pooled buffer, the timer runs on until the next Trim stops it.
            void* buffer = pool.entries.back().buffer;
            pool.entries.pop_back();
            s_PooledCount.fetch_sub(1, std::memory_order_seq_cst);
            return buffer;
        }
    }
    return MallocWithLabel(ClassBytes(sizeClass), kAlignment, kMemVideo, kAllocateOptionNone, __FILE__, __LINE__);
}

// The buffer carries no size, so n alone picks the class: 200000 goes to class 1, 256 KiB. An n of
// a higher class would later hand the buffer out for requests it cannot hold.
void VideoReadBufferPool::Release(void* buffer, size_t n)
{
    const int sizeClass = SizeClassOf(n);
    if (buffer == nullptr || sizeClass < 0)
        return;
    SizeClass& pool = s_Classes[sizeClass];
    {
        WriteSpinLockScope scope(pool.lock);
        pool.entries.push_back(PooledBuffer{ buffer, 0 });
    }
    if (s_PooledCount.fetch_add(1, std::memory_order_seq_cst) + 1 == 1)
        UpdateTrimTimer();
}

void VideoReadBufferPool::UpdateTrimTimer()
{
    SimpleLockScope scope(TimerLock());
    if (s_PooledCount.load(std::memory_order_seq_cst) <= 0)
    {
        if (s_TimerRunning)
        {
            s_TimerRunning = false;
            CurrentTimer().cancel();
        }
    }
    else if (!s_TimerRunning)
    {
        s_TimerRunning = true;
        CurrentTimer().start();
    }
}

// Entries are pushed at age 0 and in order, so the scan can stop at the first one young enough.
// Each buffer freed raises the threshold by one, which spreads the freeing over several ticks: of
// ten entries all aged 2, the threshold of 1 frees one, then 2 > 2 fails and the other nine age to
// 3.
void VideoReadBufferPool::Trim()
{
    std::vector<void*> toFree;
    for (int c = 0; c < kClassCount; ++c)
    {
        SizeClass& pool = s_Classes[c];
        WriteSpinLockScope scope(pool.lock);
        const int count = int(pool.entries.size());
        // A crowded class frees sooner: the threshold falls with the number of entries.
        uint32_t threshold = uint32_t(std::max(10 - count, 1));
        size_t freed = 0;
        while (freed < pool.entries.size() && pool.entries[freed].age > threshold)
        {
            toFree.push_back(pool.entries[freed].buffer);
            s_PooledCount.fetch_sub(1, std::memory_order_seq_cst);
            ++threshold;
            ++freed;
        }
        pool.entries.erase(pool.entries.begin(), pool.entries.begin() + ptrdiff_t(freed));
        for (PooledBuffer& entry : pool.entries)
            ++entry.age;
    }
    for (void* buffer : toFree)
        FreeWithLabel(buffer, kMemVideo);
    if (s_PooledCount.load(std::memory_order_seq_cst) == 0)
        UpdateTrimTimer();
}

int32_t VideoReadBufferPool::GetPooledCount()
{
    return s_PooledCount.load(std::memory_order_seq_cst);
}

size_t VideoReadBufferPool::GetPooledCountOfClass(int sizeClass)
{
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    SizeClass& pool = s_Classes[sizeClass];
    WriteSpinLockScope scope(pool.lock);
    return pool.entries.size();
}

bool VideoReadBufferPool::IsTrimTimerRunning()
{
    SimpleLockScope scope(TimerLock());
    return s_TimerRunning;
}

// Stopping goes through CurrentTimer, so a change while one runs would cancel the new timer and
// not the one that was started. The pointer is kept as it is, so the struct must outlive its use.
void VideoReadBufferPool::SetTrimTimer(const TrimTimer* timer)
{
    SimpleLockScope scope(TimerLock());
    s_Timer = timer;
}

void VideoReadBufferPool::Create()
{
    // The classes are static storage: nothing to make, and creating twice is harmless.
}

void VideoReadBufferPool::Destroy()
{
    {
        SimpleLockScope scope(TimerLock());
        if (s_TimerRunning)
        {
            s_TimerRunning = false;
            CurrentTimer().cancel();
        }
    }
    // The timer lock is released by now: a tick still running may want it in UpdateTrimTimer, and
    // waiting for that tick with the lock held would never end.
    TrimThread::JoinUnlessCurrent();
    for (int c = kClassCount - 1; c >= 0; --c)
    {
        SizeClass& pool = s_Classes[c];
        std::vector<PooledBuffer> entries; // freed outside the class's lock
        {
            WriteSpinLockScope scope(pool.lock);
            entries.swap(pool.entries);
        }
        for (const PooledBuffer& entry : entries)
        {
            FreeWithLabel(entry.buffer, kMemVideo);
            s_PooledCount.fetch_sub(1, std::memory_order_seq_cst);
        }
    }
}
