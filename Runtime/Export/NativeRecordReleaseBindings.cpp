// Internal calls through which the finalizers of managed RemoteConfigSettings and notification
// objects free the native records they own (label "Default"). A null record frees nothing.
#include "Modules/ZelkoAnalytics/RemoteConfigSettings.h"
#include "PlatformDependent/dEviruVuzido/Notifications.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void RemoteConfigSettings_Internal_Destroy(void* record)
{
    ZelkoDeleteObject(static_cast<RemoteConfigSettings*>(record), kMemDefault);
}

void NotificationHelper_DestroyLocal(void* holder)
{
    LocalNotificationHolder* local = static_cast<LocalNotificationHolder*>(holder);
    if (local != nullptr)
        local->Release();
    ZelkoDeleteObject(local, kMemDefault);
}

void NotificationHelper_DestroyRemote(void* notification)
{
    ZelkoDeleteObject(static_cast<RemoteNotification*>(notification), kMemDefault);
}
}

void Register_RemoteConfigSettings_Internal_Destroy()
{
    RegisterInternalCall("ZelkoEngine.RemoteConfigSettings::Internal_Destroy", &RemoteConfigSettings_Internal_Destroy);
}

void Register_NotificationHelper_DestroyLocal()
{
    RegisterInternalCall("ZelkoEngine.iOS.NotificationHelper::DestroyLocal", &NotificationHelper_DestroyLocal);
}

void Register_NotificationHelper_DestroyRemote()
{
    RegisterInternalCall("ZelkoEngine.iOS.NotificationHelper::DestroyRemote", &NotificationHelper_DestroyRemote);
}
