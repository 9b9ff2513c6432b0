#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/JSON/JSONDocument.h"
#include <cstring>
#include "Runtime/Utilities/TextFormatting.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace JSONWrite
{
void TransferUInt64(JsonWriteTransfer& writer, const uint64_t* value, const char* name, uint32_t metaFlags)
{
    uint64_t copy = *value;
    writer.Transfer(copy, name, metaFlags);
}

void TransferUInt32(JsonWriteTransfer& writer, const void* value, const char* name, uint32_t metaFlags)
{
    uint32_t copy;
    memcpy(&copy, value, sizeof(copy));
    writer.Transfer(copy, name, metaFlags);
}
}

namespace
{
// The custom parameters of an error event.
struct ErrorParams
{
    DataErrorEvent* event;

    void TransferJson(JsonWriteTransfer& writer)
    {
        writer.TransferString(event->m_Path, "path");
        writer.TransferString(event->m_Folder, "folder");
        if (!writer.BeginField(0))
            return;
        writer.BeginArray();
        for (DataErrorEvent::FileEntry& file : event->m_Files)
        {
            if (!writer.BeginField(0))
                continue;
            writer.TransferString(file.name, "name");
            writer.TransferInt32(file.result, "result");
            writer.TransferInt32(file.locked, "locked");
            writer.EndField("data");
        }
        writer.EndField("files");
    }
};
}

CloudServiceEvent::CloudServiceEvent(const char* name, int32_t flags) : m_Name(name), m_Flags(uint32_t(flags))
{
}

void CloudServiceEvent::TransferJson(JsonWriteTransfer& writer)
{
    JSONWrite::TransferUInt64(writer, &m_Ts, "ts");
}

void CloudServiceEvent::ToJsonText(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    JsonWriteTransfer writer(0);
    if (version == 0)
    {
        writer.TransferString(event.m_Name, "type");
        event.TransferJson(writer);
    }
    else
    {
        const core::string type = prefix != nullptr ? Format("%s.%s.v%u", prefix, event.m_Name.c_str(), version)
                                                    : Format("%s.v%u", event.m_Name.c_str(), version);
        writer.TransferString(type, "type");
        JSONWrite::TransferObject(writer, &event, "msg");
    }
    writer.OutputToString(out, 0);
}

void CloudServiceEventWithParam::TransferJson(JsonWriteTransfer& writer)
{
    JSONValue& params = m_Params.GetRoot();
    if (params.IsObject() && params.MemberCount() != 0)
    {
        if (!m_ParamName.empty())
            writer.AddValue(writer.GetCurrentNode(), m_ParamName.c_str(), params);
        else
            writer.GetCurrentNode().CopyFrom(params, writer.GetAllocator());
        if (!params.IsObject())
            params.SetObject();
    }
    CloudServiceEvent::TransferJson(writer);
}

DataErrorEvent::DataErrorEvent() : CloudServiceEvent("error", 1), m_Files(kMemDynamicArray)
{
    m_Files.resize_initialized(2);
}

void DataErrorEvent::TransferJson(JsonWriteTransfer& writer)
{
    JSONWrite::TransferUInt64(writer, &m_Ts, "ts");
    const core::string name("delete_failed");
    writer.TransferString(name, "name");
    ErrorParams params = {this};
    JSONWrite::TransferObject(writer, &params, "custom_params");
}
}
}
