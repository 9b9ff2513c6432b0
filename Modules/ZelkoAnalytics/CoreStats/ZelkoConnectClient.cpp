#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectClient.h"
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoAnalytics.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/ZelkoGUID.h"

ZelkoConnectClient::ZelkoConnectClient() : m_RemoteSettings(core::string("prefs"), &RemoteSettingsStore::ReportUpdateToScripts, 0)
{
    m_PersistentValues = &m_Values;
    m_ServiceName = "analytics";
    m_EventsVersion = 1;
    m_DeviceStatsWanted = true;
    UpdateDeviceStatsService();
}

ZelkoConnectClient::~ZelkoConnectClient()
{
    UnregisterCallbacks();
}

void ZelkoConnectClient::RegisterCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GetGlobalCallbacks().servicesEvent.Register(&OnSessionStateCallback, this);
    m_RemoteSettings.Attach(m_ConfigurationHandler);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateZelkoConnectClientUpdate, &ZelkoConnectClient::Update);
}

void ZelkoConnectClient::UnregisterCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateZelkoConnectClientUpdate, nullptr);
    GetGlobalCallbacks().servicesEvent.Unregister(&OnSessionStateCallback, this);
    m_RemoteSettings.Detach();
}

void ZelkoConnectClient::OnSessionStateCallback(const void* self, uint32_t state, uint64_t sessionId, uint64_t elapsedMs)
{
    const_cast<ZelkoConnectClient*>(static_cast<const ZelkoConnectClient*>(self))->OnSessionStateChanged(state, sessionId, elapsedMs);
}

void ZelkoConnectClient::OnSessionStateChanged(uint32_t state, uint64_t sessionId, uint64_t)
{
    SetSessionChanged(sessionId != m_Header.m_SessionId);
    m_Header.m_SessionId = sessionId;
    if (state == ZelkoConnectService::kSessionPaused)
    {
        RequestState(kConnectClientPaused);
        return;
    }
    if (state == ZelkoConnectService::kSessionStopped)
    {
        Shutdown();
        return;
    }
    if (state != ZelkoConnectService::kSessionStarted && state != ZelkoConnectService::kSessionResumed)
        return;
    const ConnectClientState current = GetState();
    if ((current == kConnectClientNone || current == kConnectClientStopped) && !InitializeFromSettings())
        return;
    if (state == ZelkoConnectService::kSessionResumed && !IsSessionChanged())
    {
        RequestState(kConnectClientRunning);
        return;
    }
    if (RequestState(kConnectClientRunning))
        RequestAdvertisingId();
}

bool ZelkoConnectClient::InitializeFromSettings()
{
    const ZelkoConnectSettings* settings = GetZelkoConnectSettings();
    if (settings == nullptr)
        return false;
    core::string configUrl;
    core::string eventUrl;
    int32_t initMode = -1;
    if (settings->m_TestMode)
    {
        configUrl = settings->m_TestConfigUrl;
        eventUrl = settings->m_TestEventUrl;
        initMode = settings->m_TestInitMode;
    }
    else if (!IsInteractiveSession())
        return false;
    if (!configUrl.empty())
        m_TestConfigUrl = configUrl;
    if (!eventUrl.empty())
    {
        m_TestEventUrl = eventUrl;
        m_TestSecondEventUrl = eventUrl;
    }
    const PlayerSettings& player = GetPlayerSettings();
    Initialize(player.cloudProjectId, GUIDToString(player.productGUID), initMode >= 0 && initMode <= 2 ? uint32_t(initMode) : 0);
    return true;
}

CloudServiceHandler* ZelkoConnectClient::CreateServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    return manager != nullptr ? manager->GetServiceHandler(kCloudServiceAnalytics) : nullptr;
}

void ZelkoConnectClient::UpdateDeviceStatsService()
{
    const ZelkoConnectSettings* settings = GetZelkoConnectSettings();
    SetServiceEnabled(core::string("deviceStats"),
                      m_DeviceStatsWanted && GetConnectConfig().m_Enabled && settings != nullptr && settings->m_Enabled);
}

void ZelkoConnectClient::OnEnterReady()
{
    UpdateDeviceStatsService();
    m_Header.m_DeviceId = GetDeviceIdText();
    m_Header.m_BuildGuid = ZelkoEngine::Analytics::DeviceInfo::GetBuildGUIDText();
    BaseZelkoConnectClient::OnEnterReady();
}

const char* ZelkoConnectClient::GetDeviceIdText() const
{
    if (GetConnectConfig().m_LimitUserTracking)
        return "unknown";
    const char* identifier = GetVendorIdentifier();
    return identifier != nullptr ? identifier : "";
}

void ZelkoConnectClient::SetServiceEnabled(const core::string& name, bool enabled)
{
    const bool present = m_EnabledServices.count(name) != 0;
    if (!present && enabled)
    {
        m_EnabledServices.insert(name);
        ++m_EnabledServiceCount;
    }
    else if (present && !enabled)
    {
        m_EnabledServices.erase(name);
        if (m_EnabledServiceCount > 0)
            --m_EnabledServiceCount;
    }
}

bool ZelkoConnectClient::QueueEvent(ZelkoEngine::CloudWebService::CloudServiceEvent& event, bool immediate)
{
    if (!IsServiceEnabled() || !GetConnectConfig().m_Enabled)
        return false;
    return BaseZelkoConnectClient::QueueEvent(event, immediate);
}

void ZelkoConnectClient::SendAppRunning()
{
    const ZelkoConnectService* service = ZelkoConnectService::Get();
    const uint64_t elapsedMs = service != nullptr ? service->GetSessionElapsedMs() : 0;
    ZelkoEngine::Analytics::AppRunningEvent event(uint32_t(elapsedMs / 1000), 0, 0, 0);
    event.m_LocalTimeOffset = ZelkoEngine::Analytics::GetLocalTimeOffset();
    QueueEvent(event, false);
}

void ZelkoConnectClient::Update()
{
    ZelkoAnalytics* client = GetZelkoAnalytics();
    if (client != nullptr && client->m_HeartbeatEnabled && client->GetState() == kConnectClientRunning)
        client->UpdateHeartbeat(uint32_t(GetTimeSinceStartup()));
}

void ZelkoConnectClient::RequestAdvertisingId()
{
    const ZelkoConnectSettings* settings = GetZelkoConnectSettings();
    if (settings == nullptr || !settings->m_ZelkoAdsSettings.GetEnabled() || !IsInteractiveSession() ||
        GetConnectConfig().m_LimitUserTracking)
        return;
    if (AdsIdHandler* handler = GetAdsIdHandler())
        handler->RequestAdsId(this);
}

void ZelkoConnectClient::OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText)
{
    if (!errorText.empty() || identifier.empty())
        return;
    ZelkoEngine::Analytics::DeviceInfoEvent event(identifier, trackingEnabled);
    QueueEvent(event, false);
}
