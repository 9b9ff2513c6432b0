#pragma once
#include <cstdint>
#include <ctime>
#include "Modules/CloudWebServices/CloudServiceEvent.h"

// The session events of the application's life: its first start after installation, an update of
// the application or engine, a session's start and stop and the periodic report that it still
// runs. Values built, serialized and destroyed by the raising code on one thread.
namespace ZelkoEngine
{
namespace Analytics
{
// "appInstall": the engine and application versions ("zelko_ver", "app_ver"), each written only
// when not empty.
class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent() : AppInstallEvent("appInstall") {}
    void TransferJson(JsonWriteTransfer& writer) override;

    core::string m_EngineVersion;
    core::string m_ApplicationVersion;

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

// "appUpdate": the members of an install, set only for the versions that changed.
class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

// "appStart": its parameters, then "ts".
class AppStartEvent : public CloudWebService::CloudServiceEventWithParam
{
public:
    AppStartEvent() : CloudServiceEventWithParam("appStart", 1) {}
};

// "appStop": "ts" only.
class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

// "appRunning": the session's running time, the focus, play and user durations when not zero
// (seconds each) and the local time offset in milliseconds, which the raiser sets.
class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration)
        : CloudServiceEvent("appRunning", 0), m_Duration(duration), m_FocusDuration(focusDuration),
          m_PlayDuration(playDuration), m_UserDuration(userDuration)
    {
    }
    void TransferJson(JsonWriteTransfer& writer) override;

    uint32_t m_Duration;
    uint32_t m_FocusDuration;
    uint32_t m_PlayDuration;
    uint32_t m_UserDuration;
    int32_t m_LocalTimeOffset = 0;
};

// UTC minus local time at the given calendar time, in milliseconds (a zone two hours east of UTC
// gives -7,200,000 outside daylight saving time). Safe on any thread: it uses the re-entrant
// conversions only.
int32_t GetLocalTimeOffset(time_t now);
int32_t GetLocalTimeOffset();
}
}
