#pragma once
#include <cstdint>
#include <map>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class JsonReadTransfer;

// The records the "connect" and "analytics" sections of the remote configuration fill. Each starts
// with its defaults, so the client works before any configuration arrives, and a configuration is
// merged into the current values: a member the configuration leaves out keeps its value, and a
// member of the wrong JSON type is converted or, for lists and maps, logged and kept. Values
// without a lock of their own: their owner guards them.
namespace ZelkoEngine
{
namespace Analytics
{
// Appends the non-zero entries among the first min(limit, source size) of source to target,
// emptying target at the first one; true when anything was appended. An empty or all-zero source
// leaves target as it was.
bool MergeNonZeroValues(const dynamic_array<int32_t>& source, size_t limit, dynamic_array<int32_t>& target);

struct LimitEventConfig
{
    static const char* GetTypeString() { return "LimitEventConfig"; }
    void Transfer(JsonReadTransfer& reader);

    bool m_Enabled = true;
    uint32_t m_Limits = 100;
    uint32_t m_MaxEventPerHour = 100;
    uint32_t m_MaxNumOfItems = 10;
    uint32_t m_MaxTotalItemsSize = 500;
};

// Limits by event name. In JSON an object of name: limits members (a repeated name replaces the
// earlier entry) or an array of {"first": name, "second": limits} (a repeated name keeps the
// first entry).
typedef std::map<core::string, LimitEventConfig> NamedLimitEventConfig;
// Reads the member name into limits: null empties the map, an object or array replaces it, any
// other type logs "Unexpected node type." and keeps it; a missing member keeps it too.
void TransferNamedLimits(JsonReadTransfer& reader, NamedLimitEventConfig& limits, const char* name);

struct GroupingConfig
{
    static const char* GetTypeString() { return "GroupingConfig"; }
    void Transfer(JsonReadTransfer& reader);

    uint32_t m_MaxNumInQueue = 300;
    uint32_t m_MaxNumInGroup = 30;
    uint32_t m_MinWaitNumInGroup = 1;
    uint32_t m_MaxTimeoutInSec = 300;
    uint32_t m_ArchivedSessionExpiryTimeInSec = 2592000;
    uint32_t m_MaxContinuousRequest = 20;
    uint32_t m_MaxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    SessionConfig();
    static const char* GetTypeString() { return "SessionConfig"; }
    void Transfer(JsonReadTransfer& reader);

    // A read value of 0 is ignored.
    int32_t m_ResumeTimeoutInSec = 1800;
    dynamic_array<int32_t> m_DispatchRetryInSec;
    GroupingConfig m_Grouping;
};

// The "events" member of the "connect" section.
struct ConnectEventsConfig
{
    static const char* GetTypeString() { return "EventsConfig"; }
    void Transfer(JsonReadTransfer& reader);

    NamedLimitEventConfig m_Limits;
};

// The "connect" section: endpoints, running-report intervals, session and batching limits.
struct ConnectConfig
{
    ConnectConfig();
    static const char* GetTypeString() { return "ConfigValue"; }
    void Transfer(JsonReadTransfer& reader);
    // Merges the member "connect" of the reader's current (root) object.
    void ReadSection(JsonReadTransfer& reader);

    bool m_Enabled = true;
    core::string m_EventsEndPoint;
    core::string m_EventsNewEndPoint;
    core::string m_ConfigEndPoint;
    bool m_LimitUserTracking = false;
    int32_t m_ProtocolVersion = -1;
    dynamic_array<int32_t> m_AppRunningTimeoutInSec;
    SessionConfig m_Session;
    ConnectEventsConfig m_Events;
};

// The "events" member of the "analytics" section.
struct AnalyticsEventsConfig
{
    static const char* GetTypeString() { return "EventsConfig"; }
    void Transfer(JsonReadTransfer& reader);

    LimitEventConfig m_CustomEvent;
    NamedLimitEventConfig m_CustomLimits;
    NamedLimitEventConfig m_Limits;
};

// The "analytics" section: whether analytics is enabled and the custom-event limits.
struct AnalyticsConfig
{
    static const char* GetTypeString() { return "ConfigValue"; }
    void Transfer(JsonReadTransfer& reader);
    // Merges the member "analytics" of the reader's current (root) object.
    void ReadSection(JsonReadTransfer& reader);

    bool m_Enabled = true;
    AnalyticsEventsConfig m_Events;
};

// The endpoints the records start with: the game's data names none, so nothing is sent until a
// configuration or the project's test settings give one.
extern const char* const kDefaultEventsEndPoint;
extern const char* const kDefaultEventsNewEndPoint;
extern const char* const kDefaultConfigEndPoint;
}
}
