#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/GIKitServices.h"

namespace giworkercommands_tests
{
using namespace gikit;

// Runs each task record through RunWorkerTasks on the kit's worker thread, one after the other,
// and holds every Execute while its gate is closed, so that a pass can be kept running.
class GatedThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit GatedThreadGroup(int32_t threads) : m_Threads(threads) {}
    void Release() override { delete this; }
    void CreateThreads() override {}
    void StopThreads() override {}
    int32_t GetNumThreads() override { return m_Threads; }
    void Execute(Enlighten::TaskRecord* tasks, const char*) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [&] { return m_Open; });
        }
        for (int32_t i = 0; i < m_Threads; ++i)
            ranPerThread.push_back(RunWorkerTasks(tasks[i]));
    }
    void SetGate(bool open)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = open;
        }
        m_Changed.notify_all();
    }
    std::vector<int> ranPerThread; // read once the worker has been flushed

private:
    ~GatedThreadGroup() override = default;
    int32_t m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = true;
};

// Stops a thread's share after its first task.
class OneTaskLimiter : public Enlighten::ITaskLimiter
{
public:
    bool MustStop() override { return true; }
};

class GIWorkerCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGIKitServices();
        m_Points.assign(4, 0);
        for (int i = 0; i < 3; ++i)
        {
            Enlighten::InitialiseInputWorkspace(&m_Workspaces[i]);
            m_Workspaces[i].m_SystemId = Geo::GeoGuid{uint64_t(i + 1), 0};
            m_Workspaces[i].m_Blocks[0] = Enlighten::DataBlock{m_Points.data(), 4, 0, 5};
        }
        Enlighten::InitialiseRadProbeSetCore(&m_ProbeCore);
        m_ProbeCore.m_ProbeSetId = Geo::GeoGuid{40, 0};
    }
    // A manager holding three systems and a probe set.
    Enlighten::MultithreadCpuUpdateManager* MakeManager(const Enlighten::UpdateManagerProperties& properties)
    {
        Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(properties);
        for (Enlighten::InputWorkspace& workspace : m_Workspaces)
            EXPECT_TRUE(manager->AddSystem(manager->AllocateSystem(&workspace, nullptr, 1)));
        EXPECT_TRUE(manager->AddProbeSet(manager->AllocateProbeSet(&m_ProbeCore, nullptr, nullptr, 9, nullptr, 0)));
        return manager;
    }

    std::vector<uint8_t> m_Points;
    Enlighten::InputWorkspace m_Workspaces[3];
    Enlighten::RadProbeSetCore m_ProbeCore;
};

TEST_F(GIWorkerCommands, ParameterCommandsReachOnlyTheObjectsTheWorkerHolds)
{
    Enlighten::MultithreadCpuUpdateManager* manager = MakeManager(Enlighten::UpdateManagerProperties());
    Enlighten::BaseSystem* system = manager->FindSystem(Geo::GeoGuid{2, 0});
    ASSERT_NE(nullptr, system);
    EnqueueSetSystemParameter(*manager, Geo::GeoGuid{2, 0}, &SetSystemEnvironmentGuid, Geo::GeoGuid{77, 1});
    EXPECT_EQ((Geo::GeoGuid{77, 1}), system->m_EnvironmentId);
    EnqueueSetSystemParameter(*manager, Geo::GeoGuid{2, 0}, &SetSystemEnvironmentGuid, Geo::GeoGuid{77, 1});
    EXPECT_EQ((Geo::GeoGuid{77, 1}), system->m_EnvironmentId);
    // A GUID the worker does not hold changes nothing anywhere.
    EnqueueSetSystemParameter(*manager, Geo::GeoGuid{9, 9}, &SetSystemEnvironmentGuid, Geo::GeoGuid{5, 5});
    for (uint64_t id = 1; id <= 3; ++id)
        EXPECT_NE((Geo::GeoGuid{5, 5}), manager->FindSystem(Geo::GeoGuid{id, 0})->m_EnvironmentId);

    EnqueueSetProbeSetParameter(*manager, Geo::GeoGuid{40, 0}, &SetProbeSetEnvironmentGuid, Geo::GeoGuid{6, 6});
    EXPECT_EQ((Geo::GeoGuid{6, 6}), manager->FindProbeSet(Geo::GeoGuid{40, 0})->m_EnvironmentId);

    uint8_t albedoBuffer[16];
    uint8_t emissiveBuffer[16];
    Enlighten::SystemAlbedoData albedo{};
    albedo.m_AlbedoBuffer = reinterpret_cast<Enlighten::AlbedoBuffer*>(albedoBuffer);
    albedo.m_EmissiveBuffer = reinterpret_cast<Enlighten::EmissiveBuffer*>(emissiveBuffer);
    albedo.m_Valid = 1;
    EnqueueSetSystemAlbedoData(*manager, Geo::GeoGuid{2, 0}, &SetSystemAlbedoData, albedo);
    EXPECT_EQ(albedo.m_AlbedoBuffer, system->GetAlbedoData().m_AlbedoBuffer);
    EXPECT_EQ(albedo.m_EmissiveBuffer, system->GetAlbedoData().m_EmissiveBuffer);
    manager->Release();
}

TEST_F(GIWorkerCommands, AThreadedWorkerRunsACommandAfterThoseWrittenBeforeIt)
{
    GatedThreadGroup* group = new GatedThreadGroup(2);
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    Enlighten::MultithreadCpuUpdateManager* manager = MakeManager(properties);
    Enlighten::BaseSystem* system = manager->FindSystem(Geo::GeoGuid{1, 0});
    group->SetGate(false);
    manager->Update(); // the worker now runs threaded, held inside the pass
    EnqueueSetSystemParameter(*manager, Geo::GeoGuid{1, 0}, &SetSystemEnvironmentGuid, Geo::GeoGuid{3, 3});
    // The pass written before the command has not finished, so the command cannot have run.
    EXPECT_EQ(Geo::GeoGuid::Invalid(), system->m_EnvironmentId);
    group->SetGate(true);
    manager->FlushCommands();
    EXPECT_EQ((Geo::GeoGuid{3, 3}), system->m_EnvironmentId);
    // Without a limiter the first thread runs every task of each phase; the second finds none.
    EXPECT_EQ((std::vector<int>{3, 0, 1, 0}), group->ranPerThread);
    manager->Release();
}

TEST_F(GIWorkerCommands, ALimiterEndsAThreadsShareAfterEachTask)
{
    GatedThreadGroup* group = new GatedThreadGroup(2);
    OneTaskLimiter limiter;
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    properties.m_Limiter = &limiter;
    Enlighten::MultithreadCpuUpdateManager* manager = MakeManager(properties);
    manager->Update();
    manager->FlushCommands();
    // Each thread runs one task of the systems' phase (the third is left), then one probe set.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), group->ranPerThread);
    manager->Release();
}
} // namespace giworkercommands_tests
