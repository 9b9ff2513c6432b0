/*
 * Writes the session header as JSON, either as a plain object or wrapped under a member name. Both
 * text forms run the same WriteJson, so they hold the same members in the same order.
 */
#include "Modules/ZelkoAnalytics/CoreStats/SessionHeader.h"
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/JSON/JsonWriteTransfer.h"

namespace ZelkoEngine
{
namespace Analytics
{
namespace
{
void TransferHeaderStringIfNotEmpty(JsonWriteTransfer& writer, const core::string& value, const char* name)
{
    if (!value.empty())
        writer.TransferString(value, name);
}

// The header object itself, for the writer of the wrapped form.
struct HeaderObject
{
    // Borrowed from the caller, and used just while ToWrappedJsonText runs.
    SessionHeader* header;
    void TransferJson(JsonWriteTransfer& writer) { header->WriteJson(writer); }
};
}

// The sequence of calls fixes the order of the members. The first six go out even when empty or
// zero: a header at its start values gives appid, userid, sessionid, platform, platformid and
// sdk_ver and nothing else.
void SessionHeader::WriteJson(JsonWriteTransfer& writer)
{
    writer.TransferString(m_AppId, "appid");
    writer.TransferString(m_UserId, "userid");
    CloudWebService::JSONWrite::TransferUInt64(writer, &m_SessionId, "sessionid");
    writer.TransferString(m_Platform, "platform");
    CloudWebService::JSONWrite::TransferUInt32(writer, &m_PlatformId, "platformid");
    writer.TransferString(m_SdkVersion, "sdk_ver");
    // A false flag leaves no member, so absence has to be read as false.
    if (m_DebugDevice)
        writer.Transfer(m_DebugDevice, "debug_device");
    TransferHeaderStringIfNotEmpty(writer, m_CloudUserId, "clouduserid");
    TransferHeaderStringIfNotEmpty(writer, m_CloudProjectId, "cloudprojectid");
    TransferHeaderStringIfNotEmpty(writer, m_OrganizationId, "organizationid");
    TransferHeaderStringIfNotEmpty(writer, m_LocalProjectId, "localprojectid");
    TransferHeaderStringIfNotEmpty(writer, m_BuildGuid, "build_guid");
    TransferHeaderStringIfNotEmpty(writer, m_MachineId, "machineid");
    TransferHeaderStringIfNotEmpty(writer, m_DeviceId, "deviceid");
    TransferHeaderStringIfNotEmpty(writer, m_HubSessionGuid, "hub_session_guid");
    if (m_ServiceDisabled)
        writer.Transfer(m_ServiceDisabled, "service_disabled");
}

void SessionHeader::ToJsonText(core::string& out)
{
    JsonWriteTransfer writer(0);
    WriteJson(writer);
    writer.OutputToString(out, 0);
}

void SessionHeader::ToWrappedJsonText(const char* memberName, core::string& out)
{
    JsonWriteTransfer writer(0);
    // The wrapper exists because TransferObject takes an object with a TransferJson method, which
    // the header itself lacks.
    HeaderObject object{this};
    CloudWebService::JSONWrite::TransferObject(writer, &object, memberName);
    writer.OutputToString(out, 0);
}
}
}
