/*
 * Turns the analytics client's kept values into one JSON object and back. The base class transfers
 * the entity tag, hash, installed flag and versions, and the derived overrides call it first and
 * then add the two custom-event counters. LoadFromText and SaveToText wrap a reader and a writer
 * around this pair, so a new value needs a line in both directions under the same name.
 */
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/JSON/JsonWriteTransfer.h"

namespace ZelkoEngine
{
namespace Analytics
{
void BasePersistentValues::Reset()
{
    m_AppInfoHash = 0;
    m_AppInstalled = false;
    // Swapping with an empty temporary clears the tag and leaves the old text to be released with
    // the temporary.
    core::string().swap(m_ConfigEtag);
}

void BasePersistentValues::ReadJson(JsonReadTransfer& reader)
{
    reader.Transfer(m_ConfigEtag, "config_etag");
    reader.Transfer(m_AppInfoHash, "app_info_hash");
    reader.Transfer(m_AppInstalled, "app_installed");
    reader.Transfer(m_EngineVersion, "engine_ver");
    reader.Transfer(m_ApplicationVersion, "app_ver");
}

void BasePersistentValues::WriteJson(JsonWriteTransfer& writer)
{
    writer.TransferString(m_ConfigEtag, "config_etag");
    // The unsigned helper keeps a hash above 2^31, such as 3040303002, from being written as a
    // negative number.
    CloudWebService::JSONWrite::TransferUInt32(writer, &m_AppInfoHash, "app_info_hash");
    writer.Transfer(m_AppInstalled, "app_installed");
    writer.TransferString(m_EngineVersion, "engine_ver");
    writer.TransferString(m_ApplicationVersion, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    m_CustomEventTime = 0;
    m_CustomEventCount = 0;
}

void PersistentValues::ReadJson(JsonReadTransfer& reader)
{
    BasePersistentValues::ReadJson(reader);
    reader.Transfer(m_CustomEventTime, "custom_event_time");
    reader.Transfer(m_CustomEventCount, "custom_event_count");
}

void PersistentValues::WriteJson(JsonWriteTransfer& writer)
{
    BasePersistentValues::WriteJson(writer);
    CloudWebService::JSONWrite::TransferUInt64(writer, &m_CustomEventTime, "custom_event_time");
    CloudWebService::JSONWrite::TransferUInt32(writer, &m_CustomEventCount, "custom_event_count");
}

bool PersistentValues::LoadFromText(const core::string& text)
{
    // Returns before a reader exists, so the members keep their values.
    if (text.empty())
        return false;
    JsonReadTransfer reader(text.c_str());
    ReadJson(reader);
    return true;
}

void PersistentValues::SaveToText(core::string& out)
{
    JsonWriteTransfer writer(0);
    WriteJson(writer);
    core::string text;
    writer.OutputToString(text, 0);
    out = text;
}
}
}
