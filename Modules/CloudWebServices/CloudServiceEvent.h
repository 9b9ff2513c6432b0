#pragma once
#include <cstdint>
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
// The typed member writers of the cloud texts, each following the write transfer's member
// protocol (skippable members left out in its skip mode, the meta flags pushed around the value).
namespace JSONWrite
{
// A JSON number; under meta flag 0x1000000 16 lower-case hex digits, bytes in memory order.
void TransferUInt64(JsonWriteTransfer& writer, const uint64_t* value, const char* name, uint32_t metaFlags = 0);
// The 32 bits as an unsigned JSON number (-1 is 4294967295).
void TransferUInt32(JsonWriteTransfer& writer, const void* value, const char* name, uint32_t metaFlags = 0);
// A nested object filled by the value's TransferJson.
template<class T>
void TransferObject(JsonWriteTransfer& writer, T* value, const char* name, uint32_t metaFlags = 0)
{
    if (!writer.BeginField(metaFlags))
        return;
    value->TransferJson(writer);
    writer.EndField(name);
}
}

// A message of a cloud service, written as one line of compact JSON by ToJsonText: its name, the
// flags its record carries (bit 0 closes the block after it, bit 1 saves the block at once) and a
// timestamp that its sender sets. A value built, serialized and destroyed on one thread.
class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, int32_t flags);
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;
    virtual ~CloudServiceEvent() {}

    // Writes the members at the writer's current object; the base writes "ts".
    virtual void TransferJson(JsonWriteTransfer& writer);

    // version 0: {"type": name, members...}; else {"type": "[prefix.]name.v<version>", "msg": {...}}.
    static void ToJsonText(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix);

    core::string m_Name;
    uint32_t m_Flags;
    uint64_t m_Ts = 0;
    core::string m_ParamName;
};

// An event with free-form parameters written into GetParams: with a parameter name they become
// that member (and are consumed by serialization), without one they replace the event's object.
class CloudServiceEventWithParam : public CloudServiceEvent
{
public:
    CloudServiceEventWithParam(const char* name, int32_t flags) : CloudServiceEvent(name, flags), m_Params(0) {}

    void TransferJson(JsonWriteTransfer& writer) override;
    JsonWriteTransfer& GetParams() { return m_Params; }

private:
    JsonWriteTransfer m_Params;
};

// The report of a block folder that could not be deleted: the archive folder, the block's folder
// name and the outcome for its "e" and "s" files.
class DataErrorEvent : public CloudServiceEvent
{
public:
    struct FileEntry
    {
        core::string name;
        int32_t result = 0;
        int32_t locked = 0;
    };

    DataErrorEvent();
    void TransferJson(JsonWriteTransfer& writer) override;

    core::string m_Path;
    core::string m_Folder;
    dynamic_array<FileEntry> m_Files;
};
}
}
