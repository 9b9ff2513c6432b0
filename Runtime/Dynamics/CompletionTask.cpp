#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Vector3.h"

#include <thread>

namespace
{
// The one instance; it holds no state between steps, so it needs no reset between runs.
CompletionTask s_CompletionTask;
}

CompletionTask& GetCompletionTask()
{
    return s_CompletionTask;
}

CompletionTask::CompletionTask() : m_Done(false), m_Scene(nullptr), m_Awaited(false)
{
}

void CompletionTask::run()
{
    m_Done.store(true, std::memory_order_release);
}

void CompletionTask::Initialise(physkit::PxScene& scene)
{
    mTm = scene.getTaskManager();
    mCont = nullptr;
    mRefCount.store(1, std::memory_order_relaxed);
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_relaxed);
    m_Awaited = true;
}

bool CompletionTask::Wait()
{
    while (!m_Done.load(std::memory_order_acquire))
    {
        // Run a queued job here rather than sleep, so short steps cost no thread switch.
        ExecuteOneJob();
        if (!m_Done.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    m_Awaited = false;
    return true;
}

void GetJointConstraintForce(const void*, Vector3f& linear, Vector3f& angular)
{
    linear = Vector3f(0.0f, 0.0f, 0.0f);
    angular = Vector3f(0.0f, 0.0f, 0.0f);
}
