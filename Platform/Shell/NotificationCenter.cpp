#include "Platform/Shell/NotificationCenter.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
LazyStaticObject<NotificationCenter> s_Default(kMemManager, "Shell", "NotificationCenter", false);
}

NotificationCenter& NotificationCenter::Default()
{
    return s_Default.GetOrCreate();
}

int NotificationCenter::AddObserver(const char* name, Observer observer, void* userData)
{
    const int id = m_NextId++;
    m_Registrations.push_back(Registration{id, std::string(name), observer, userData});
    return id;
}

void NotificationCenter::RemoveObserver(int id)
{
    for (size_t i = 0; i < m_Registrations.size(); ++i)
        if (m_Registrations[i].id == id)
        {
            m_Registrations.erase(m_Registrations.begin() + long(i));
            return;
        }
}

void NotificationCenter::Post(const ShellNotification& notification)
{
    const std::vector<Registration> observers = m_Registrations;
    for (const Registration& registration : observers)
        if (registration.name == notification.name)
            registration.observer(registration.userData, notification);
}
