#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

TEST(PhysicsKitServices, KitMessagesReachTheLogByTheirCode)
{
    struct Case
    {
        physkit::PxErrorCode code;
        bool logged;
        int mode;
    };
    const Case cases[] = {{physkit::eDEBUG_WARNING, false, 0}, {physkit::ePERF_WARNING, false, 0},
                          {physkit::eDEBUG_INFO, true, kLog},    {physkit::eINVALID_PARAMETER, true, kError},
                          {physkit::eINVALID_OPERATION, true, kError}, {physkit::eINTERNAL_ERROR, true, kError}};
    for (const Case& c : cases)
    {
        LogCapture log;
        GetPhysicsErrorStream().reportError(c.code, "the kit's text", "kit/Scene.cpp", 77);
        ASSERT_EQ(log.Entries().size(), c.logged ? 1u : 0u) << c.code;
        if (!c.logged)
            continue;
        EXPECT_EQ(log.Entries()[0].message, "[Physics.PhysX] the kit's text");
        EXPECT_EQ(log.Entries()[0].mode & c.mode, c.mode) << c.code;
        if (c.mode == kError)
        {
            EXPECT_EQ(log.Entries()[0].file, "kit/Scene.cpp");
            EXPECT_EQ(log.Entries()[0].line, 77);
        }
    }
    // A text longer than the buffer is cut, never overrun.
    LogCapture log;
    const std::string longText(20000, 'x');
    GetPhysicsErrorStream().reportError(physkit::eINVALID_PARAMETER, longText.c_str(), "f", 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.size(), 10239u);
}

TEST(PhysicsKitServices, KitAllocationsAreAlignedAndTheDispatcherCountsTheMainThread)
{
    NovodexAllocator& allocator = GetNovodexAllocator();
    for (size_t size : {1u, 24u, 4096u})
    {
        void* block = allocator.allocate(size, "test", __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        std::memset(block, 0xab, size);
        allocator.deallocate(block);
    }
    EXPECT_GE(GetPhysxJobDispatcher().getWorkerCount(), 1u);
}

namespace
{
// Counts its runs and notes the thread of the last one. A run is counted at its release, the
// dispatcher's last touch of the task: a test that sees the count may end the task's life.
class CountingTask : public physkit::PxLightCpuTask
{
public:
    void run() override { runner = std::this_thread::get_id(); }
    const char* getName() const override { return "counting"; }
    void release() override { runs.fetch_add(1); }
    std::atomic<int> runs{0};
    std::thread::id runner;
};

void RunJobsUntil(const CountingTask& task, int runs)
{
    while (task.runs.load() < runs)
    {
        ExecuteOneJob();
        std::this_thread::yield();
    }
}
}

TEST(PhysxJobDispatcher, TheStepsWaiterRunsWhatItSubmitsAtOnceAndOtherSubmissionsBecomeJobs)
{
    physkit::PxScene* scene = GetKitScene();
    ASSERT_NE(scene, nullptr);
    PhysxJobDispatcher& dispatcher = GetPhysxJobDispatcher();
    CountingTask task;

    // No step waited for: a job of the job system, run once.
    dispatcher.submitTask(task);
    RunJobsUntil(task, 1);

    // Between initialising the completion task and the end of its wait, the main thread runs
    // what it submits before the call returns.
    CompletionTask& completion = GetCompletionTask();
    completion.Initialise(*scene);
    EXPECT_TRUE(completion.IsAwaitedHere());
    dispatcher.submitTask(task);
    EXPECT_EQ(task.runs.load(), 2);
    EXPECT_EQ(task.runner, std::this_thread::get_id());
    completion.run();
    EXPECT_TRUE(completion.Wait());
    EXPECT_FALSE(completion.IsAwaitedHere());

    // Once the wait is over, a job again; and a worker's submission is always one.
    dispatcher.submitTask(task);
    RunJobsUntil(task, 3);
    completion.Initialise(*scene);
    std::thread worker([&] { dispatcher.submitTask(task); });
    worker.join();
    RunJobsUntil(task, 4);
    completion.run();
    EXPECT_TRUE(completion.Wait());
    EXPECT_EQ(task.runs.load(), 4);
}

TEST(MemoryStream, WritesGrowByAtLeastAPageOrTwiceALargeWrite)
{
    struct Case
    {
        uint32_t first;
        uint32_t capacity;
    };
    for (const Case& c : {Case{100, 4096}, Case{4096, 4096}, Case{5000, 10000}})
    {
        MemoryStream stream;
        std::vector<uint8_t> bytes(c.first, 7);
        EXPECT_EQ(stream.write(bytes.data(), c.first), c.first);
        EXPECT_EQ(stream.GetSize(), c.first);
        EXPECT_EQ(stream.GetCapacity(), c.capacity) << c.first;
    }
    // Many small writes keep their order across growth.
    MemoryStream stream;
    for (uint32_t i = 0; i < 3000; ++i)
        stream.write(&i, sizeof(i));
    ASSERT_EQ(stream.GetSize(), 12000u);
    uint32_t value = 0;
    std::memcpy(&value, stream.GetData() + 4 * 2999, 4);
    EXPECT_EQ(value, 2999u);
}

TEST(MemoryStream, ReadsEndAtTheWrittenBytesAndNeverUnderflow)
{
    MemoryStream stream;
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    stream.write(bytes.data(), 100);
    ASSERT_GT(stream.GetCapacity(), 100u) << "capacity beyond the written bytes";
    uint8_t out[64] = {};
    stream.SetReadPosition(95);
    EXPECT_EQ(stream.read(out, 10), 5u);
    EXPECT_EQ(out[4], 99);
    EXPECT_EQ(stream.read(out, 10), 0u);
    stream.SetReadPosition(5000);
    EXPECT_EQ(stream.read(out, 10), 0u) << "a position past the capacity reads nothing";

    // A stream over given bytes reads to their length and does not take them.
    MemoryStream given(bytes.data(), 40);
    EXPECT_EQ(given.read(out, 64), 40u);
    EXPECT_EQ(out[39], 39);
    LogCapture log;
    EXPECT_EQ(given.write(bytes.data(), 1), 0u);
    EXPECT_EQ(log.Entries().size(), 1u);
    MemoryStream none(nullptr, 40);
    EXPECT_EQ(none.read(out, 10), 0u);
}

TEST(MemoryStream, AWriteThatWouldPassFourGibibytesIsRefused)
{
    MemoryStream stream;
    uint8_t byte = 1;
    stream.write(&byte, 1);
    LogCapture log;
    EXPECT_EQ(stream.write(&byte, UINT32_MAX), 0u);
    EXPECT_EQ(stream.GetSize(), 1u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode & kError, kError);
}

TEST(CompletionTask, AStepOnTheJobWorkersEndsTheWaitAndATaskDoneBeforeReturnsAtOnce)
{
    physkit::PxScene* scene = GetKitScene();
    ASSERT_NE(scene, nullptr);
    CompletionTask& task = GetCompletionTask();
    EXPECT_STREQ(task.getName(), "Completion Task");

    // Run before the wait starts: the wait returns at once.
    task.Initialise(*scene);
    EXPECT_EQ(task.getReference(), 1);
    EXPECT_FALSE(task.IsDone());
    task.run();
    EXPECT_TRUE(task.Wait());

    // Through the scene's step on the job system: the wait runs jobs until the task has run.
    task.Initialise(*scene);
    scene->simulate(0.02f, &task);
    task.removeReference();
    EXPECT_TRUE(task.Wait());
    EXPECT_TRUE(task.IsDone());
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_EQ(task.getReference(), 0);
}
