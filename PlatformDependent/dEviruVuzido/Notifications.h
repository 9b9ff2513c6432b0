#pragma once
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
