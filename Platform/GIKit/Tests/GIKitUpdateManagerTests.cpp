/*
 * Drives a multithreaded lighting update manager from the test thread and checks what its passes
 * and commands leave behind. Update hands a pass to the worker, which calls the thread group's
 * Execute for its phases; FlushCommands brings the test thread back in step, so results are read
 * only after it. The group's gate holds a pass midway to make queue limits and a full command ring
 * observable. Commands travel through the ring while the worker is threaded and run on the
 * caller's thread before the first update and after StopThreads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/Tests/GIKitTestSupport.h"

namespace gikit_update_manager_tests
{
using namespace gikit;

// Real threads lent to the worker: each runs its task record's tasks until none is left. A gate,
// closed on request, holds every Execute until the test opens it, so a pass can be kept running.
class TestThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit TestThreadGroup(int32_t threads) : m_Count(threads) {}
    // The destructor is private, so a group must be made with new and ends here. No test calls
    // this or touches its group after the manager's Release.
    void Release() override { delete this; }
    void CreateThreads() override
    {
        ++created;
        for (int32_t i = 0; i < m_Count; ++i)
            m_Threads.emplace_back([this, i] { Run(i); });
    }
    // Must not overlap an Execute: a thread that sees m_Quit returns without lowering m_Pending,
    // and Execute would wait for ever. m_Quit is not reset, so a group serves one start and one
    // stop.
    void StopThreads() override
    {
        ++stopped;
        {
            // Set under the mutex, so a thread between testing its condition and going to sleep
            // cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Changed.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
        // Leaves nothing to join if the group is stopped a second time.
        m_Threads.clear();
    }
    int32_t GetNumThreads() override { return m_Count; }
    // Blocks until each thread has drained its record. Thread i reads tasks[i], so the array needs
    // at least m_Count records, and it must stay alive until this returns.
    void Execute(Enlighten::TaskRecord* tasks, const char*) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_GateOpen; });
        // The tasks, the pending count and the generation change under one lock, so a thread that
        // sees the new generation sees the matching tasks and count.
        m_Tasks = tasks;
        m_Pending = m_Count;
        ++m_Generation;
        // One condition variable carries the gate, the start, the finish and the quit, so waking a
        // single waiter could pick one whose condition is still false.
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return m_Pending == 0; });
        // Counted after the threads finish: an Execute held at the gate doesn't show yet.
        ++executes;
    }
    // Stops the next Execute only; one that has passed the gate runs to its end.
    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_GateOpen = false;
    }
    void OpenGate()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_GateOpen = true;
        }
        m_Changed.notify_all();
    }

    std::atomic<int> created{0};
    std::atomic<int> stopped{0};
    std::atomic<int> executes{0};
    std::atomic<int> tasksRun{0};

private:
    ~TestThreadGroup() override = default;
    void Run(int32_t index)
    {
        // Equal to the initial m_Generation, so a thread sleeps until the first Execute. A thread
        // that starts late finds 1 != 0 and still joins that phase.
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Changed.wait(lock, [&] { return m_Quit || m_Generation != seen; });
            if (m_Quit)
                return;
            seen = m_Generation;
            // Copied while locked; the tasks then run unlocked, so the threads work in parallel
            // and the gate can be moved meanwhile.
            Enlighten::TaskRecord task = m_Tasks[index];
            lock.unlock();
            EXPECT_EQ(index, task.threadIndex);
            while (task.worker->RunNextTask(task.threadIndex))
                ++tasksRun;
            lock.lock();
            if (--m_Pending == 0)
                m_Changed.notify_all();
        }
    }

    int32_t m_Count;
    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    Enlighten::TaskRecord* m_Tasks = nullptr;
    int32_t m_Pending = 0;
    // A count rather than a flag: with a flag, a thread that finished early could take the same
    // phase twice.
    uint64_t m_Generation = 0;
    bool m_Quit = false;
    bool m_GateOpen = true;
};

// A system that counts its output notifications, made by an update manager's own factory.
class CountingSystem : public Enlighten::CpuSystem
{
public:
    using CpuSystem::CpuSystem;
    // Output must be 0 or 1, the bounds of written. The counters are atomic because a notification
    // may come from another thread than the one that reads them.
    void OnOutputWritten(int32_t output) override { ++written[output]; }
    std::atomic<int> written[2] = {0, 0};
};

// The tests cast the systems from AllocateSystem to CountingSystem, which holds only because this
// factory makes them.
class CountingSystemManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    using MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;
    Enlighten::BaseSystem* CreateSystem(const Enlighten::InputWorkspace* workspace) override
    {
        // Sized for the derived class, since the counters lie beyond the CpuSystem part. They need
        // no stricter alignment than the base.
        void* memory = Geo::GeoAlignedMalloc(sizeof(CountingSystem), alignof(Enlighten::CpuSystem), "CpuSystem");
        return new (memory) CountingSystem(workspace);
    }
    void Release() override { delete this; }
};

// Records the order commands ran in, and on which thread.
struct CommandLog
{
    std::vector<int> values;
    std::vector<std::thread::id> threads;
};

class RecordingCommand : public Enlighten::Command
{
public:
    RecordingCommand(CommandLog* log, int value) : m_Log(log), m_Value(value) {}
    // The log has no lock. Tests read it after a send that ran at once or after FlushCommands.
    void Execute(Enlighten::BaseWorker*) override
    {
        m_Log->values.push_back(m_Value);
        m_Log->threads.push_back(std::this_thread::get_id());
    }

    // Public, so that the command is as large as a small kit command.
    uint8_t padding[16] = {};

private:
    CommandLog* m_Log;
    int m_Value;
};

// Twice the 256-byte ring of the test that writes it. Execute is empty because the command is
// never meant to run.
struct OversizeCommand : public Enlighten::Command
{
    void Execute(Enlighten::BaseWorker*) override {}
    uint8_t bytes[512] = {};
};

// Sends as the engine does: queued while the worker runs threaded, else at once.
template<class C>
void SendCommand(Enlighten::BaseWorker* worker, const C& command)
{
    if (worker->IsThreaded())
    {
        ASSERT_TRUE(worker->GetCommandRing().Write(command));
        // Signalled after the write, so the woken worker finds the command in the ring.
        worker->SignalCommandEvent();
        return;
    }
    // Execute isn't const, so a copy of the caller's command runs.
    C local(command);
    local.Execute(worker);
}

TEST_F(GIKitFacade, OneUpdatePassWritesTheEnvironmentMeanIntoSystemsAndProbeSets)
{
    TestThreadGroup* group = new TestThreadGroup(2);
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = 5;
    properties.m_ThreadGroup = group;
    CountingSystemManager* manager = new CountingSystemManager(properties);

    // Each atlas is 8 by 4 texels of one 32-bit word: a row takes 8 * 4 = 32 bytes, and the
    // rectangle starts at word 8 + 2 = 10. The zeros reveal writes outside it.
    uint32_t irradiance[8 * 4] = {};
    uint32_t directionality[8 * 4] = {};
    // The system's rectangle starts at column 2 of row 1 in both atlases.
    BufferUpdater irradianceUpdater(Enlighten::kTextureFormatRGB9E5, irradiance + 8 + 2, 8 * 4);
    BufferUpdater directionalityUpdater(Enlighten::kTextureFormatRGBM, directionality + 8 + 2, 8 * 4);
    BufferTexture irradianceTexture(&irradianceUpdater);
    BufferTexture directionalityTexture(&directionalityUpdater);
    Enlighten::IGpuTexture* textures[4] = {&irradianceTexture, &directionalityTexture, nullptr, nullptr};

    Enlighten::BaseSystem* system = manager->AllocateSystem(&m_Workspace, nullptr, 1);
    ASSERT_NE(nullptr, system);
    Enlighten::SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(&m_Core, textures, 5);
    ASSERT_NE(nullptr, space);
    system->SetSolutionSpaces(&space, 1);
    ASSERT_TRUE(manager->AddSystem(system));
    EXPECT_FALSE(manager->AddSystem(system));
    EXPECT_EQ(system, manager->FindSystem(Geo::GeoGuid{1, 2}));
    float probes[2 * 27];
    // 5 differs from each expected coefficient, zeros included, so one left unwritten fails the
    // check.
    std::fill(std::begin(probes), std::end(probes), 5.0f);
    Enlighten::BaseProbeSet* probeSet = manager->AllocateProbeSet(&m_ProbeCore, nullptr, nullptr, 9, probes, sizeof(probes));
    ASSERT_TRUE(manager->AddProbeSet(probeSet));
    // Two environment colours averaged: three texels of each.
    std::vector<float> values;
    // Red averages (3 * 1 + 3 * 0.5) / 6 = 0.75, green stays 0.25 and blue is 3 / 6 = 0.5. These
    // are exact in binary, so the checks can compare floats for equality.
    for (int i = 0; i < 6; ++i)
        values.insert(values.end(), {i < 3 ? 1.0f : 0.5f, 0.25f, i < 3 ? 0.0f : 1.0f, 1.0f});
    manager->UpdateEnvironment(Geo::GeoGuid{9, 9}, 1, values.data());

    manager->Update();
    // Update may return before the pass has run, so the plain arrays can't be read until this
    // returns.
    manager->FlushCommands();
    EXPECT_EQ(1, manager->GetCompletedPassCount());
    EXPECT_EQ(1, group->created.load());
    EXPECT_EQ(2, group->executes.load()); // the systems' phase and the probe sets' phase
    // One system and one probe set give one task a phase; the second thread finds none but still
    // has to report itself done.
    EXPECT_EQ(2, group->tasksRun.load());

    const uint32_t mean = Enlighten::PackRGB9E5(0.75f, 0.25f, 0.5f);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            // Columns 2 to 5 of rows 1 and 2: 8 texels written, the other 24 still zero.
            const bool inside = y >= 1 && y < 3 && x >= 2 && x < 6;
            EXPECT_EQ(inside ? mean : 0u, irradiance[y * 8 + x]) << x << "," << y;
            EXPECT_EQ(inside ? 0xff808080u : 0u, directionality[y * 8 + x]) << x << "," << y;
        }
    }
    EXPECT_TRUE(space->IsOutputValid(false));
    EXPECT_TRUE(space->IsOutputValid(true));
    CountingSystem* counting = static_cast<CountingSystem*>(system);
    EXPECT_EQ(1, counting->written[0].load());
    EXPECT_EQ(1, counting->written[1].load());
    ASSERT_TRUE(system->IsInputLightingValid());
    ASSERT_EQ(2, system->GetInputLightingPointCount());
    // Three floats a point, so 3 and 5 are the second point's red and blue.
    EXPECT_EQ(0.75f, system->GetInputLighting()[3]);
    EXPECT_EQ(0.5f, system->GetInputLighting()[5]);
    for (int i = 0; i < 2 * 27; ++i)
    {
        const int coefficient = i % 27;
        // Nine coefficients a channel, red first. A uniform environment fills only the first of
        // each: i = 36 gives 36 % 27 = 9, the second probe's green, 0.25.
        const float expected = coefficient == 0 ? 0.75f : coefficient == 9 ? 0.25f : coefficient == 18 ? 0.5f : 0.0f;
        EXPECT_EQ(expected, probes[i]) << i;
    }
    EXPECT_EQ(1, probeSet->m_UpdateCounter.load());

    // A copy of the input lighting through the kit's worker-function command.
    float* copy = nullptr;
    // Carries the address of the local pointer, which must stay in scope until the flush below has
    // let the worker fill it.
    const Enlighten::CopyInputLightingBufferInfo info{Geo::GeoGuid{1, 2}, &copy};
    SendCommand(manager->GetWorker(), Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(
                                          &Enlighten::BaseWorker::CopyInputLighting, info));
    manager->FlushCommands();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0.25f, copy[1]);
    Geo::GeoAlignedFree(copy, 16, "InputLightingCopy");

    // With the threads stopped, the removal and release below are checked without a flush.
    manager->StopThreads();
    EXPECT_EQ(1, group->stopped.load());
    manager->RemoveSystem(Geo::GeoGuid{1, 2}, 0);
    EXPECT_EQ(nullptr, manager->FindSystem(Geo::GeoGuid{1, 2}));
    manager->ReleaseSystemSolutionSpaces(&space, 1);
    EXPECT_EQ(nullptr, space);
    manager->Release();
}

TEST_F(GIKitFacade, CountersDecideWhichSystemsAPassWrites)
{
    Enlighten::UpdateManagerProperties properties;
    CountingSystemManager* manager = new CountingSystemManager(properties);
    Enlighten::BaseSystem* system = manager->AllocateSystem(&m_Workspace, nullptr, 1);
    ASSERT_TRUE(manager->AddSystem(system));
    CountingSystem* counting = static_cast<CountingSystem*>(system);
    // A positive counter counts down once a pass; 0 stops the writes; -1 writes every pass.
    system->m_UpdateCounter = 2;
    // From 2, the first pass writes and leaves 1, the second writes and leaves 0, the third writes
    // nothing: two notifications.
    for (int pass = 0; pass < 3; ++pass)
    {
        manager->Update();
        // Flushed in each round, because with the default limit of one queued pass an Update sent
        // too early would be refused.
        manager->FlushCommands();
    }
    EXPECT_EQ(2, counting->written[0].load());
    EXPECT_EQ(0, system->m_UpdateCounter);
    manager->SetAllUpdateCounters(-1);
    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(3, counting->written[0].load());
    EXPECT_EQ(-1, system->m_UpdateCounter);
    // Passes are counted even when they write nothing: three from the loop and one after the
    // reset.
    EXPECT_EQ(4, manager->GetCompletedPassCount());
    manager->Release();
}

TEST_F(GIKitFacade, PassesBeyondTheQueuedLimitAreNotQueued)
{
    TestThreadGroup* group = new TestThreadGroup(1);
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(properties);
    Enlighten::BaseSystem* system = manager->AllocateSystem(&m_Workspace, nullptr, 1);
    ASSERT_TRUE(manager->AddSystem(system));
    EXPECT_FALSE(manager->IsQueuedUpdateLimitReached());
    group->CloseGate();
    manager->Update(); // held inside its first phase
    EXPECT_TRUE(manager->IsQueuedUpdateLimitReached());
    manager->Update(); // refused: one pass is the default limit
    Enlighten::UpdateManagerWorkerProperties workerProperties;
    workerProperties.m_MaxQueuedUpdates = 2;
    // Must take effect while the pass is still held; the next check comes before the gate opens.
    manager->SetWorkerProperties(workerProperties);
    EXPECT_FALSE(manager->IsQueuedUpdateLimitReached());
    manager->Update();
    EXPECT_TRUE(manager->IsQueuedUpdateLimitReached());
    manager->Update(); // refused again
    // Has to come before the flush, which would otherwise wait for the held pass for ever.
    group->OpenGate();
    manager->FlushCommands();
    // Four calls to Update, two of them refused.
    EXPECT_EQ(2, manager->GetCompletedPassCount());
    EXPECT_FALSE(manager->IsQueuedUpdateLimitReached());
    manager->Release();
}

TEST_F(GIKitFacade, CommandsRunInOrderOnceTheWorkerThreadRuns)
{
    Enlighten::UpdateManagerProperties properties;
    // The padding alone makes the forty commands below 40 * 16 = 640 bytes, so they can't all fit
    // at once.
    properties.m_CommandRingSize = 256;
    TestThreadGroup* group = new TestThreadGroup(1);
    properties.m_ThreadGroup = group;
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(properties);
    Enlighten::BaseWorker* worker = manager->GetWorker();
    CommandLog log;
    // Before the first update there is no worker thread: a command has run when the send returns.
    EXPECT_FALSE(worker->IsThreaded());
    SendCommand(worker, RecordingCommand(&log, -1));
    ASSERT_EQ(1u, log.values.size());
    EXPECT_EQ(std::this_thread::get_id(), log.threads[0]);

    // With the worker held in a pass, the main thread fills the small ring many times over: it
    // waits for room, and no unread command is overwritten.
    group->CloseGate();
    manager->Update();
    EXPECT_TRUE(worker->IsThreaded());
    // Sent from a second thread because a write may wait for room, while this thread still has to
    // open the gate.
    std::thread producer([&] {
        for (int i = 0; i < 40; ++i)
            SendCommand(worker, RecordingCommand(&log, i));
    });
    group->OpenGate();
    // Joined before the flush, so that all forty commands are in the ring or already run when it
    // starts.
    producer.join();
    manager->FlushCommands();
    ASSERT_EQ(41u, log.values.size());
    for (int i = 0; i < 40; ++i)
    {
        // The command sent before the first update took index 0, hence the shift by one.
        EXPECT_EQ(i, log.values[size_t(i) + 1]);
        EXPECT_NE(std::this_thread::get_id(), log.threads[size_t(i) + 1]);
    }

    // A command that cannot fit the ring is refused with a report.
    EXPECT_FALSE(worker->GetCommandRing().Write(OversizeCommand()));
    // An exact count, so the earlier steps must not have reported anything either.
    ASSERT_EQ(1u, s_Reports.size());
    EXPECT_NE(std::string::npos, s_Reports[0].find("does not fit"));

    // Once the threads stop, commands run at once again.
    manager->StopThreads();
    EXPECT_FALSE(worker->IsThreaded());
    SendCommand(worker, RecordingCommand(&log, 99));
    EXPECT_EQ(99, log.values.back());
    manager->Release();
}

TEST_F(GIKitFacade, ParameterAndLightCommandsReachTheirTargetsByGuid)
{
    // Update is never called here, so no worker thread starts and each command has run when its
    // send returns.
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(Enlighten::UpdateManagerProperties());
    Enlighten::BaseSystem* system = manager->AllocateSystem(&m_Workspace, nullptr, 1);
    ASSERT_TRUE(manager->AddSystem(system));
    Enlighten::BaseWorker* worker = manager->GetWorker();
    typedef Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid> GuidCommand;
    const GuidCommand::Setter setter = [](Enlighten::BaseSystem* target, const Geo::GeoGuid& value) { target->m_EnvironmentId = value; };
    SendCommand(worker, GuidCommand(Geo::GeoGuid{1, 2}, Geo::GeoGuid{7, 7}, setter));
    EXPECT_EQ((Geo::GeoGuid{7, 7}), system->m_EnvironmentId);
    // No system has this GUID: the command must change nothing, and the value from the first one
    // stays.
    SendCommand(worker, GuidCommand(Geo::GeoGuid{5, 5}, Geo::GeoGuid{8, 8}, setter));
    EXPECT_EQ((Geo::GeoGuid{7, 7}), system->m_EnvironmentId);

    typedef Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData> AlbedoCommand;
    Enlighten::SystemAlbedoData albedo{};
    albedo.m_Valid = 1;
    SendCommand(worker, AlbedoCommand(Geo::GeoGuid{1, 2}, albedo, [](Enlighten::BaseSystem* target, const Enlighten::SystemAlbedoData& value) {
                    target->SetAlbedoData(&value);
                }));
    EXPECT_EQ(1, system->GetAlbedoData().m_Valid);

    Enlighten::PointLight point;
    point.m_Range = 3.0f;
    const Geo::GeoGuid key{11, 12};
    SendCommand(worker, Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(point, key, 1, 0, 4, 5));
    int32_t type = -1;
    // The cast relies on the command above having stored a PointLight under this key.
    const Enlighten::PointLight* stored = static_cast<const Enlighten::PointLight*>(worker->FindLight(key, &type));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(1, type);
    EXPECT_EQ(3.0f, stored->m_Range);
    manager->RemoveLight(key);
    EXPECT_EQ(nullptr, worker->FindLight(key, nullptr));
    // With the 1 found for the point light, these fix the type codes: 0 spot, 1 point, 2
    // directional.
    EXPECT_EQ(0, Enlighten::DirectionalLight().m_Type - 2);
    EXPECT_EQ(0, Enlighten::Spotlight().m_Type);
    manager->Release();
}

TEST_F(GIKitFacade, ABindOfATextureInAnotherFormatIsRefused)
{
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(Enlighten::UpdateManagerProperties());
    uint32_t texels[8] = {};
    BufferUpdater rgbm(Enlighten::kTextureFormatRGBM, texels, 16);
    BufferTexture texture(&rgbm);
    // The same texture goes to both outputs, which shows that the format is checked for each
    // output: 0 refuses it and 1 takes it.
    Enlighten::IGpuTexture* textures[4] = {&texture, &texture, nullptr, nullptr};
    // Output format 5 asks shared-exponent irradiance: the RGBM texture is refused for output 0.
    Enlighten::SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(&m_Core, textures, 5);
    // A refused texture doesn't fail the allocation; that output is just left without one.
    ASSERT_NE(nullptr, space);
    EXPECT_EQ(nullptr, space->m_Textures[0]);
    EXPECT_EQ(&texture, space->m_Textures[1]);
    EXPECT_EQ(std::vector<std::string>{"16 SetGpuTexture: incompatible texture format"}, s_Reports);
    // A null core yields no space. Tested after the reports are compared, so a report from this
    // call wouldn't disturb that check.
    EXPECT_EQ(nullptr, manager->AllocateSystemSolutionSpace(nullptr, textures, 6));
    manager->ReleaseSystemSolutionSpaces(&space, 1);
    manager->Release();
}
} // namespace gikit_update_manager_tests
