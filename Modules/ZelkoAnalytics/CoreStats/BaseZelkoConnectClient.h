#pragma once
// The analytics client's base: its states and the configuration cycle a start runs; the threads
// each step runs on are named on the class.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Modules/CloudWebServices/CloudServiceHandler.h"
#include "Modules/CloudWebServices/DataDispatcher.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoSnapshot.h"
#include "Modules/ZelkoAnalytics/CoreStats/SessionHeader.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfigListener.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

class ConfigurationHandler;

namespace ZelkoEngine
{
namespace CloudWebService
{
class CloudServiceEvent;
struct DataRecord;
}
namespace Analytics
{
class PersistentValues;
}
}

enum ConnectClientState : uint32_t
{
    kConnectClientNone = 0,
    kConnectClientReady = 1,
    kConnectClientStarted = 2,
    kConnectClientRunning = 3,
    kConnectClientPaused = 4,
    kConnectClientStopped = 5,
};

// The analytics client's state machine and configuration cycle. The state moves only through
// RequestState, on the main thread; it is atomic because the cloud job thread reads it. A start
// reads the stored configuration on the handler's job thread, builds the configuration request
// on the main thread, sends it (the download itself is queued on the main thread, which owns the
// handler's download queue), reads the stored file again once the download ended and takes the
// values over on the main thread, which enters Running. Events queued before Running wait in a
// pending list (under their own lock) and go to the handler in order on entering Running, or are
// dropped when the "connect" section is disabled. The cycle's download outcome (fromServer, the
// response code, whether the request was sent) is kept under the client lock, because the job
// thread and the main thread both write it. Reference-counted (atomically, 1 at construction):
// work handed to another thread holds a reference, and the release that reaches 0 shuts the
// client down and frees it (label CloudService).
class BaseZelkoConnectClient : public ICloudServiceHandlerListener
{
public:
    BaseZelkoConnectClient();
    ~BaseZelkoConnectClient() override;
    BaseZelkoConnectClient(const BaseZelkoConnectClient&) = delete;
    BaseZelkoConnectClient& operator=(const BaseZelkoConnectClient&) = delete;

    // Keeps the identity (the folder is "local.<product GUID>" without a cloud project identifier)
    // and asks for Ready. Returns true.
    bool Initialize(const core::string& projectId, const core::string& productGuidText, uint32_t initFlags);
    // True when an entry operation ran; false when refused or while another change runs.
    bool RequestState(ConnectClientState requested);
    // The transition table: false when refused, else the state to enter in target.
    static bool CanTransition(ConnectClientState current, ConnectClientState requested, bool connectEnabled,
                              bool configurationReady, bool sessionChanged, ConnectClientState& target);
    ConnectClientState GetState() const { return ConnectClientState(m_State.load(std::memory_order_acquire)); }

    // False in None, without a handler or during a state change; otherwise stops and lets the
    // handler go.
    virtual bool Shutdown();
    // Hands the record to the handler when immediate or Running, else keeps it pending; takes the
    // caller's reference.
    virtual bool PostRecord(ZelkoEngine::CloudWebService::DataRecord* record, bool immediate);
    virtual bool QueueEvent(ZelkoEngine::CloudWebService::CloudServiceEvent& event, bool immediate);
    void QueueImmediateEvent(ZelkoEngine::CloudWebService::CloudServiceEvent& event) { QueueEvent(event, true); }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();

    void OnDownloadFinished(const core::string& relativePath, const core::string& etag, uint8_t changed, uint32_t responseCode) override;
    void OnFileRead(const core::string& relativePath, const core::string& text, bool result) override;

    // The running report's clock: now in whole seconds since start-up.
    void UpdateHeartbeat(uint32_t now);
    uint32_t GetHeartbeatInterval() const { return m_HeartbeatInterval; }

    ZelkoEngine::Analytics::ConnectConfig GetConnectConfig() const { return m_ConnectConfig.GetConfig(); }
    ConfigurationHandler* GetConfigurationHandler() const { return m_ConfigurationHandler; }
    CloudServiceHandler* GetHandler() const { return m_Handler; }
    const ZelkoEngine::Analytics::SessionHeader& GetHeader() const { return m_Header; }
    const core::string& GetServiceFolderId() const { return m_ServiceFolderId; }
    size_t GetPendingCount() const;
    bool IsConfigurationReady() const { return m_ConfigurationReady; }
    uint32_t GetEventsVersion() const { return m_EventsVersion; }
    // The download outcome of the cycle under way, read under the client lock.
    void GetDownloadOutcome(bool& fromServer, int32_t& responseCode, bool& requestSent) const;
    // The configuration request's address and headers as the job thread worked them out, read
    // under the client lock; empty before.
    void GetConfigRequest(core::string& url, CloudServiceHeaders& headers) const;

    // Wall-clock milliseconds at the first call plus the start-up clock's advance since.
    static uint64_t GetEventTimestamp();

protected:
    virtual CloudServiceHandler* CreateServiceHandler() { return nullptr; }
    virtual bool IsServiceEnabled() const { return false; }
    virtual void OnEnterReady();
    virtual void OnEnterStarted();
    virtual void OnEnterRunning();
    virtual void SendRunningAndSaveValues();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped();
    virtual void SendAppRunning() {}

    void StoreState(ConnectClientState state);
    void ApplyConfiguration();
    void SaveValues();
    void SetSessionChanged(bool changed) { m_SessionChanged = changed; }
    bool IsSessionChanged() const { return m_SessionChanged; }

    uint32_t m_EventsVersion = 1;
    const char* m_ServiceName = "analytics";
    core::string m_ServiceFolderId;
    core::string m_CloudProjectId;
    core::string m_ProductGuidText;
    bool m_HeartbeatEnabled = false;
    bool m_FileStorage = false;
    core::string m_TestConfigUrl;
    core::string m_TestEventUrl;
    core::string m_TestSecondEventUrl;
    ZelkoEngine::CloudWebService::DataDispatcherConfig m_DispatcherConfig;
    // Changed on the main thread under m_ClientLock, through SetHandler; the job thread reads it
    // under the lock, the main thread without.
    CloudServiceHandler* m_Handler = nullptr;
    uint32_t m_HandlerInitFlags = 0;
    ZelkoEngine::Analytics::DeviceInfoSnapshot m_DeviceSnapshot;
    ZelkoEngine::Analytics::SessionHeader m_Header;
    ZelkoEngine::Analytics::PersistentValues* m_PersistentValues = nullptr;
    // Guards the configuration records and the cycle's download outcome.
    mutable Mutex m_ClientLock;
    ConfigurationHandler* m_ConfigurationHandler;
    ConnectConfigListener m_ConnectConfig;

private:
    static void ReadStoredConfiguration(BaseZelkoConnectClient& client);
    static void BuildConfigRequestJob(void* self);
    static void SendConfigRequestJob(void* self);
    static void StartDownloadJob(void* self);
    static void ApplyConfigurationJob(void* self);
    static void QueueEventThunk(void* self, ZelkoEngine::CloudWebService::CloudServiceEvent& event, bool immediate);
    void LoadValuesFromText(const core::string& text);
    void SetHandler(CloudServiceHandler* handler);

    std::atomic<uint32_t> m_State{kConnectClientNone};
    std::atomic<uint32_t> m_RefCount{1};
    // Under m_ClientLock.
    int32_t m_LastResponseCode = -1;
    bool m_FromServer = false;
    bool m_ConfigRequestSent = false;
    core::string m_ConfigUrl;
    CloudServiceHeaders m_ConfigHeaders;

    bool m_ValuesLoaded = false;
    // The first stored read found no values file to read: the preferences are read on the main
    // thread before the request is built.
    bool m_ValuesFromPreferences = false;
    uint32_t m_HeartbeatLast = 0;
    uint32_t m_HeartbeatIndex = 0;
    uint32_t m_HeartbeatInterval = 3600;
    bool m_SessionChanged = false;
    bool m_ConfigurationReady = false;
    bool m_ConnectEnabled = true;
    bool m_Busy = false;
    core::string m_ConfigRequestBody;
    mutable Mutex m_PendingLock;
    std::vector<ZelkoEngine::CloudWebService::DataRecord*> m_Pending;
};
