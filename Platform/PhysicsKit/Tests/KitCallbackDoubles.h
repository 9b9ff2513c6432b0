#pragma once
// Test doubles of what a program hands the physics kit: an allocator that counts its live blocks
// and checks their alignment, an error callback that records every report, and a CPU dispatcher
// that runs tasks on a worker thread of its own. All thread-safe. A memory stream for cooked bytes,
// and the fixture of one scene built over them.
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CountingAllocator : public physkit::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
    long LiveBlocks() const;
    bool AllAligned() const;

private:
    mutable std::mutex m_Mutex;
    long m_Live = 0;
    bool m_Misaligned = false;
};

class RecordingErrorCallback : public physkit::PxErrorCallback
{
public:
    struct Report
    {
        physkit::PxErrorCode code;
        std::string message;
        std::string file;
        int line;
    };
    void reportError(physkit::PxErrorCode code, const char* message, const char* file, int line) override;
    std::vector<Report> Reports() const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<Report> m_Reports;
};

// Runs each submitted task, then releases it, on one worker thread; joins it when destroyed.
class WorkerThreadDispatcher : public physkit::PxCpuDispatcher
{
public:
    WorkerThreadDispatcher();
    ~WorkerThreadDispatcher() override;
    void submitTask(physkit::PxBaseTask& task) override;
    physkit::PxU32 getWorkerCount() const override { return 1; }
    std::thread::id WorkerID() const { return m_Worker.get_id(); }

private:
    void Run();
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<physkit::PxBaseTask*> m_Tasks;
    bool m_Stop = false;
    std::thread m_Worker;
};

// A foundation, a physics object, one material and one scene on a worker-thread dispatcher, made
// with the test's filter shader; released at the end, when nothing of the kit may be left alive
// and every block handed out must have been aligned.
// Collects what the kit writes; reads it back from the start. One thread.
class ByteStream : public physkit::PxOutputStream, public physkit::PxInputStream
{
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    physkit::PxU32 write(const void* src, physkit::PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + count);
        return count;
    }
    physkit::PxU32 read(void* dest, physkit::PxU32 count) override
    {
        const physkit::PxU32 copied = std::min<physkit::PxU32>(count, physkit::PxU32(bytes.size() - position));
        if (copied != 0)
            std::memcpy(dest, bytes.data() + position, copied);
        position += copied;
        return copied;
    }
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

// The filter shader of a scene whose every pair is solved with the default contact flags.
physkit::PxFilterFlags SolveAll(physkit::PxFilterObjectAttributes, physkit::PxFilterData, physkit::PxFilterObjectAttributes,
                                physkit::PxFilterData, physkit::PxPairFlags& flags, const void*, physkit::PxU32);

class KitSceneFixture : public ::testing::Test
{
protected:
    void MakeScene(physkit::PxSimulationFilterShader filterShader);
    void TearDown() override;

    CountingAllocator allocator;
    RecordingErrorCallback errors;
    WorkerThreadDispatcher dispatcher;
    physkit::PxFoundation* foundation = nullptr;
    physkit::PxPhysics* physics = nullptr;
    physkit::PxMaterial* material = nullptr;
    physkit::PxScene* scene = nullptr;
};
