#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

struct GfxBuffer;
struct GPUSkinPoseBuffer;
struct JobFence;
struct SkinJobData;
class Matrix4x4f;
class Mesh;
struct MeshBuffers;
class VertexDeclaration;
class Transform;

struct BlendShapeData;
class SharedMeshData;

// A skinned pose for emitters that skin a few chosen vertices themselves during one update: the
// bones and their per-vertex influences (1, 2 or 4 bones a vertex, 0 without skin weights), one
// matrix per bone taking a bind-pose vertex into the space it was made for, and the blend-shape
// weights with the mesh's shapes. It holds a reference to the mesh's shared data (which owns the
// influences); the shapes belong to the mesh, which outlives the update. Made and freed on the
// main thread by ReleaseSkinForParticles; read by the emitter's job in between.
struct ParticleSkinningSnapshot
{
    int32_t boneCount = 0;
    int32_t bonesPerVertex = 0;
    const void* influences = nullptr;
    dynamic_array<Matrix4x4f> boneMatrices;
    dynamic_array<float> blendShapeWeights;
    const BlendShapeData* blendShapes = nullptr;
    SharedMeshData* meshData = nullptr;

    ParticleSkinningSnapshot();
};
// Frees a snapshot and its reference; null does nothing.
void ReleaseSkinForParticles(ParticleSkinningSnapshot* snapshot);

// The player setting "gpuSkinning" and bit 0 of the device's GPU-skinning capability word.
bool IsGPUSkinningEnabled();

// The renderer of a mesh deformed by bones and blend shapes. It keeps the bone list, the root
// bone, one blend-shape weight per channel, the bounds of the mesh in the root bone's space and the
// two buffers of skinned vertices (this frame's and last frame's, swapped once per render frame
// while skinned motion vectors are on). While it is in the scene it holds a slot of the skinned
// mesh renderer manager, which refreshes its transform data from cached bone hierarchies; its own
// UpdateTransformInfo is the uncached form the manager falls back to. The resolved mesh is linked
// through the mesh's user list, so mesh edits mark the slot dirty. Main thread only, except the
// manager's jobs, which write its transform data and swap the two buffer handles.
class SkinnedMeshRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    // Stored form version 2, after the renderer's fields; "m_LodMesh" reads as "m_Mesh" and
    // "m_Animation" as "m_DisableAnimationWhenOffscreen".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int mode) override;
    void CleanupBeforeDestroy() override;
    void ResetFromContext() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void RegisterProbeAnchor() override;
    void UnregisterProbeAnchor() override;
    // The base copy, then the two skinned buffers swap while skinned motion vectors are on.
    void CopyCachedMatrix() override;
    // -1 without a mesh or when the skin the node needs cannot be made (skinned again when the
    // renderer became visible since its last CPU skin, or has no skinned buffer yet); otherwise the
    // renderer's fill and a mesh record naming both skinned vertex buffers, drawn as a mesh node.
    int FillRenderNode(RenderNode* nodes, const FillParameters& parameters) override;
    // The fill as the render-node preparation makes it, on the main thread only.
    bool PrepareRenderNode(RenderNode& node, float lodFade, PagedLinearAllocator& allocator);

    // ---- Mesh ----
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    void SetSharedMesh(InstanceID mesh);
    // The mesh the reference resolved to at the last refresh; null when none or destroyed.
    Mesh* GetCachedMesh() const { return m_MeshNode.IsInList() ? m_CachedMesh : nullptr; }
    // Resolves the reference again and relinks the user node; a changed mesh marks the transform
    // data for its next update.
    void UpdateCachedMesh();
    // The mesh is being destroyed: none cached (its user list unlinks the node afterwards).
    void ForgetCachedMesh() { m_CachedMesh = nullptr; }
    int GetBindPoseCount() const;

    // ---- Bones ----
    const dynamic_array<PPtr<Transform> >& GetBones() const { return m_Bones; }
    // Replaces the bone list; the manager's slot becomes dirty.
    void SetBones(const PPtr<Transform>* bones, size_t count);
    InstanceID GetRootBoneInstanceID() const { return m_RootBone.GetInstanceID(); }
    void SetRootBone(InstanceID bone);
    // The root bone when it resolves to a loaded transform, else the renderer's own transform.
    Transform* GetActualRootBone() const;
    // 1, 2 or 4 from the quality field (0 asks the quality level with useQualitySetting, else 4),
    // capped by the mesh's BlendIndices dimension; 0 without a mesh.
    int GetBonesPerVertex(bool useQualitySetting) const;
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }

    // ---- Blend shapes ----
    // 0 for an index outside the stored weights or the mesh's channels (negative ones too).
    float GetBlendShapeWeight(int index) const;
    // Refused with the out-of-bounds message for an index outside the mesh's channels.
    void SetBlendShapeWeight(int index, float weight);
    // The highest index + 1 of the weights above 0.0001 among the mesh's channels; 0 when none.
    int GetValidBlendShapeWeightCount() const;

    // ---- Bounds and transform data ----
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool on) { m_SkinnedMotionVectors = on; }
    const AABB& GetLocalBounds() const { return m_AABB; }
    // Stored bounds in the root bone's space; no longer dirty.
    void SetLocalBounds(const AABB& bounds);
    bool IsAABBDirty() const { return m_DirtyAABB; }
    // The uncached full update of the transform data (matrix, scale kind, bounds; stamp
    // untouched), from the bone transforms themselves.
    void UpdateTransformInfo();
    // The box of the mesh's per-bone boxes under the bone matrices; false when the mesh's bone
    // indices reach past count or it has fewer boxes.
    bool CalculateBonesAABB(const Matrix4x4f* boneMatrices, int count, MinMaxAABB& out) const;
    // The bone matrices brought into the root bone's space, then their box.
    bool CalculateRootLocalAABB(AABB& out);

    // The frame rule of the manager's updates: a renderer first refreshed in this render frame
    // keeps the saved matrix as its previous one (the new one on its first update) and swaps its
    // skinned buffers while skinned motion vectors are on; later refreshes of the frame do neither.
    void AdvancePreviousFrameState(int32_t renderFrame, const Matrix4x4f& savedWorldMatrix);
    // Written by the manager's jobs and the finish step only.
    void WriteTransformInfo(const Matrix4x4f& world, uint32_t scaleKind, const AABB& worldBounds, const AABB& localBounds);

    // ---- Animator binding ----
    // Without bones the skeleton of the first animator on the renderer's object or its parents
    // gives the matrices: this binds the mesh's bone name hashes (and its root) to that skeleton
    // through the animation interface. "Bones do not match bindpose." (once per attempt) when the
    // mesh has not one hash per bind pose; no binding without an animator or an animation
    // interface. A bound animator's destruction clears the binding.
    void CreateCachedAnimatorBinding();
    void ClearCachedAnimatorBinding();
    Object* GetCachedAnimator() const { return m_CachedAnimator; }
    const dynamic_array<int16_t>& GetAnimatorBoneIndices() const { return m_AnimatorBoneIndices; }

    // ---- Skinning ----
    // The skin matrices of count bones in the root bone's space (its position and rotation), from
    // the manager's cache or the bone transforms; false when none can be computed. A renderer
    // without bones binds to an animator first; its matrices would come from the animation
    // module's skin-matrix job, which this program does not have, so it gets none. The fence is
    // left empty: the matrices are written at once.
    bool CalculateSkinMatrices(JobFence& outFence, Matrix4x4f* out, int count);
    // One CPU skin of the cached mesh (bones and the blend shapes above 0.0001), without a
    // destination yet; null without vertices, with bone indices past the bind poses ("Bone weights
    // do not match bones.") or when the matrices cannot be computed. Clears the skin-on-fill flag.
    SkinJobData* PrepareSkin();
    // The current pose for an emitter, its bone matrices into the space worldToLocal takes world
    // positions to; null without a mesh or vertices. Without bone matrices the snapshot has no
    // bones (only the blend shapes apply).
    ParticleSkinningSnapshot* PrepareSkinForParticles(const Matrix4x4f& worldToLocal);
    uint32_t GetSkinnedChannelMask() const { return m_MeshChannelMask; }
    // Who writes the skinned vertex buffer: a CPU geometry job, the device's own skinning (stream
    // output) or the compute skinning program (bit 4 of the capability word).
    enum SkinPath
    {
        kSkinPathCPU = 0,
        kSkinPathDevice = 1,
        kSkinPathCompute = 2
    };
    // A cached mesh with bind poses and bone indices and no blend-shape weight above 0.0001.
    bool CanSkinOnGPU() const;
    // The path this renderer takes now, from the setting, the device's capabilities and its mesh.
    SkinPath GetSkinPath() const;
    // The skinned vertex buffer of a path (the mesh's stream-0 stride and size; vertex target,
    // dynamic on the CPU path, stream output on the device's, compute-writable with a unique ID on
    // the compute one): kept while its descriptor matches, else made anew; the pending geometry
    // job is completed first. False without a device or a mesh, or when the buffer cannot be made.
    bool EnsureSkinnedVertexBuffer(SkinPath path = kSkinPathCPU);
    // One GPU skin on the device or compute path: the skin matrices computed now, uploaded into
    // the renderer's pose buffer (made at first use, the compute one again when its size changes)
    // and the mesh's streams skinned into the skinned vertex buffer; isLast tells the device that
    // this is the last skin of the batch. False when nothing was skinned.
    bool SkinOnGPU(SkinPath path, bool isLast);
    GPUSkinPoseBuffer* GetGPUSkinPoseBuffer() const { return m_GPUSkinPoseBuffer; }
    GfxBuffer* GetComputePoseBuffer() const { return m_ComputePoseBuffer; }
    // Waits for the geometry job writing the skinned vertex buffer and ends its mapping.
    void CompleteGeometryJob();
    // The per-frame batch of the skinning step: the renderers that can skin on the GPU do so in
    // order, the device told which is the last; every other renderer's CPU skin is prepared, then
    // all are scheduled as device geometry jobs writing their skinned vertex buffers. A renderer
    // whose skin cannot be made is left out.
    static void SkinMultiple(int updateType, SkinnedMeshRenderer* const* renderers, int count);
    // One renderer skinned now (for a node fill); false when nothing could be skinned.
    bool SkinForRendering();
    // The player-loop step: the manager's visible renderers skinned, while rendering runs and the
    // device is in a valid state.
    static void UpdateAllSkinnedMeshes();
    uint32_t GetPendingGeometryJob() const { return m_PendingGeometryJob; }

    GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    GfxBuffer* GetPreviousSkinnedVertexBuffer() const { return m_PreviousSkinnedVertexBuffer; }
    void SetSkinnedVertexBuffers(GfxBuffer* current, GfxBuffer* previous)
    {
        m_SkinnedVertexBuffer = current;
        m_PreviousSkinnedVertexBuffer = previous;
    }
    // Nonzero only while a cloth simulation drives the renderer (none exists in this program).
    uintptr_t GetClothHandle() const { return m_Cloth; }
    bool GetSkinOnFill() const { return m_SkinOnFill; }

    int32_t GetManagerSlot() const { return m_ManagerSlot; }
    void SetManagerSlot(int32_t slot) { m_ManagerSlot = slot; }

private:
    static void InitializeClass();
    static void CleanupClass();
    // The prepared skins as geometry jobs, records and renderers in matching order; each record
    // is released by its job.
    static void ScheduleSkinGeometryJobs(SkinJobData* const* records, SkinnedMeshRenderer* const* renderers, int count);
    void DeleteSkinnedVertexBuffers();
    // The mesh's streams and the declaration of the device's skinning for these bones per
    // vertex and channel flags; false when the mesh has no buffers.
    bool GatherGPUSkinSource(Mesh& mesh, int bonesPerVertex, uint32_t channelFlags, MeshBuffers& buffers, VertexDeclaration*& declaration);
    // The mesh's one- or two-bone influences in the compute kernel's layout, written into the
    // renderer's own compute buffer (made or resized as needed); null when it cannot be made.
    GfxBuffer* UploadComputeSkin(Mesh& mesh, int bonesPerVertex, int vertexCount);
    // The mesh upload and the skin a node needs; false when it cannot be made.
    bool PrepareMeshForNode();
    bool FillSkinnedMeshFields(RenderNode& node, PagedLinearAllocator& allocator) const;

    Mesh* m_CachedMesh = nullptr;
    ListNode<Object> m_MeshNode;
    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform> > m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_SkinOnFill = false;
    uint32_t m_MeshChannelMask = 0;
    uint32_t m_PendingGeometryJob = 0;
    GfxBuffer* m_SkinnedVertexBuffer = nullptr;
    GfxBuffer* m_PreviousSkinnedVertexBuffer = nullptr;
    GPUSkinPoseBuffer* m_GPUSkinPoseBuffer = nullptr;
    GfxBuffer* m_ComputePoseBuffer = nullptr;
    GfxBuffer* m_ComputeSkinBuffer = nullptr;
    uintptr_t m_Cloth = 0;
    int32_t m_ManagerSlot = -1;
    Object* m_CachedAnimator = nullptr;
    dynamic_array<int16_t> m_AnimatorBoneIndices;
    int16_t m_AnimatorRootIndex = 0;
};
