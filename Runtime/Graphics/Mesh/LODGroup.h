#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Renderer;

// A level-of-detail group as the LOD group manager and renderers read it: the group's reference
// point and size, its fade mode and levels (each a screen-relative height below which the next
// level takes over, and a fade width), its index in the manager, and the renderers it lists with
// the mask of their levels. A renderer is listed at most once (its mask holds all its levels);
// listing sets the renderer's group and refreshes its scene node, dropping clears both. The
// component that would own a group is not part of this program: its owner fills the fields.
// Main thread only.
class LODGroup
{
public:
    static constexpr int kMaxLevels = 8;
    enum FadeMode : int32_t
    {
        kFadeNone = 0,
        kFadeCrossFade = 1,   // over each level's transition width
        kFadeSpeedTree = 2    // across the whole range of every level but the last
    };
    struct Level
    {
        float screenRelativeHeight;
        float fadeTransitionWidth;
    };

    explicit LODGroup(uint32_t groupIndex = 0) : m_GroupIndex(groupIndex) {}
    ~LODGroup();
    LODGroup(const LODGroup&) = delete;
    LODGroup& operator=(const LODGroup&) = delete;

    uint32_t GetLODGroupIndex() const { return m_GroupIndex; }
    void SetLODGroupIndex(uint32_t index);
    // Bit i set when the renderer is in level i; 0 when it is not listed.
    uint8_t GetRendererLODMask(const Renderer& renderer) const;
    // Lists the renderer in the levels of mask (0 removes it).
    void SetRendererLevels(Renderer& renderer, uint8_t mask);
    // A renderer being destroyed leaves the group.
    void RemoveCachedRenderer(Renderer& renderer);
    // Whether some renderer is listed in the level.
    bool LevelHasRenderers(int level) const;

    Vector3f localReferencePoint;
    float size = 1.0f;
    int32_t fadeMode = kFadeNone;
    bool animateCrossFading = false;
    dynamic_array<Level> levels{kMemRenderer};

private:
    struct Entry
    {
        Renderer* renderer;
        uint8_t mask;
    };
    uint32_t m_GroupIndex;
    dynamic_array<Entry> m_Renderers{kMemRenderer};
};
