/*
 * Keeps an atlas's per-sprite entries in a flat array that is searched from the front, with the
 * hash compared before the full key. Setting a known key overwrites its entry in place, so a key
 * occurs at most once and a lookup can stop at the first match.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include <cstring>
#include "Runtime/Utilities/SpookyHash.h"

// Kept out of the type registry: atlases have no stored form and no persistent class ID, and
// only code makes them.
RTTI SpriteAtlas::s_TypeRecord = DescribeUnregisteredObjectClassOf<SpriteAtlas>("SpriteAtlas", "ZelkoEngine.U2D", "Core", -1);

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Tag(label), m_Entries(kMemSpriteAtlas)
{
}

uint32_t SpriteAtlas::HashKey(const SpriteRenderDataKey& key)
{
    // The key is copied into 24 contiguous bytes, so the hash does not depend on how the pair is
    // laid out.
    uint8_t bytes[24];
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash128(bytes, sizeof(bytes), &hash1, &hash2);
    return uint32_t(hash1) ^ uint32_t(hash1 >> 32) ^ uint32_t(hash2) ^ uint32_t(hash2 >> 32);
}

void SpriteAtlas::SetSpriteRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data)
{
    const uint32_t hash = HashKey(key);
    for (Entry& entry : m_Entries)
        if (entry.hash == hash && entry.key == key)
        {
            entry.data = data;
            return;
        }
    // Appending may move the array, so a pointer from FindSpriteRenderData should not be held
    // across a new key.
    m_Entries.push_back(Entry{hash, key, data});
}

const SpriteAtlasData* SpriteAtlas::FindSpriteRenderData(const SpriteRenderDataKey& key) const
{
    const uint32_t hash = HashKey(key);
    for (const Entry& entry : m_Entries)
        if (entry.hash == hash && entry.key == key)
            return &entry.data;
    return nullptr;
}
