/*
 * Keeps registrations in one vector, unlocked, whose order is the calling order: adding appends,
 * and removing erases in place.
 */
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

NotificationCenter* NotificationCenter::Existing()
{
    return s_Default.Get();
}

int NotificationCenter::AddObserver(const char* name, Observer observer, void* userData)
{
    // Removal never lowers the counter: after adding 1 and 2 and removing 2, the next id is 3.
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

void NotificationCenter::RemoveObserver(const char* name, Observer observer, void* userData)
{
    // Several entries may match; going backwards, an erase shifts only entries already checked.
    for (size_t i = m_Registrations.size(); i > 0; --i)
    {
        const Registration& registration = m_Registrations[i - 1];
        if (registration.observer == observer && registration.userData == userData && (name == nullptr || registration.name == name))
            m_Registrations.erase(m_Registrations.begin() + long(i - 1));
    }
}

void NotificationCenter::Post(const ShellNotification& notification)
{
    // Observers may change the member vector, which would invalidate its iterators. One removed
    // mid-post is still called from this copy, so its userData must outlive the post.
    const std::vector<Registration> observers = m_Registrations;
    for (const Registration& registration : observers)
        if (registration.name == notification.name)
            registration.observer(registration.userData, notification);
}
