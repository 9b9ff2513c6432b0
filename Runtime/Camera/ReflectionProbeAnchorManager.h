#pragma once
#include <cstdint>
#include <unordered_map>

// The anchor transforms renderers sample reflection probes at, counted per anchor: an anchor
// stays known while at least one renderer names it. Anchor 0 stands for none and is ignored.
// Main thread only. One instance, made by the render settings' class start (InitializeClass) and
// destroyed by its cleanup (CleanupClass).
class ReflectionProbeAnchorManager
{
public:
    // Make and destroy the one instance (nothing when it already exists, or does not).
    static void InitializeClass();
    static void CleanupClass();
    void AddRenderer(int32_t anchorTransform);
    void RemoveRenderer(int32_t anchorTransform);
    // The renderers registered under the anchor (0 when none).
    int GetRendererCount(int32_t anchorTransform) const;
    bool IsAnchor(int32_t anchorTransform) const { return GetRendererCount(anchorTransform) > 0; }
    int GetAnchorCount() const { return int(m_Counts.size()); }
    // Forgets every anchor and frees the storage (at engine clean-up).
    void Clear() { std::unordered_map<int32_t, int>().swap(m_Counts); }

private:
    std::unordered_map<int32_t, int> m_Counts;
};

// The instance; only while it exists.
ReflectionProbeAnchorManager& GetReflectionProbeAnchorManager();
// The instance, or null outside the render settings' class life.
ReflectionProbeAnchorManager* GetReflectionProbeAnchorManagerPtr();
