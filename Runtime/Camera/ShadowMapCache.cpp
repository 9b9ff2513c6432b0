/*
 * Keeps shadow map records in an ordered map, whose nodes stay in place, so a pointer from Find
 * holds until Clear or Destroy.
 */
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Memory/MemoryManager.h"

ShadowMapCache* ShadowMapCache::Create()
{
    return ZELKO_NEW(ShadowMapCache, kMemShadow)();
}

// Deleting the cache gives no map back to the pool, so Clear has to come first.
void ShadowMapCache::Destroy(ShadowMapCache* cache)
{
    if (cache != nullptr)
        ZELKO_DELETE(cache, kMemShadow);
}

void ShadowMapCache::Clear(RenderBufferManager& pool)
{
    for (auto& entry : m_Entries)
        if (entry.second.shadowMap != nullptr)
            pool.ReleaseTempBuffer(entry.second.shadowMap);
    m_Entries.clear();
}

bool ShadowMapCache::Store(const CachedShadowMap& record, int32_t lightInstanceID)
{
    return m_Entries.emplace(lightInstanceID, record).second;
}

const CachedShadowMap* ShadowMapCache::Find(int32_t lightInstanceID) const
{
    const auto found = m_Entries.find(lightInstanceID);
    return found != m_Entries.end() ? &found->second : nullptr;
}
