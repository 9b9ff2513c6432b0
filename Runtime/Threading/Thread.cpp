/*
 * Runs an entry point on a POSIX thread and controls its life. Run resets the flags and creates
 * the thread, which sets up its memory-manager state, lets Run go on, takes its name, calls the
 * entry point, lowers m_Running and cleans up. Quitting is cooperative: WaitForExit raises a flag
 * that the body must poll, then joins. hasThread says that a handle remains to be joined and
 * m_Running that the body has not finished, so a finished thread still needs its join. Priorities
 * pass through a replaceable table of scheduler functions.
 */
#include "Runtime/Threading/Thread.h"
#include <dlfcn.h>
#include <sched.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

// Atomic: any thread asks IsMainThread while start-up (or a test) records the main thread.
std::atomic<uintptr_t> ThreadingInternal::g_MainThreadPointer(0);

namespace
{
typedef int (*QosClassSetter)(pthread_attr_t*, unsigned int, int);

// Reports success, so callers need no separate case for systems without such classes.
int NoQosClass(pthread_attr_t*, unsigned int, int) { return 0; }

QosClassSetter FindQosClassSetter()
{
    // Looked up by name at run time, so the program also links and loads where the function does
    // not exist.
    void* symbol = dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np");
    return symbol != nullptr ? reinterpret_cast<QosClassSetter>(symbol) : &NoQosClass;
}

int SystemSetQosClass(pthread_attr_t* attributes, int qosClass, int relativePriority)
{
    // The lookup happens once, on the first call; the language makes this initialisation
    // thread-safe.
    static const QosClassSetter setter = FindQosClassSetter();
    return setter(attributes, static_cast<unsigned int>(qosClass), relativePriority);
}

// Returns the error number itself, not through errno, and leaves the priority untouched on
// failure.
int SystemGetSchedulerPriority(pthread_t thread, int* policy, int* priority)
{
    sched_param param;
    int result = pthread_getschedparam(thread, policy, &param);
    if (result == 0)
        *priority = param.sched_priority;
    return result;
}

int SystemSetSchedulerPriority(pthread_t thread, int policy, int priority)
{
    sched_param param;
    memset(&param, 0, sizeof(param));
    param.sched_priority = priority;
    return pthread_setschedparam(thread, policy, &param);
}

const ThreadSchedulerServices s_SystemServices = {
    &SystemSetQosClass, &SystemGetSchedulerPriority, &SystemSetSchedulerPriority,
    &sched_get_priority_min, &sched_get_priority_max
};

std::atomic<const ThreadSchedulerServices*> s_Services(&s_SystemServices);

// Needs no null check, because SetThreadSchedulerServices replaces null with the system's table.
const ThreadSchedulerServices& Services() { return *s_Services.load(std::memory_order_acquire); }

// The quality-of-service classes: background, utility, default, user-initiated, user-interactive.
int QosClassForPriority(int priority)
{
    switch (priority)
    {
        case 0: return 9;
        case 1: return 17;
        case 4: return 25;
        case 5: return 33;
        // Takes in 2, 3 and numbers outside the range, such as 7.
        default: return 21;
    }
}

// Linux allows 15 characters and a terminator.
const size_t kMaxThreadNameLength = 15;
}

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}

void SetCurrentThreadAsMainThread()
{
    // Stores the same value that IsMainThread compares with; a later call from another thread
    // replaces it.
    ThreadingInternal::g_MainThreadPointer.store(reinterpret_cast<uintptr_t>(__builtin_thread_pointer()), std::memory_order_release);
}

const ThreadSchedulerServices& GetSystemThreadSchedulerServices()
{
    return s_SystemServices;
}

void SetThreadSchedulerServices(const ThreadSchedulerServices* services)
{
    // Keeps just the pointer, so the caller's table must live until another one is installed.
    s_Services.store(services != nullptr ? services : &s_SystemServices, std::memory_order_release);
}

// On failure returns false with hasThread still unset, so there is nothing to join.
bool PlatformThread::Create(Thread* owner, size_t stackSize, int processorIndex)
{
    processor = processorIndex;
    defaultPriority = 0;
    const ThreadSchedulerServices& services = Services();

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        // The system rejects a size below its minimum, which would leave the default stack size in
        // force.
        if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
            stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attributes, stackSize);
    }
    else
    {
        services.setQosClass(&attributes, QosClassForPriority(owner->GetPriority()), 0);
    }

    // The new thread may run before this returns, so whatever RunThreadWrapper reads from the
    // owner must be set by now.
    int result = pthread_create(&thread, &attributes, &Thread::RunThreadWrapper, owner);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Error creating thread: %d", result);
        ErrorString(message);
        return false;
    }
    hasThread = true;

    int policy = 0;
    int priority = 0;
    // Remembered as the level for priority 2, before any change is made; it stays 0 if the query
    // fails.
    if (services.getSchedulerPriority(thread, &policy, &priority) == 0)
        defaultPriority = priority;
    return true;
}

// Releases the thread and clears the handle, so a second call does nothing. Blocks until the
// thread has ended, except when the thread calls it on itself.
void PlatformThread::Join(const Thread* owner)
{
    bool joinsItself = hasThread && pthread_equal(thread, pthread_self());
    if (joinsItself)
    {
        char message[256];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", owner->m_ThreadName ? owner->m_ThreadName : "");
        ErrorString(message);
    }
    if (!hasThread)
        return;

    // Joining oneself fails with EDEADLK; asking the system anyway would leave a thread checker
    // believing the thread joined, and the detach below would then trip it.
    int result = joinsItself ? EDEADLK : pthread_join(thread, nullptr);
    if (result != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Error joining threads: %d", result);
        ErrorString(message);
        // A thread nobody can join any more must not keep its resources after it ends.
        if (joinsItself)
            pthread_detach(thread);
    }
    // Cleared after a failed join too, so the same handle is not joined twice.
    thread = pthread_t();
    hasThread = false;
}

void PlatformThread::UpdatePriority(Thread* owner)
{
    const ThreadSchedulerServices& services = Services();
    int policy = 0;
    int current = 0;
    if (services.getSchedulerPriority(thread, &policy, &current) != 0)
        return;
    int minimum = services.minimumPriority(policy);
    int maximum = services.maximumPriority(policy);
    // Halfway between the minimum and the default, not the maximum.
    int halfway = minimum + (defaultPriority - minimum) / 2;

    int target;
    switch (owner->GetPriority())
    {
        case 4:
        case 5: target = maximum; break;
        case 2: target = defaultPriority; break;
        case 1: target = halfway; break;
        default: target = minimum; break;
    }
    // With a range of 0..0, as for SCHED_OTHER on Linux, every target is 0 and equals the current
    // priority, so the function ends here.
    if (target == current)
        return;

    // The result is not checked; reading the priority back below covers both a refusal and a
    // partial grant.
    services.setSchedulerPriority(thread, policy, target);
    int granted = target;
    if (services.getSchedulerPriority(thread, &policy, &granted) != 0 || granted == target)
        return;
    // Levels can coincide, and then the first match wins: if the default equals the minimum, the
    // result is 0, not 2. A value matching none leaves the requested number in place.
    if (granted == minimum)
        owner->m_Priority = 0;
    else if (granted == halfway)
        owner->m_Priority = 1;
    else if (granted == defaultPriority)
        owner->m_Priority = 2;
    else if (granted == maximum)
        owner->m_Priority = 4;
}

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_ShouldQuit(false)
    , m_SetUpDone(false)
    , m_Priority(2)
    , m_TempAllocatorSize(65536)
    , m_ThreadName(nullptr)
{
}

// A thread whose body has ended is joined without a message. A body that ignores the quit request
// blocks the destructor.
Thread::~Thread()
{
    if (!m_Thread.hasThread)
        return;
    if (m_Running.load())
    {
        char message[256];
        snprintf(message, sizeof(message), "Thread '%s' destroyed while running; asking it to quit and joining it", m_ThreadName ? m_ThreadName : "");
        AssertString(message);
    }
    WaitForExit(true);
}

void Thread::Run(EntryPoint entry, void* userData, size_t stackSize, int processor)
{
    if (m_Thread.hasThread)
    {
        ZELKO_FAIL_IF_VOID(m_Running.load(), "Thread::Run called on a thread that is still running");
        // The body has ended but nobody joined it. Joining waits out its clean-up and frees its
        // resources before Create overwrites the handle.
        m_Thread.Join(this);
    }

    m_ShouldQuit.store(false);
    m_UserData = userData;
    m_EntryPoint = entry;
    m_Running.store(true);
    // Lowered before the thread exists: a true left from an earlier run would let the wait below
    // return at once.
    m_SetUpDone.store(false);

    if (!m_Thread.Create(this, stackSize, processor))
    {
        m_Running.store(false);
        return;
    }
    // The new thread's set-up reads the memory manager's allocators; a shutdown of the manager
    // that this thread runs next must not take them away halfway through.
    m_SetUpDone.wait(false, std::memory_order_acquire);
    // A new thread already has the default level that 2 stands for.
    if (GetPriority() != 2)
        m_Thread.UpdatePriority(this);
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // The size is read here, so SetTempAllocatorSize has an effect only before Run.
    MemoryManager::ThreadInitialize(thread->m_TempAllocatorSize);
    thread->m_SetUpDone.store(true, std::memory_order_release);
    thread->m_SetUpDone.notify_all();

    if (thread->m_ThreadName != nullptr)
    {
        char name[kMaxThreadNameLength + 1];
        strncpy(name, thread->m_ThreadName, kMaxThreadNameLength);
        // strncpy writes no terminator when the name has 15 or more characters. Uncut, a longer
        // name would be rejected as a whole.
        name[kMaxThreadNameLength] = '\0';
        pthread_setname_np(pthread_self(), name);
    }

    void* result = thread->m_EntryPoint(thread->m_UserData);
    // The owner may destroy the object as soon as this is seen; touch nothing of it afterwards.
    thread->m_Running.store(false);

    MemoryManager::ThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool signalQuit)
{
    // No request is raised once the body has finished, so IsQuitSignaled afterwards tells whether
    // one came while it was still running.
    if (signalQuit && m_Running.load())
        SignalQuit();
    m_Thread.Join(this);
    m_Running.store(false);
}

void Thread::SignalQuit()
{
    m_ShouldQuit.store(true);
}

// On a thread that is not running the number is just stored, and the next Run applies it.
void Thread::SetPriority(int priority)
{
    m_Priority.store(priority, std::memory_order_relaxed);
    if (m_Thread.hasThread && m_Running.load())
        m_Thread.UpdatePriority(this);
}

timespec Thread::SleepInterval(double seconds)
{
    timespec interval;
    // Written as a negation so that NaN also gives a zero interval.
    if (!(seconds > 0.0))
    {
        interval.tv_sec = 0;
        interval.tv_nsec = 0;
        return interval;
    }
    double whole = floorf(static_cast<float>(seconds));
    // The cast drops what is below a microsecond, so the nanoseconds are a multiple of 1000.
    long long nanoseconds = static_cast<long long>((seconds - whole) * 1000000.0) * 1000;
    long long wholeSeconds = static_cast<long long>(whole);
    // Single precision can round the whole part past the value; borrow so the interval stays valid.
    while (nanoseconds < 0 && wholeSeconds > 0)
    {
        // For 16777219.5 the whole part rounds to 16777220, leaving -500000000 ns; one borrow
        // gives 16777219 s and 500000000 ns.
        nanoseconds += 1000000000LL;
        wholeSeconds -= 1;
    }
    if (nanoseconds < 0)
        nanoseconds = 0;
    // The opposite rounding: 16777217.0 becomes 16777216 and leaves a full 1000000000 ns, carried
    // here because nanosleep rejects that many.
    while (nanoseconds >= 1000000000LL)
    {
        nanoseconds -= 1000000000LL;
        wholeSeconds += 1;
    }
    interval.tv_sec = static_cast<time_t>(wholeSeconds);
    interval.tv_nsec = static_cast<long>(nanoseconds);
    return interval;
}

void Thread::Sleep(double seconds)
{
    timespec remaining = SleepInterval(seconds);
    // When a signal interrupts the sleep, nanosleep stores the time left, so the loop waits for
    // the rest instead of starting over. Any other error ends it.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}
