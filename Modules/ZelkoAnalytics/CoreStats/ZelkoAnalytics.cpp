#include "Modules/ZelkoAnalytics/CoreStats/ZelkoAnalytics.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
ZelkoAnalytics* s_Analytics = nullptr;
}

ZelkoAnalytics* GetZelkoAnalytics()
{
    return s_Analytics;
}

ZelkoAnalytics::ZelkoAnalytics() : m_AnalyticsConfig(m_ClientLock)
{
    m_AnalyticsWanted = true;
    UpdateServiceState();
}

ZelkoAnalytics::~ZelkoAnalytics()
{
    UnregisterCallbacks();
}

ZelkoAnalytics* ZelkoAnalytics::Create()
{
    if (s_Analytics == nullptr)
    {
        s_Analytics = ZELKO_NEW(ZelkoAnalytics, kMemCloudService)();
        s_Analytics->RegisterCallbacks();
    }
    return s_Analytics;
}

void ZelkoAnalytics::Destroy()
{
    if (s_Analytics == nullptr)
        return;
    ZelkoAnalytics* instance = s_Analytics;
    instance->UnregisterCallbacks();
    instance->Release();
    s_Analytics = nullptr;
}

void ZelkoAnalytics::RegisterCallbacks()
{
    ZelkoConnectClient::RegisterCallbacks();
    if (m_Listening)
        return;
    m_Listening = true;
    m_ListenedHandler = m_ConfigurationHandler;
    m_ListenedHandler->Retain();
    m_HeartbeatEnabled = true;
    m_AnalyticsConfig.StartListening(m_ListenedHandler);
}

void ZelkoAnalytics::UnregisterCallbacks()
{
    ZelkoConnectClient::UnregisterCallbacks();
    if (!m_Listening)
        return;
    m_Listening = false;
    m_AnalyticsConfig.StopListening();
    m_ListenedHandler->Release();
    m_ListenedHandler = nullptr;
}

void ZelkoAnalytics::UpdateServiceState()
{
    SetServiceEnabled(core::string("analytics"), m_AnalyticsWanted && m_AnalyticsConfig.GetConfig().m_Enabled && IsAnalyticsEnabledInSettings());
}

int ZelkoAnalytics::GetServiceState() const
{
    if (!IsAnalyticsEnabledInSettings())
        return 1;
    return m_AnalyticsWanted && m_AnalyticsConfig.GetConfig().m_Enabled ? 0 : 2;
}

void ZelkoAnalytics::OnEnterReady()
{
    UpdateServiceState();
    ZelkoConnectClient::OnEnterReady();
}
