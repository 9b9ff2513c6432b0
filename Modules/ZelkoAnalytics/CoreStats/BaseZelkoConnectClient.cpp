#include "Modules/ZelkoAnalytics/CoreStats/BaseZelkoConnectClient.h"
#include <sys/time.h>
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using ZelkoEngine::Analytics::ConnectConfig;
using ZelkoEngine::CloudWebService::CloudServiceEvent;
using ZelkoEngine::CloudWebService::DataRecord;

namespace
{
const char* const kValuesPreferencesKey = "zelko.analytics_values";
const char* const kValuesFile = "values";
const char* const kConfigFile = "config";

uint32_t NextHeartbeatInterval(const dynamic_array<int32_t>& intervals, uint32_t index)
{
    if (intervals.empty())
        return 3600;
    return uint32_t(intervals[index < intervals.size() ? index : intervals.size() - 1]);
}

// A main-thread callback that holds a reference to the client until it ran.
void ScheduleOnMainThread(BaseZelkoConnectClient& client, JobFunc function)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        return;
    client.Retain();
    queue->ScheduleMainThreadJob(function, &client);
}
}

BaseZelkoConnectClient::BaseZelkoConnectClient()
    : m_ConfigurationHandler(ConfigurationHandler::Create()), m_ConnectConfig(m_ClientLock)
{
}

BaseZelkoConnectClient::~BaseZelkoConnectClient()
{
    {
        MutexLock lock(m_PendingLock);
        for (DataRecord* record : m_Pending)
            record->Release();
        m_Pending.clear();
    }
    m_ConnectConfig.Unregister(m_ConfigurationHandler);
    if (m_Handler != nullptr)
    {
        m_Handler->SetListener(nullptr);
        m_Handler->Release();
        SetHandler(nullptr);
    }
    m_ConfigurationHandler->Release();
}

void BaseZelkoConnectClient::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    BaseZelkoConnectClient* self = this;
    ZELKO_DELETE(self, kMemCloudService);
}

bool BaseZelkoConnectClient::Initialize(const core::string& projectId, const core::string& productGuidText, uint32_t initFlags)
{
    m_ServiceFolderId = projectId.empty() ? Format("local.%s", productGuidText.c_str()) : projectId;
    m_CloudProjectId = projectId;
    m_ProductGuidText = productGuidText;
    m_HandlerInitFlags = initFlags;
    RequestState(kConnectClientReady);
    return true;
}

bool BaseZelkoConnectClient::CanTransition(ConnectClientState current, ConnectClientState requested, bool connectEnabled,
                                           bool configurationReady, bool sessionChanged, ConnectClientState& target)
{
    if (requested == current)
        return false;
    target = requested;
    switch (current)
    {
        case kConnectClientNone:
        case kConnectClientStopped:
            return requested == kConnectClientReady;
        case kConnectClientReady:
            if (requested == kConnectClientPaused)
                return false;
            if (requested == kConnectClientRunning)
                target = kConnectClientStarted;
            return requested != kConnectClientNone;
        case kConnectClientStarted:
            if (requested == kConnectClientRunning && !connectEnabled)
                target = kConnectClientPaused;
            return requested != kConnectClientNone;
        case kConnectClientRunning:
            return requested != kConnectClientNone;
        case kConnectClientPaused:
            if (requested == kConnectClientRunning && !(configurationReady && !sessionChanged))
                target = kConnectClientStarted;
            return requested != kConnectClientNone;
    }
    return false;
}

bool BaseZelkoConnectClient::RequestState(ConnectClientState requested)
{
    if (m_Busy)
        return false;
    m_Busy = true;
    ConnectClientState target = requested;
    const bool allowed = CanTransition(GetState(), requested, m_ConnectEnabled, m_ConfigurationReady, m_SessionChanged, target);
    if (allowed)
    {
        switch (target)
        {
            case kConnectClientReady: OnEnterReady(); break;
            case kConnectClientStarted: OnEnterStarted(); break;
            case kConnectClientRunning: OnEnterRunning(); break;
            case kConnectClientPaused: OnEnterPaused(); break;
            case kConnectClientStopped: OnEnterStopped(); break;
            case kConnectClientNone: break;
        }
    }
    m_Busy = false;
    return allowed;
}

void BaseZelkoConnectClient::StoreState(ConnectClientState state)
{
    uint32_t expected = m_State.load(std::memory_order_acquire);
    while (!m_State.compare_exchange_weak(expected, uint32_t(state), std::memory_order_acq_rel))
    {
    }
}

void BaseZelkoConnectClient::OnEnterReady()
{
    StoreState(kConnectClientReady);
    m_ConfigurationReady = false;
    m_Header.m_AppId = m_ServiceFolderId;
    m_Header.m_SdkVersion = Format("u%s", ZelkoEngine::Analytics::DeviceInfo::GetEngineVersion());
    m_Header.m_Platform = "dEviruVuzido";
    m_Header.m_PlatformId = 8;
    m_Header.m_LocalProjectId = m_ProductGuidText;
    m_Header.m_DebugDevice = ZelkoEngine::Analytics::DeviceInfo::IsDebugBuild();
    m_Header.m_UserId = ZelkoConnectService::GetCloudUserId();
    m_Header.m_ServiceDisabled = !IsServiceEnabled();
    m_FileStorage = !GetPersistentDataPathApplicationSpecific().empty();
    if (m_Handler == nullptr)
    {
        SetHandler(CreateServiceHandler());
        if (m_Handler != nullptr)
            m_Handler->Retain();
    }
    m_ConnectConfig.Register(m_ConfigurationHandler);
    if (m_Handler != nullptr)
    {
        m_Handler->Initialize(m_ServiceFolderId, m_HandlerInitFlags);
        m_Handler->SetListener(this);
    }
}

void BaseZelkoConnectClient::OnEnterStarted()
{
    const ConnectClientState old = GetState();
    StoreState(kConnectClientStarted);
    if (old == kConnectClientPaused && !m_ConfigurationReady)
        return;
    m_ConfigurationReady = false;
    {
        MutexLock lock(m_ClientLock);
        m_ConfigRequestSent = false;
        m_FromServer = false;
        m_LastResponseCode = -1;
    }
    m_ConfigurationHandler->ResetContentHash();
    ReadStoredConfiguration(*this);
}

void BaseZelkoConnectClient::ReadStoredConfiguration(BaseZelkoConnectClient& client)
{
    if (client.m_Handler != nullptr)
        client.m_Handler->ReadFileAsync(core::string(kConfigFile));
}

void BaseZelkoConnectClient::OnFileRead(const core::string&, const core::string& text, bool result)
{
    if (GetState() == kConnectClientStopped)
        return;
    bool fromServer = false;
    int32_t responseCode = -1;
    {
        MutexLock lock(m_ClientLock);
        fromServer = m_FromServer;
        responseCode = m_LastResponseCode;
    }
    m_ConfigurationHandler->DispatchConfiguration(text, fromServer, result, responseCode);
    if (!m_ValuesLoaded)
    {
        m_ValuesLoaded = true;
        // The values file may be read here; the preferences belong to the main thread, which reads
        // them before it builds the request.
        core::string values;
        CloudServiceHandler* handler = nullptr;
        {
            MutexLock lock(m_ClientLock);
            handler = m_Handler;
        }
        if (m_FileStorage && handler != nullptr && handler->ReadFile(core::string(kValuesFile), values))
            LoadValuesFromText(values);
        else if (!m_FileStorage)
            m_ValuesFromPreferences = true;
    }
    bool sendRequest = false;
    {
        MutexLock lock(m_ClientLock);
        sendRequest = !m_ConfigRequestSent;
        m_ConfigRequestSent = true;
    }
    if (sendRequest)
        ScheduleOnMainThread(*this, &BuildConfigRequestJob);
    else if (GetState() == kConnectClientStarted)
        ScheduleOnMainThread(*this, &ApplyConfigurationJob);
}

void BaseZelkoConnectClient::LoadValuesFromText(const core::string& text)
{
    if (m_PersistentValues != nullptr && !text.empty())
        m_PersistentValues->LoadFromText(text);
}

void BaseZelkoConnectClient::BuildConfigRequestJob(void* self)
{
    BaseZelkoConnectClient& client = *static_cast<BaseZelkoConnectClient*>(self);
    if (client.m_ValuesFromPreferences)
    {
        client.m_ValuesFromPreferences = false;
        client.LoadValuesFromText(PlayerPrefsGetString(core::string(kValuesPreferencesKey), core::string()));
    }
    if (client.GetState() != kConnectClientStopped && client.m_Handler != nullptr)
    {
        client.m_ConfigurationHandler->GetBeforeFetchCallbacks().Invoke();
        core::string body;
        client.m_Header.ToWrappedJsonText(client.m_DispatcherConfig.commonKey.c_str(), body);
        if (!body.empty())
            body += "\n";
        client.m_ConfigRequestBody = body;
        client.Retain();
        if (!client.m_Handler->GetScheduler().ScheduleJob(&SendConfigRequestJob, &client))
            client.Release();
    }
    client.Release();
}

void BaseZelkoConnectClient::SendConfigRequestJob(void* self)
{
    BaseZelkoConnectClient& client = *static_cast<BaseZelkoConnectClient*>(self);
    {
        MutexLock lock(client.m_ClientLock);
        client.m_ConfigUrl = client.m_TestConfigUrl.empty() ? client.m_ConnectConfig.GetConfig().m_ConfigEndPoint : client.m_TestConfigUrl;
        client.m_ConfigHeaders.clear();
        client.m_ConfigHeaders.emplace_back("Accept", "*/*");
        client.m_ConfigHeaders.emplace_back("Content-Type", "application/json");
        client.m_FromServer = false;
        client.m_LastResponseCode = -1;
    }
    // The handler's download queue is walked by the main thread every frame: the download is
    // queued there.
    ScheduleOnMainThread(client, &StartDownloadJob);
    client.Release();
}

void BaseZelkoConnectClient::StartDownloadJob(void* self)
{
    BaseZelkoConnectClient& client = *static_cast<BaseZelkoConnectClient*>(self);
    if (client.GetState() != kConnectClientStopped && client.m_Handler != nullptr)
    {
        core::string url;
        CloudServiceHeaders headers;
        {
            MutexLock lock(client.m_ClientLock);
            url = client.m_ConfigUrl;
            headers = client.m_ConfigHeaders;
        }
        client.m_Handler->DownloadFile(core::string(kConfigFile), url, headers, client.m_ConfigRequestBody);
    }
    client.Release();
}

void BaseZelkoConnectClient::OnDownloadFinished(const core::string&, const core::string& etag, uint8_t, uint32_t responseCode)
{
    if (GetState() == kConnectClientStopped)
        return;
    if (!etag.empty() && m_PersistentValues != nullptr)
        m_PersistentValues->m_ConfigEtag = etag;
    {
        MutexLock lock(m_ClientLock);
        m_FromServer = responseCode != 0;
        m_LastResponseCode = int32_t(responseCode);
    }
    ReadStoredConfiguration(*this);
}

void BaseZelkoConnectClient::ApplyConfigurationJob(void* self)
{
    BaseZelkoConnectClient& client = *static_cast<BaseZelkoConnectClient*>(self);
    client.ApplyConfiguration();
    client.Release();
}

void BaseZelkoConnectClient::ApplyConfiguration()
{
    const ConnectConfig config = m_ConnectConfig.GetConfig();
    m_ConnectEnabled = config.m_Enabled;
    if (!m_ConnectEnabled)
    {
        MutexLock lock(m_PendingLock);
        for (DataRecord* record : m_Pending)
            record->Release();
        m_Pending.clear();
    }
    if (config.m_ProtocolVersion >= 0)
        m_EventsVersion = uint32_t(config.m_ProtocolVersion);
    m_HeartbeatIndex = 0;
    m_HeartbeatInterval = NextHeartbeatInterval(config.m_AppRunningTimeoutInSec, 0);
    m_ConfigurationReady = true;
    if (GetState() == kConnectClientStarted)
        RequestState(kConnectClientRunning);
}

void BaseZelkoConnectClient::GetDownloadOutcome(bool& fromServer, int32_t& responseCode, bool& requestSent) const
{
    MutexLock lock(m_ClientLock);
    fromServer = m_FromServer;
    responseCode = m_LastResponseCode;
    requestSent = m_ConfigRequestSent;
}

void BaseZelkoConnectClient::GetConfigRequest(core::string& url, CloudServiceHeaders& headers) const
{
    MutexLock lock(m_ClientLock);
    url = m_ConfigUrl;
    headers = m_ConfigHeaders;
}

void BaseZelkoConnectClient::QueueEventThunk(void* self, CloudServiceEvent& event, bool immediate)
{
    static_cast<BaseZelkoConnectClient*>(self)->QueueEvent(event, immediate);
}

void BaseZelkoConnectClient::OnEnterRunning()
{
    StoreState(kConnectClientRunning);
    if (m_SessionChanged && m_Handler != nullptr)
        m_Handler->ResetDispatchBackoff();
    const ConnectConfig config = m_ConnectConfig.GetConfig();
    const ZelkoEngine::Analytics::GroupingConfig& grouping = config.m_Session.m_Grouping;
    if (m_Handler != nullptr)
    {
        core::string header;
        m_Header.ToJsonText(header);
        m_Handler->StartEventSession(header, grouping.m_MaxNumInQueue, grouping.m_MaxTimeoutInSec);
        CloudServiceHeaders headers;
        if (ZelkoEngine::Analytics::DeviceInfo::IsDebugBuild())
            headers.emplace_back("debug_device", "true");
        m_DispatcherConfig.objectFormatUrl = m_TestEventUrl.empty() ? config.m_EventsEndPoint : m_TestEventUrl;
        m_DispatcherConfig.lineFormatUrl = m_TestSecondEventUrl.empty() ? config.m_EventsNewEndPoint : m_TestSecondEventUrl;
        m_DispatcherConfig.format = 1;
        m_DispatcherConfig.maxEventsPerRequest = grouping.m_MaxNumInGroup;
        m_DispatcherConfig.retryIntervalsSeconds.clear();
        for (int32_t seconds : config.m_Session.m_DispatchRetryInSec)
            m_DispatcherConfig.retryIntervalsSeconds.push_back(uint32_t(seconds));
        m_DispatcherConfig.maxBlockAgeSeconds = grouping.m_ArchivedSessionExpiryTimeInSec;
        m_DispatcherConfig.continuousRequestLimit = grouping.m_MaxContinuousRequest;
        m_DispatcherConfig.continuousRequestPauseSeconds = grouping.m_MaxContinuousRequestTimeoutInSec;
        m_Handler->ConfigureDispatcher(m_DispatcherConfig, headers);
    }
    if (m_PersistentValues != nullptr)
        ZelkoEngine::Analytics::RaiseRunningEvents(m_SessionChanged, *m_PersistentValues, m_DeviceSnapshot, &QueueEventThunk, this);
    SaveValues();
    MutexLock lock(m_PendingLock);
    for (DataRecord* record : m_Pending)
    {
        if (m_Handler != nullptr)
            m_Handler->QueueRecord(record);
        record->Release();
    }
    m_Pending.clear();
    m_SessionChanged = false;
}

void BaseZelkoConnectClient::UpdateHeartbeat(uint32_t now)
{
    if (m_HeartbeatLast == 0)
    {
        m_HeartbeatLast = now;
        return;
    }
    if (now - m_HeartbeatLast < m_HeartbeatInterval)
        return;
    const ConnectConfig config = m_ConnectConfig.GetConfig();
    const dynamic_array<int32_t>& intervals = config.m_AppRunningTimeoutInSec;
    if (m_HeartbeatIndex + 1 < intervals.size())
        ++m_HeartbeatIndex;
    m_HeartbeatInterval = NextHeartbeatInterval(intervals, m_HeartbeatIndex);
    m_HeartbeatLast = now;
    SendAppRunning();
}

void BaseZelkoConnectClient::SendRunningAndSaveValues()
{
    SendAppRunning();
    SaveValues();
}

void BaseZelkoConnectClient::SaveValues()
{
    if (m_PersistentValues == nullptr)
        return;
    core::string text;
    m_PersistentValues->SaveToText(text);
    if (m_FileStorage)
    {
        if (m_Handler != nullptr)
            m_Handler->WriteFile(core::string(kValuesFile), text);
    }
    else
        PlayerPrefsSetString(core::string(kValuesPreferencesKey), text);
}

void BaseZelkoConnectClient::OnEnterPaused()
{
    SendRunningAndSaveValues();
    StoreState(kConnectClientPaused);
    if (m_Handler != nullptr)
    {
        m_Handler->FlushAll();
        m_Handler->PauseEventSession(true);
    }
}

void BaseZelkoConnectClient::OnEnterStopped()
{
    // The session's last records go to the archive and are sent by the next run: a send the worker
    // began before the dispatcher stopped would race the handler's shutdown, which aborts it, and
    // records the service already took would be sent again from the archive.
    if (m_Handler != nullptr)
        m_Handler->StopDispatcher();
    if (GetState() == kConnectClientRunning)
        SendRunningAndSaveValues();
    ZelkoEngine::Analytics::AppStopEvent stop;
    QueueImmediateEvent(stop);
    if (m_Handler != nullptr)
        m_Handler->FlushAll();
    StoreState(kConnectClientStopped);
    if (m_Handler != nullptr)
        m_Handler->StopEventSession();
}

bool BaseZelkoConnectClient::Shutdown()
{
    if (GetState() == kConnectClientNone || m_Handler == nullptr || m_Busy)
        return false;
    RequestState(kConnectClientStopped);
    m_ConnectConfig.Unregister(m_ConfigurationHandler);
    m_Handler->SetListener(nullptr);
    m_Handler->Release();
    SetHandler(nullptr);
    return true;
}

void BaseZelkoConnectClient::SetHandler(CloudServiceHandler* handler)
{
    MutexLock lock(m_ClientLock);
    m_Handler = handler;
}

uint64_t BaseZelkoConnectClient::GetEventTimestamp()
{
    static const uint64_t s_WallClockMs = []() -> uint64_t {
        timeval now;
        if (gettimeofday(&now, nullptr) != 0)
            return 0;
        return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_usec) / 1000;
    }();
    static const double s_StartSeconds = GetTimeSinceStartup();
    return uint64_t(double(s_WallClockMs) + (GetTimeSinceStartup() - s_StartSeconds) * 1000.0);
}

bool BaseZelkoConnectClient::QueueEvent(CloudServiceEvent& event, bool immediate)
{
    event.m_Ts = GetEventTimestamp();
    core::string text;
    CloudServiceEvent::ToJsonText(event, text, m_EventsVersion, m_ServiceName);
    DataRecord* record = DataRecord::Create(text, event.m_Flags, m_EventsVersion != 0 ? 2 : 0);
    return PostRecord(record, immediate);
}

bool BaseZelkoConnectClient::PostRecord(DataRecord* record, bool immediate)
{
    if (m_Handler != nullptr && (immediate || GetState() == kConnectClientRunning))
    {
        const bool queued = m_Handler->QueueRecord(record);
        record->Release();
        return queued;
    }
    MutexLock lock(m_PendingLock);
    m_Pending.push_back(record);
    return true;
}

size_t BaseZelkoConnectClient::GetPendingCount() const
{
    MutexLock lock(m_PendingLock);
    return m_Pending.size();
}
