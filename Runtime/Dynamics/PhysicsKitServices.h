#pragma once
// The engine services the physics kit is started with: every kit allocation through the memory
// manager under the physics label, 16-byte aligned; every kit message into the log; the kit's
// tasks on the engine's job system; and memory streams for cooked data. The first three are
// stateless single instances that the kit calls from any thread; streams belong to one thread.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Memory/MemoryLabels.h"

class NovodexAllocator : public physkit::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Debug and performance warnings are dropped; information is a plain log line; every other code
// is an error carrying the kit's file and line. Texts are "[Physics.PhysX] " and the kit's message,
// cut to 10240 bytes with the terminating zero.
class ErrorStream : public physkit::PxErrorCallback
{
public:
    void reportError(physkit::PxErrorCode code, const char* message, const char* file, int line) override;
};

// Runs each kit task as one job of the engine's job system, then releases it; never waits. A task
// submitted by the main thread while it is about to wait for the step's completion task (between
// CompletionTask::Initialise and the end of CompletionTask::Wait) runs at once on the main thread.
class PhysxJobDispatcher : public physkit::PxCpuDispatcher
{
public:
    void submitTask(physkit::PxBaseTask& task) override;
    // The job system's worker threads plus the main thread, which runs jobs while it waits.
    physkit::PxU32 getWorkerCount() const override;
};

NovodexAllocator& GetNovodexAllocator();
ErrorStream& GetPhysicsErrorStream();
PhysxJobDispatcher& GetPhysxJobDispatcher();

// A byte stream for cooked data. Writing appends at the size, growing the buffer by at least 4096
// bytes (twice a large write); reading returns bytes from the read position up to the written size
// (for a stream over given bytes, their length). A stream over given bytes does not own them.
// One thread at a time.
class MemoryStream : public physkit::PxOutputStream, public physkit::PxInputStream
{
public:
    // An empty stream for writing; its buffer carries the label.
    explicit MemoryStream(MemLabelId label = kMemTempAlloc);
    // A stream for reading the given bytes, which stay the caller's.
    MemoryStream(const uint8_t* bytes, uint32_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // The count, or 0 and an error when the stream would pass 4 GiB.
    physkit::PxU32 write(const void* source, physkit::PxU32 count) override;
    physkit::PxU32 read(void* destination, physkit::PxU32 count) override;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    void SetReadPosition(uint32_t position) { m_ReadPosition = position; }

private:
    bool m_OwnsData;
    MemLabelId m_Label;
    uint32_t m_ReadPosition;
    uint32_t m_Size;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};
