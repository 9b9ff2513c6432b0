#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfigListener.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
const char kConnectSection[] = "connect";
}

void ConnectConfigListener::Register(ConfigurationHandler* handler)
{
    if (m_Registered || handler == nullptr)
        return;
    handler->GetSectionCallbacks(core::string(kConnectSection)).Register(&OnSection, this);
    m_Registered = true;
}

void ConnectConfigListener::Unregister(ConfigurationHandler* handler)
{
    if (!m_Registered || handler == nullptr)
        return;
    handler->GetSectionCallbacks(core::string(kConnectSection)).Unregister(&OnSection, this);
    m_Registered = false;
}

ZelkoEngine::Analytics::ConnectConfig ConnectConfigListener::GetConfig() const
{
    MutexLock lock(m_Lock);
    return m_Config;
}

void ConnectConfigListener::OnSection(const void* self, const core::string&, JsonReadTransfer& reader, bool)
{
    ConnectConfigListener* listener = const_cast<ConnectConfigListener*>(static_cast<const ConnectConfigListener*>(self));
    MutexLock lock(listener->m_Lock);
    listener->m_Config.ReadSection(reader);
}
