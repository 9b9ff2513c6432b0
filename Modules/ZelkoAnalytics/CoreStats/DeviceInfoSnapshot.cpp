/*
 * Decides which start, install, update and device events to queue when the application runs, and
 * keeps the stored values in step with what was queued. RaiseRunningEvents queues the session's
 * events first and then lets CheckDeviceInfo compare the device with the snapshot in memory and
 * with the hash in the persistent values.
 */
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoSnapshot.h"
#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/ZelkoAnalytics/CoreStats/XRDeviceInfoEvent.h"

namespace ZelkoEngine
{
namespace Analytics
{
uint32_t DeviceInfoSnapshot::Update(DeviceInfoEvent& event, uint32_t storedHash)
{
    // A new snapshot holds empty versions, so the first check normally counts as changed and the
    // stored hash then decides.
    const bool changed = m_OsVersion != event.m_OsVersion || m_ApplicationVersion != event.m_ApplicationVersion ||
                         m_EngineVersion != event.m_EngineVersion || m_RootedJailbroken != event.m_RootedJailbroken ||
                         m_DebugBuild != event.m_DebugBuild;
    m_OsVersion = event.m_OsVersion;
    m_ApplicationVersion = event.m_ApplicationVersion;
    m_EngineVersion = event.m_EngineVersion;
    m_RootedJailbroken = event.m_RootedJailbroken;
    m_DebugBuild = event.m_DebugBuild;
    // Returning the stored hash tells the caller that there is nothing to send.
    if (!changed || event.m_DeviceInfoHash == storedHash)
        return storedHash;
    event.FillDetails();
    return event.m_DeviceInfoHash;
}

void CheckDeviceInfo(bool installedBefore, PersistentValues& values, DeviceInfoSnapshot& snapshot, QueueEventFunction queue,
                     void* queueData)
{
    DeviceInfoEvent event;
    const uint32_t hash = snapshot.Update(event, values.m_AppInfoHash);
    if (hash == values.m_AppInfoHash)
        return;
    values.m_AppInfoHash = hash;

    const core::string engineVersion(DeviceInfo::GetEngineVersion());
    const core::string applicationVersion = DeviceInfo::GetApplicationVersion();
    bool updated = false;
    if (installedBefore)
    {
        AppUpdateEvent update;
        // Compared before the new versions are stored below; the update event carries just the
        // versions that differ.
        if (values.m_EngineVersion != engineVersion)
        {
            update.m_EngineVersion = engineVersion;
            updated = true;
        }
        if (values.m_ApplicationVersion != applicationVersion)
        {
            update.m_ApplicationVersion = applicationVersion;
            updated = true;
        }
        if (updated)
            queue(queueData, update, true);
    }
    queue(queueData, event, true);
    if (updated || !installedBefore)
    {
        values.m_EngineVersion = engineVersion;
        values.m_ApplicationVersion = applicationVersion;
    }
    // The list is filled by now, since a hash other than the stored one is returned only after
    // FillDetails.
    if (!event.m_XRDevices.empty())
    {
        XRDeviceInfoEvent xr;
        queue(queueData, xr, true);
    }
}

void RaiseRunningEvents(bool sessionChanged, PersistentValues& values, DeviceInfoSnapshot& snapshot, QueueEventFunction queue,
                        void* queueData)
{
    // Read before the flag is set below. Otherwise a first run would count as an update from the
    // versions stored so far.
    const bool installedBefore = values.m_AppInstalled;
    if (sessionChanged)
    {
        AppStartEvent start;
        queue(queueData, start, true);
        if (!installedBefore)
        {
            AppInstallEvent install;
            install.m_EngineVersion = DeviceInfo::GetEngineVersion();
            install.m_ApplicationVersion = DeviceInfo::GetApplicationVersion();
            queue(queueData, install, true);
            values.m_AppInstalled = true;
        }
    }
    CheckDeviceInfo(installedBefore, values, snapshot, queue, queueData);
}
}
}
