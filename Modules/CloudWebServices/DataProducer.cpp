/*
 * Turns each accepted record into a job that appends it, on the worker, to the open block among
 * four that are reused. AddRecord queues ProcessRecordJob, whose ProcessRecord picks, opens or
 * changes the block, and closing always ends in FinishBlock. The flush timer crosses threads
 * twice: the worker publishes a tag for the block, CheckFlushTimer measures how long that tag has
 * stood, and a job goes back to the worker to close the block. Init must come before Start, and
 * Start before records are taken.
 */
#include "Modules/CloudWebServices/DataProducer.h"
#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/CloudWebServices/IDataProducerListener.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Memory/MemoryManager.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace
{
uint32_t ProducerSecondsSinceStartup()
{
    return uint32_t(GetTimeSinceStartup());
}

// Block 2 with createdAt 5 gives 0x200000005, so a reused block is told apart from its earlier use
// when its createdAt differs.
uint64_t TimerTag(const DataBlock& block)
{
    return (uint64_t(block.index) << 32) | block.createdAt;
}
}

struct DataProducer::RecordJob
{
    DataProducer* producer;
    DataRecord* record;
};

DataProducer::DataProducer() : m_Now(&ProducerSecondsSinceStartup)
{
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].index = uint16_t(i);
        m_Blocks[i].producer = this;
    }
}

bool DataProducer::Init(const core::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (GetState() != 0)
        return false;
    m_Scheduler = scheduler;
    // kBlockCount is one past the last index and stands for "no block open".
    m_Current.store(kBlockCount);
    for (DataBlock& block : m_Blocks)
    {
        block.Reset();
        block.archiveFolder = archiveFolder;
    }
    m_State.store(3, std::memory_order_release);
    return true;
}

bool DataProducer::Start(const core::string& header, int32_t maxRecordsPerBlock, int32_t flushIntervalSeconds)
{
    const uint32_t state = GetState();
    if (state == 0)
        return false;
    // A start while running succeeds but ignores the new header and limits; they are taken only
    // from the initialized or paused state.
    if (state == 1)
        return true;
    {
        MutexLock lock(m_Lock);
        m_Header = header;
    }
    m_MaxRecordsPerBlock = maxRecordsPerBlock;
    m_FlushIntervalSeconds = flushIntervalSeconds;
    m_TimerActive.store(0);
    m_TimerTag.store(0);
    m_TimerTagSeen = 0;
    m_State.store(1, std::memory_order_release);
    return true;
}

bool DataProducer::Pause(bool flushNow)
{
    if (GetState() != 1)
        return false;
    // Paused still counts as running for AddRecord, so records keep being accepted, while
    // CheckFlushTimer does nothing until the next Start.
    m_State.store(2, std::memory_order_release);
    if (flushNow && m_Scheduler != nullptr)
        m_Scheduler->ScheduleJob(&FlushCurrentBlockJob, this);
    return true;
}

bool DataProducer::Stop()
{
    if (!IsRunning())
        return false;
    // The state changes first, so FinishBlock finds the producer not running: it saves unsaved
    // events but does not call the listener.
    m_State.store(3, std::memory_order_release);
    m_TimerActive.store(0);
    // With record jobs still queued, the last of them finishes the block.
    const int32_t current = m_Current.load();
    if (m_Pending.load() == 0 && current != kBlockCount)
        FinishBlock(m_Blocks[current]);
    return true;
}

bool DataProducer::Shutdown()
{
    if (GetState() == 0)
        return false;
    m_State.store(0, std::memory_order_release);
    return true;
}

bool DataProducer::AddRecord(DataRecord* record)
{
    if (!IsRunning() || m_Scheduler == nullptr)
        return false;
    // Counted before the job is queued, so the worker never sees a job that the count lacks.
    m_Pending.fetch_add(1);
    record->producer = this;
    // This reference belongs to the job; ProcessRecordJob drops it, or the branch below does when
    // the scheduler refuses the job.
    record->Retain();
    RecordJob* job = ZELKO_NEW(RecordJob, kMemCloudService)();
    job->producer = this;
    job->record = record;
    if (!m_Scheduler->ScheduleJob(&ProcessRecordJob, job))
    {
        record->Release();
        ZELKO_DELETE(job, kMemCloudService);
        m_Pending.fetch_sub(1);
        return false;
    }
    return true;
}

void DataProducer::ProcessRecordJob(void* data)
{
    RecordJob* job = static_cast<RecordJob*>(data);
    DataProducer* producer = job->producer;
    producer->ProcessRecord(job->record);
    job->record->Release();
    ZELKO_DELETE(job, kMemCloudService);
    // Lowered last, so a job counts itself while it runs and ProcessRecord can read 1 as "no other
    // job is waiting".
    producer->m_Pending.fetch_sub(1);
}

// Takes the first block not in use; with all four in use it leaves none open and returns false,
// and the record at hand is not stored.
bool DataProducer::OpenBlock()
{
    for (DataBlock& block : m_Blocks)
    {
        if (block.inUse)
            continue;
        MutexLock lock(m_Lock);
        block.inUse = true;
        block.header = m_Header;
        block.headerDirty = true;
        m_Current.store(int32_t(block.index));
        return true;
    }
    m_Current.store(kBlockCount);
    return false;
}

void DataProducer::ProcessRecord(DataRecord* record)
{
    const core::string group = record->GetGroup();
    // A second pass happens only after a block was closed because of its group; the record then
    // goes into a newly opened one.
    for (;;)
    {
        if (m_Current.load() == kBlockCount && !OpenBlock())
            return;
        DataBlock& block = m_Blocks[m_Current.load()];
        if (!group.empty() || !block.group.empty())
        {
            if (block.records.empty())
            {
                block.group = group;
                block.headerDirty = true;
            }
            else if (record->kind == 3 || group != block.group)
            {
                FinishBlockNow(block);
                continue;
            }
        }
        block.AppendRecord(record);
        // With a limit of 3 the third record fills the block; 0 closes it after each record, and a
        // negative limit means no limit.
        bool full = int64_t(block.records.size()) >= int64_t(m_MaxRecordsPerBlock) && m_MaxRecordsPerBlock >= 0;
        if (IsRunning())
        {
            if (record->flags & kDataRecordFinishBlock)
                full = true;
            else if (record->flags & kDataRecordSaveBlock)
            {
                block.Save();
                if (m_Listener != nullptr && block.records.size() == 1)
                    m_Listener->OnBlockStarted(block);
            }
            if (!block.timerArmed && !full)
            {
                // The tag is stored before the flag is raised, so a main thread that sees the flag
                // also finds the tag of this block.
                m_TimerTag.store(TimerTag(block));
                block.timerArmed = true;
                block.flushRequested = false;
                m_TimerActive.store(1);
            }
            if (full)
                FinishBlockNow(block);
        }
        else if (full || m_Pending.load() == 1)
            FinishBlockNow(block);
        return;
    }
}

void DataProducer::FinishBlockNow(DataBlock& block)
{
    m_TimerActive.store(0);
    FinishBlock(block);
}

void DataProducer::FinishBlock(DataBlock& block)
{
    if (m_Current.load() == int32_t(block.index))
        m_Current.store(kBlockCount);
    block.timerArmed = false;
    block.flushRequested = false;
    if (block.eventsDirty)
        block.Save();
    if (m_Listener != nullptr && IsRunning())
        m_Listener->OnBlockReady(block);
    // A block that the listener marked as held is left untouched for it.
    if (!block.held)
        block.Reset();
}

void DataProducer::FlushCurrentBlockJob(void* producer)
{
    static_cast<DataProducer*>(producer)->FlushCurrentBlock();
}

// Looks up the open block when the job runs, not when it was queued, so records added in between
// are flushed too.
void DataProducer::FlushCurrentBlock()
{
    const int32_t current = m_Current.load();
    if (current == kBlockCount)
        return;
    m_TimerActive.store(0);
    FinishBlock(m_Blocks[current]);
}

void DataProducer::CheckFlushTimer()
{
    if (GetState() != 1 || m_TimerActive.load() == 0)
        return;
    const uint32_t now = m_Now();
    const uint64_t tag = m_TimerTag.load();
    // A new tag restarts the measurement. With an interval of 30 and a tag first seen at 100, the
    // first check at 130 or later fires.
    if (m_TimerTagSeen != tag)
    {
        m_TimerTagSeen = tag;
        m_TimerSince = now;
    }
    if (int32_t(now - m_TimerSince) >= m_FlushIntervalSeconds)
        FireFlushTimer();
}

void DataProducer::FireFlushTimer()
{
    // Cleared so that later frames do not queue the same flush again.
    m_TimerActive.store(0);
    const uint32_t index = uint32_t(m_TimerTagSeen >> 32);
    if (index >= uint32_t(kBlockCount) || m_Scheduler == nullptr)
        return;
    // The block lives on the worker: the job marks it there, and closes it only while it is still
    // the timed block.
    m_Scheduler->ScheduleJob(&TimedFlushJob, &m_Blocks[index]);
}

void DataProducer::TimedFlushJob(void* data)
{
    DataBlock& block = *static_cast<DataBlock*>(data);
    DataProducer* producer = block.producer;
    block.flushRequested = true;
    // By the time this job runs the block may have been closed, or refilled under another tag;
    // either makes the request void.
    if (block.timerArmed && block.flushRequested && TimerTag(block) == producer->m_TimerTag.load() && producer->IsRunning())
        producer->FinishBlock(block);
}
}
}
