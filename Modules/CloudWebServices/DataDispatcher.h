#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include "Modules/CloudWebServices/DataBlock.h"
#include "Modules/CloudWebServices/IDataProducerListener.h"
#include "Modules/CloudWebServices/RestDownloader.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;
class RestClient;

// How a service takes its records: the body format of blocks without a group (1 a JSON object,
// 3 one record to the URL of its group, anything else lines), the records per request (0: all),
// the oldest block sent (0: any), the requests in a row before a pause and its length, the member
// names of the bodies, the two URLs and the waits after failed requests.
struct DataDispatcherConfig
{
    uint32_t format = 1;
    uint32_t maxEventsPerRequest = 1;
    uint32_t maxBlockAgeSeconds = 2592000;
    uint32_t continuousRequestLimit = 20;
    uint32_t continuousRequestPauseSeconds = 60;
    core::string headerKey{"header"};
    core::string commonKey{"common"};
    core::string eventsKey{"events"};
    core::string objectFormatUrl;
    core::string lineFormatUrl;
    dynamic_array<uint32_t> retryIntervalsSeconds{kMemDynamicArray};
};

// Sends a service's event blocks as POSTs through its REST client, a few records a request,
// removes what the service accepted (any status below 500 that completed, and 400 to 499), retries
// the rest after the waits of its table, deletes empty blocks' folders and then takes the oldest
// block left in the archive folder. States: 0 shut down, 3 initialized, 1 running.
// Threads: its jobs run on the handler's single cloud worker, one at a time, and alone use the
// client and the blocks; OnRequestDone comes from the web request's threads; Tick and ResetBackoff
// run on the main thread. The state is atomic; the three back-off fields are read and written
// together under one lock. Nothing is logged.
class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    typedef uint32_t (*SecondsSource)();

    explicit DataDispatcher(RestClient* client);
    ~DataDispatcher() override;

    void OnBlockStarted(DataBlock& block) override;
    void OnBlockReady(DataBlock& block) override;
    void OnRequestDone(RestDownloader& downloader) override;

    bool Init(const core::string& archiveFolder, char* readBuffer, uint64_t readBufferSize, ICloudJobScheduler* scheduler);
    bool Start(const DataDispatcherConfig* config);
    bool Stop();
    bool Shutdown();
    void ResetBackoff();
    void Tick();
    // The job that sends the next stored block, or makes the dispatcher idle.
    static void ProcessNextJob(void* dispatcher);

    uint32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    // The wait now running, 0 when none.
    uint32_t GetBackoffSeconds();
    const std::map<core::string, uint32_t>& GetUndeletedFolders() const { return m_UndeletedFolders; }
    // The clock of the waits, whole seconds since start-up (tests give their own).
    void SetTimeSource(SecondsSource source) { m_Now = source; }

private:
    bool IsRunning() const
    {
        const uint32_t state = GetState();
        return state == 1 || state == 2;
    }
    bool Schedule(void (*job)(void*));
    void ProcessNext();
    DataBlock* FindNextStoredBlock();
    bool VisitStoredBlock(const core::string& name, uint32_t now, bool& found);
    bool BeginSend(DataBlock& block);
    uint64_t SendBatch(DataBlock& block);
    uint32_t ResolveFormat(const DataBlock& block) const;
    // Puts the valid texts among the first count records into the body; invalid ones only count.
    uint64_t BuildLineBody(const DataBlock& block, uint64_t count);
    uint64_t BuildObjectBody(const DataBlock& block, uint64_t count);
    void MakeLineBody(const DataBlock& block, const core::string& lines);
    void MakeObjectBody(const DataBlock& block, const core::string& array);
    void PrepareRequest();
    void Send();
    bool IsExpired(uint32_t createdAt, uint32_t now) const;
    bool ReleaseBlock(DataBlock& block, bool reportFailure);
    void SaveOnStop(DataBlock& block);
    bool SendDeleteError(DataBlock& block);
    void ClearCurrentBlock(DataBlock& block);
    static void RetryOrExpireJob(void* dispatcher);
    static void OnSendSucceededJob(void* dispatcher);
    void RetryOrExpire();
    void OnSendSucceeded();

    std::atomic<uint32_t> m_State{0};
    const DataDispatcherConfig* m_Config = nullptr;
    core::string m_ArchiveFolder;
    std::atomic<ICloudJobScheduler*> m_Scheduler{nullptr};
    core::string m_OpenBlockName;
    std::atomic<bool> m_Idle{true};
    char* m_ReadBuffer = nullptr;
    uint64_t m_ReadBufferSize = 0;
    uint64_t m_BatchCount = 0;
    uint64_t m_InvalidCount = 0;
    uint64_t m_RetryCount = 0;
    // The wait, under m_BackoffLock.
    uint64_t m_BackoffIndex = 0;
    uint32_t m_BackoffStart = 0;
    uint32_t m_BackoffSeconds = 0;
    Mutex m_BackoffLock;
    uint32_t m_ContinuousRequests = 0;
    uint32_t m_ExpiredDropped = 0;
    RestClient* m_Client;
    RestDownloader m_Downloader;
    core::string m_Body;
    DataBlock* m_CurrentBlock = nullptr;
    DataBlock m_LoadBlock;
    std::map<core::string, uint32_t> m_UndeletedFolders;
    SecondsSource m_Now;
};
}
}
