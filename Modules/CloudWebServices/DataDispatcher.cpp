#include "Modules/CloudWebServices/DataDispatcher.h"
#include <algorithm>
#include <ctime>
#include <vector>
#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/CloudWebServices/RestClient.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace
{
const uint32_t kDefaultRetrySeconds = 60;

uint32_t SecondsSinceStartup()
{
    return uint32_t(GetTimeSinceStartup());
}

uint32_t CalendarNow()
{
    return uint32_t(time(nullptr));
}

bool IsValidRecord(const core::string& text)
{
    return !text.empty() && text[0] == '{' && text[text.size() - 1] == '}';
}

struct StoredEntry
{
    uint64_t number;
    core::string name;
};

// The block folders directly inside the archive folder, by the number their names start with;
// of entries with the same number only the first counts. Empty when the folder can't be read.
std::vector<StoredEntry> ListArchive(const core::string& archiveFolder)
{
    std::vector<StoredEntry> entries;
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return entries;
    FileEntryList list(kMemTempAlloc);
    if (!fileSystem->Enumerate(archiveFolder.c_str(), list, false, kEnumerateSkipFiles))
        return entries;
    for (size_t i = 0; i < list.Size(); ++i)
    {
        if (!list[i].isDirectory)
            continue;
        StoredEntry entry;
        entry.name = GetLastPathComponent(core::string(list[i].path));
        const core::string stem = RemovePathExtension(entry.name);
        entry.number = StringToUInt64(stem.c_str(), stem.size());
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const StoredEntry& a, const StoredEntry& b) { return a.number < b.number; });
    entries.erase(std::unique(entries.begin(), entries.end(), [](const StoredEntry& a, const StoredEntry& b) { return a.number == b.number; }),
                  entries.end());
    return entries;
}
}

DataDispatcher::DataDispatcher(RestClient* client) : m_Client(client), m_Now(&SecondsSinceStartup)
{
    m_Downloader.SetListener(this);
}

DataDispatcher::~DataDispatcher()
{
    m_LoadBlock.Reset();
}

bool DataDispatcher::Init(const core::string& archiveFolder, char* readBuffer, uint64_t readBufferSize, ICloudJobScheduler* scheduler)
{
    if (GetState() != 0)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_Scheduler.store(scheduler, std::memory_order_release);
    m_CurrentBlock = nullptr;
    m_LoadBlock.Reset();
    m_LoadBlock.archiveFolder = archiveFolder;
    m_OpenBlockName.clear();
    m_Client->SetDownloader(&m_Downloader);
    m_State.store(3, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const DataDispatcherConfig* config)
{
    const uint32_t state = GetState();
    if (state == 0)
        return false;
    if (state == 1)
        return true;
    m_Config = config;
    m_State.store(1, std::memory_order_release);
    if (m_CurrentBlock == nullptr)
        Schedule(&ProcessNextJob);
    return true;
}

bool DataDispatcher::Stop()
{
    if (!IsRunning())
        return false;
    m_State.store(3, std::memory_order_release);
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (GetState() == 0)
        return false;
    m_State.store(0, std::memory_order_release);
    // The scheduler stays known: a completion that tested the state before this still schedules
    // on it, and a stopped scheduler takes nothing.
    return true;
}

bool DataDispatcher::Schedule(void (*job)(void*))
{
    ICloudJobScheduler* scheduler = m_Scheduler.load(std::memory_order_acquire);
    return scheduler != nullptr && scheduler->ScheduleJob(job, this);
}

void DataDispatcher::ResetBackoff()
{
    MutexLock lock(m_BackoffLock);
    m_BackoffIndex = 0;
    if (m_BackoffSeconds != 0)
    {
        const bool hasTable = m_Config != nullptr && !m_Config->retryIntervalsSeconds.empty();
        m_BackoffSeconds = hasTable ? m_Config->retryIntervalsSeconds[0] : kDefaultRetrySeconds;
    }
}

uint32_t DataDispatcher::GetBackoffSeconds()
{
    MutexLock lock(m_BackoffLock);
    return m_BackoffSeconds;
}

void DataDispatcher::Tick()
{
    if (GetState() != 1)
        return;
    if (m_Client->NeedsPolling())
        m_Client->Poll();
    bool due = false;
    {
        MutexLock lock(m_BackoffLock);
        if (m_BackoffSeconds != 0 && int32_t(m_Now() - m_BackoffStart) >= int32_t(m_BackoffSeconds))
        {
            m_BackoffSeconds = 0;
            due = true;
        }
    }
    if (due)
        Schedule(&RetryOrExpireJob);
}

void DataDispatcher::OnBlockStarted(DataBlock& block)
{
    m_OpenBlockName = block.name;
}

void DataDispatcher::OnBlockReady(DataBlock& block)
{
    m_OpenBlockName.clear();
    if (m_Idle.load(std::memory_order_acquire))
        BeginSend(block);
}

void DataDispatcher::ProcessNextJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->ProcessNext();
}

void DataDispatcher::ProcessNext()
{
    while (m_CurrentBlock == nullptr)
    {
        DataBlock* block = IsRunning() ? FindNextStoredBlock() : nullptr;
        if (block == nullptr)
        {
            m_Idle.store(true, std::memory_order_release);
            m_ContinuousRequests = 0;
            return;
        }
        BeginSend(*block);
    }
}

bool DataDispatcher::IsExpired(uint32_t createdAt, uint32_t now) const
{
    const uint32_t maximumAge = m_Config != nullptr ? m_Config->maxBlockAgeSeconds : 0;
    return createdAt >= 1 && createdAt <= now && maximumAge != 0 && now - createdAt >= maximumAge;
}

bool DataDispatcher::VisitStoredBlock(const core::string& name, uint32_t now, bool& found)
{
    found = false;
    if (name == m_OpenBlockName)
        return false;
    if (m_UndeletedFolders.find(name) == m_UndeletedFolders.end())
    {
        uint32_t createdAt = 0;
        ParseBlockFolderName(name, &createdAt, nullptr);
        if (IsExpired(createdAt, now))
            ++m_ExpiredDropped;
        else if (!m_LoadBlock.IsMarkedDeleted(name))
        {
            m_LoadBlock.Reset();
            if (m_LoadBlock.Load(name, m_ReadBuffer, size_t(m_ReadBufferSize)))
            {
                found = true;
                return false;
            }
            m_LoadBlock.Reset();
        }
    }
    if (m_LoadBlock.DeleteFolder(name))
        m_UndeletedFolders.erase(name);
    else
        ++m_UndeletedFolders[name];
    return true;
}

DataBlock* DataDispatcher::FindNextStoredBlock()
{
    const uint32_t now = CalendarNow();
    for (int listing = 0; listing < 2; ++listing)
    {
        const std::vector<StoredEntry> entries = ListArchive(m_ArchiveFolder);
        if (entries.empty())
            return nullptr;
        for (const StoredEntry& entry : entries)
        {
            if (!IsRunning())
                return nullptr;
            bool found = false;
            if (!VisitStoredBlock(entry.name, now, found))
                return found ? &m_LoadBlock : nullptr;
        }
    }
    return nullptr;
}

bool DataDispatcher::BeginSend(DataBlock& block)
{
    if (!IsRunning())
        return false;
    m_Idle.store(false, std::memory_order_release);
    block.inUse = true;
    block.held = true;
    m_CurrentBlock = &block;
    if (SendBatch(block) != 0)
        return true;
    block.DeleteFolder(block.name);
    ClearCurrentBlock(block);
    return false;
}

void DataDispatcher::ClearCurrentBlock(DataBlock& block)
{
    block.Reset();
    m_CurrentBlock = nullptr;
    m_Idle.store(true, std::memory_order_release);
}

uint32_t DataDispatcher::ResolveFormat(const DataBlock& block) const
{
    if (block.group.empty())
        return m_Config != nullptr ? m_Config->format : 1;
    return uint32_t(StringToInt(block.group));
}

uint64_t DataDispatcher::SendBatch(DataBlock& block)
{
    for (;;)
    {
        const uint64_t records = block.GetRecordCount();
        if (records == 0)
            return 0;
        const uint32_t maximum = m_Config->maxEventsPerRequest;
        m_BatchCount = maximum != 0 && records > maximum ? maximum : records;
        const uint32_t format = ResolveFormat(block);
        const uint64_t examined = m_BatchCount;
        if (format == 3)
        {
            const size_t bar = block.group.find('|');
            const core::string url = bar != core::string::npos && bar + 1 < block.group.size() ? block.group.substr(bar + 1) : block.group;
            m_Client->SetUrl(url);
            m_Body = block.records[0]->text;
            m_InvalidCount = 0;
            m_BatchCount = 1;
        }
        else if (format == 1)
        {
            m_Client->SetUrl(m_Config->objectFormatUrl);
            m_BatchCount = BuildObjectBody(block, examined);
        }
        else
        {
            m_Client->SetUrl(m_Config->lineFormatUrl);
            m_BatchCount = BuildLineBody(block, examined);
        }
        if (m_InvalidCount == examined)
        {
            // Nothing valid among them: they go without a request.
            block.RemoveFirst(size_t(examined));
            continue;
        }
        PrepareRequest();
        ++m_ContinuousRequests;
        const uint32_t limit = m_Config->continuousRequestLimit;
        const uint32_t pause = m_Config->continuousRequestPauseSeconds;
        if (limit != 0 && m_ContinuousRequests > limit && pause != 0)
        {
            // The end of the pause sends it (Tick).
            MutexLock lock(m_BackoffLock);
            m_BackoffStart = m_Now();
            m_BackoffSeconds = pause;
            m_ContinuousRequests = 1;
            return m_BatchCount;
        }
        Send();
        return m_BatchCount;
    }
}

void DataDispatcher::MakeLineBody(const DataBlock& block, const core::string& lines)
{
    m_Body.clear();
    if (!block.header.empty())
    {
        m_Body += "{\"";
        m_Body += m_Config->commonKey;
        m_Body += "\":";
        m_Body += block.header;
        m_Body += "}\n";
    }
    m_Body += lines;
}

void DataDispatcher::MakeObjectBody(const DataBlock& block, const core::string& array)
{
    m_Body.clear();
    m_Body += "{";
    if (!block.header.empty())
    {
        m_Body += "\"";
        m_Body += m_Config->headerKey;
        m_Body += "\":";
        m_Body += block.header;
        m_Body += ",";
    }
    m_Body += "\"";
    m_Body += m_Config->eventsKey;
    m_Body += "\":";
    m_Body += array;
    m_Body += "}";
}

uint64_t DataDispatcher::BuildLineBody(const DataBlock& block, uint64_t count)
{
    m_InvalidCount = 0;
    uint64_t valid = 0;
    core::string lines;
    for (uint64_t i = 0; i < count && i < block.records.size(); ++i)
    {
        const core::string& text = block.records[size_t(i)]->text;
        if (!IsValidRecord(text))
        {
            ++m_InvalidCount;
            continue;
        }
        lines += text;
        lines += '\n';
        ++valid;
    }
    if (valid != 0)
        MakeLineBody(block, lines);
    return valid;
}

uint64_t DataDispatcher::BuildObjectBody(const DataBlock& block, uint64_t count)
{
    m_InvalidCount = 0;
    uint64_t valid = 0;
    core::string array("[");
    for (uint64_t i = 0; i < count && i < block.records.size(); ++i)
    {
        const core::string& text = block.records[size_t(i)]->text;
        if (!IsValidRecord(text))
        {
            ++m_InvalidCount;
            continue;
        }
        if (valid != 0)
            array += ',';
        array += text;
        ++valid;
    }
    array += ']';
    if (valid != 0)
        MakeObjectBody(block, array);
    return valid;
}

void DataDispatcher::PrepareRequest()
{
    m_RetryCount = 0;
    m_Client->SetHeader("Accept", "*/*");
    m_Client->SetHeader("Content-Type", "application/json");
    m_Client->SetHeader("event_count", Format("%u", uint32_t(m_BatchCount)).c_str());
    m_Client->SetBody(reinterpret_cast<const uint8_t*>(m_Body.c_str()), m_Body.size());
    uint64_t hash1 = 0;
    uint64_t hash2 = 0;
    SpookyHash128(m_Body.c_str(), m_Body.size(), &hash1, &hash2);
    m_Client->SetHeader("data_block_id", Hash128ToString(Hash128(hash1, hash2)).c_str());
    m_Client->SetHeader("expired_session_dropped", Format("%u", m_ExpiredDropped).c_str());
    m_ExpiredDropped = 0;
}

void DataDispatcher::Send()
{
    ++m_RetryCount;
    m_Client->SetHeader("data_retry_count", Format("%u", uint32_t(m_RetryCount)).c_str());
    m_Client->SetHeader("continuous_request", Format("%u", m_ContinuousRequests).c_str());
    m_Client->Post();
}

void DataDispatcher::OnRequestDone(RestDownloader& downloader)
{
    if (!IsRunning())
        return;
    const uint32_t code = m_Client->GetResponseCode();
    const bool delivered = (code >= 400 && code <= 499) || (!downloader.IsAborted() && code < 500);
    if (delivered)
    {
        {
            MutexLock lock(m_BackoffLock);
            m_BackoffSeconds = 0;
            m_BackoffIndex = 0;
        }
        Schedule(&OnSendSucceededJob);
        return;
    }
    if (m_Config == nullptr)
        return;
    MutexLock lock(m_BackoffLock);
    const dynamic_array<uint32_t>& table = m_Config->retryIntervalsSeconds;
    if (m_BackoffIndex + 1 < table.size())
        ++m_BackoffIndex;
    m_BackoffStart = m_Now();
    m_BackoffSeconds = table.empty() ? kDefaultRetrySeconds : table[size_t(m_BackoffIndex)];
}

void DataDispatcher::RetryOrExpireJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->RetryOrExpire();
}

void DataDispatcher::RetryOrExpire()
{
    if (m_CurrentBlock == nullptr || !IsRunning())
        return;
    if (!IsExpired(m_CurrentBlock->createdAt, CalendarNow()))
    {
        // The body, URL and headers of the last attempt are still set.
        Send();
        return;
    }
    ++m_ExpiredDropped;
    if (ReleaseBlock(*m_CurrentBlock, true))
        ProcessNext();
}

void DataDispatcher::OnSendSucceededJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->OnSendSucceeded();
}

void DataDispatcher::OnSendSucceeded()
{
    if (DataBlock* block = m_CurrentBlock)
    {
        block->RemoveFirst(size_t(m_BatchCount + m_InvalidCount));
        if (!IsRunning())
        {
            SaveOnStop(*block);
            return;
        }
        if (SendBatch(*block) != 0)
            return;
        if (!ReleaseBlock(*block, true))
            return;
    }
    ProcessNext();
}

bool DataDispatcher::ReleaseBlock(DataBlock& block, bool reportFailure)
{
    if (!block.DeleteFolder(block.name) && reportFailure)
    {
        block.MarkDeleted(block.name);
        // A block whose error report could not go is done with.
        return !SendDeleteError(block);
    }
    ClearCurrentBlock(block);
    return true;
}

void DataDispatcher::SaveOnStop(DataBlock& block)
{
    if (block.eventsDirty)
    {
        if (block.records.empty())
            block.DeleteFolder(block.name);
        else
            block.SaveEvents();
    }
    ClearCurrentBlock(block);
}

bool DataDispatcher::SendDeleteError(DataBlock& block)
{
    const uint32_t format = ResolveFormat(block);
    m_UndeletedFolders[block.name] = 1;
    m_InvalidCount = 0;
    if (format == 3)
    {
        // A block of records with their own URLs has no endpoint for the report.
        ClearCurrentBlock(block);
        return false;
    }
    DataErrorEvent event;
    event.m_Path = m_ArchiveFolder;
    event.m_Folder = block.name;
    event.m_Files[0].name = "e";
    event.m_Files[0].result = block.deleteDiagnostics.eventsResult;
    event.m_Files[0].locked = block.deleteDiagnostics.eventsLocked;
    event.m_Files[1].name = "s";
    event.m_Files[1].result = block.deleteDiagnostics.headerResult;
    event.m_Files[1].locked = block.deleteDiagnostics.headerLocked;
    core::string text;
    CloudServiceEvent::ToJsonText(event, text, 0, nullptr);
    if (format == 1)
    {
        m_Client->SetUrl(m_Config->objectFormatUrl);
        MakeObjectBody(block, Format("[%s]", text.c_str()));
    }
    else
    {
        m_Client->SetUrl(m_Config->lineFormatUrl);
        MakeLineBody(block, text);
    }
    m_BatchCount = 1;
    ClearCurrentBlock(block);
    PrepareRequest();
    Send();
    return true;
}
}
}
