#include "Runtime/Interfaces/DeviceNameRegistry.h"
#include <cstring>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Interfaces/IPlatformServices.h"

DeviceNameRegistry::DeviceNameRegistry() : m_LastRefresh(-2.0)
{
}

void DeviceNameRegistry::RefreshConnectedNamesIfDue()
{
    const double now = GetTimeSinceStartup();
    if (now - m_LastRefresh <= 1.0)
        return;
    // Without the platform's services (a program of the lower layers alone) no controller is
    // connected.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->GetConnectedControllerNames(m_ConnectedNames);
    else
        m_ConnectedNames.clear();
    m_LastRefresh = now;
}

int32_t DeviceNameRegistry::FindOrAdd(const char* name)
{
    return Find(name, true);
}

int32_t DeviceNameRegistry::Find(const char* name, bool add)
{
    RefreshConnectedNamesIfDue();
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (strcmp(m_Entries[i].name.c_str(), name) == 0)
            return static_cast<int32_t>(i);
    if (!add)
        return -1;
    // An entry whose device is gone (value 0) is taken over, so that devices coming and going
    // under new names keep the registry, and the rows counted from it, as small as the devices
    // present at one time.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].value == 0)
        {
            m_Entries[i] = Entry{ core::string(name), 1 };
            return static_cast<int32_t>(i);
        }
    m_Entries.push_back(Entry{ core::string(name), 1 });
    return static_cast<int32_t>(m_Entries.size() - 1);
}

void DeviceNameRegistry::SetValue(const char* name, int32_t value)
{
    if (name == nullptr)
        return;
    for (Entry& entry : m_Entries)
        if (strcmp(entry.name.c_str(), name) == 0)
            entry.value = value;
}
