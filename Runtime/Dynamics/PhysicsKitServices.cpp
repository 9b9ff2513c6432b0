#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"

#include <cstdio>
#include <cstring>

namespace
{
// Stateless: the kit may call them from any thread.
NovodexAllocator s_Allocator;
ErrorStream s_ErrorStream;
PhysxJobDispatcher s_Dispatcher;

constexpr size_t kErrorTextSize = 10240;
constexpr uint32_t kMinimumGrowth = 4096;

void RunKitTask(void* userData)
{
    physkit::PxBaseTask& task = *static_cast<physkit::PxBaseTask*>(userData);
    task.run();
    task.release();
}
}

NovodexAllocator& GetNovodexAllocator()
{
    return s_Allocator;
}

ErrorStream& GetPhysicsErrorStream()
{
    return s_ErrorStream;
}

PhysxJobDispatcher& GetPhysxJobDispatcher()
{
    return s_Dispatcher;
}

void* NovodexAllocator::allocate(size_t size, const char*, const char* filename, int line)
{
    return MallocWithLabel(size, 16, kMemPhysics, kAllocateOptionNone, filename, line);
}

void NovodexAllocator::deallocate(void* ptr)
{
    FreeWithLabel(ptr, kMemPhysics);
}

void ErrorStream::reportError(physkit::PxErrorCode code, const char* message, const char* file, int line)
{
    if (code == physkit::eDEBUG_WARNING || code == physkit::ePERF_WARNING)
        return;
    char text[kErrorTextSize];
    std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
    if (code == physkit::eDEBUG_INFO)
        DebugStringToFile(text, __FILE__, __LINE__, kLog);
    else
        DebugStringToFile(text, file != nullptr ? file : "", line, kError);
}

void PhysxJobDispatcher::submitTask(physkit::PxBaseTask& task)
{
    // The main thread between starting a step and the end of its wait would only wait for a
    // worker to take the task (or take it back itself): it runs the task here instead, which
    // spares the step a thread switch and a cold cache.
    if (IsMainThread() && GetCompletionTask().IsAwaitedHere())
    {
        RunKitTask(&task);
        return;
    }
    JobFence fence;
    ScheduleJob(fence, &RunKitTask, &task, kScheduleJobsImmediately);
}

physkit::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return physkit::PxU32(GetJobQueueThreadCount()) + 1;
}

MemoryStream::MemoryStream(MemLabelId label)
    : m_OwnsData(true), m_Label(label), m_ReadPosition(0), m_Size(0), m_Capacity(0), m_Data(nullptr)
{
}

MemoryStream::MemoryStream(const uint8_t* bytes, uint32_t length)
    : m_OwnsData(false),
      m_Label(kMemTempAlloc),
      m_ReadPosition(0),
      m_Size(bytes != nullptr ? length : 0),
      m_Capacity(bytes != nullptr ? length : 0),
      m_Data(const_cast<uint8_t*>(bytes))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData && m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
}

physkit::PxU32 MemoryStream::write(const void* source, physkit::PxU32 count)
{
    if (count == 0)
        return 0;
    ZELKO_FAIL_IF(!m_OwnsData, 0, "A memory stream over given bytes cannot be written");
    const uint64_t end = uint64_t(m_Size) + count;
    ZELKO_FAIL_IF(end > UINT32_MAX, 0, "A memory stream cannot grow past 4 GiB; the write was refused");
    if (end >= m_Capacity)
    {
        const uint64_t extra = count > kMinimumGrowth ? uint64_t(count) * 2 : kMinimumGrowth;
        const uint64_t capacity = uint64_t(m_Capacity) + extra > UINT32_MAX ? UINT32_MAX : uint64_t(m_Capacity) + extra;
        uint8_t* data = static_cast<uint8_t*>(MallocWithLabel(capacity, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (m_Size != 0)
            std::memcpy(data, m_Data, m_Size);
        if (m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        m_Data = data;
        m_Capacity = uint32_t(capacity);
    }
    std::memcpy(m_Data + m_Size, source, count);
    m_Size += count;
    return count;
}

physkit::PxU32 MemoryStream::read(void* destination, physkit::PxU32 count)
{
    // Reads end at the bytes written; a position past them reads nothing.
    const uint32_t available = m_ReadPosition < m_Size ? m_Size - m_ReadPosition : 0;
    const uint32_t copied = count < available ? count : available;
    if (copied != 0)
        std::memcpy(destination, m_Data + m_ReadPosition, copied);
    m_ReadPosition += copied;
    return copied;
}
