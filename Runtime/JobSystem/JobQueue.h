#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/AtomicDoubleWord.h"
#include "Runtime/Threading/AtomicStack.h"
#include "Runtime/Threading/CappedSemaphore.h"

class AtomicQueue;
class Thread;
struct JobInstance;

// The pool and chaining record of a group: an AtomicNode whose first payload word is the group.
// The pending queue hands back a different node than the one enqueued, so the group's `node`
// follows whichever node carries it.
typedef AtomicNode JobGroupNode;

// One use-counted set of job instances. `state` is {list, version}: created (list = own jobs,
// version F - 2), scheduled (list = waiters, F - 1), done (F or more). Only the thread whose swap
// from (list, even) to (null, odd) succeeds may release the jobs; the thread that finishes the
// group swaps in (null, F) and takes every waiter. Recycled through the node pool, never freed
// before the last queue is destroyed.
struct alignas(16) JobGroup
{
    AtomicDoubleWord state;
    // Bits 0-30: instances (plus one for the combine job) not finished; bit 31: a reference held
    // by the pending-group queue or a batch.
    std::atomic<uint32_t> remaining;
    JobInstance* lastJob;
    JobFunc combineJob;
    void* combineUserData;
    JobGroupNode* node;
    JobFence* dependencies;
    JobFence dependency;
    uint32_t dependencyCount;
    // For-each groups: the indices 0..indexCount - 1 are handed out through nextIndex to
    // whichever of the group's instances asks next, each chunk 1/indexShares of the indices
    // left (at least one); 0 for other groups.
    std::atomic<uint32_t> nextIndex;
    uint32_t indexCount;
    uint32_t indexShares;
    // Set by the main thread when it runs one of the instances of a for-each with a combine job:
    // the other instances then leave it the last index, so that it runs the combine job itself.
    std::atomic<bool> mainThreadTakesPart;
    uint8_t kickFlags;
    // The queue's empty group that stands for "no dependency"; never scheduled.
    bool isDefaultDependency;
};

enum JobInstanceInfo : uint32_t
{
    kJobInstanceIndexMask = 0x1fffffff,
    kJobInstanceTakesIndex = 1u << 29,
    kJobInstanceInDifferentJobsGroup = 1u << 30,
    kJobInstanceOwnDependency = 1u << 31
};

// One runnable job (or a waiter's wake entry); linked through AtomicNode::next.
struct JobInstance : AtomicNode
{
    void* function;
    void* userData;
    uint32_t info;
    JobGroup* group;
};

// A set of worker threads running job instances from a lock-free ready stack, and groups handed
// to a pending queue that idle workers schedule. Any thread may schedule and wait; threads that
// wait run queued jobs meanwhile; the main thread, with nothing left to run, watches a while for
// the group's end or new work (when every thread has a processor) and then blocks on its wake node.
class JobQueue
{
public:
    // An idle worker watches for new work for workerSpinMicroseconds before it blocks in the
    // kernel (0: it blocks at once); while the main thread waits for a group of this queue it
    // watches longer, since that thread's next schedule is then due soon.
    JobQueue(const char* name, const char* threadName, int threadCount, uint64_t tempAllocatorSize, uint32_t workerSpinMicroseconds = 0, int processorBase = -1);
    ~JobQueue();

    // 1: stop now; 2: stop when idle. Runs once.
    void Shutdown(int mode);

    JobFence ScheduleJob(JobFunc function, void* userData, const JobFence& dependency, int flags);
    // One instance per thread that can take part (at most count), each calling function for
    // chunks of the indices, shrinking with what is left, until none are left; then combineJob
    // once.
    JobFence ScheduleJobForEach(JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependency, int flags);
    JobFence ScheduleDifferentJobs(const JobDescriptor* jobs, int count, const JobFence& dependency, int flags);
    // A group that completes when all fences are done; fences already done get no instance.
    JobFence ScheduleDependencies(const JobFence* fences, int count, JobFunc combineJob = nullptr, void* combineUserData = nullptr);

    // Batches: a created group not yet kicked, holding the pending-queue reference.
    JobGroup* CreateBatchGroup(int count, const JobFence& dependency);
    JobGroup* CreateForEachBatchGroup(JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependency);
    JobGroup* CreateSingleBatchGroup(JobFunc function, void* userData, const JobFence& dependency);
    // Kicks a chain of created groups linked through their nodes.
    void ScheduleGroups(JobGroup* first, JobGroup* last);
    static uint32_t GetGroupJobCount(const JobGroup* group);
    // How many instances a for-each over count indices gets: one per thread that can run them.
    int GetForEachInstanceCount(int count) const;

    void WaitForJobGroup(JobGroup* group, int32_t version);
    bool IsJobGroupDone(const JobGroup* group, int32_t version) const;
    JobFence GetFence(const JobGroup* group) const;
    const JobFence& GetDefaultDependency() const { return m_DefaultDependency; }

    bool ExecuteOneJob();
    // Releases the workers blocked in the kernel; they watch for work once awake. Nothing when
    // the threads are more than the processors.
    void WakeIdleWorkers();
    void SetWorkerPriority(int priority);
    int GetThreadCount() const { return static_cast<int>(m_ThreadCount); }
    const char* GetName() const { return m_Name; }
    const char* GetThreadName() const { return m_ThreadName; }
    int32_t GetPendingJobCount() const { return m_PendingJobs.load(); }

private:
    static void* WorkerLoop(void* queue);
    static bool HasWorkOrQuit(void* queue);
    // The main thread's watch before it blocks: true once the group it waits for is done or
    // there is work to run.
    static bool WaitIsOverOrHasWork(void* wait);
    // Ends an idle worker's watch: false when a scheduling thread claimed it for a job.
    bool LeaveWatch();
    JobGroup* CreateGroup(int count, const JobFence& dependency);
    JobFence Kick(JobGroup* group, int flags);
    void ReleaseList(JobGroup* group, JobInstance* first, JobInstance* last, JobFence dependency);
    bool IsRealDependency(const JobFence& dependency) const;
    void ExecuteJob(JobInstance* job, uint32_t doneVersion, uint32_t decrement);
    static void RunForEachChunks(JobInstance* job);
    void ScheduleGroupFromQueue(JobGroupNode* node);
    void DropQueueReference(JobGroup* group);
    void RunClaimedList(JobGroup* group, JobInstance* first, uint32_t doneVersion, uint32_t decrement);
    void WaitWhileRunningJobs(const JobFence& dependency);
    void SignalWorkers(uint32_t jobs);
    static bool AttachWaiters(JobGroup* group, JobInstance* first, JobInstance* last, uint32_t scheduledVersion);
    void FinishGroup(JobGroup* group);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_PendingGroups;
    JobFence m_DefaultDependency;
    uint32_t m_ThreadCount;
    Thread* m_Threads;
    CappedSemaphore m_Semaphore;
    uint32_t m_WorkerSpinMicroseconds;
    uint32_t m_WaitedOnSpinMicroseconds;
    // The workers and a thread that schedules are more threads than the processors the process
    // may run on: a watching worker may then hold the processor of the thread whose work it
    // waits for, so it yields while it watches.
    bool m_WatchersYield;
    alignas(64) std::atomic<int32_t> m_PendingJobs;
    alignas(64) std::atomic<int32_t> m_AwakeWorkers;
    // Idle workers watching the queues that no scheduling thread has claimed yet: SignalWorkers
    // claims as many as it has jobs for and signals only for the rest.
    std::atomic<int32_t> m_WatchingWorkers;
    // 1 while the main thread waits for a group of this queue, running its jobs or blocked on its
    // wake node; read by workers going idle.
    std::atomic<int32_t> m_MainThreadWaits;
    std::atomic<int32_t> m_QuitMode;
    bool m_ShutDown;
    const char* m_Name;
    const char* m_ThreadName;
};

// workerCount -1 means processor count - 1; clamped to 0..128, then raised to at least 1.
// The main queue's settings: 262,144-byte temporary blocks and workers that watch for work a
// while before they block.
JobQueue* CreateJobQueue(const char* name, const char* threadName, int workerCount);
JobQueue* CreateJobQueue(const char* name, const char* threadName, int workerCount, uint64_t tempAllocatorSize, uint32_t workerSpinMicroseconds = 0);
// The last queue's destruction frees the shared pools; the main thread (which keeps a private
// front of them) destroys it.
void DestroyJobQueue(JobQueue* queue);
int CalculateJobQueueWorkerCount(int workerCount);
// The main queue, or null before InitializeJobSystem and after CleanupJobSystem.
JobQueue* GetJobQueue();
