#include "Modules/ZelkoAnalytics/RemoteSettings/AnalyticsConfigListener.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
const char kAnalyticsSection[] = "analytics";
}

void AnalyticsConfigListener::StartListening(ConfigurationHandler* handler)
{
    if (m_Listening || handler == nullptr)
        return;
    m_Listening = true;
    handler->Retain();
    m_Handler = handler;
    handler->GetSectionCallbacks(core::string(kAnalyticsSection)).Register(&OnSection, this);
}

void AnalyticsConfigListener::StopListening()
{
    if (!m_Listening)
        return;
    m_Listening = false;
    m_Handler->GetSectionCallbacks(core::string(kAnalyticsSection)).Unregister(&OnSection, this);
    m_Handler->Release();
    m_Handler = nullptr;
}

ZelkoEngine::Analytics::AnalyticsConfig AnalyticsConfigListener::GetConfig() const
{
    MutexLock lock(m_Lock);
    return m_Config;
}

void AnalyticsConfigListener::OnSection(const void* self, const core::string&, JsonReadTransfer& reader, bool)
{
    AnalyticsConfigListener* listener = const_cast<AnalyticsConfigListener*>(static_cast<const AnalyticsConfigListener*>(self));
    MutexLock lock(listener->m_Lock);
    listener->m_Config.ReadSection(reader);
}
