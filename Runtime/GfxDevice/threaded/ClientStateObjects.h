#pragma once
#include <cstring>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryManager.h"

// A render-state object as the device client hands it out: the state's description (so it reads
// as the device's own kind of object), then the real device's object, which the client fills when
// it calls the real device and the worker fills when it replays the creation command. Lives as
// long as the client.
template<class DeviceState>
struct ClientStateRecord : DeviceState
{
    const DeviceState* realState = nullptr;
};
typedef ClientStateRecord<DeviceBlendState> ClientBlendState;
typedef ClientStateRecord<DeviceDepthState> ClientDepthState;
typedef ClientStateRecord<DeviceStencilState> ClientStencilState;
typedef ClientStateRecord<DeviceRasterState> ClientRasterState;

// The client's records of one kind of render state, one per distinct description (all of its
// bytes), so that asking again for a state already made answers at once and sends nothing. Owns
// its records. One thread.
template<class Description, class DeviceState>
class ClientStateCache
{
public:
    typedef ClientStateRecord<DeviceState> Record;

    ClientStateCache() = default;
    ClientStateCache(const ClientStateCache&) = delete;
    ClientStateCache& operator=(const ClientStateCache&) = delete;
    ~ClientStateCache()
    {
        for (auto& entry : m_Records)
            ZELKO_DELETE(entry.second, kMemGfxThread);
    }

    // The record of the description; created says whether it was made now (its real object
    // still to be made).
    Record* Get(const Description& description, bool& created)
    {
        auto found = m_Records.find(description);
        created = found == m_Records.end();
        if (!created)
            return found->second;
        Record* record = ZELKO_NEW(Record, kMemGfxThread)();
        record->sourceState = description;
        m_Records.emplace(description, record);
        return record;
    }
    size_t GetCount() const { return m_Records.size(); }

private:
    struct ByBytes
    {
        bool operator()(const Description& a, const Description& b) const { return memcmp(&a, &b, sizeof(Description)) < 0; }
    };
    std::map<Description, Record*, ByBytes> m_Records;
};
