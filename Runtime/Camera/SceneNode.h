#pragma once
#include <cstdint>

class BaseRenderer;

// One renderer as culling sees it: a plain record that the renderer scene owns and that culling
// jobs read without touching the component. The scene writes the renderer, the layer on add, the
// static index and the removal-pending bit; the renderer keeps the other fields current through
// its node index. A null renderer marks an empty static slot, which culling never keeps.
struct SceneNode
{
    // flags: bits 0-27 LOD group index (0 none), bit 28 "OnWillRenderObject" handled, bit 29
    // removal pending, bits 30-31 the renderer's cast-shadows mode (3: shadows only).
    static constexpr uint32_t kLODGroupIndexMask = 0x0FFFFFFFu;
    static constexpr uint32_t kHandlesWillRenderObject = 1u << 28;
    static constexpr uint32_t kRemovalPending = 1u << 29;
    // Culling never keeps a node with this bit: the removal-pending bit.
    static constexpr uint32_t kNeverVisible = kRemovalPending;
    static constexpr int kCastShadowsShift = 30;
    static constexpr uint32_t kCastShadowsMask = 3u << kCastShadowsShift;
    static constexpr uint64_t kDefaultSceneCullingMask = 0x8000000000000000ull;

    uint64_t sceneCullingMask = kDefaultSceneCullingMask;
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t staticIndex = -1;
    uint8_t lodCollection = 0;
    uint8_t dynamicOccludee = 1;
    uint8_t lodMask = 0;
    uint32_t flags = 0;

    uint32_t GetCastShadows() const { return flags >> kCastShadowsShift; }
    void SetCastShadows(uint32_t mode) { flags = (flags & ~kCastShadowsMask) | ((mode & 3u) << kCastShadowsShift); }
    bool IsShadowsOnly() const { return (flags & kCastShadowsMask) == kCastShadowsMask; }
};
