#include "Modules/CloudWebServices/CloudServiceHandler.h"
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/CloudWebServices/WebFileDownloader.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
const size_t kReadBufferSize = 2048;
const char* const kServiceTypeNames[] = {"UnknownType", "Analytics", "Editor"};
}

const char* GetCloudServiceTypeName(uint32_t type)
{
    return type < 3 ? kServiceTypeNames[type] : kServiceTypeNames[0];
}

struct CloudServiceHandler::ReadJob
{
    core::string relativePath;
    CloudServiceHandler* handler;
    std::atomic<int32_t> refCount{1};
};

CloudServiceHandler::CloudServiceHandler(CloudServiceType type)
    : m_Type(type), m_Name(GetCloudServiceTypeName(type)), m_Dispatcher(&m_DispatchClient)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    Shutdown();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveHandler(*this);
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    CloudServiceHandler* self = this;
    ZELKO_DELETE(self, kMemCloudService);
}

bool CloudServiceHandler::IsSafeFolderId(const core::string& serviceFolderId)
{
    if (serviceFolderId.empty() || serviceFolderId == core::string(".") || serviceFolderId == core::string(".."))
        return false;
    return serviceFolderId.find('/') == core::string::npos && serviceFolderId.find('\\') == core::string::npos;
}

void CloudServiceHandler::InitializePaths(uint32_t flags)
{
    core::string root = GetPersistentDataPathApplicationSpecific();
    if (root.empty())
        root = GetTemporaryCachePathApplicationSpecific();
    m_ServiceFolder = Format("%s%c%s%c%s%c%s", root.c_str(), '/', "Zelko", '/', m_ServiceFolderId.c_str(), '/', m_Name.c_str());
    if ((flags & 2) != 0 && PathExists(m_ServiceFolder))
        DeletePath(m_ServiceFolder.c_str(), true);
    m_ArchiveFolder = AppendPathName(m_ServiceFolder, "ArchivedEvents");
    if ((flags & 1) != 0 && PathExists(m_ArchiveFolder))
        DeletePath(m_ArchiveFolder.c_str(), true);
    if (!PathExists(m_ArchiveFolder))
        CreateDirectoryRecursive(m_ArchiveFolder);
}

bool CloudServiceHandler::Initialize(const core::string& serviceFolderId, uint32_t flags)
{
    if (IsStarted() || !IsSafeFolderId(serviceFolderId))
        return false;
    m_ServiceFolderId = serviceFolderId;
    InitializePaths(flags);
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(ZELKO_MALLOC_ALIGNED(kMemCloudService, kReadBufferSize, 16));
    m_Producer.Init(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Init(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler);
    m_Producer.SetListener(&m_Dispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->AddToUpdateList(*this);
    m_Started.store(true, std::memory_order_release);
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!IsStarted())
        return false;
    m_Started.store(false, std::memory_order_release);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveFromUpdateList(*this);
    m_Producer.Shutdown();
    m_Dispatcher.Shutdown();
    // Waits for the worker: no job of this handler runs after it.
    m_Scheduler.Stop();
    // Aborts the dispatcher's request and waits until no completion of it is running: the
    // dispatcher and its client may go after this.
    m_DispatchClient.Abort();
    ZELKO_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    for (WebFileDownloader* downloader : m_Downloads)
    {
        downloader->GetClient().Abort();
        ZELKO_DELETE(downloader, kMemCloudService);
    }
    m_Downloads.clear();
    return true;
}

bool CloudServiceHandler::StartEventSession(const core::string& sessionHeader, uint32_t maxRecordsPerBlock, uint32_t flushIntervalSeconds)
{
    return m_Producer.Start(sessionHeader, int32_t(maxRecordsPerBlock), int32_t(flushIntervalSeconds));
}

bool CloudServiceHandler::ConfigureDispatcher(const DataDispatcherConfig& config, const CloudServiceHeaders& headers)
{
    m_DispatcherConfig.format = config.format;
    m_DispatcherConfig.maxEventsPerRequest = config.maxEventsPerRequest;
    m_DispatcherConfig.maxBlockAgeSeconds = config.maxBlockAgeSeconds;
    m_DispatcherConfig.continuousRequestLimit = config.continuousRequestLimit;
    m_DispatcherConfig.continuousRequestPauseSeconds = config.continuousRequestPauseSeconds;
    m_DispatcherConfig.headerKey = config.headerKey;
    m_DispatcherConfig.commonKey = config.commonKey;
    m_DispatcherConfig.eventsKey = config.eventsKey;
    m_DispatcherConfig.objectFormatUrl = config.objectFormatUrl;
    m_DispatcherConfig.lineFormatUrl = config.lineFormatUrl;
    m_DispatcherConfig.retryIntervalsSeconds.assign(config.retryIntervalsSeconds.begin(), config.retryIntervalsSeconds.end());
    for (const auto& header : headers)
        m_DispatchClient.SetHeader(header.first.c_str(), header.second.c_str());
    return m_Dispatcher.Start(&m_DispatcherConfig);
}

bool CloudServiceHandler::FlushAll()
{
    if (!IsStarted())
        return false;
    if (m_Dispatcher.GetState() != 0)
        m_Scheduler.ScheduleJob(&DataDispatcher::ProcessNextJob, &m_Dispatcher);
    if (m_Producer.GetState() != 0)
        m_Scheduler.ScheduleJob(&DataProducer::FlushCurrentBlockJob, &m_Producer);
    return true;
}

bool CloudServiceHandler::DownloadFile(const core::string& relativePath, const core::string& url, const CloudServiceHeaders& headers,
                                       const core::string& requestBody)
{
    if (!IsStarted())
        return false;
    WebFileDownloader* downloader = ZELKO_NEW(WebFileDownloader, kMemCloudService)();
    WebRequestRestClient& client = downloader->GetClient();
    client.SetUrl(url);
    client.SetDownloader(downloader);
    downloader->m_RelativePath = relativePath;
    if (!downloader->RestFileDownloader::SetFile(AppendPathName(m_ServiceFolder, relativePath)))
    {
        ZELKO_DELETE(downloader, kMemCloudService);
        return false;
    }
    for (const auto& header : headers)
        client.SetHeader(header.first.c_str(), header.second.c_str());
    downloader->m_Body = requestBody;
    m_Downloads.push_back(downloader);
    if (m_Downloads.size() == 1)
        StartDownload(*downloader);
    return true;
}

void CloudServiceHandler::StartDownload(WebFileDownloader& downloader)
{
    WebRequestRestClient& client = downloader.GetClient();
    if (downloader.m_Body.empty())
    {
        client.Get();
        return;
    }
    client.SetBody(reinterpret_cast<const uint8_t*>(downloader.m_Body.c_str()), downloader.m_Body.size());
    client.Post();
}

void CloudServiceHandler::UpdateDownloads()
{
    if (m_Downloads.empty())
        return;
    WebFileDownloader* downloader = m_Downloads.front();
    WebRequestRestClient& client = downloader->GetClient();
    if (client.NeedsPolling())
        client.Poll();
    if (!client.IsDone())
        return;
    downloader->m_Changed = true;
    if (const core::string* etag = client.GetResponseHeader("ETag"))
    {
        downloader->m_Etag = *etag;
        const core::string* match = client.GetRequestHeader("If-None-Match");
        if (match != nullptr)
            downloader->m_Changed = !(*match == *etag);
    }
    if (m_Listener != nullptr)
        m_Listener->OnDownloadFinished(downloader->m_RelativePath, downloader->m_Etag, downloader->m_Changed ? 1 : 0,
                                       client.GetResponseCode());
    m_Downloads.erase(m_Downloads.begin());
    ZELKO_DELETE(downloader, kMemCloudService);
    if (!m_Downloads.empty())
        StartDownload(*m_Downloads.front());
}

bool CloudServiceHandler::WriteFile(const core::string& relativePath, const void* data, uint64_t size)
{
    if (!IsStarted())
        return false;
    const core::string path = AppendPathName(m_ServiceFolder, relativePath);
    // Makes the parent folders; the content then replaces the old one in one step.
    RestFileDownloader target;
    if (!target.SetFile(path))
        return false;
    SetFileExcludedFromBackup(path);
    return WriteFileReplacing(path, data, size);
}

bool CloudServiceHandler::ReadFile(const core::string& relativePath, core::string& out)
{
    if (!IsStarted())
        return false;
    File file;
    if (!file.Open(AppendPathName(m_ServiceFolder, relativePath), kFileAccessRead))
        return false;
    const uint64_t length = file.GetFileLength();
    if (length == 0)
    {
        file.Close();
        return false;
    }
    out.resize(size_t(length));
    const bool read = file.Read(0, &out[0], length) == length;
    file.Close();
    return read;
}

bool CloudServiceHandler::ReadFileAsync(const core::string& relativePath)
{
    if (!IsStarted())
        return false;
    ReadJob* job = ZELKO_NEW(ReadJob, kMemCloudService)();
    job->relativePath = relativePath;
    job->handler = this;
    if (!m_Scheduler.ScheduleJob(&ReadFileJob, job))
    {
        ZELKO_DELETE(job, kMemCloudService);
        return false;
    }
    return true;
}

void CloudServiceHandler::SetListener(ICloudServiceHandlerListener* listener)
{
    MutexLock lock(m_ListenerLock);
    m_Listener = listener;
}

void CloudServiceHandler::ReadFileJob(void* data)
{
    ReadJob* job = static_cast<ReadJob*>(data);
    CloudServiceHandler* handler = job->handler;
    if (handler->IsStarted())
    {
        core::string text;
        const bool result = handler->ReadFile(job->relativePath, text);
        MutexLock lock(handler->m_ListenerLock);
        if (handler->m_Listener != nullptr)
            handler->m_Listener->OnFileRead(job->relativePath, text, result);
    }
    if (job->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZELKO_DELETE(job, kMemCloudService);
}

bool CloudServiceHandler::Update()
{
    if (!IsStarted() || m_Type == kCloudServiceEditor)
        return true;
    UpdateDownloads();
    m_Producer.CheckFlushTimer();
    m_Dispatcher.Tick();
    return false;
}
