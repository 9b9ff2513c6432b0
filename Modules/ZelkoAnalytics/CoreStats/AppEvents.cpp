#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"

namespace ZelkoEngine
{
namespace Analytics
{
using CloudWebService::JSONWrite::TransferUInt32;

void AppInstallEvent::TransferJson(JsonWriteTransfer& writer)
{
    CloudServiceEvent::TransferJson(writer);
    if (!m_EngineVersion.empty())
        writer.TransferString(m_EngineVersion, "zelko_ver");
    if (!m_ApplicationVersion.empty())
        writer.TransferString(m_ApplicationVersion, "app_ver");
}

void AppRunningEvent::TransferJson(JsonWriteTransfer& writer)
{
    CloudServiceEvent::TransferJson(writer);
    TransferUInt32(writer, &m_Duration, "duration");
    if (m_FocusDuration != 0)
        TransferUInt32(writer, &m_FocusDuration, "focus_duration");
    if (m_PlayDuration != 0)
        TransferUInt32(writer, &m_PlayDuration, "play_duration");
    if (m_UserDuration != 0)
        TransferUInt32(writer, &m_UserDuration, "user_duration");
    writer.TransferInt32(m_LocalTimeOffset, "local_time_offset");
}

int32_t GetLocalTimeOffset(time_t now)
{
    struct tm local = {};
    struct tm utc = {};
    if (localtime_r(&now, &local) == nullptr || gmtime_r(&now, &utc) == nullptr)
        return 0;
    // The UTC fields read as local time, against the local fields themselves.
    const double seconds = difftime(mktime(&utc), mktime(&local));
    return int32_t(seconds * 1000.0);
}

int32_t GetLocalTimeOffset()
{
    return GetLocalTimeOffset(time(nullptr));
}
}
}
