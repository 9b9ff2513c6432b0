#pragma once
#include <pthread.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

typedef pthread_t ThreadId;

ThreadId GetCurrentThreadID();
// Records the calling thread as the main thread; the runtime start-up calls it once.
void SetCurrentThreadAsMainThread();
// False on every thread until the main thread is recorded. Inline: hot paths ask on every call.
inline bool IsMainThread();

// The scheduler services the priority mapping goes through. On Linux there are no
// quality-of-service classes and SCHED_OTHER has one priority, so the mapping has no visible
// effect there; tests install their own services to watch it.
struct ThreadSchedulerServices
{
    // Sets a quality-of-service class on thread attributes before creation.
    int (*setQosClass)(pthread_attr_t* attributes, int qosClass, int relativePriority);
    int (*getSchedulerPriority)(pthread_t thread, int* policy, int* priority);
    int (*setSchedulerPriority)(pthread_t thread, int policy, int priority);
    int (*minimumPriority)(int policy);
    int (*maximumPriority)(int policy);
};

// The system's services: the QoS setter found by name in the running process (a no-op when
// absent) and the POSIX scheduler calls.
const ThreadSchedulerServices& GetSystemThreadSchedulerServices();
// Null restores the system's services. Not for use while threads are being started.
void SetThreadSchedulerServices(const ThreadSchedulerServices* services);

class Thread;

// The platform part of a Thread: the POSIX handle (null when there is none), the scheduler
// priority the thread got at creation, and the processor asked for (kept, unused here).
struct PlatformThread
{
    pthread_t thread = pthread_t();
    bool hasThread = false;
    int32_t defaultPriority = 0;
    int32_t processor = -1;

    bool Create(Thread* owner, size_t stackSize, int processor);
    void Join(const Thread* owner);
    void UpdatePriority(Thread* owner);
};

// An engine thread: created stopped, runs its body once per Run with a memory-manager scratch
// block, a name and a priority (0 to 5, default 2), and is stopped by WaitForExit. The owner
// starts, stops and destroys it from one thread; the body reads the quit request. Run returns
// once the new thread has its memory-manager set-up behind it, so a thread is never still
// setting up while its starter goes on to shut the memory manager down or start it again.
class Thread
{
public:
    typedef void* (*EntryPoint)(void* userData);

    Thread();
    // Joins a thread that was started and not waited for, so none outlives its object.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Run(EntryPoint entry, void* userData, size_t stackSize = 0, int processor = -1);
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitSignaled() const { return m_ShouldQuit.load(); }

    void SetPriority(int priority);
    int GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    // Names longer than the system allows are truncated; the full name is kept here.
    void SetName(const char* name) { m_ThreadName = name; }
    const char* GetName() const { return m_ThreadName; }
    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    const PlatformThread& GetPlatformThread() const { return m_Thread; }

    static void Sleep(double seconds);
    // The interval Sleep waits: whole seconds through single precision, then microseconds.
    static timespec SleepInterval(double seconds);

private:
    friend struct PlatformThread;
    static void* RunThreadWrapper(void* thread);

    PlatformThread m_Thread;
    void* m_UserData;
    EntryPoint m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_ShouldQuit;
    // Raised by the new thread when its memory-manager set-up is done; Run waits for it.
    std::atomic<bool> m_SetUpDone;
    // Atomic: a started thread may set its own priority while Run, on the starting thread, still
    // applies the one it was given.
    std::atomic<int32_t> m_Priority;
    uint64_t m_TempAllocatorSize;
    const char* m_ThreadName;
};

namespace ThreadingInternal
{
// The main thread's thread pointer (the base of its thread-local storage, unique among running
// threads like its pthread_t), 0 until it is recorded. Reading the current thread's pointer is
// one register read where its pthread_t is a library call. Written by
// SetCurrentThreadAsMainThread only.
extern std::atomic<uintptr_t> g_MainThreadPointer;
}

inline bool IsMainThread()
{
    return ThreadingInternal::g_MainThreadPointer.load(std::memory_order_acquire) == reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
}
