#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class Renderer;

// The hooks of a level-of-detail group that renderers rely on: the group's index in the LOD
// group manager, the mask of levels that list a renderer, and leaving the group. A renderer is
// listed at most once (its mask holds all its levels); listing sets the renderer's group and
// refreshes its scene node, dropping clears both. Main thread only.
class LODGroup
{
public:
    explicit LODGroup(uint32_t groupIndex = 0) : m_GroupIndex(groupIndex) {}
    ~LODGroup();
    LODGroup(const LODGroup&) = delete;
    LODGroup& operator=(const LODGroup&) = delete;

    uint32_t GetLODGroupIndex() const { return m_GroupIndex; }
    void SetLODGroupIndex(uint32_t index);
    // Bit i set when the renderer is in level i; 0 when it is not listed.
    uint8_t GetLODMask(const Renderer& renderer) const;
    // Lists the renderer in the levels of mask (0 removes it).
    void SetRendererLevels(Renderer& renderer, uint8_t mask);
    // A renderer being destroyed leaves the group.
    void RemoveFromCachedRenderers(Renderer& renderer);

private:
    struct Entry
    {
        Renderer* renderer;
        uint8_t mask;
    };
    uint32_t m_GroupIndex;
    dynamic_array<Entry> m_Renderers{kMemRenderer};
};
