#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

class LODGroup;
class Material;
class Mesh;
class RendererAnimationBinding;
class RendererMaterialAnimationBinding;
struct RenderNodeProbeContext;
struct TransformAccess;

extern MessageDefinition kBecameVisible;
extern MessageDefinition kBecameInvisible;

// The component base of everything drawn for a game object. It is in the renderer scene exactly
// while it is enabled, rendering is allowed, it is attached and its game object is active in the
// hierarchy (one node then, none otherwise); its destruction leaves neither a node nor a
// deferred addition behind. It keeps its material slots (the per-material property sheets are
// either none or one per slot), the packed sort key of its sorting layer and order, its static
// batch range (subMeshCount <= material count), probe and lightmap settings, and the count of
// renderers in the scene per game object, which keeps its transform in the parent-hierarchy
// system while at least one is. Concrete renderers derive from it. Main thread only.
class Renderer : public Zelko::Component, public BaseRenderer
{
    ZELKO_DECLARE_OBJECT_CLASS(Renderer, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Renderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererUnknown, label, mode) {}
    Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override;

    // Null while the renderer is not attached to a game object with a transform.
    Transform* GetTransform() const;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void ResetFromContext() override;
    void OnDeactivate(int mode) override;
    void CleanupBeforeDestroy() override;
    void OnSupportedMessagesChanged(uint32_t mask) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;
    bool GetRenderingAllowed() const { return m_RenderingAllowed; }
    // A renderer type may add to it (its own side first, then Renderer's).
    virtual void SetRenderingAllowed(bool allowed);

    // Adds the renderer to the renderer scene when it is enabled, allowed, attached and its game
    // object is active, and removes it otherwise; nothing when it already is where the rule puts it.
    void UpdateSceneRegistration();
    // UpdateSceneRegistration, the sort key, then the node's copies of the cast-shadows mode and
    // occludee flag. The renderer scene calls it for an addition it had to defer.
    void RefreshSceneRegistration();
    bool IsInScene() const { return m_SceneHandle != -1; }
    // The LOD group's index and this renderer's level mask into the node.
    void UpdateLODInScene();

    // Culling's notifications: "OnBecameVisible" / "OnBecameInvisible" to the game object.
    virtual void BecameVisible();
    virtual void BecameInvisible();
    // The game object's layer (0 without one).
    int GetLayer() const override;
    // The current world matrix becomes the previous frame's.
    virtual void CopyCachedMatrix() { m_PreviousWorldMatrix = m_WorldMatrix; }
    virtual void RegisterProbeAnchor();
    virtual void UnregisterProbeAnchor();

    void SetCastShadows(uint32_t mode);
    void SetDynamicOccludee(bool occludee);
    void SetReceiveShadows(bool receive) { SetFlagBits(kReceiveShadowsShift, 1, receive ? 1 : 0); }

    // ---- Sorting ----
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int32_t id) { m_SortingLayerID = id; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetSortingLayer(int16_t layer);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    // Packs layer value and order into the sort key; a grouped renderer's group sorts again.
    virtual void UpdateSortKey();

    // ---- Materials ----
    int GetMaterialCount() const final { return int(m_Materials.size()); }
    // No range check: the caller keeps index below the count.
    int32_t GetMaterialID(int index) const override { return m_Materials[size_t(index)].GetInstanceID(); }
    void SetMaterialID(InstanceID material, int index) { m_Materials[size_t(index)] = PPtr<Material>(material); }
    // Null for an empty slot or an index outside the slots.
    Material* GetMaterial(int index) const;
    // Grows (new slots empty) or shrinks the slots; the per-material sheets above the new count
    // are released; the static batch range is clamped to it.
    void SetMaterialCount(int count);
    void SetMaterial(Material* material, int index);
    // The renderer's own " (Instance)" copy of the slot's material, made when the slot holds a
    // material another object owns; past the end the slots grow and the new slot gets a copy of
    // the default material. Null when no copy could be made.
    Material* GetMaterialInstance(int index, int flags = 0);

    // ---- Custom property sheets ----
    // The per-renderer sheet to write (made on first use, copied while a render node shares it).
    ShaderPropertySheet& GetOrCreateCustomProperties();
    // The slot's sheet, replacing the per-renderer one for that slot; null for none.
    ShaderPropertySheet* GetPerMaterialCustomProperties(int index) const;
    ShaderPropertySheet& GetOrCreatePerMaterialCustomProperties(int index);
    int GetPerMaterialCustomPropertiesCount() const { return int(m_PerMaterialCustomProperties.size()); }
    void ReleaseCustomProperties();

    // ---- Transform data ----
    void ClearStaticBatchInfo();
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    InstanceID GetStaticBatchRoot() const { return m_StaticBatchRoot.GetInstanceID(); }
    void SetStaticBatchRoot(InstanceID root) { m_StaticBatchRoot = PPtr<Transform>(root); }
    // Asks the type registry to compute this renderer's transform data again (in the scene only).
    void MarkTransformDirty();
    void EnsureTransformInfoUpToDate();
    const Matrix4x4f& GetWorldMatrix();
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);
    // The game object's transform; a statically batched renderer's batch root, or the identity
    // transform without one. Null without a game object.
    Transform* GetTransformForRendering() const;
    Matrix4x4f GetRenderingMatrix() const;

    // ---- Probes and LOD ----
    InstanceID GetProbeAnchor() const { return m_ProbeAnchor.GetInstanceID(); }
    void SetProbeAnchor(InstanceID anchor);
    InstanceID GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride.GetInstanceID(); }
    // The light-probe cell the renderer's last probe sample found (-1 for none).
    int32_t GetLightProbeHint() const { return m_LightProbeHint; }
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    // Set and cleared by the LOD group that lists this renderer.
    void SetLODGroup(LODGroup* group);
    int32_t GetTextureStreamingSlot() const { return m_TextureStreamingSlot; }
    void SetTextureStreamingSlot(int32_t slot) { m_TextureStreamingSlot = slot; }

    // The render node's fill: basics, custom sheets (one list entry per slot when per-material
    // sheets exist), LOD mask and instance ID, probes, materials; the node's custom draw words
    // end empty. Returns the node index; -1 (nothing held by the node) when materials must be
    // ready and one is not.
    struct FillParameters
    {
        float lodFade = 0.0f;
        int nodeIndex = 0;
        PagedLinearAllocator* allocator = nullptr;
        const RenderNodeProbeContext* probeContext = nullptr;
        bool materialsMustBeReady = false;
    };
    virtual int FillRenderNode(RenderNode* nodes, const FillParameters& parameters);
    // The same fill of one node, for the prepare callbacks that make a node per renderer: false
    // (the node holding nothing) when materials must be ready and one is not. Materials are
    // filled only with an allocator. With borrowMaterials (which implies materialsMustBeReady)
    // the material entries name the materials' shared data without references on them, for the
    // caller to take (TakeRenderNodeMaterialReferences) while the materials keep the data alive.
    bool FillRenderNodeFields(RenderNode& node, float lodFade, PagedLinearAllocator* allocator, const RenderNodeProbeContext* probeContext,
                              bool materialsMustBeReady, bool borrowMaterials = false);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The renderers of this game object in the scene (0 when none).
    static int GetRenderersInSceneCount(InstanceID gameObject);
    static int32_t GetParentHierarchySystem();
    // The transform statically batched renderers without a batch root render with.
    static Transform* GetIdentityTransform();

protected:
    SharedMaterialData* RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const final;

private:
    // The node's material entries from this renderer's slots, as the base fill makes them (the
    // checked form fails, holding nothing, when a slot's material is not ready) but without a
    // virtual call per slot and node: every visible renderer of every camera comes through here.
    // borrow is the checked form whose entries hold no references.
    bool FillSlotMaterials(PagedLinearAllocator& allocator, RenderNode& node, bool onlyIfReady, bool borrow) const;
    void AddToScene();
    // The five removal steps; notify sends BecameInvisible for a visible renderer.
    void RemoveFromScene(bool notify = true);
    // The node's copies of the cast-shadows mode and the occludee flag.
    void WriteShadowFieldsToNode();
    void WriteWillRenderObjectToNode();
    template<class TransferFunction>
    void TransferFlagBits(TransferFunction& transfer, const char* name, int shift, int width, uint32_t meta);

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    friend class RendererAnimationBinding;
    friend class RendererMaterialAnimationBinding;

    dynamic_array<PPtr<Material> > m_Materials;
    dynamic_array<ShaderPropertySheet*> m_PerMaterialCustomProperties;
    PPtr<Transform> m_StaticBatchRoot;
    int32_t m_LightProbeHint = -1;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<Transform> m_PreviousProbeAnchor;
    // The anchor the probe-anchor manager counts this renderer under (0 none).
    InstanceID m_RegisteredProbeAnchor = 0;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    LODGroup* m_LODGroup = nullptr;
    int32_t m_TextureStreamingSlot = -1;
    bool m_Enabled = true;
    bool m_RenderingAllowed = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The renderer of a mesh filter's mesh: the sibling filter hands it the mesh reference to draw
// (not stored); a second, stored mesh may supply extra vertex streams. Both references are kept
// resolved (null when none or destroyed), and while resolved the renderer is linked into that
// mesh's user list, so mesh edits refresh its local bounds (the mesh's, or the union of the
// static-batch sub-meshes that exist) and a destroyed mesh leaves it without a mesh, bounds zero
// and no render nodes. Its type's transform job computes world matrix and bounds from those local
// bounds; its prepare callbacks make one node per renderer with a MeshRenderingData record, the
// job one leaving renderers whose mesh awaits its upload to the main thread. Main thread only,
// except those jobs.
class MeshRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // The first type-flags word of a node: bit 0 not flagged, bit 1 not statically batched.
    static constexpr uint32_t kNodeNotFlagged = 1;
    static constexpr uint32_t kNodeNotStaticBatched = 2;

    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    void RegisterProbeAnchor() override;
    void UnregisterProbeAnchor() override;

    // The mesh the filter gave; 0 for none.
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    // Stores the reference and resolves both meshes again.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(InstanceID mesh);
    // The resolved meshes; null when none or destroyed. A mesh deleted without its clean-up
    // message still unlinks the user node, which is why the node decides.
    Mesh* GetCachedMesh() const { return m_MeshNode.IsInList() ? m_CachedMesh : nullptr; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_AdditionalStreamsNode.IsInList() ? m_CachedAdditionalVertexStreams : nullptr; }
    bool UsesAdditionalVertexStreams() const override { return GetCachedAdditionalVertexStreams() != nullptr; }
    // Re-resolves both references, relinks the user nodes (a changed mesh resets the static batch
    // range) and recomputes the local bounds.
    void UpdateCachedMesh();
    // The local bounds from the cached mesh and the static batch range, then the transform data
    // is marked for its next update.
    void UpdateLocalAABB();
    // The meshes were destroyed: none cached, bounds zero.
    void ClearCachedMeshes();
    // The cached mesh's instance ID for a statically batched renderer with a mesh, else 0.
    InstanceID GetStaticBatchMeshID() const;

    // The node fill outside the prepared queues (command buffers, shadow casters): -1 without a
    // mesh; the mesh uploaded when it changed; the renderer's fill, then the mesh fields. The
    // type-flags word is left as it is.
    int FillRenderNode(RenderNode* nodes, const FillParameters& parameters) override;
    // One prepared node, as the prepare callbacks make it. onMainThread uploads a changed mesh
    // and takes materials as they are; off it a changed mesh or a material not ready fails (the
    // node is then prepared again on the main thread). False without a mesh: no node. With
    // borrowRecords the node's record names the meshes' records, and its material entries the
    // materials' shared data, without references on them, for the caller to take
    // (TakeMeshRenderNodeReferences, TakeRenderNodeMaterialReferences) while the meshes and
    // materials keep them alive.
    bool PrepareRenderNode(RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator, bool onMainThread,
                           bool borrowRecords = false);

    // The mesh renderers counted in through RegisterProbeAnchor (the deferred-list size of the
    // transform update).
    static int GetRegisteredCount();
    // The mesh renderer type's job over changed transforms (public for the benchmark's anchor):
    // the renderer's transform data stamped with frame, and for a renderer in the scene its node's
    // bounds and stamp copy (when the arrays are given).
    static void ComputeTransformData(MeshRenderer& renderer, const TransformAccess& access, int32_t frame, AABB* sceneBounds,
                                     int32_t* sceneStamps);

private:
    static void InitializeClass();
    static void CleanupClass();
    // Writes the mesh handle and the MeshRenderingData record (borrowing the meshes' records or
    // not) and the node functions; false when the allocator has no room.
    bool FillMeshFields(RenderNode& node, const Mesh& mesh, const Mesh* additional, PagedLinearAllocator& allocator, bool borrowRecords) const;

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalVertexStreams = nullptr;
    // Not changed here; its negation is bit 0 of the node's type flags.
    uint8_t m_NodeFlag = 0;
    bool m_CountedRegistered = false;
    ListNode<Object> m_MeshNode;
    ListNode<Object> m_AdditionalStreamsNode;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// What the layers above the renderer do when its class is set up and torn down, each installed by
// its own layer before main when that layer is linked, and skipped while null. Written before main,
// read afterwards.
struct RendererClassHooks
{
    // Registers the renderer's animation bindings with the animation module, and deletes them (the
    // animation layer).
    void (*registerAnimationBindings)() = nullptr;
    void (*cleanupAnimationBindings)() = nullptr;
};
RendererClassHooks& GetRendererClassHooks();

