#pragma once
#include <atomic>
#include <cstdint>
#include "Modules/CloudWebServices/DataBlock.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;
class IDataProducerListener;
struct DataRecord;

// Collects a service's records into blocks on the handler's cloud worker: one block open at a
// time, a new one for a record of another group, closed when full, when a record asks, or when it
// has been open for the flush interval (counted in whole seconds from the first frame in which the
// main thread saw it); closed blocks are saved to the archive folder and, while running or paused,
// handed to the listener. States: 0 shut down, 3 initialized, 1 running, 2 paused.
// Threads: AddRecord, Start, Pause, Stop and CheckFlushTimer run on the main thread; the record
// and flush jobs on the worker. The state, the open block's index, the pending job count and the
// timer flag are atomic; the header is replaced and copied under the lock.
class DataProducer
{
public:
    typedef uint32_t (*SecondsSource)();
    static constexpr int32_t kBlockCount = 4;

    DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Init(const core::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Start(const core::string& header, int32_t maxRecordsPerBlock, int32_t flushIntervalSeconds);
    bool Pause(bool flushNow);
    bool Stop();
    bool Shutdown();
    bool AddRecord(DataRecord* record);
    static void FlushCurrentBlockJob(void* producer);
    void CheckFlushTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    uint32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetPendingCount() const { return m_Pending.load(std::memory_order_acquire); }
    // The clock of the flush timer, whole seconds since start-up (tests give their own).
    void SetTimeSource(SecondsSource source) { m_Now = source; }
    DataBlock& GetBlock(int32_t index) { return m_Blocks[index]; }

private:
    struct RecordJob;
    static void ProcessRecordJob(void* job);
    static void TimedFlushJob(void* producer);
    bool IsRunning() const
    {
        const uint32_t state = GetState();
        return state == 1 || state == 2;
    }
    void ProcessRecord(DataRecord* record);
    bool OpenBlock();
    void FinishBlockNow(DataBlock& block);
    void FinishBlock(DataBlock& block);
    void FlushCurrentBlock();
    void FireFlushTimer();

    std::atomic<uint32_t> m_State{0};
    int32_t m_MaxRecordsPerBlock = 0;
    int32_t m_FlushIntervalSeconds = 0;
    core::string m_Header;
    Mutex m_Lock;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Blocks[kBlockCount];
    std::atomic<int32_t> m_Current{kBlockCount};
    std::atomic<int32_t> m_Pending{0};
    std::atomic<int32_t> m_TimerActive{0};
    // (index << 32) | createdAt of the timed block, written on the worker, read on the main thread.
    std::atomic<uint64_t> m_TimerTag{0};
    uint64_t m_TimerTagSeen = 0;
    uint32_t m_TimerSince = 0;
    SecondsSource m_Now;
};
}
}
