#pragma once
#include <cstddef>
#include "Platform/Shell/NotificationCenter.h"
#include "Runtime/Utilities/CoreString.h"

// Native records behind the managed local and remote notifications. Headless no notification is
// ever scheduled or delivered, so nothing creates them but their owners' tests. Main thread only.

// Keeps one platform local-notification object alive until Release.
struct LocalNotificationHolder
{
    void* notification = nullptr;
    void Release();
};

// A delivered remote notification: its alert text and its payload.
class RemoteNotification
{
public:
    RemoteNotification(const core::string& alertBody, const core::string& payload);
    const core::string& GetAlertBody() const { return m_AlertBody; }
    const core::string& GetPayload() const { return m_Payload; }

private:
    core::string m_AlertBody;
    core::string m_Payload;
};

// A local notification as the shell receives it: a record whose user info holds its "alertBody".
ShellNotification MakeLocalNotification(const core::string& alertBody);
// Keeps an owned copy of a received local notification, in arrival order (the one the application
// was launched with first). Entries are only added; the list goes with the runtime's clean-up.
// Main thread only.
void ZelkoQueueLocalNotification(const ShellNotification& notification);
size_t ZelkoGetReceivedLocalNotificationCount();
// Null past the end.
const ShellNotification* ZelkoGetReceivedLocalNotification(size_t index);
