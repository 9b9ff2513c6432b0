/*
 * Builds local-notification records in the shell's format and keeps copies of received ones in a
 * shared list. The first queue call creates that list, while the count and index getters only look
 * at it, so they can be called before anything has arrived.
 */
#include "PlatformDependent/dEviruVuzido/Notifications.h"
#include <vector>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Each copy in a block of its own; the list frees them when it goes.
struct ReceivedLocalNotifications
{
    std::vector<ShellNotification*> entries;
    ~ReceivedLocalNotifications()
    {
        for (ShellNotification* entry : entries)
            ZelkoDeleteObject(entry, kMemDefault);
    }
};
LazyStaticObject<ReceivedLocalNotifications> s_Received(kMemDefault, "Shell", "ReceivedLocalNotifications", false);
}

// Headless there is no platform object to hand back; the holder only lets go of it.
void LocalNotificationHolder::Release()
{
    notification = nullptr;
}

RemoteNotification::RemoteNotification(const core::string& alertBody, const core::string& payload)
    : m_AlertBody(alertBody), m_Payload(payload)
{
}

ShellNotification MakeLocalNotification(const core::string& alertBody)
{
    ShellNotification notification;
    notification.name = "UILocalNotification";
    // Stored under the key "alertBody"; c_str() ends the text at its first null character.
    notification.userInfo["alertBody"] = alertBody.c_str();
    return notification;
}

void ZelkoQueueLocalNotification(const ShellNotification& notification)
{
    // The vector holds pointers, so a record handed out earlier keeps its address when the vector
    // grows. Allocate with kMemDefault, the label the destructor frees with.
    s_Received.GetOrCreate().entries.push_back(ZELKO_NEW(ShellNotification, kMemDefault)(notification));
}

size_t ZelkoGetReceivedLocalNotificationCount()
{
    const ReceivedLocalNotifications* received = s_Received.Get();
    return received != nullptr ? received->entries.size() : 0;
}

const ShellNotification* ZelkoGetReceivedLocalNotification(size_t index)
{
    const ReceivedLocalNotifications* received = s_Received.Get();
    // With two entries, index 1 gives the second and index 2 gives null.
    return received != nullptr && index < received->entries.size() ? received->entries[index] : nullptr;
}
