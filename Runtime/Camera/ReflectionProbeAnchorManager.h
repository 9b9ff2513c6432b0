#pragma once
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/OpenHashMap.h"
#include "Runtime/Utilities/OpenHashSet.h"

class Transform;
struct TransformAccess;

// The transforms renderers choose reflection probes at (their probe anchors), counted per anchor
// with the anchor's cached world position: an anchor stays known while one renderer names it.
// A live anchor transform is marked for two transform-change systems (moves and hierarchy
// changes); an anchor not loaded yet, or whose hierarchy changed, waits in the pending set until
// UpdateChangedAnchors finds it alive. Anchor 0 stands for none and is ignored.
// One instance, made by the render settings' class start (InitializeClass) and destroyed by its
// cleanup (CleanupClass), which also own the two change systems. Main thread, except the moved
// anchors' positions, which the transform-change collection's jobs store (each entry by one job).
class ReflectionProbeAnchorManager
{
public:
    struct Anchor
    {
        int32_t referenceCount = 0;
        Vector3f position{0.0f, 0.0f, 0.0f};
    };

    // Make and destroy the one instance (nothing when it already exists, or does not).
    static void InitializeClass();
    static void CleanupClass();

    void RegisterAnchor(int32_t anchorTransform);
    void UnregisterAnchor(int32_t anchorTransform);
    // Registers the pending anchors that are alive now and takes the moved anchors' positions.
    void UpdateChangedAnchors();
    // What a render node stores of its anchor: the probe box (the renderer's bounds, or centred at
    // the anchor with the renderer's extents), and the anchor's cube probe (data index and
    // importance) when it carries a registered one, else 0xFFFF for both.
    void GetAnchorProbeData(Transform* anchor, const AABB& rendererBounds, AABB& probeBox, uint16_t& probeIndex, uint16_t& importance) const;
    // The cached world position of a registered anchor; an unregistered one's own position.
    Vector3f GetAnchorPosition(Transform* anchor) const;

    // The renderers registered under the anchor (0 when none).
    int GetRendererCount(int32_t anchorTransform) const;
    bool IsAnchor(int32_t anchorTransform) const { return GetRendererCount(anchorTransform) > 0; }
    bool IsPending(int32_t anchorTransform) const { return m_PendingAnchors.Find(anchorTransform) != m_PendingAnchors.end(); }
    int GetAnchorCount() const { return int(m_Anchors.Size()); }
    // Forgets every anchor and frees the storage (at engine clean-up).
    void Clear();

    // The hierarchy-change callback: the changed transforms are registered again on the next update.
    void OnHierarchyChanged(const int32_t* transformIDs, uint32_t count);

private:
    // A collection job's batch of moved transforms: the anchors among them take their world
    // positions from their hierarchies.
    static void StoreChangedAnchorPositions(void* userData, int jobIndex, const TransformAccess* accesses, const uint64_t* masks, int count);

    OpenHashSet<int32_t> m_PendingAnchors;
    OpenHashMap<int32_t, Anchor> m_Anchors;
};

// The instance; only while it exists.
ReflectionProbeAnchorManager& GetReflectionProbeAnchorManager();
// The instance, or null outside the render settings' class life.
ReflectionProbeAnchorManager* GetReflectionProbeAnchorManagerPtr();
