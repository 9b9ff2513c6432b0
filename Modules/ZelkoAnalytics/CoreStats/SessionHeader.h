#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class JsonWriteTransfer;

namespace ZelkoEngine
{
namespace Analytics
{
// The identifiers at the head of every batch of events the connect client sends, filled by the
// client when it initializes and at each session start. Members written only under a condition
// (the flags when true, the later texts when not empty) stay out while at their start values.
// One per client, main thread.
class SessionHeader
{
public:
    void WriteJson(JsonWriteTransfer& writer);
    // The header as one compact JSON object.
    void ToJsonText(core::string& out);
    // A compact object whose only member, under memberName, is the header object.
    void ToWrappedJsonText(const char* memberName, core::string& out);

    core::string m_AppId;
    core::string m_UserId;
    uint64_t m_SessionId = 0;
    core::string m_Platform;
    uint32_t m_PlatformId = 0;
    core::string m_SdkVersion;
    bool m_DebugDevice = false;
    core::string m_CloudUserId;
    core::string m_CloudProjectId;
    core::string m_OrganizationId;
    core::string m_LocalProjectId;
    core::string m_BuildGuid;
    core::string m_MachineId;
    core::string m_DeviceId;
    core::string m_HubSessionGuid;
    bool m_ServiceDisabled = false;
};
}
}
