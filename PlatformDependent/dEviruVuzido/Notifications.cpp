#include "PlatformDependent/dEviruVuzido/Notifications.h"

// Headless there is no platform object to hand back; the holder only lets go of it.
void LocalNotificationHolder::Release()
{
    notification = nullptr;
}

RemoteNotification::RemoteNotification(const core::string& alertBody, const core::string& payload)
    : m_AlertBody(alertBody), m_Payload(payload)
{
}
