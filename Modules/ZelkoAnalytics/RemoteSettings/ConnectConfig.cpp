#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfig.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include <initializer_list>

namespace ZelkoEngine
{
namespace Analytics
{
const char* const kDefaultEventsEndPoint = "";
const char* const kDefaultEventsNewEndPoint = "";
const char* const kDefaultConfigEndPoint = "";

namespace
{
constexpr size_t kMaxListEntries = 20;

// An integer list member goes through a list of its own first, so that a configuration can only
// replace the list with non-zero entries.
void TransferMergedList(JsonReadTransfer& reader, dynamic_array<int32_t>& list, const char* name)
{
    dynamic_array<int32_t> read;
    reader.Transfer(read, name);
    MergeNonZeroValues(read, kMaxListEntries, list);
}

void AssignList(dynamic_array<int32_t>& list, std::initializer_list<int32_t> values)
{
    list.assign(values.begin(), values.end());
}
}

bool MergeNonZeroValues(const dynamic_array<int32_t>& source, size_t limit, dynamic_array<int32_t>& target)
{
    const size_t count = source.size() < limit ? source.size() : limit;
    bool appended = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (source[i] == 0)
            continue;
        if (!appended)
            target.clear();
        target.push_back(source[i]);
        appended = true;
    }
    return appended;
}

void LimitEventConfig::Transfer(JsonReadTransfer& reader)
{
    reader.Transfer(m_Enabled, "enabled");
    reader.Transfer(m_Limits, "limits");
    reader.Transfer(m_MaxEventPerHour, "max_event_per_hour");
    reader.Transfer(m_MaxNumOfItems, "max_num_of_items");
    reader.Transfer(m_MaxTotalItemsSize, "max_total_items_size");
}

void TransferNamedLimits(JsonReadTransfer& reader, NamedLimitEventConfig& limits, const char* name)
{
    if (!reader.BeginField(name, 0, "map"))
        return;
    if (reader.IsCurrentObject())
    {
        limits.clear();
        const int64_t count = reader.GetMemberCount();
        for (int64_t k = 0; k < count; ++k)
        {
            const core::string key(reader.GetMemberName(k));
            LimitEventConfig entry;
            if (reader.EnterMember(k, LimitEventConfig::GetTypeString()))
                entry.Transfer(reader);
            reader.LeaveElement();
            limits[key] = entry;
        }
    }
    else
    {
        // Null reads as an empty array; any other type is logged and keeps the map.
        const int64_t count = reader.BeginArray();
        if (count >= 0)
        {
            limits.clear();
            for (int64_t k = 0; k < count; ++k)
            {
                core::string key;
                LimitEventConfig entry;
                if (reader.EnterElement(k, "pair"))
                {
                    reader.Transfer(key, "first");
                    reader.Transfer(entry, "second");
                }
                reader.LeaveElement();
                limits.emplace(key, entry);
            }
        }
    }
    reader.EndField();
}

void GroupingConfig::Transfer(JsonReadTransfer& reader)
{
    reader.Transfer(m_MaxNumInQueue, "max_num_in_queue");
    reader.Transfer(m_MaxNumInGroup, "max_num_in_group");
    reader.Transfer(m_MinWaitNumInGroup, "min_wait_num_in_group");
    reader.Transfer(m_MaxTimeoutInSec, "max_timeout_in_sec");
    reader.Transfer(m_ArchivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
    reader.Transfer(m_MaxContinuousRequest, "max_continuous_request");
    reader.Transfer(m_MaxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
}

SessionConfig::SessionConfig()
{
    AssignList(m_DispatchRetryInSec, {1, 2, 30, 60, 120, 300});
}

void SessionConfig::Transfer(JsonReadTransfer& reader)
{
    int32_t resumeTimeout = 0;
    reader.Transfer(resumeTimeout, "resume_timeout_in_sec");
    if (resumeTimeout != 0)
        m_ResumeTimeoutInSec = resumeTimeout;
    TransferMergedList(reader, m_DispatchRetryInSec, "dispatch_retry_in_sec");
    reader.Transfer(m_Grouping, "grouping");
}

void ConnectEventsConfig::Transfer(JsonReadTransfer& reader)
{
    TransferNamedLimits(reader, m_Limits, "limits");
}

ConnectConfig::ConnectConfig()
    : m_EventsEndPoint(kDefaultEventsEndPoint), m_EventsNewEndPoint(kDefaultEventsNewEndPoint),
      m_ConfigEndPoint(kDefaultConfigEndPoint)
{
    AssignList(m_AppRunningTimeoutInSec, {60, 120, 120, 300, 600, 900});
}

void ConnectConfig::Transfer(JsonReadTransfer& reader)
{
    reader.Transfer(m_Enabled, "enabled");
    reader.Transfer(m_EventsEndPoint, "events_end_point");
    reader.Transfer(m_EventsNewEndPoint, "events_new_end_point");
    reader.Transfer(m_ConfigEndPoint, "config_end_point");
    reader.Transfer(m_LimitUserTracking, "limit_user_tracking");
    reader.Transfer(m_ProtocolVersion, "protocol_version");
    TransferMergedList(reader, m_AppRunningTimeoutInSec, "app_running_timeout_in_sec");
    reader.Transfer(m_Session, "session");
    reader.Transfer(m_Events, "events");
}

void ConnectConfig::ReadSection(JsonReadTransfer& reader)
{
    reader.Transfer(*this, "connect");
}

void AnalyticsEventsConfig::Transfer(JsonReadTransfer& reader)
{
    reader.Transfer(m_CustomEvent, "custom_event");
    TransferNamedLimits(reader, m_CustomLimits, "custom_limits");
    TransferNamedLimits(reader, m_Limits, "limits");
}

void AnalyticsConfig::Transfer(JsonReadTransfer& reader)
{
    reader.Transfer(m_Enabled, "enabled");
    reader.Transfer(m_Events, "events");
}

void AnalyticsConfig::ReadSection(JsonReadTransfer& reader)
{
    reader.Transfer(*this, "analytics");
}
}
}
