#pragma once
// The home of one cloud client (its folder, worker, REST client and download queue), the kinds of
// client and what a client hears back; the threads are named on each type.
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>
#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Modules/CloudWebServices/DataDispatcher.h"
#include "Modules/CloudWebServices/DataProducer.h"
#include "Modules/CloudWebServices/WebRequestRestClient.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
struct DataRecord;
class WebFileDownloader;
}
}

enum CloudServiceType : uint32_t
{
    kCloudServiceUnknownType = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
};

// What a cloud client hears from its handler: a queued download ended (main thread) and an
// asynchronous read ended (the handler's worker).
class ICloudServiceHandlerListener
{
public:
    virtual void OnDownloadFinished(const core::string& relativePath, const core::string& etag, uint8_t changed, uint32_t responseCode) = 0;
    virtual void OnFileRead(const core::string& relativePath, const core::string& text, bool result) = 0;
    virtual ~ICloudServiceHandlerListener() {}
};

typedef std::vector<std::pair<core::string, core::string> > CloudServiceHeaders;

// The home of one cloud client: a folder "<data path>/Zelko/<id>/<name>" with "ArchivedEvents",
// one worker thread for its event producer, dispatcher and asynchronous reads, a REST client for
// the dispatcher, a queue of conditional file downloads run one at a time, and plain file reads
// and writes under its folder. Created by the manager (reference count 1, the manager's); the last
// Release shuts it down (stopping the worker and waiting for every completion of its requests)
// before the memory goes. Main thread, except the jobs and notifications named in its parts.
class CloudServiceHandler
{
public:
    explicit CloudServiceHandler(CloudServiceType type);
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;
    ~CloudServiceHandler();

    // False when started, or when the identifier could lead out of the service folder (empty,
    // holding '/' or '\\', or "." or ".."): then no folder is made or deleted. Flags bit 1 deletes
    // the service folder first, bit 0 its archive folder.
    bool Initialize(const core::string& serviceFolderId, uint32_t flags);
    bool Shutdown();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
    // Main thread. Once it returns, the former listener hears nothing more: an asynchronous
    // read's notification on the worker runs under the same lock.
    void SetListener(ICloudServiceHandlerListener* listener);

    bool StartEventSession(const core::string& sessionHeader, uint32_t maxRecordsPerBlock, uint32_t flushIntervalSeconds);
    bool PauseEventSession(bool flushNow) { return m_Producer.Pause(flushNow); }
    bool StopEventSession() { return m_Producer.Stop(); }
    // The caller keeps its own reference and releases it afterwards.
    bool QueueRecord(ZelkoEngine::CloudWebService::DataRecord* record) { return m_Producer.AddRecord(record); }
    bool ConfigureDispatcher(const ZelkoEngine::CloudWebService::DataDispatcherConfig& config, const CloudServiceHeaders& headers);
    bool StopDispatcher() { return m_Dispatcher.Stop(); }
    void ResetDispatchBackoff() { m_Dispatcher.ResetBackoff(); }
    bool FlushAll();
    bool DownloadFile(const core::string& relativePath, const core::string& url, const CloudServiceHeaders& headers, const core::string& requestBody);
    bool WriteFile(const core::string& relativePath, const void* data, uint64_t size);
    bool WriteFile(const core::string& relativePath, const core::string& data) { return WriteFile(relativePath, data.c_str(), data.size()); }
    // False for a missing, unreadable or empty file.
    bool ReadFile(const core::string& relativePath, core::string& out);
    bool ReadFileAsync(const core::string& relativePath);
    // The per-frame work; true when the handler leaves the update list.
    bool Update();

    CloudServiceType GetType() const { return m_Type; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    bool IsStarted() const { return m_Started.load(std::memory_order_acquire); }
    int32_t GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }
    size_t GetQueuedDownloadCount() const { return m_Downloads.size(); }
    ZelkoEngine::CloudWebService::DataProducer& GetProducer() { return m_Producer; }
    ZelkoEngine::CloudWebService::DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    ZelkoEngine::CloudWebService::CloudJobScheduler& GetScheduler() { return m_Scheduler; }

    // Whether a service folder identifier stays one folder name.
    static bool IsSafeFolderId(const core::string& serviceFolderId);

private:
    struct ReadJob;
    static void ReadFileJob(void* job);
    void InitializePaths(uint32_t flags);
    void UpdateDownloads();
    void StartDownload(ZelkoEngine::CloudWebService::WebFileDownloader& downloader);

    CloudServiceType m_Type;
    core::string m_ServiceFolderId;
    core::string m_Name;
    core::string m_ServiceFolder;
    core::string m_ArchiveFolder;
    ZelkoEngine::CloudWebService::DataDispatcherConfig m_DispatcherConfig;
    ZelkoEngine::CloudWebService::CloudJobScheduler m_Scheduler;
    ZelkoEngine::CloudWebService::DataProducer m_Producer;
    ZelkoEngine::CloudWebService::WebRequestRestClient m_DispatchClient;
    ZelkoEngine::CloudWebService::DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    std::atomic<bool> m_Started{false};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<ZelkoEngine::CloudWebService::WebFileDownloader*> m_Downloads;
    Mutex m_ListenerLock;
    ICloudServiceHandlerListener* m_Listener = nullptr;
};

// The name of a service type ("UnknownType", "Analytics", "Editor"); "UnknownType" for others.
const char* GetCloudServiceTypeName(uint32_t type);
