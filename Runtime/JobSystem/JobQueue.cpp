#include "Runtime/JobSystem/JobQueue.h"
#include <sched.h>
#include <cstring>
#include <new>
#include "Runtime/JobSystem/JobGroupCheck.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/AtomicQueue.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Threading/SpinWait.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Threading/ThreadLocalValue.h"
#include "Runtime/Utilities/Prefetch.h"

namespace
{
const uint32_t kQueueReference = 0x80000000u;
const uint32_t kRemainingMask = 0x7fffffffu;
const int kMaxWorkerThreads = 128;
const int kIdleYieldsBeforeSleep = 10;
// A for-each chunk takes this share of the indices left per instance: small enough that a
// thread preempted in its chunk leaves enough to the others to even out behind it.
const uint32_t kForEachSharesPerInstance = 2;
// Frame work comes in bursts of schedules a microsecond or so apart, and the main thread's serial
// steps between two waves of one system (collecting, planning, giving back) take some tens of
// microseconds; a worker that keeps watching this long after its last job takes the next wave
// without a kernel wake-up on either side. With 30 microseconds a wave 30 to 40 microseconds
// behind the last found every worker asleep: one system call on the scheduling thread and the
// jobs started up to 60 microseconds late. Longer watching only takes processors from other
// work on a busy machine; the watchers a schedule claims keep it from waking more threads.
const uint32_t kMainQueueWorkerSpinMicroseconds = 100;
// While the main thread waits for a group, its next schedule follows the group's end by that
// thread's kernel wake-up (some 50 microseconds here) and whatever it does in between: workers
// running out of the group's jobs keep watching that long, so the next round finds them awake
// instead of waking each of them again.
const uint32_t kWaitedOnWorkerSpinMicroseconds = 150;
// A kernel wake-up of a sleeping worker costs the waking thread a system call of some 10 to 20
// microseconds here (the other processor is interrupted while it waits), and the main thread's
// time is the frame's: it makes one and leaves the others to the worker it woke, which makes
// them before it takes a job, while the main thread goes on with its own work.
const int32_t kMainThreadWakeUps = 1;
// A main thread left with nothing to run waits for jobs other threads are in the middle of: the
// last indices of a for-each, a short chain of small jobs. Blocking in the kernel then costs it
// the wake-up (some 5 to 50 microseconds here) after the group's end; watching for as long as an
// idle worker does takes it out of the kernel for the waits the frame is made of, and a longer
// one still ends in the block. With more threads than processors it watches as the workers do
// then, giving its processor up at every look, so that it never holds it from the thread that
// runs the job; blocking at once there cost the end of every for-each a wake-up (some 35
// microseconds here) after its last index.
const uint32_t kMainThreadWatchMicroseconds = 100;
// Records start on a cache line of their own: one thread fills a record while another finishes
// with its neighbour, and an instance then costs one line, a group two.
const size_t kJobRecordAlignment = 64;

// The blocking half of a waiting main thread: the finisher of the group signals it.
struct JobWakeNode
{
    PlatformSemaphore semaphore;
};

// What a watching main thread looks at.
struct GroupWait
{
    const JobQueue* queue;
    const JobGroup* group;
    int32_t version;
};

// Pools shared by every queue; they live from the first queue's creation to the last one's destruction.
AtomicStack* s_GroupNodePool = nullptr;
AtomicStack* s_InstancePool = nullptr;
int s_LiveQueueCount = 0;
ThreadLocalValue<JobWakeNode*> s_WakeNode;

void WakeJob(void*) {}
void EmptyJob(void*, unsigned) {}

// A thread's private front of one pool. Records flow from the threads that schedule to the
// threads that finish jobs; every record going through the shared stack one by one costs two
// contended compare-and-swaps per job. `freed` holds what this thread released, handed to the
// pool kPoolCacheLimit at a time; `taken` is a whole list this thread took from the pool at once.
const uint32_t kPoolCacheLimit = 16;

struct PoolCache
{
    AtomicNode* freed;
    AtomicNode* freedLast;
    uint32_t freedCount;
    AtomicNode* taken;
};

// Only job workers and the main thread cache: both hand their records back before the pools
// go (a worker when its loop ends, the main thread when it destroys the last queue). Other
// threads use the pools directly.
struct ThreadPoolCaches
{
    PoolCache groupNodes;
    PoolCache instances;
    bool isWorker;
};
thread_local ThreadPoolCaches t_PoolCaches;

inline bool ThreadCachesPools()
{
    return t_PoolCaches.isWorker || IsMainThread();
}

// Records in a taken list were last written by the threads that finished with them, so each
// is a cache miss, and walking the list chains those misses one behind the other. The walk
// fetches ahead: when a record is taken its successor has arrived already, and that successor's
// own successor (and, for group nodes, its group) is requested for the take after next.
// The records are written at once, so they are fetched for writing: a read fetch would leave
// the line shared and the first store would have to ask for it a second time.
AtomicNode* TakeFromPool(PoolCache& cache, AtomicStack* pool, bool withGroup)
{
    if (!ThreadCachesPools())
        return pool->Pop();
    AtomicNode* node = cache.freed;
    if (node != nullptr)
    {
        cache.freed = node->next;
        if (--cache.freedCount == 0)
            cache.freedLast = nullptr;
        return node;
    }
    node = cache.taken;
    if (node == nullptr)
    {
        node = pool->PopAll();
        if (node == nullptr)
            return nullptr;
    }
    AtomicNode* next = node->next;
    cache.taken = next;
    if (next != nullptr)
    {
        // Tuned on bench/JobSystemBenchmarks.cpp (ScheduleJobs).
        if (AtomicNode* afterNext = next->next)
            PrefetchForWriting(afterNext);
        if (withGroup)
        {
            if (char* group = static_cast<char*>(next->data[0]))
            {
                PrefetchForWriting(group);
                PrefetchForWriting(group + 64);
            }
        }
    }
    return node;
}

void ReturnToPool(PoolCache& cache, AtomicStack* pool, AtomicNode* node)
{
    if (!ThreadCachesPools())
    {
        pool->Push(node);
        return;
    }
    node->Link(cache.freed);
    if (cache.freed == nullptr)
        cache.freedLast = node;
    cache.freed = node;
    if (++cache.freedCount < kPoolCacheLimit)
        return;
    pool->PushAll(cache.freed, cache.freedLast);
    cache.freed = cache.freedLast = nullptr;
    cache.freedCount = 0;
}

void FlushPoolCache(PoolCache& cache, AtomicStack* pool)
{
    if (cache.freed != nullptr)
        pool->PushAll(cache.freed, cache.freedLast);
    if (AtomicNode* first = cache.taken)
    {
        AtomicNode* last = first;
        while (last->next != nullptr)
            last = last->next;
        pool->PushAll(first, last);
    }
    cache = PoolCache();
}

void FlushThreadPoolCaches()
{
    FlushPoolCache(t_PoolCaches.groupNodes, s_GroupNodePool);
    FlushPoolCache(t_PoolCaches.instances, s_InstancePool);
}

JobInstance* AllocateInstance()
{
    JobInstance* instance = static_cast<JobInstance*>(TakeFromPool(t_PoolCaches.instances, s_InstancePool, false));
    if (instance == nullptr)
        instance = static_cast<JobInstance*>(ZELKO_MALLOC_ALIGNED(kMemThread, sizeof(JobInstance), kJobRecordAlignment));
    instance->Link(nullptr);
    instance->info = 0;
    return instance;
}

void FreeInstance(JobInstance* instance)
{
    ReturnToPool(t_PoolCaches.instances, s_InstancePool, instance);
}

JobGroupNode* AllocateGroupNode()
{
    JobGroupNode* node = TakeFromPool(t_PoolCaches.groupNodes, s_GroupNodePool, true);
    if (node != nullptr)
        return node;
    node = static_cast<JobGroupNode*>(ZELKO_MALLOC_ALIGNED(kMemThread, sizeof(JobGroupNode), kJobRecordAlignment));
    void* memory = ZELKO_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), kJobRecordAlignment);
    JobGroup* group = new (memory) JobGroup();
    group->state.pointer = nullptr;
    group->state.version = 0;
    group->remaining.store(0);
    group->dependencies = nullptr;
    group->isDefaultDependency = false;
    node->data[0] = group;
    node->data[1] = nullptr;
    node->data[2] = nullptr;
    return node;
}

void RecycleGroup(JobGroup* group)
{
    if (group->dependencies != nullptr)
    {
        ZELKO_FREE(kMemTempJobAlloc, group->dependencies);
        group->dependencies = nullptr;
    }
    group->dependencyCount = 0;
    ReturnToPool(t_PoolCaches.groupNodes, s_GroupNodePool, group->node);
}

void EmptyPools()
{
    for (AtomicNode* node = s_GroupNodePool->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->next;
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        // A node that served as a queue's dummy may still name a group another node carries now.
        if (group != nullptr && group->node == node)
        {
            if (group->dependencies != nullptr)
                ZELKO_FREE(kMemTempJobAlloc, group->dependencies);
            group->~JobGroup();
            ZELKO_FREE(kMemThread, group);
        }
        ZELKO_FREE(kMemThread, node);
        node = next;
    }
    for (AtomicNode* node = s_InstancePool->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->next;
        ZELKO_FREE(kMemThread, node);
        node = next;
    }
}

inline uint32_t LoadVersion(const JobGroup* group)
{
    return static_cast<uint32_t>(AtomicLoadVersion(&group->state));
}

inline void ProcessorYield()
{
    sched_yield();
}
}

int CalculateJobQueueWorkerCount(int workerCount)
{
    if (workerCount == -1)
        workerCount = GetProcessorCount() - 1;
    if (workerCount < 0)
        workerCount = 0;
    if (workerCount > kMaxWorkerThreads)
        workerCount = kMaxWorkerThreads;
    return workerCount < 1 ? 1 : workerCount;
}

JobQueue::JobQueue(const char* name, const char* threadName, int threadCount, uint64_t tempAllocatorSize, uint32_t workerSpinMicroseconds, int processorBase)
    : m_ReadyStack(CreateAtomicStack())
    , m_PendingGroups(CreateAtomicQueue(kMemThread))
    , m_ThreadCount(static_cast<uint32_t>(threadCount))
    , m_Threads(nullptr)
    , m_Semaphore(threadCount)
    , m_WorkerSpinMicroseconds(workerSpinMicroseconds)
    // A queue that blocks at once (spin 0) or already watches longer keeps its own spin.
    , m_WaitedOnSpinMicroseconds(workerSpinMicroseconds > 0 && workerSpinMicroseconds < kWaitedOnWorkerSpinMicroseconds
                                     ? kWaitedOnWorkerSpinMicroseconds
                                     : workerSpinMicroseconds)
    , m_WatchersYield(threadCount + 1 > GetAllowedProcessorCount())
    , m_PendingJobs(0)
    , m_AwakeWorkers(0)
    , m_WatchingWorkers(0)
    , m_MainThreadWaits(0)
    , m_QuitMode(0)
    , m_ShutDown(false)
    , m_Name(name)
    , m_ThreadName(threadName)
{
    JobGroup* defaultGroup = CreateGroup(0, JobFence());
    defaultGroup->isDefaultDependency = true;
    m_DefaultDependency = GetFence(defaultGroup);

    m_Threads = static_cast<Thread*>(ZELKO_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * m_ThreadCount, alignof(Thread)));
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        thread->SetName(threadName);
        thread->SetTempAllocatorSize(tempAllocatorSize);
        int processor = processorBase >= 0 ? static_cast<int>(1u << ((processorBase + static_cast<int>(i)) & 31)) : -1;
        thread->Run(&JobQueue::WorkerLoop, this, 0, processor);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(1);
    // Work left behind by a stop-now shutdown goes back to the pools.
    for (AtomicNode* node = m_ReadyStack->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->next;
        FreeInstance(static_cast<JobInstance*>(node));
        node = next;
    }
    while (JobGroupNode* node = m_PendingGroups->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        group->node = node;
        s_GroupNodePool->Push(node);
    }
    DestroyAtomicQueue(m_PendingGroups, kMemThread);
    DestroyAtomicStack(m_ReadyStack);
}

void JobQueue::Shutdown(int mode)
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    m_QuitMode.store(mode);
    m_Semaphore.Signal(static_cast<int32_t>(m_ThreadCount));
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].WaitForExit(true);
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].~Thread();
    ZELKO_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;
    m_ThreadCount = 0;

    JobGroup* defaultGroup = m_DefaultDependency.group;
    defaultGroup->isDefaultDependency = false;
    RecycleGroup(defaultGroup);
}

JobGroup* JobQueue::CreateGroup(int count, const JobFence& dependency)
{
    JobGroupNode* node = AllocateGroupNode();
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    group->node = node;
    node->Link(nullptr);

    JobInstance* first = nullptr;
    JobInstance* last = nullptr;
    for (int i = 0; i < count; ++i)
    {
        JobInstance* instance = AllocateInstance();
        instance->group = group;
        if (last != nullptr)
            last->Link(instance);
        else
            first = instance;
        last = instance;
    }
    group->lastJob = last;
    // A hint for the thread that dequeues the node: it fetches the first instance together with
    // the group instead of after it. Stale once the jobs are taken; only ever prefetched.
    node->SetData(1, first);
    group->remaining.store(static_cast<uint32_t>(count));
    group->combineJob = nullptr;
    group->combineUserData = nullptr;
    group->dependency = dependency;
    group->kickFlags = 0;
    if (group->dependencies != nullptr)
    {
        ZELKO_FREE(kMemTempJobAlloc, group->dependencies);
        group->dependencies = nullptr;
    }
    group->dependencyCount = 0;
    group->indexCount = 0;
    group->indexShares = 0;
    group->nextIndex.store(0, std::memory_order_relaxed);
    group->mainThreadTakesPart.store(false, std::memory_order_relaxed);
    // The version stays: a recycled group's next use starts where the previous one ended.
    __atomic_store_n(&group->state.pointer, static_cast<void*>(first), __ATOMIC_RELEASE);
    return group;
}

uint32_t JobQueue::GetGroupJobCount(const JobGroup* group)
{
    uint32_t count = group->remaining.load() & kRemainingMask;
    if (group->combineJob != nullptr && count > 0)
        --count;
    return count;
}

bool JobQueue::IsRealDependency(const JobFence& dependency) const
{
    return dependency.group != nullptr && !dependency.group->isDefaultDependency;
}

void JobQueue::SignalWorkers(uint32_t jobs)
{
    uint32_t count = jobs < m_ThreadCount ? jobs : m_ThreadCount;
    // Workers watching the queues take new jobs without a signal: a signal meant for one of them
    // would wake a sleeping worker instead (a system call for this thread, and one thread more
    // than the jobs need competing for the processors). This thread claims the watchers it leaves
    // jobs to, so the next schedule counts only the others; a claimed watcher looks for work when
    // its watch ends instead of blocking. The jobs were published before the claim.
    int32_t watching = m_WatchingWorkers.load(std::memory_order_relaxed);
    while (count > 0 && watching > 0)
    {
        const int32_t claimed = watching < static_cast<int32_t>(count) ? watching : static_cast<int32_t>(count);
        if (m_WatchingWorkers.compare_exchange_weak(watching, watching - claimed, std::memory_order_acq_rel, std::memory_order_relaxed))
        {
            count -= static_cast<uint32_t>(claimed);
            break;
        }
    }
    if (count > 0)
        m_Semaphore.Signal(static_cast<int32_t>(count), IsMainThread() ? kMainThreadWakeUps : INT32_MAX);
}

JobFence JobQueue::Kick(JobGroup* group, int flags)
{
    AtomicDoubleWord state = AtomicLoadDoubleWord(&group->state);
    if (state.pointer == nullptr)
    {
        RecycleGroup(group);
        return JobFence();
    }
    CheckJobGroupBeforeScheduling(*group);
    const int32_t fenceVersion = static_cast<int32_t>(static_cast<uint32_t>(state.version) + 2);
    const uint32_t jobs = GetGroupJobCount(group);
    m_PendingJobs.fetch_add(static_cast<int32_t>(jobs));
    group->kickFlags = static_cast<uint8_t>(flags);
    if (flags == kScheduleJobsImmediately)
    {
        JobInstance* first = static_cast<JobInstance*>(state.pointer);
        AtomicDoubleWord scheduled = { nullptr, state.version + 1 };
        while (!AtomicCompareExchangeDoubleWord(&group->state, state, scheduled))
            scheduled.version = state.version + 1;
        ReleaseList(group, first, group->lastJob, group->dependency);
    }
    else
    {
        // No other thread sees the group before the enqueue publishes it.
        group->remaining.store(group->remaining.load(std::memory_order_relaxed) | kQueueReference, std::memory_order_relaxed);
        m_PendingGroups->Enqueue(group->node);
    }
    SignalWorkers(jobs);
    return JobFence(group, fenceVersion);
}

bool JobQueue::AttachWaiters(JobGroup* group, JobInstance* first, JobInstance* last, uint32_t scheduledVersion)
{
    AtomicDoubleWord state = AtomicLoadDoubleWord(&group->state);
    for (;;)
    {
        if (static_cast<uint32_t>(state.version) != scheduledVersion)
            return false;
        last->Link(static_cast<JobInstance*>(state.pointer));
        AtomicDoubleWord attached = { first, state.version };
        if (AtomicCompareExchangeDoubleWord(&group->state, state, attached))
            return true;
    }
}

void JobQueue::ReleaseList(JobGroup* group, JobInstance* first, JobInstance* last, JobFence dependency)
{
    (void)group;
    for (;;)
    {
        if (!IsRealDependency(dependency))
            break;
        JobGroup* target = dependency.group;
        const uint32_t fenceVersion = static_cast<uint32_t>(dependency.version);
        AtomicDoubleWord state = AtomicLoadDoubleWord(&target->state);
        const uint32_t version = static_cast<uint32_t>(state.version);
        if (version == fenceVersion - 2 && state.pointer != nullptr)
        {
            JobInstance* targetJobs = static_cast<JobInstance*>(state.pointer);
            AtomicDoubleWord scheduled = { nullptr, state.version + 1 };
            if (AtomicCompareExchangeDoubleWord(&target->state, state, scheduled))
            {
                // This thread owns the dependency's jobs now: wait behind it, then release them
                // against its own dependency.
                AttachWaiters(target, first, last, fenceVersion - 1);
                first = targetJobs;
                last = target->lastJob;
                group = target;
                dependency = target->dependency;
                SignalWorkers(GetGroupJobCount(target));
                continue;
            }
            if (static_cast<uint32_t>(state.version) == fenceVersion - 2)
                continue;
        }
        else if (version == fenceVersion - 2)
        {
            // Claimed by another thread between its two halves; read again.
            continue;
        }
        if (static_cast<uint32_t>(state.version) == fenceVersion - 1 && AttachWaiters(target, first, last, fenceVersion - 1))
            return;
        break;
    }
    m_ReadyStack->PushAll(first, last);
}

void JobQueue::WaitWhileRunningJobs(const JobFence& dependency)
{
    while (!IsJobGroupDone(dependency.group, dependency.version))
    {
        if (!ExecuteOneJob())
            ProcessorYield();
    }
}

void JobQueue::ExecuteJob(JobInstance* job, uint32_t doneVersion, uint32_t decrement)
{
    (void)doneVersion;
    m_PendingJobs.fetch_sub(1);
    JobGroup* group = job->group;
    const uint32_t info = job->info;
    const JobFence& dependency = (info & kJobInstanceOwnDependency) ? group->dependencies[info & kJobInstanceIndexMask] : group->dependency;
    if (IsRealDependency(dependency) && !IsJobGroupDone(dependency.group, dependency.version))
        WaitWhileRunningJobs(dependency);

    // Read while this instance still holds the group: once its count is given back, another
    // thread may finish the group and a new use may set a combine job of its own.
    const JobFunc combineJob = group->combineJob;
    void* const combineUserData = group->combineUserData;
    if (group->indexCount != 0)
        RunForEachChunks(job);
    else if (info & kJobInstanceTakesIndex)
        reinterpret_cast<JobForEachFunc>(job->function)(job->userData, info & kJobInstanceIndexMask);
    else
        reinterpret_cast<JobFunc>(job->function)(job->userData);

    uint32_t remaining = group->remaining.fetch_sub(decrement) - decrement;
    // With a combine job, a count of one left is the combine job's own: this was the last instance.
    if ((remaining & kRemainingMask) == 1 && combineJob != nullptr)
    {
        combineJob(combineUserData);
        remaining = group->remaining.fetch_sub(1) - 1;
    }
    if ((remaining & kRemainingMask) == 0)
    {
        FinishGroup(group);
        // Without the queue's reference nobody else touches the group any more.
        if (remaining == 0)
            RecycleGroup(group);
    }
    FreeInstance(job);
}

void JobQueue::RunForEachChunks(JobInstance* job)
{
    JobGroup* group = job->group;
    const JobForEachFunc function = reinterpret_cast<JobForEachFunc>(job->function);
    void* const userData = job->userData;
    const uint32_t count = group->indexCount;
    const uint32_t shares = group->indexShares;
    // Chunks go to whoever asks, so a thread that starts late or runs slowly holds back no
    // other; an instance that finds the indices used up finishes at once. Each chunk is a share
    // of what is left: large while much is left, so taking one costs nothing against its work,
    // and single indices at the end, so the threads finish within one index of each other
    // instead of within one chunk. Whoever is free takes the last index too: a main thread that
    // runs out first watches for the others' end rather than blocks on it (WaitForJobGroup).
    // A combine job, though, is serial work the main thread does faster than a worker (the
    // frame's combine jobs read what the main thread wrote last, and a worker's combine has it
    // wait and, past its watch, block): once the main thread takes part in a for-each with one,
    // the other instances leave it the last index, and it finishes after them as a rule. A flag
    // read late only makes it wait as it would without; its own instance ends only when every
    // index is taken, so the index left to it is always run.
    const bool mainThread = IsMainThread();
    const bool leaveLastToMain = group->combineJob != nullptr && !mainThread;
    if (mainThread && group->combineJob != nullptr)
        group->mainThreadTakesPart.store(true, std::memory_order_relaxed);
    uint32_t begin = group->nextIndex.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint32_t end = leaveLastToMain && group->mainThreadTakesPart.load(std::memory_order_relaxed) ? count - 1 : count;
        if (begin >= end)
            break;
        const uint32_t left = end - begin;
        const uint32_t size = left / shares > 0 ? left / shares : 1;
        if (!group->nextIndex.compare_exchange_weak(begin, begin + size, std::memory_order_relaxed))
            continue;
        for (uint32_t index = begin, end = begin + size; index < end; ++index)
            function(userData, index);
        begin = group->nextIndex.load(std::memory_order_relaxed);
    }
}

void JobQueue::FinishGroup(JobGroup* group)
{
    AtomicDoubleWord state = AtomicLoadDoubleWord(&group->state);
    AtomicDoubleWord done = { nullptr, state.version + 1 };
    while (!AtomicCompareExchangeDoubleWord(&group->state, state, done))
        done.version = state.version + 1;

    JobInstance* readyFirst = nullptr;
    JobInstance* readyLast = nullptr;
    uint32_t readyCount = 0;
    for (JobInstance* waiter = static_cast<JobInstance*>(state.pointer); waiter != nullptr;)
    {
        JobInstance* next = static_cast<JobInstance*>(waiter->next);
        if (waiter->function == reinterpret_cast<void*>(&WakeJob))
        {
            JobWakeNode* wake = static_cast<JobWakeNode*>(waiter->userData);
            FreeInstance(waiter);
            wake->semaphore.Signal();
        }
        else
        {
            waiter->Link(readyFirst);
            readyFirst = waiter;
            if (readyLast == nullptr)
                readyLast = waiter;
            ++readyCount;
        }
        waiter = next;
    }
    if (readyFirst != nullptr)
    {
        m_ReadyStack->PushAll(readyFirst, readyLast);
        SignalWorkers(readyCount);
    }
}

void JobQueue::RunClaimedList(JobGroup* group, JobInstance* first, uint32_t doneVersion, uint32_t decrement)
{
    JobInstance* rest = static_cast<JobInstance*>(first->next);
    if (rest != nullptr)
    {
        uint32_t restCount = GetGroupJobCount(group) - 1;
        m_ReadyStack->PushAll(rest, group->lastJob);
        SignalWorkers(restCount);
    }
    first->Link(nullptr);
    ExecuteJob(first, doneVersion, decrement);
}

void JobQueue::DropQueueReference(JobGroup* group)
{
    uint32_t remaining = group->remaining.fetch_add(kQueueReference) + kQueueReference;
    if (remaining != 0)
        return;
    // The last instance finished; wait until its thread has published the done version.
    while ((AtomicLoadVersion(&group->state) & 1) != 0)
        ProcessorYield();
    RecycleGroup(group);
}

void JobQueue::ScheduleGroupFromQueue(JobGroupNode* node)
{
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    // Tuned on bench/JobSystemBenchmarks.cpp (ScheduleJobs).
    if (void* firstJob = node->data[1])
        PrefetchForWriting(firstJob);
    // The dequeued node is the one that carries the group from now on.
    group->node = node;
    AtomicDoubleWord state = AtomicLoadDoubleWord(&group->state);
    if (state.pointer != nullptr && (state.version & 1) == 0)
    {
        JobInstance* first = static_cast<JobInstance*>(state.pointer);
        AtomicDoubleWord scheduled = { nullptr, state.version + 1 };
        if (AtomicCompareExchangeDoubleWord(&group->state, state, scheduled))
        {
            const uint32_t doneVersion = static_cast<uint32_t>(scheduled.version) + 1;
            if (!IsRealDependency(group->dependency))
            {
                RunClaimedList(group, first, doneVersion, kQueueReference + 1);
                return;
            }
            ReleaseList(group, first, group->lastJob, group->dependency);
        }
    }
    DropQueueReference(group);
}

bool JobQueue::ExecuteOneJob()
{
    if (JobInstance* job = static_cast<JobInstance*>(m_ReadyStack->Pop()))
    {
        ExecuteJob(job, LoadVersion(job->group) + 1, 1);
        return true;
    }
    if (JobGroupNode* node = m_PendingGroups->Dequeue())
    {
        ScheduleGroupFromQueue(node);
        return true;
    }
    return false;
}

bool JobQueue::LeaveWatch()
{
    // The watchers are not told apart: whichever leaves while every watcher is claimed takes
    // up the claim, and a claim read here was made after its jobs were published.
    int32_t watching = m_WatchingWorkers.load(std::memory_order_acquire);
    while (watching > 0)
    {
        if (m_WatchingWorkers.compare_exchange_weak(watching, watching - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
    return false;
}

bool JobQueue::WaitIsOverOrHasWork(void* data)
{
    const GroupWait* wait = static_cast<const GroupWait*>(data);
    const JobQueue* queue = wait->queue;
    return queue->IsJobGroupDone(wait->group, wait->version) || !queue->m_ReadyStack->IsEmpty() || !queue->m_PendingGroups->IsEmpty();
}

bool JobQueue::HasWorkOrQuit(void* data)
{
    const JobQueue* queue = static_cast<const JobQueue*>(data);
    return !queue->m_ReadyStack->IsEmpty() || !queue->m_PendingGroups->IsEmpty() || queue->m_QuitMode.load(std::memory_order_relaxed) != 0;
}

void* JobQueue::WorkerLoop(void* data)
{
    JobQueue* queue = static_cast<JobQueue*>(data);
    t_PoolCaches.isWorker = true;
    queue->m_AwakeWorkers.fetch_add(1);
    int idleYields = 0;
    // An idle worker first watches the queues rather than the semaphore, and leaves the signals
    // where they are when it sees work: while workers keep up, the count stays at its cap and a
    // scheduling thread's signal is one read of a line nobody writes. Signals left over that
    // way are taken by the next worker that finds nothing; after taking one it does not watch
    // again before its next job, so a handful of left-over signals cost no more watching.
    bool watch = true;
    while (queue->m_QuitMode.load() != 1)
    {
        if (queue->ExecuteOneJob())
        {
            idleYields = 0;
            watch = true;
            continue;
        }
        if (queue->m_QuitMode.load() == 2)
            break;
        if (idleYields >= kIdleYieldsBeforeSleep || queue->m_PendingJobs.load() < queue->m_AwakeWorkers.load())
        {
            queue->m_AwakeWorkers.fetch_sub(1);
            const uint32_t spin = queue->m_MainThreadWaits.load(std::memory_order_relaxed) > 0 ? queue->m_WaitedOnSpinMicroseconds : queue->m_WorkerSpinMicroseconds;
            bool sawWork = false;
            if (watch)
            {
                queue->m_WatchingWorkers.fetch_add(1, std::memory_order_relaxed);
                sawWork = SpinUntil(spin, &JobQueue::HasWorkOrQuit, queue, queue->m_WatchersYield);
                // A watcher a scheduling thread claimed goes to the queues instead of blocking.
                sawWork = !queue->LeaveWatch() || sawWork;
            }
            // A worker released from the kernel was signalled for jobs published after it went to
            // sleep, and more of the same burst are likely due: when other threads took those
            // jobs first it watches for the next instead of going back to sleep at once, where
            // it would also take the wake-ups it has just passed on to the other sleepers. With
            // more threads than processors it would only take a processor from them.
            bool woken = false;
            if (!sawWork)
                woken = queue->m_Semaphore.WaitForSignal();
            watch = sawWork || (woken && !queue->m_WatchersYield);
            queue->m_AwakeWorkers.fetch_add(1);
            idleYields = 0;
        }
        else
        {
            ProcessorYield();
            ++idleYields;
        }
    }
    queue->m_AwakeWorkers.fetch_sub(1);
    FlushThreadPoolCaches();
    t_PoolCaches.isWorker = false;
    return nullptr;
}

JobFence JobQueue::ScheduleJob(JobFunc function, void* userData, const JobFence& dependency, int flags)
{
    JobGroup* group = CreateGroup(1, dependency);
    JobInstance* job = group->lastJob;
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    return Kick(group, flags);
}

JobFence JobQueue::ScheduleJobForEach(JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependency, int flags)
{
    // With nothing to iterate the combine step still runs once, after the dependency.
    if (count <= 0)
        return combineJob != nullptr ? ScheduleJob(combineJob, userData, dependency, flags) : JobFence();
    JobGroup* group = CreateForEachBatchGroup(function, userData, count, combineJob, dependency);
    group->remaining.fetch_and(kRemainingMask);
    return Kick(group, flags);
}

JobFence JobQueue::ScheduleDifferentJobs(const JobDescriptor* jobs, int count, const JobFence& dependency, int flags)
{
    if (count <= 0)
        return JobFence();
    JobGroup* group = CreateGroup(count, dependency);
    JobInstance* job = static_cast<JobInstance*>(AtomicLoadPointer(&group->state));
    for (int i = 0; i < count; ++i, job = static_cast<JobInstance*>(job->next))
    {
        job->function = reinterpret_cast<void*>(jobs[i].function);
        job->userData = jobs[i].userData;
        job->info = kJobInstanceInDifferentJobsGroup;
    }
    return Kick(group, flags);
}

JobFence JobQueue::ScheduleDependencies(const JobFence* fences, int count, JobFunc combineJob, void* combineUserData)
{
    if (count <= 0)
        return JobFence();
    // Only fences still pending or running need an instance: one for a fence already done would
    // just run an empty job. One instance is kept when all are done, so the result is a fence.
    // The array holds only those: a waiter that has run the queued jobs first leaves a few of
    // many. Counting them first reads each group once; the second pass finds the lines cached.
    int open = 0;
    for (int i = 0; i < count; ++i)
    {
        if (IsRealDependency(fences[i]) && !IsJobGroupDone(fences[i].group, fences[i].version))
            ++open;
    }
    const int kept = open > 0 ? open : 1;
    JobFence* dependencies = static_cast<JobFence*>(ZELKO_MALLOC(kMemTempJobAlloc, sizeof(JobFence) * static_cast<size_t>(kept)));
    open = 0;
    for (int i = 0; i < count && open < kept; ++i)
    {
        if (IsRealDependency(fences[i]) && !IsJobGroupDone(fences[i].group, fences[i].version))
            dependencies[open++] = fences[i];
    }
    if (open == 0)
        dependencies[open++] = fences[0];

    JobGroup* group = CreateGroup(open, m_DefaultDependency);
    group->dependencies = dependencies;
    group->dependencyCount = static_cast<uint32_t>(open);
    group->combineJob = combineJob;
    group->combineUserData = combineUserData;
    if (combineJob != nullptr)
        group->remaining.fetch_add(1);

    AtomicDoubleWord state = AtomicLoadDoubleWord(&group->state);
    JobInstance* job = static_cast<JobInstance*>(state.pointer);
    for (int i = 0; i < open; ++i, job = static_cast<JobInstance*>(job->next))
    {
        job->function = reinterpret_cast<void*>(&EmptyJob);
        job->userData = nullptr;
        job->info = static_cast<uint32_t>(i) | kJobInstanceTakesIndex | kJobInstanceInDifferentJobsGroup | kJobInstanceOwnDependency;
    }
    CheckJobGroupBeforeScheduling(*group);
    m_PendingJobs.fetch_add(open);
    AtomicDoubleWord scheduled = { nullptr, state.version + 1 };
    while (!AtomicCompareExchangeDoubleWord(&group->state, state, scheduled))
        scheduled.version = state.version + 1;
    const int32_t fenceVersion = static_cast<int32_t>(static_cast<uint32_t>(scheduled.version) + 1);

    // Each instance waits for its own fence.
    job = static_cast<JobInstance*>(state.pointer);
    for (int i = 0; i < open; ++i)
    {
        JobInstance* next = static_cast<JobInstance*>(job->next);
        job->Link(nullptr);
        ReleaseList(group, job, job, dependencies[i]);
        job = next;
    }
    SignalWorkers(static_cast<uint32_t>(open));
    return JobFence(group, fenceVersion);
}

JobGroup* JobQueue::CreateBatchGroup(int count, const JobFence& dependency)
{
    JobGroup* group = CreateGroup(count, dependency);
    group->remaining.fetch_or(kQueueReference);
    return group;
}

JobGroup* JobQueue::CreateSingleBatchGroup(JobFunc function, void* userData, const JobFence& dependency)
{
    JobGroup* group = CreateBatchGroup(1, dependency);
    group->lastJob->function = reinterpret_cast<void*>(function);
    group->lastJob->userData = userData;
    return group;
}

int JobQueue::GetForEachInstanceCount(int count) const
{
    const int threads = static_cast<int>(m_ThreadCount) + 1;
    return count < threads ? count : threads;
}

JobGroup* JobQueue::CreateForEachBatchGroup(JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependency)
{
    // One instance per thread that can take part, each running chunks of indices until none
    // are left: scheduling costs the same for ten indices as for a million, and chunks that
    // shrink with what is left balance the load when threads start late or run at different
    // speeds.
    const int instances = GetForEachInstanceCount(count);
    JobGroup* group = CreateBatchGroup(instances, dependency);
    group->indexCount = static_cast<uint32_t>(count);
    group->indexShares = static_cast<uint32_t>(instances) * kForEachSharesPerInstance;
    JobInstance* job = static_cast<JobInstance*>(AtomicLoadPointer(&group->state));
    for (int i = 0; i < instances; ++i, job = static_cast<JobInstance*>(job->next))
    {
        job->function = reinterpret_cast<void*>(function);
        job->userData = userData;
        job->info = static_cast<uint32_t>(i) | kJobInstanceTakesIndex | kJobInstanceInDifferentJobsGroup;
    }
    group->combineJob = combineJob;
    group->combineUserData = userData;
    if (combineJob != nullptr)
        group->remaining.fetch_add(1);
    return group;
}

void JobQueue::ScheduleGroups(JobGroup* first, JobGroup* last)
{
    uint32_t jobs = 0;
    for (JobGroupNode* node = first->node;; node = node->next)
    {
        // A group that a dependent's release already ran is past its created state: its kick only
        // drops the batch's reference (ScheduleGroupFromQueue's rule), so there is nothing to check.
#if ZELKO_ENABLE_ASSERTS
        const AtomicDoubleWord state = AtomicLoadDoubleWord(&static_cast<JobGroup*>(node->data[0])->state);
        if (state.pointer != nullptr && (state.version & 1) == 0)
            CheckJobGroupBeforeScheduling(*static_cast<JobGroup*>(node->data[0]));
#endif
        jobs += GetGroupJobCount(static_cast<JobGroup*>(node->data[0]));
        if (node == last->node || node->next == nullptr)
            break;
    }
    m_PendingJobs.fetch_add(static_cast<int32_t>(jobs));
    m_PendingGroups->EnqueueAll(first->node, last->node);
    SignalWorkers(jobs);
}

bool JobQueue::IsJobGroupDone(const JobGroup* group, int32_t version) const
{
    if (group == nullptr || group->isDefaultDependency)
        return true;
    const uint32_t current = LoadVersion(group);
    const uint32_t fenceVersion = static_cast<uint32_t>(version);
    return current != fenceVersion - 2 && current != fenceVersion - 1;
}

JobFence JobQueue::GetFence(const JobGroup* group) const
{
    return JobFence(const_cast<JobGroup*>(group), static_cast<int32_t>(LoadVersion(group) + 2));
}

void JobQueue::WaitForJobGroup(JobGroup* group, int32_t version)
{
    if (group == nullptr || group->isDefaultDependency)
        return;
    const uint32_t fenceVersion = static_cast<uint32_t>(version);

    AtomicDoubleWord state = AtomicLoadDoubleWord(&group->state);
    // Workers that run out of this group's jobs while the main thread waits watch for its next
    // schedule for the longer time, whether it blocks in the end or runs the last job itself: one
    // that went to sleep while it ran jobs would cost that schedule a kernel wake-up. That holds
    // from the start, as the main thread may take the group's jobs itself just below and finish
    // its part of a for-each after the others.
    const bool mainThread = IsMainThread();
    const uint32_t current = static_cast<uint32_t>(state.version);
    const bool counted = mainThread && (current == fenceVersion - 2 || current == fenceVersion - 1);
    if (counted)
        m_MainThreadWaits.fetch_add(1, std::memory_order_relaxed);
    if (current == fenceVersion - 2 && state.pointer != nullptr)
    {
        // Still pending: take its jobs here rather than wait for a worker to schedule it.
        JobInstance* first = static_cast<JobInstance*>(state.pointer);
        AtomicDoubleWord scheduled = { nullptr, state.version + 1 };
        if (AtomicCompareExchangeDoubleWord(&group->state, state, scheduled))
        {
            if (!IsRealDependency(group->dependency))
                RunClaimedList(group, first, fenceVersion, 1);
            else
                ReleaseList(group, first, group->lastJob, group->dependency);
        }
    }

    while (!IsJobGroupDone(group, version))
    {
        if (ExecuteOneJob())
            continue;
        if (!mainThread || LoadVersion(group) != fenceVersion - 1)
        {
            ProcessorYield();
            continue;
        }
        GroupWait wait = { this, group, version };
        if (SpinUntil(kMainThreadWatchMicroseconds, &JobQueue::WaitIsOverOrHasWork, &wait, m_WatchersYield))
            continue;
        JobWakeNode* wake = s_WakeNode.GetValue();
        if (wake == nullptr)
        {
            wake = ZELKO_NEW(JobWakeNode, kMemThread);
            wake->semaphore.Create();
            s_WakeNode.SetValue(wake);
        }
        JobInstance* entry = AllocateInstance();
        entry->function = reinterpret_cast<void*>(&WakeJob);
        entry->userData = wake;
        entry->group = nullptr;
        if (AttachWaiters(group, entry, entry, fenceVersion - 1))
            wake->semaphore.WaitForSignal();
        else
            FreeInstance(entry);
    }
    if (counted)
        m_MainThreadWaits.fetch_sub(1, std::memory_order_relaxed);
}

void JobQueue::WakeIdleWorkers()
{
    // Workers that share the processors with the waking thread would only take turns with it.
    if (m_WatchersYield)
        return;
    m_Semaphore.ReleaseBlocked(IsMainThread() ? kMainThreadWakeUps : INT32_MAX);
}

void JobQueue::SetWorkerPriority(int priority)
{
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].SetPriority(priority);
}

JobQueue* CreateJobQueue(const char* name, const char* threadName, int workerCount, uint64_t tempAllocatorSize, uint32_t workerSpinMicroseconds)
{
    if (s_GroupNodePool == nullptr)
    {
        s_GroupNodePool = CreateAtomicStack();
        s_InstancePool = CreateAtomicStack();
    }
    ++s_LiveQueueCount;
    return ZELKO_NEW(JobQueue, kMemThread)(name, threadName, CalculateJobQueueWorkerCount(workerCount), tempAllocatorSize, workerSpinMicroseconds);
}

JobQueue* CreateJobQueue(const char* name, const char* threadName, int workerCount)
{
    return CreateJobQueue(name, threadName, workerCount, 262144, kMainQueueWorkerSpinMicroseconds);
}

void DestroyJobQueue(JobQueue* queue)
{
    if (queue == nullptr)
        return;
    ZELKO_DELETE(queue, kMemThread);
    if (--s_LiveQueueCount > 0)
        return;
    // Workers have handed their records back when they stopped; this thread's go back now.
    FlushThreadPoolCaches();
    EmptyPools();
    DestroyAtomicStack(s_GroupNodePool);
    DestroyAtomicStack(s_InstancePool);
    s_GroupNodePool = nullptr;
    s_InstancePool = nullptr;
    // The calling thread's wake node goes with the pools; other threads never make one.
    if (JobWakeNode* wake = s_WakeNode.GetValue())
    {
        ZELKO_DELETE(wake, kMemThread);
        s_WakeNode.SetValue(nullptr);
    }
}
