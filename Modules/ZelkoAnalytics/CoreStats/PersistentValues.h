#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class JsonReadTransfer;
class JsonWriteTransfer;

namespace ZelkoEngine
{
namespace Analytics
{
// What the analytics client keeps across runs: the last configuration's entity tag, the engine and
// application versions and the device-information hash it last reported, and whether it reported
// the installation. Stored as one compact JSON object; reading takes members in any order and
// leaves missing ones as they were. No lock: loaded on the cloud worker before the main thread
// first changes it.
class BasePersistentValues
{
public:
    BasePersistentValues() = default;
    virtual ~BasePersistentValues() {}

    // The hash, the installed flag and the entity tag back to their defaults; the versions stay.
    virtual void Reset();
    virtual void ReadJson(JsonReadTransfer& reader);
    virtual void WriteJson(JsonWriteTransfer& writer);

    core::string m_ConfigEtag;
    core::string m_EngineVersion;
    core::string m_ApplicationVersion;
    uint32_t m_AppInfoHash = 0;
    bool m_AppInstalled = false;
};

// The client's values with the two custom-event counters, which are only loaded, saved and reset.
class PersistentValues : public BasePersistentValues
{
public:
    void Reset() override;
    void ReadJson(JsonReadTransfer& reader) override;
    void WriteJson(JsonWriteTransfer& writer) override;

    // False for an empty text; otherwise reads what the text holds.
    bool LoadFromText(const core::string& text);
    void SaveToText(core::string& out);

    uint64_t m_CustomEventTime = 0;
    uint32_t m_CustomEventCount = 0;
};
}
}
