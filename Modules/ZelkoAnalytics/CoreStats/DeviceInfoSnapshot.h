#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class CloudServiceEvent;
}
namespace Analytics
{
class DeviceInfoEvent;
class PersistentValues;

// The device facts of the last device check in this process (versions and the two flags), so that
// a check whose facts did not change builds no full report. One per connect client, main thread.
class DeviceInfoSnapshot
{
public:
    // Compares the event's facts with the snapshot's and keeps the event's. Nothing changed, or the
    // event's hash is the stored one: the stored hash. Otherwise the event's details are filled and
    // its hash is the result.
    uint32_t Update(DeviceInfoEvent& event, uint32_t storedHash);

    core::string m_OsVersion;
    core::string m_ApplicationVersion;
    core::string m_EngineVersion;
    bool m_RootedJailbroken = false;
    bool m_DebugBuild = false;
};

// Hands an event to the client's queue (serialized at once), immediate or not.
typedef void (*QueueEventFunction)(void* queue, CloudWebService::CloudServiceEvent& event, bool immediate);

// The device check of a start: when the device report changed, the stored hash becomes the new
// one, an installed application reports what was updated (the engine and application versions
// against the stored ones) once, then the report, and the stored versions become the current
// ones; an XR report follows when the build lists XR devices. All events immediate.
void CheckDeviceInfo(bool installedBefore, PersistentValues& values, DeviceInfoSnapshot& snapshot, QueueEventFunction queue,
                     void* queueData);

// The events of entering the running state: with a new session "appStart", and "appInstall" the
// first time (then the stored installed flag is set), then the device check, all immediate. The
// caller saves the values afterwards.
void RaiseRunningEvents(bool sessionChanged, PersistentValues& values, DeviceInfoSnapshot& snapshot, QueueEventFunction queue,
                        void* queueData);
}
}
