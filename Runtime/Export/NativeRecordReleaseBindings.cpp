// Internal calls through which the finalizers of managed RemoteConfigSettings and notification
// objects free the native records they own (label "Default"): a RemoteConfigSettings object owns a
// remote settings store. A null record frees nothing.
#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void RemoteConfigSettings_Internal_Destroy(void* record)
{
    ZelkoDeleteObject(static_cast<RemoteSettingsStore*>(record), kMemDefault);
}

void NotificationHelper_DestroyLocal(void* holder)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->DestroyLocalNotification(holder);
}

void NotificationHelper_DestroyRemote(void* notification)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->DestroyRemoteNotification(notification);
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
