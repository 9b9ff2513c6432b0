#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include <map>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& channels)
{
    memset(streamUsed, 0, sizeof(streamUsed));
    for (int i = 0; i < VertexChannelsInfo::kChannelCount; ++i)
        if (channels.GetDimension(i) != 0)
            streamUsed[channels.channels[i].stream & 3] = 1;
}

namespace
{
bool IsWorkerThreadMode(GfxThreadingMode mode)
{
    return mode == kGfxThreadingModeThreaded || mode == kGfxThreadingModeGraphicsJobs || mode == kGfxThreadingModeNativeGraphicsJobs;
}
}

VertexDeclarationCache::VertexDeclarationCache() : VertexDeclarationCache(IsWorkerThreadMode(GetGfxThreadingMode()))
{
}

struct VertexDeclarationCache::Storage
{
    std::map<VertexChannelsInfo, VertexDeclaration*> map;
    GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*, GfxGenericHasher<VertexChannelsInfo>, MemCmpEqualTo<VertexChannelsInfo>> shared;
};

VertexDeclarationCache::VertexDeclarationCache(bool threaded)
    : m_Storage(ZELKO_NEW(Storage, kMemGfxDevice)()), m_Threaded(threaded)
{
}

VertexDeclarationCache::~VertexDeclarationCache()
{
    ZELKO_DELETE(m_Storage, kMemGfxDevice);
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    if (m_Threaded)
        return *m_Storage->shared.Get(channels, [this](const VertexChannelsInfo& key) { return CreateVertexDeclaration(key); });
    std::map<VertexChannelsInfo, VertexDeclaration*>& map = m_Storage->map;
    auto position = map.lower_bound(channels);
    if (position != map.end() && !(channels < position->first))
        return position->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    map.emplace_hint(position, channels, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    if (m_Threaded)
        m_Storage->shared.Clear();
    m_Storage->map.clear();
}

void RecentVertexDeclarationCache::Reset()
{
    for (int i = 0; i < kEntries; ++i)
    {
        declarations[i] = nullptr;
        keys[i] = VertexChannelsInfo();
        recency[i] = kEnd;
    }
}

VertexDeclaration* RecentVertexDeclarationCache::Get(GfxDevice& device, const VertexChannelsInfo& channels)
{
    int position = 0;
    for (; position < kEntries; ++position)
    {
        const uint8_t slot = recency[position];
        if (slot == kEnd)
            break;
        if (keys[slot] == channels)
        {
            for (int i = position; i > 0; --i)
                recency[i] = recency[i - 1];
            recency[0] = slot;
            return declarations[slot];
        }
    }
    const uint8_t slot = position < kEntries ? uint8_t(position) : recency[kEntries - 1];
    keys[slot] = channels;
    declarations[slot] = device.GetVertexDeclaration(channels);
    for (int i = kEntries - 1; i > 0; --i)
        recency[i] = recency[i - 1];
    recency[0] = slot;
    return declarations[slot];
}
