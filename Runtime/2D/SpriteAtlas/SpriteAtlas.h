#pragma once
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ZelkoGUID.h"

class Texture2D;

// The key of a sprite's entry in an atlas: the sprite's GUID and its local identifier.
typedef std::pair<ZelkoGUID, int64_t> SpriteRenderDataKey;

// What an atlas holds for one packed sprite: the first eight fields of the sprite's render data,
// in the same order, which binding copies into the sprite.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector2f textureRectOffset = Vector2f(0, 0);
    Vector2f atlasRectOffset = Vector2f(0, 0);
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
};

// A texture that sprites of one tag were packed into: the tag that the sprites name, and an entry
// per packed sprite keyed by the sprite's render-data key. It has no stored form and stays out
// of the type registry: atlases are made by code and reach the sprites through the atlas manager.
// Main thread.
class SpriteAtlas : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(SpriteAtlas, NamedObject)
public:
    SpriteAtlas(MemLabelId label, ObjectCreationMode mode);

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = tag; }

    // Adds or replaces the entry of a key.
    void SetSpriteRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data);
    // The entry of the key, or null.
    const SpriteAtlasData* FindSpriteRenderData(const SpriteRenderDataKey& key) const;

    // The 32-bit hash the entries are found by: the 24 key bytes (the four GUID words, then the
    // 64-bit identifier) through 128-bit SpookyHash with seeds 0 and 0, its four words XORed.
    static uint32_t HashKey(const SpriteRenderDataKey& key);

private:
    struct Entry
    {
        uint32_t hash;
        SpriteRenderDataKey key;
        SpriteAtlasData data;
    };
    core::string m_Tag;
    dynamic_array<Entry> m_Entries;
};
