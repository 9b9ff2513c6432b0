#pragma once
#include <cstdint>
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Renderer;
struct CullingOutput;

// The one registry of every renderer that takes part in culling. Each registered renderer owns
// one SceneNode at a fixed index, its scene handle, which the renderer stores in itself (-1: not
// in the scene); the node, bounds, visibility and transform-stamp arrays always have the same
// length. A node's transform stamp is a copy of its renderer's transform-update stamp as the
// transform jobs wrote it (the renderer's own stamp decides; the copy only lets a search for one
// stamp skip the renderers that cannot have it without reading them). While a
// walk that dispatches script messages runs (prevent-add-remove count above 0), additions and
// removals are queued and applied at the frame's fixed points. Visibility byte: bit 0 visible
// this frame, bit 1 visible last frame, bit 2 became-visible already sent this frame.
// Main thread only; culling jobs read the node and bounds arrays while the main thread waits.
class RendererScene
{
public:
    static constexpr uint8_t kVisibleThisFrame = 1;
    static constexpr uint8_t kVisibleLastFrame = 2;
    static constexpr uint8_t kBecameVisibleSent = 4;

    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The renderer's new handle, or -1 when the addition was queued.
    int32_t AddRenderer(Renderer& renderer);
    // Appends a node (renderer may be null), its bounds and a visibility byte of 0; returns the
    // index, which is the old node count. Stores the index as the renderer's handle.
    int32_t AddNode(Renderer* renderer, int32_t layer);
    // Removes the node, or queues its removal while prevented (the node then stays, marked
    // removal-pending). Returns the node's renderer; null with "Invalid SceneHandle" for a handle
    // outside the nodes.
    Renderer* RemoveRenderer(int32_t handle);
    // Forgets the first queued addition of that renderer.
    void RemoveFromPendingAdd(const Renderer* renderer);
    // For a renderer being destroyed: nodes queued for removal stop naming it, so nothing that
    // walks the nodes before the removals are applied reaches its memory.
    void ForgetRemovedRenderer(const Renderer* renderer);
    void SetPreventAddRemove(bool prevent);
    bool IsAddRemovePrevented() const { return m_PreventAddRemoveCount != 0; }

    // A culling-finished callback: marks the listed nodes visible (static list 0 directly,
    // dynamic list 1 offset by the static count) and notifies the renderers that became visible.
    void NotifyVisible(const CullingOutput& visible);
    // Renderers seen last frame and not this one hear that they became invisible; visibility
    // ages by one frame; then the queued additions and removals are applied.
    void NotifyInvisible();
    void ApplyPendingAddRemove();
    // ApplyPendingAddRemove, then the static section's rebuild when one was asked for.
    void Update();
    void ClearImmediateRenderers() { m_ImmediateRenderers.Resize(0); }
    // Removes every node (each renderer's handle back to -1) and empties both pending lists and
    // the immediate list.
    void DestroyAllNodes();
    // Drops the occlusion data and its visibility buffer and every empty static slot.
    void ClearStaticMapping();

    // For every node whose renderer was updated at that stamp, the renderer's current matrix
    // becomes its previous one; the second form only for renderers of that type.
    void CopyPreviousMatrices(int32_t stamp);
    void CopyPreviousMatricesOfType(int32_t stamp, uint32_t rendererType);

    SceneNode* GetNodes() { return m_Nodes.data(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    // Written by the transform jobs beside the bounds, one entry per node.
    int32_t* GetTransformStamps() { return m_TransformStamps.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const uint8_t* GetVisibility() const { return m_Visibility.data(); }
    int GetNodeCount() const { return int(m_Nodes.size()); }
    // The static section serves an occlusion-culling interface this system does not install: it
    // is always empty, so the dynamic section is the whole node array.
    int GetStaticObjectCount() const { return 0; }
    // The occlusion data covering the static section: null, since no occlusion data loads here.
    const void* GetOcclusionData() const { return m_OcclusionData; }
    SceneNode* GetDynamicNodes() { return m_Nodes.data() + GetStaticObjectCount(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + GetStaticObjectCount(); }
    int GetDynamicObjectCount() const { return GetNodeCount() - GetStaticObjectCount(); }
    IntermediateRenderers& GetImmediateRenderers() { return m_ImmediateRenderers; }
    int GetPendingAddCount() const { return int(m_PendingAdds.size()); }
    int GetPendingRemovalCount() const { return int(m_PendingRemovals.size()); }

private:
    friend bool ValidateRendererScene(const RendererScene& scene, int32_t firstNode, int32_t endNode, core::string& problem);

    struct PendingAdd
    {
        Renderer* renderer;
        uint8_t addBeforeRemovals;
    };

    // RemoveRenderer without the check after it: the queued removals are applied one by one,
    // and the queue names nodes already gone until the last is done.
    Renderer* RemoveNode(int32_t handle);
    void RefreshPendingAdds(uint8_t addBeforeRemovals);
    template<class Function>
    void ForEachRendererOfStamp(int32_t stamp, Function&& function);

    IntermediateRenderers m_ImmediateRenderers;
    dynamic_array<PendingAdd> m_PendingAdds;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_TransformStamps;
    uint8_t* m_StaticVisibility = nullptr;
    const void* m_OcclusionData = nullptr;
    int32_t m_PreventAddRemoveCount = 0;
    bool m_RebuildStatic = false;
};

RendererScene& GetRendererScene();
// Null before the first GetRendererScene of a run and after the run's clean-up.
RendererScene* GetRendererSceneIfCreated();
