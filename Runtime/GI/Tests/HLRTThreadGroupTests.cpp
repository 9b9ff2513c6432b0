// The "EnlightenWorker" threads the engine lends the GI kit's worker: made when the worker starts,
// one task record each per Execute, which returns only once every worker ran its share; stopped
// with the worker; the worker count from the processors and the tier's realtime-GI CPU usage.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/Thread.h"

namespace hlrt_thread_group_tests
{
using namespace gikit;

// Asked after every task on the thread that ran it: counts the tasks, notes the threads, and
// whether the pass was already complete (it must not be while one of its tasks runs).
class ObservingLimiter : public Enlighten::ITaskLimiter
{
public:
    bool MustStop() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++tasks;
        threads.insert(GetCurrentThreadID());
        if (manager != nullptr && manager->GetCompletedPassCount() != completedBefore)
            ++tasksAfterCompletion;
        return false;
    }
    Enlighten::BaseUpdateManager* manager = nullptr;
    int32_t completedBefore = 0;
    int tasks = 0;
    int tasksAfterCompletion = 0;
    std::set<ThreadId> threads;

private:
    std::mutex m_Mutex;
};
}
using namespace hlrt_thread_group_tests;

TEST(HLRTThreadGroup, ExecuteReturnsOnlyAfterEveryWorkerRanItsTask)
{
    InstallGIKitServices();
    std::vector<uint8_t> points(4, 0);
    Enlighten::InputWorkspace workspaces[5];
    for (int i = 0; i < 5; ++i)
    {
        Enlighten::InitialiseInputWorkspace(&workspaces[i]);
        workspaces[i].m_SystemId = Geo::GeoGuid{uint64_t(i + 1), 0};
        workspaces[i].m_Blocks[0] = Enlighten::DataBlock{points.data(), 4, 0, 5};
    }
    LogCapture log;
    ObservingLimiter limiter;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(group->GetNumThreads(), 3);
    EXPECT_TRUE(group->GetThreads().empty()) << "no thread runs before the kit's worker starts";
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    properties.m_Limiter = &limiter;
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(properties);
    for (Enlighten::InputWorkspace& workspace : workspaces)
        ASSERT_TRUE(manager->AddSystem(manager->AllocateSystem(&workspace, nullptr, 1)));
    limiter.manager = manager;
    limiter.completedBefore = manager->GetCompletedPassCount();

    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(manager->GetCompletedPassCount(), limiter.completedBefore + 1);
    // Every system's task ran before the pass completed, on the group's threads only.
    EXPECT_EQ(limiter.tasks, 5);
    EXPECT_EQ(limiter.tasksAfterCompletion, 0);
    ASSERT_EQ(group->GetThreads().size(), 3u);
    std::set<ThreadId> workers;
    for (Thread* thread : group->GetThreads())
    {
        ASSERT_NE(thread, nullptr);
        EXPECT_STREQ(thread->GetName(), "EnlightenWorker");
        EXPECT_TRUE(thread->IsRunning());
        EXPECT_EQ(thread->GetPriority(), 1);
        workers.insert(thread->GetPlatformThread().thread);
    }
    for (ThreadId id : limiter.threads)
        EXPECT_EQ(workers.count(id), 1u);

    // A second pass runs on the same threads.
    limiter.completedBefore = manager->GetCompletedPassCount();
    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(limiter.tasks, 10);
    EXPECT_EQ(limiter.tasksAfterCompletion, 0);

    // The kit stops its worker, and with it the threads; then the group goes with the manager.
    manager->StopThreads();
    for (Thread* thread : group->GetThreads())
        EXPECT_EQ(thread, nullptr);
    manager->Release();
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.Lines())
        lines.push_back(line.text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Setting up 3 worker threads for Enlighten.\n");
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(lines[i].rfind("  Thread -> id: ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(" -> priority: 1 \n"), std::string::npos) << lines[i];
    }
}

TEST(HLRTThreadGroup, AGroupNeverStartedStopsAndRunsNothing)
{
    InstallGIKitServices();
    HLRTThreadGroup* group = HLRTThreadGroup::Create(0);
    EXPECT_EQ(group->GetNumThreads(), 1) << "at least one thread";
    group->StopThreads();
    Enlighten::TaskRecord task{nullptr, nullptr, 0};
    group->Execute(&task, "SolveSystems");
    EXPECT_TRUE(group->GetThreads().empty());
    // Made, stopped and made again: threads of its own each time.
    {
        LogCapture log;
        group->CreateThreads();
        group->CreateThreads();
        // Stopped before the capture ends: the workers print as they start.
        group->StopThreads();
        EXPECT_EQ(log.CountLines("Setting up 1 worker threads for Enlighten."), 2);
        EXPECT_EQ(log.CountLines(" -> priority: 1 "), 2);
    }
    group->Release();
}

TEST(HLRTThreadGroup, TheWorkerCountFollowsTheProcessorsAndTheTiersCPUUsage)
{
    ManagerScope<GraphicsSettings> settings(kGraphicsSettingsSlot);
    const int tier = GraphicsCaps::Instance().graphicsTier;
    const struct
    {
        int32_t usage;
        int32_t processors;
        int32_t threads;
    } cases[] = {
        {0, 8, 1}, {25, 2, 1}, {100, 2, 2}, {50, 8, 4}, {50, 3, 1}, {75, 3, 2}, {150, 6, 6}, {-20, 6, 1}, {100, 1, 1}, {100, 0, 1},
    };
    for (const auto& c : cases)
    {
        TierGraphicsSettings record = settings->GetTierSettings(tier);
        record.realtimeGICPUUsage = c.usage;
        settings->SetTierSettings(tier, record);
        EXPECT_EQ(ComputeWorkerThreadCount(c.processors), c.threads) << "usage " << c.usage << " on " << c.processors;
    }
}
