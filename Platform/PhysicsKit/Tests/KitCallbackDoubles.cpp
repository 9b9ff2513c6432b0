/*
 * Lets a test see what the kit does with its callbacks: blocks are counted, reports are kept, and
 * tasks run on a second thread. Each double guards its state with its own mutex. submitTask queues
 * a task and wakes the worker, whose loop in Run takes tasks in the order they came.
 * KitSceneFixture joins them: a test calls MakeScene, and TearDown releases what was made and then
 * checks the counts.
 */
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <cstdint>
#include <cstdlib>

void* CountingAllocator::allocate(size_t size, const char*, const char*, int)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to 16:
    // 100 becomes 112, and 112 stays.
    void* block = std::aligned_alloc(16, (size + 15) & ~size_t(15));
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Live;
    if ((reinterpret_cast<uintptr_t>(block) & 15) != 0)
        m_Misaligned = true;
    return block;
}

void CountingAllocator::deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    std::free(ptr);
    std::lock_guard<std::mutex> lock(m_Mutex);
    --m_Live;
}

long CountingAllocator::LiveBlocks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Live;
}

bool CountingAllocator::AllAligned() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Misaligned;
}

void RecordingErrorCallback::reportError(physkit::PxErrorCode code, const char* message, const char* file, int line)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Reports.push_back(Report{code, message != nullptr ? message : "", file != nullptr ? file : "", line});
}

std::vector<RecordingErrorCallback::Report> RecordingErrorCallback::Reports() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Reports;
}

void RecordingErrorCallback::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Reports.clear();
}

// The thread starts here and uses the mutex, queue and stop flag at once, so m_Worker must stay
// the last member declared.
WorkerThreadDispatcher::WorkerThreadDispatcher() : m_Worker([this] { Run(); })
{
}

WorkerThreadDispatcher::~WorkerThreadDispatcher()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Ready.notify_all();
    m_Worker.join();
}

void WorkerThreadDispatcher::submitTask(physkit::PxBaseTask& task)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(&task);
    }
    m_Ready.notify_all();
}

void WorkerThreadDispatcher::Run()
{
    for (;;)
    {
        physkit::PxBaseTask* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Ready.wait(lock, [this] { return m_Stop || !m_Tasks.empty(); });
            // Stopping ends the loop only when the queue is empty, so tasks queued before the
            // destructor are still run.
            if (m_Tasks.empty())
                return;
            task = m_Tasks.front();
            m_Tasks.pop_front();
        }
        // Run without the lock, so a task may submit another one without deadlock.
        task->run();
        task->release();
    }
}

physkit::PxFilterFlags SolveAll(physkit::PxFilterObjectAttributes, physkit::PxFilterData, physkit::PxFilterObjectAttributes,
                                physkit::PxFilterData, physkit::PxPairFlags& flags, const void*, physkit::PxU32)
{
    flags = physkit::eCONTACT_DEFAULT;
    return physkit::eFILTER_DEFAULT;
}

void KitSceneFixture::MakeScene(physkit::PxSimulationFilterShader filterShader)
{
    using namespace physkit;
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -10, 0);
    desc.filterShader = filterShader;
    desc.cpuDispatcher = &dispatcher;
    scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
}

void KitSceneFixture::TearDown()
{
    // Released in the reverse order of making. The null tests matter because a failed ASSERT in
    // MakeScene returns early and leaves the later pointers null.
    if (scene != nullptr)
        scene->release();
    if (material != nullptr)
        material->release();
    if (physics != nullptr)
        physics->release();
    if (foundation != nullptr)
        foundation->release();
    EXPECT_EQ(physkit::PxGetLiveObjectCount(), 0u);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_TRUE(allocator.AllAligned());
}
