#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/StringHashMap.h"

class Sprite;
class SpriteAtlas;

// The registry that ties sprites packed into atlases to the atlas they use: per tag, the atlases
// registered for it (sorted by instance ID, no duplicates); per tag, the sprites that found none,
// in arrival order; and the tags to ask the game's scripts for, once per frame, through the managed
// atlas request. Registering an atlas binds every sprite waiting for its tag and tells scripts.
// One manager for the run, made by the registry's init pass. Main thread only, no lock.
class SpriteAtlasManager
{
public:
    SpriteAtlasManager();
    virtual ~SpriteAtlasManager();
    SpriteAtlasManager(const SpriteAtlasManager&) = delete;
    SpriteAtlasManager& operator=(const SpriteAtlasManager&) = delete;

    // The atlas for the sprite's tags: the lowest instance ID among the live candidates (a
    // warning names the tags when there are several); null, with the sprite queued, when none.
    SpriteAtlas* FindAtlasForSprite(int32_t sprite);
    void QueuePendingSprite(int32_t sprite);
    // Adds a live atlas under its tag, binds the sprites waiting for that tag and tells scripts.
    void Register(int32_t atlas);
    // The per-frame step: drops dead atlas references, then asks scripts for the requested tags.
    void Update();

    // What tests read.
    const dynamic_array<PPtr<SpriteAtlas>>* GetAtlases(const char* tag) const;
    const dynamic_array<PPtr<Sprite>>* GetPendingSprites(const char* tag) const;
    const dynamic_array<core::string>& GetRequestedTags() const { return m_RequestedTags; }
    bool AreRequestsPending() const { return m_RequestsPending; }

private:
    bool RequestTags();

    StringHashMap<dynamic_array<PPtr<SpriteAtlas>>> m_AtlasesByTag;
    StringHashMap<dynamic_array<PPtr<Sprite>>> m_PendingByTag;
    dynamic_array<core::string> m_RequestedTags;
    bool m_RequestsPending = false;
    bool m_PurgeNeeded = false;
};

// The run's manager; never null between the registry's init and cleanup passes.
SpriteAtlasManager& GetSpriteAtlasManager();
