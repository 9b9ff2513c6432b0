/*
 * Deforms a mesh by its bones and blend shapes and feeds the result to the render nodes. Setters
 * record what changed and tell the renderer manager, which is handed SkinMultiple as its skinning
 * routine. A skin takes one of three paths: a CPU geometry job that fills a vertex buffer, the
 * device's own skinning, or a compute program. When a render node is filled, PrepareMeshForNode
 * uploads a changed mesh, skins if that is still needed and completes the pending job, and only
 * then are the skinned buffers attached to the node.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include <algorithm>
#include <utility>
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Graphics/Mesh/SkinVertexChannels.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI SkinnedMeshRenderer::s_TypeRecord;

namespace
{
// An ID of 0 means no reference and is not looked up. An object of another type counts as no mesh,
// which keeps the cast valid.
Mesh* ResolveSkinnedMesh(const PPtr<Mesh>& reference)
{
    Object* object = reference.GetInstanceID() != 0 ? Object::IDToPointer(reference.GetInstanceID()) : nullptr;
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

Transform* ResolveRootBoneTransform(const PPtr<Transform>& reference)
{
    Object* object = reference.GetInstanceID() != 0 ? Object::IDToPointer(reference.GetInstanceID()) : nullptr;
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

void MarkSkinnedDirtyInManager(SkinnedMeshRenderer& renderer)
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->SetDirty(renderer);
}

void OnSkinnedMeshModified(Object* receiver, int32_t, MessageData*)
{
    MarkSkinnedDirtyInManager(*static_cast<SkinnedMeshRenderer*>(receiver));
}

// The mesh is going away, so besides marking the renderer dirty this makes it forget the cached
// pointer, which later calls would otherwise still use.
void OnSkinnedMeshDeleted(Object* receiver, int32_t, MessageData*)
{
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(receiver);
    MarkSkinnedDirtyInManager(renderer);
    renderer.ForgetCachedMesh();
}

// No mesh counts as skinned. UpdateTransformInfo relies on that: its branch for unskinned meshes
// reads the mesh without a null check.
bool IsMeshSkinned(const Mesh* mesh)
{
    return mesh == nullptr || mesh->HasChannel(kShaderChannelBlendIndices);
}

// Temporary bone matrices: up to 31 on the stack, more from the temporary allocator.
constexpr int kSkinnedStackBones = 31;
struct BoneMatrixScratch
{
    explicit BoneMatrixScratch(int count) : heap(kMemTempAlloc)
    {
        if (count > kSkinnedStackBones)
        {
            heap.resize_uninitialized(size_t(count));
            matrices = heap.data();
        }
    }
    // matrices may point into the object's own stack array, and a copy would still point into the
    // original. For the same reason the pointer is valid only as long as the scratch object lives.
    BoneMatrixScratch(const BoneMatrixScratch&) = delete;
    BoneMatrixScratch& operator=(const BoneMatrixScratch&) = delete;

    Matrix4x4f stack[kSkinnedStackBones];
    dynamic_array<Matrix4x4f> heap;
    Matrix4x4f* matrices = stack;
};
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_MeshNode(this), m_Bones(kMemDynamicArray), m_BlendShapeWeights(label),
      m_AnimatorBoneIndices(kMemDynamicArray)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The animator's event list and the mesh's user list both refer to this object, so both
    // entries have to go before its memory does.
    ClearCachedAnimatorBinding();
    m_MeshNode.RemoveFromList();
}

void SkinnedMeshRenderer::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // The mesh is resolved first, so that the manager refreshes the renderer with the loaded mesh
    // in place.
    UpdateCachedMesh();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->RefreshRenderer(*this);
}

void SkinnedMeshRenderer::OnDeactivate(int mode)
{
    Super::OnDeactivate(mode);
    // CalculateSkinMatrices makes a new binding when one is next needed.
    ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    // This renderer's own resources go before the base class cleans up. Clearing the binding may
    // still mark the renderer dirty in the manager, and deleting the buffers first completes a
    // geometry job that may be writing to one of them.
    ClearCachedAnimatorBinding();
    DeleteSkinnedVertexBuffers();
    m_MeshNode.RemoveFromList();
    m_CachedMesh = nullptr;
    Super::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::ResetFromContext()
{
    Super::ResetFromContext();
    MarkSkinnedDirtyInManager(*this);
    // Zero leaves the number of bones per vertex to the quality settings, see GetBonesPerVertex.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::BecameVisible()
{
    Super::BecameVisible();
    // A vertex buffer from an earlier visible period may hold an old pose. The flag makes
    // PrepareMeshForNode skin again even though a buffer exists, and PrepareSkin clears it.
    m_SkinOnFill = true;
    // In both cases the bounds depend on transforms other than the renderer's own, so they are
    // asked for again when it comes into view.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        MarkTransformDirty();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->SetVisible(*this, true);
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->SetVisible(*this, false);
}

// The probe anchor hooks are also where the renderer joins the manager, and UnregisterProbeAnchor
// is where it leaves.
void SkinnedMeshRenderer::RegisterProbeAnchor()
{
    Super::RegisterProbeAnchor();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->AddRenderer(*this);
}

void SkinnedMeshRenderer::UnregisterProbeAnchor()
{
    Super::UnregisterProbeAnchor();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->RemoveRenderer(*this);
}

void SkinnedMeshRenderer::CopyCachedMatrix()
{
    Super::CopyCachedMatrix();
    // The vertices skinned last become the previous ones, and the next skin overwrites the older
    // buffer. On the first swap the current pointer may become null, in which case
    // EnsureSkinnedVertexBuffer creates a second buffer.
    if (m_SkinnedMotionVectors)
        std::swap(m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer);
}

// ---- Mesh ----

void SkinnedMeshRenderer::SetSharedMesh(InstanceID mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
    // UpdateCachedMesh marks the renderer dirty only when it drops an animator binding, so the
    // mark is made here for the other cases.
    MarkSkinnedDirtyInManager(*this);
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    // The binding is dropped even when the mesh turns out to be the same, and is rebuilt on
    // demand.
    ClearCachedAnimatorBinding();
    Mesh* mesh = ResolveSkinnedMesh(m_Mesh);
    if (mesh == GetCachedMesh())
        return;
    m_CachedMesh = mesh;
    if (IsInScene())
        MarkTransformDirty();
    // The node sits in the user list of one mesh at a time, so it leaves the old list before it
    // joins the new one. Without a mesh it stays in none.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshNode);
}

int SkinnedMeshRenderer::GetBindPoseCount() const
{
    const Mesh* mesh = GetCachedMesh();
    return mesh != nullptr ? int(mesh->GetBindPoses().size()) : 0;
}

// ---- Bones ----

void SkinnedMeshRenderer::SetBones(const PPtr<Transform>* bones, size_t count)
{
    // An empty list on a mesh with bind poses makes CalculateSkinMatrices turn to the animator
    // binding instead of these transforms.
    m_Bones.assign(bones, bones + count);
    MarkSkinnedDirtyInManager(*this);
}

void SkinnedMeshRenderer::SetRootBone(InstanceID bone)
{
    m_RootBone = PPtr<Transform>(bone);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->RefreshRenderer(*this);
}

Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    // A root bone that is unset, or whose object no longer exists, falls back on the renderer's
    // own transform. Callers still check the result for null.
    if (Transform* root = ResolveRootBoneTransform(m_RootBone))
        return root;
    return GetTransform();
}

int SkinnedMeshRenderer::GetBonesPerVertex(bool useQualitySetting) const
{
    const Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
        return 0;
    // The renderer's own quality wins, then the quality settings when asked for, then 4. The
    // result is capped by the indices the mesh stores: a setting of 2 on a mesh with four indices
    // gives 2, and a quality of 4 on a mesh with one index gives 1.
    int bones = m_Quality;
    if (bones == 0)
    {
        const QualitySettings* quality = useQualitySetting ? GetQualitySettingsPtr() : nullptr;
        bones = quality != nullptr ? quality->GetCurrent().blendWeights : 4;
    }
    return std::min(bones, mesh->GetVertexData().GetChannel(kShaderChannelBlendIndices).GetDimension());
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->RefreshRenderer(*this);
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Bounds set by hand are final: with the flag cleared, UpdateTransformInfo no longer replaces
    // them with bounds it computes.
    m_DirtyAABB = false;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->SetCachedLocalAABB(*this, bounds);
    if (IsInScene())
        MarkTransformDirty();
}

// ---- Blend shapes ----

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The weight array may be shorter than the mesh's channel list, because SetBlendShapeWeight
    // grows it only on a write. A channel without an entry reads as 0.
    const Mesh* mesh = GetCachedMesh();
    const int channels = mesh != nullptr ? int(mesh->GetBlendShapeData().channels.size()) : 0;
    // The index is signed: a negative one is outside as much as one past the end.
    if (index < 0 || index >= int(m_BlendShapeWeights.size()) || index >= channels)
        return 0.0f;
    return m_BlendShapeWeights[size_t(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    const Mesh* mesh = GetCachedMesh();
    const int channels = mesh != nullptr ? int(mesh->GetBlendShapeData().channels.size()) : 0;
    if (index < 0 || index >= channels)
    {
        ErrorStringObject(Format("Array index (%d) is out of bounds (size=%d)", index, channels).c_str(), GetInstanceID());
        return;
    }
    // The array grows to the full channel count at once, with new entries at 0. It does not shrink
    // here when a mesh has fewer channels, so readers limit themselves to the smaller of the two
    // sizes.
    if (m_BlendShapeWeights.size() < size_t(channels))
        m_BlendShapeWeights.resize_initialized(size_t(channels), 0.0f);
    m_BlendShapeWeights[size_t(index)] = weight;
}

// Returns the position after the last weight above 0.0001, not the number of such weights: 0, 50,
// 0 gives 2. Callers copy that many entries from the front, so the index of a weight stays the
// index of its channel.
int SkinnedMeshRenderer::GetValidBlendShapeWeightCount() const
{
    const Mesh* mesh = GetCachedMesh();
    const size_t channels = mesh != nullptr ? mesh->GetBlendShapeData().channels.size() : 0;
    const size_t count = std::min(channels, m_BlendShapeWeights.size());
    int valid = 0;
    for (size_t i = 0; i < count; ++i)
        if (m_BlendShapeWeights[i] > 0.0001f)
            valid = int(i) + 1;
    return valid;
}

// ---- Transform data ----

void SkinnedMeshRenderer::WriteTransformInfo(const Matrix4x4f& world, uint32_t scaleKind, const AABB& worldBounds, const AABB& localBounds)
{
    m_WorldMatrix = world;
    m_TransformScaleKind = scaleKind;
    m_WorldAABB = worldBounds;
    m_LocalAABB = localBounds;
}

void SkinnedMeshRenderer::AdvancePreviousFrameState(int32_t renderFrame, const Matrix4x4f& savedWorldMatrix)
{
    // Runs once per render frame. A second pass would swap the two buffers back and overwrite the
    // previous matrix.
    if (m_TransformUpdateStamp == renderFrame)
        return;
    // A stamp of -1 means that there has been no update yet. The current matrix then serves as the
    // previous one, so the first frame shows no motion of the transform.
    m_PreviousWorldMatrix = m_TransformUpdateStamp == -1 ? m_WorldMatrix : savedWorldMatrix;
    if (m_SkinnedMotionVectors)
        std::swap(m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer);
    m_TransformUpdateStamp = renderFrame;
}

// The box comes out in the space the matrices lead to: world matrices give a world box, matrices
// relative to the root bone give a box in root space. It fails when the mesh has more bind poses
// than matrices, or fewer bone boxes than count. A count of 0 can succeed with an empty box, so
// both callers rule that out first.
bool SkinnedMeshRenderer::CalculateBonesAABB(const Matrix4x4f* boneMatrices, int count, MinMaxAABB& out) const
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr || count < 0 || int(mesh->GetBindPoses().size()) > count)
        return false;
    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    if (boxes.size() < size_t(count))
        return false;
    out.Init();
    for (int i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[size_t(i)];
        // A box still in its inverted starting state belongs to a bone that moves no vertices.
        // Transforming its infinite corners would spoil the whole result.
        if (box.min == Vector3f::infinityVec && box.max == -Vector3f::infinityVec)
            continue;
        AABB moved;
        TransformAABB(AABB(box), boneMatrices[i], moved);
        out.Encapsulate(moved.GetMin());
        out.Encapsulate(moved.GetMax());
    }
    return true;
}

// Measures the bones relative to the root bone, so the box does not depend on where the root
// stands and can be kept in m_AABB. Fails without a manager, a root or bind poses.
bool SkinnedMeshRenderer::CalculateRootLocalAABB(AABB& out)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr();
    Transform* root = GetActualRootBone();
    const int count = GetBindPoseCount();
    if (manager == nullptr || root == nullptr || count <= 0)
        return false;
    BoneMatrixScratch scratch(count);
    Matrix4x4f* matrices = scratch.matrices;
    if (!manager->CalculateBoneWorldMatrices(*this, matrices, count))
        return false;
    const TransformAccess access = root->GetTransformAccess();
    Matrix4x4f worldToRoot;
    CalculateWorldToLocalMatrix(*access.hierarchy, int32_t(access.index), worldToRoot);
    for (int i = 0; i < count; ++i)
    {
        // The product goes through a temporary because the same array entry is one of its inputs.
        Matrix4x4f inRoot;
        MultiplyMatrices4x4(worldToRoot, matrices[i], inRoot);
        matrices[i] = inRoot;
    }
    MinMaxAABB box;
    if (!CalculateBonesAABB(matrices, count, box))
        return false;
    out = AABB(box);
    return true;
}

// Writes the world matrix, scale kind and bounds for the current pose. Bounds come from the bones
// on each call when m_UpdateWhenOffscreen is set, and otherwise from m_AABB, which is recomputed
// first while it is marked dirty.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetActualRootBone();
    if (root == nullptr)
        return;
    const TransformAccess access = root->GetTransformAccess();
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(*access.hierarchy, int32_t(access.index), position, rotation);
    const uint32_t kind = TransformHierarchy::GetCombinedScaleKind(*access.hierarchy, access.index);
    Matrix4x4f rootMatrix;
    CalculateLocalToWorldMatrix(*access.hierarchy, int32_t(access.index), rootMatrix);

    Mesh* mesh = GetCachedMesh();
    const bool skinned = IsMeshSkinned(mesh);
    Matrix4x4f world;
    uint32_t scaleKind;
    // Skinned vertices are built relative to the root's position and rotation alone (see
    // CalculateSkinMatrices), so the root's scale is already in them. Putting it in the world
    // matrix as well would apply it twice. An unskinned mesh with a scaled transform needs the
    // full matrix.
    if (skinned || kind == 0)
    {
        world.SetTR(position, rotation);
        scaleKind = kind & kOddNegativeScaleTransform;
    }
    else
    {
        world = rootMatrix;
        scaleKind = kind;
    }
    // Any bone count other than 1, including the 0 of a missing mesh, adds the non-uniform flag to
    // whatever the transform gave.
    if (GetBonesPerVertex(true) != 1)
        scaleKind |= kNonUniformScaleTransform;

    if (m_UpdateWhenOffscreen && skinned && mesh != nullptr)
    {
        const int count = GetBindPoseCount();
        BoneMatrixScratch scratch(count);
        Matrix4x4f* matrices = scratch.matrices;
        MinMaxAABB box;
        SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr();
        // When any of these steps fails, control falls through to the stored bounds below.
        if (count > 0 && manager != nullptr && manager->CalculateBoneWorldMatrices(*this, matrices, count) &&
            CalculateBonesAABB(matrices, count, box))
        {
            const AABB worldBounds(box);
            Matrix4x4f inverse;
            if (!Matrix4x4f::InvertAffine(world, inverse))
                inverse.SetZero();
            // The world box is primary here. The local box is derived from it through the inverse
            // of the same matrix that is stored with it.
            AABB localBounds;
            TransformAABB(worldBounds, inverse, localBounds);
            WriteTransformInfo(world, scaleKind, worldBounds, localBounds);
            return;
        }
    }
    if (m_DirtyAABB)
    {
        AABB bounds;
        const bool computed = skinned ? CalculateRootLocalAABB(bounds) : true;
        // The mesh is not null here, since IsMeshSkinned returns true for a null one.
        if (!skinned)
            bounds = mesh->GetLocalAABB();
        // On failure the bounds are zero for this update, but the dirty flag stays set, so the
        // next update tries again.
        if (computed)
        {
            // Within the transform update: stored without asking for another one.
            m_AABB = bounds;
            m_DirtyAABB = false;
            if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
                manager->SetCachedLocalAABB(*this, bounds);
        }
        else
            m_AABB = AABB::zero;
    }
    AABB worldBounds;
    // The root-space box still lacks the root's scale, while world leaves it out for a skinned
    // mesh. With a root scale of 2, a half-size of 1 must become 2 in the world, which only
    // rootMatrix gives. For kind 0 the position and rotation are enough.
    TransformAABB(m_AABB, skinned && kind != 0 ? rootMatrix : world, worldBounds);
    WriteTransformInfo(world, scaleKind, worldBounds, m_AABB);
}

// ---- Animator binding ----

namespace
{
constexpr int32_t kAnimatorClassID = 95;
constexpr int kAnimatorDestroyedEvent = 3;

void OnBoundAnimatorEvent(void* userData, Object* animator, int eventCode)
{
    (void)animator;
    // Other events leave the binding alone. On destruction it must go, or m_CachedAnimator would
    // point to an object that no longer exists.
    if (eventCode == kAnimatorDestroyedEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearCachedAnimatorBinding();
}
}

// Finds the animator on this object or above it and translates the mesh's bone name hashes into
// indices of the animator's skeleton. m_AnimatorBoneIndices stays empty when the translation
// fails, while m_CachedAnimator stays set. CalculateSkinMatrices therefore does not repeat a
// failed attempt until something clears the binding.
void SkinnedMeshRenderer::CreateCachedAnimatorBinding()
{
    ClearCachedAnimatorBinding();
    const Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
        return;
    // The two arrays run in parallel: entry i of each describes bone i. With different sizes, some
    // bones would lack a name or a bind pose.
    if (mesh->GetBoneNameHashes().size() != mesh->GetBindPoses().size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }
    const RTTI* animatorType = FindTypeByPersistentTypeID(kAnimatorClassID);
    GameObject* gameObject = GetGameObjectPtr();
    Zelko::Component* animator = animatorType != nullptr && gameObject != nullptr ? FindComponentInParents(*gameObject, *animatorType) : nullptr;
    IAnimation* animation = GetIAnimation();
    if (animator == nullptr || animation == nullptr)
        return;
    // The animator is remembered only together with its event entry, so that its destruction
    // always reaches this binding.
    m_CachedAnimator = animator;
    ObjectEventList::Add(animator->GetEventList(), &OnBoundAnimatorEvent, this);
    // Index 0 stands when the animator sits on the renderer's own object. Otherwise the index is
    // looked up by hash.
    m_AnimatorRootIndex = 0;
    GameObject* animatorObject = animator->GetGameObjectPtr();
    if (animatorObject != gameObject)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        // A mesh without a stored root hash uses the hash of the path from the animator's object
        // to this one. An empty path gives 0, which ends the binding below.
        if (rootHash == 0)
        {
            const core::string path = CalculateTransformPath(*gameObject->GetTransformPtr(), animatorObject->GetTransformPtr());
            rootHash = path.empty() ? 0 : CRC32Finalize(CRC32Update(CRC32Init(), path.c_str(), path.size()));
        }
        if (rootHash == 0 || !animation->BindSkinnedMeshBones(*animator, &rootHash, 1, &m_AnimatorRootIndex))
            return;
    }
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // The array is sized before the call because the animation module writes one index per hash
    // into it.
    m_AnimatorBoneIndices.resize_uninitialized(hashes.size());
    if (!animation->BindSkinnedMeshBones(*animator, hashes.data(), int32_t(hashes.size()), m_AnimatorBoneIndices.data()))
        m_AnimatorBoneIndices.clear();
}

void SkinnedMeshRenderer::ClearCachedAnimatorBinding()
{
    // Without a bound animator there is nothing to undo, and the renderer is not marked dirty
    // either.
    if (m_CachedAnimator == nullptr)
        return;
    // The event entry is removed while the pointer is still set, since the list is reached through
    // it. The function and user data must match those given to Add.
    ObjectEventList::Remove(m_CachedAnimator->GetEventList(), &OnBoundAnimatorEvent, this);
    m_AnimatorBoneIndices.clear();
    m_CachedAnimator = nullptr;
    MarkSkinnedDirtyInManager(*this);
}

// ---- Skinning ----

bool SkinnedMeshRenderer::CalculateSkinMatrices(JobFence& outFence, Matrix4x4f* out, int count)
{
    // Reset first, so that a caller also gets a defined fence on the early returns.
    outFence = JobFence();
    if (m_Bones.empty() && GetBindPoseCount() > 0)
    {
        if (m_CachedAnimator == nullptr)
            CreateCachedAnimatorBinding();
        // The bound skeleton's matrices come from the animation module's skin-matrix job.
        return false;
    }
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr();
    Transform* root = GetActualRootBone();
    const Mesh* mesh = GetCachedMesh();
    if (manager == nullptr || root == nullptr || mesh == nullptr || int(mesh->GetBindPoses().size()) < count)
        return false;
    Vector3f position;
    Quaternionf rotation;
    root->GetPositionAndRotation(position, rotation);
    Matrix4x4f base;
    // The inverse leaves out the root's scale, to match the world matrix that UpdateTransformInfo
    // builds for skinned meshes. The two have to change together, or the mesh is drawn at the
    // wrong size.
    base.SetTRInverse(position, rotation);
    return manager->CalculateSkinMatrices(*this, base, mesh->GetBindPoses().data(), out, count);
}

// Collects what the CPU skinning job reads into one record. The caller owns the returned reference
// and passes it on to ScheduleSkinGeometryJobs. Null means that there is nothing to skin or that
// the pose could not be had.
SkinJobData* SkinnedMeshRenderer::PrepareSkin()
{
    m_SkinOnFill = false;
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || !mesh->HasVertexData())
        return nullptr;
    const int bindPoses = GetBindPoseCount();
    const int weightCount = GetValidBlendShapeWeightCount();
    // The job uses the vertices' bone indices to pick matrices from the pose, which holds one for
    // each bind pose. A higher index would read past its end.
    if (bindPoses > 0 && !mesh->ValidateBoneIndices(bindPoses))
    {
        ErrorStringObject("Bone weights do not match bones.", GetInstanceID());
        return nullptr;
    }
    // Bind poses without blend indices are not enough for bones. Such a mesh gets a record for its
    // blend shapes only, with no pose.
    const bool skinned = bindPoses > 0 && mesh->HasChannel(kShaderChannelBlendIndices);
    m_MeshChannelMask = mesh->GetChannelMask();
    SkinJobData* data = SkinJobData::Create(skinned ? bindPoses : 0, weightCount);
    if (data == nullptr)
        return nullptr;
    const VertexData& vertices = mesh->GetVertexData();
    data->boneCount = skinned ? bindPoses : 0;
    data->vertexCount = int32_t(vertices.GetVertexCount());
    if (skinned)
    {
        data->bonesPerVertex = GetBonesPerVertex(true);
        // This points into a cache inside the shared mesh data. The reference taken in
        // ScheduleSkinGeometryJobs keeps it alive while the job runs.
        data->influences = mesh->GetSharedMeshData().GetBoneWeights(data->bonesPerVertex);
        if (!CalculateSkinMatrices(data->matrixFence, data->pose, bindPoses))
        {
            data->Release();
            return nullptr;
        }
    }
    else
        data->pose = nullptr;
    if (weightCount > 0)
    {
        // The weights are copied so that later SetBlendShapeWeight calls do not reach a running
        // job. The shapes themselves are only pointed to.
        std::copy(m_BlendShapeWeights.begin(), m_BlendShapeWeights.begin() + weightCount, data->blendShapeWeights);
        data->blendShapeWeightCount = weightCount;
        data->blendShapes = &mesh->GetBlendShapeData();
    }
    // Only stream 0 is skinned. EnsureSkinnedVertexBuffer sizes the output by this stream's stride
    // and the same vertex count.
    const StreamInfo& stream = vertices.GetStream(0);
    data->source = vertices.GetData() + stream.offset;
    data->stride = int32_t(stream.stride);
    data->hasNormals = vertices.HasChannel(kShaderChannelNormal);
    data->hasTangents = vertices.HasChannel(kShaderChannelTangent);
    return data;
}

ParticleSkinningSnapshot::ParticleSkinningSnapshot() : boneMatrices(kMemParticles), blendShapeWeights(kMemParticles)
{
}

void ReleaseSkinForParticles(ParticleSkinningSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return;
    // Gives back the reference that PrepareSkinForParticles took. The influences point into that
    // data, so the snapshot must not be used after this.
    if (snapshot->meshData != nullptr)
        snapshot->meshData->Release();
    ZELKO_DELETE(snapshot, kMemParticles);
}

// Takes a picture of the current pose for particle emission, to be given back through
// ReleaseSkinForParticles. A mesh without usable bones still gives a snapshot, with an empty
// matrix array.
ParticleSkinningSnapshot* SkinnedMeshRenderer::PrepareSkinForParticles(const Matrix4x4f& worldToLocal)
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr || !mesh->HasVertexData())
        return nullptr;
    ParticleSkinningSnapshot* snapshot = ZELKO_NEW(ParticleSkinningSnapshot, kMemParticles)();
    // The reference keeps these vertices alive even if the mesh later changes, because a mesh
    // copies shared data before it writes.
    snapshot->meshData = mesh->AcquireSharedMeshData();
    const int bindPoses = GetBindPoseCount();
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr();
    if (bindPoses > 0 && mesh->HasChannel(kShaderChannelBlendIndices) && !m_Bones.empty() && manager != nullptr)
    {
        snapshot->boneMatrices.resize_uninitialized(size_t(bindPoses));
        // The bones' world matrices go straight into the emitter's space.
        if (manager->CalculateSkinMatrices(*this, worldToLocal, mesh->GetBindPoses().data(), snapshot->boneMatrices.data(), bindPoses))
        {
            snapshot->boneCount = bindPoses;
            snapshot->bonesPerVertex = GetBonesPerVertex(true);
            // Read through the snapshot's own mesh data, so that the reference held above also
            // covers this pointer.
            snapshot->influences = snapshot->meshData->GetBoneWeights(snapshot->bonesPerVertex);
            // Without influences the matrices cannot be assigned to vertices, so the bone count
            // per vertex goes back to 0.
            if (snapshot->influences == nullptr)
                snapshot->bonesPerVertex = 0;
        }
        else
            snapshot->boneMatrices.clear();
    }
    const int weightCount = GetValidBlendShapeWeightCount();
    if (weightCount > 0)
    {
        snapshot->blendShapeWeights.assign(m_BlendShapeWeights.begin(), m_BlendShapeWeights.begin() + weightCount);
        snapshot->blendShapes = &mesh->GetBlendShapeData();
    }
    return snapshot;
}

// ---- The per-frame skin ----

namespace
{
// A geometry job hands its job data the mapped pointers in the layout of GeometryJobData, which
// the skin record's output header has.
static_assert(offsetof(SkinJobData, mappedVertices) == offsetof(GeometryJobData, vertexData) &&
                  offsetof(SkinJobData, mappedIndices) == offsetof(GeometryJobData, indexData) &&
                  offsetof(SkinJobData, mappedVertexBytes) == offsetof(GeometryJobData, vertexSize) &&
                  offsetof(SkinJobData, mappedIndexBytes) == offsetof(GeometryJobData, indexSize),
              "the skin record starts with the geometry job's output header");

void RunSkinGeometryJob(void* userData)
{
    SkinGeometryJob(*static_cast<SkinJobData*>(userData));
}
}

void SkinnedMeshRenderer::CompleteGeometryJob()
{
    // Index 0 means that no job is pending, which is why job indices start at 1. Code that
    // replaces, deletes or draws the skinned buffer calls this first, since the job may still be
    // writing to it.
    if (m_PendingGeometryJob == 0 || !IsGfxDevice())
        return;
    GetGfxDevice().CompleteGeometryJob(m_PendingGeometryJob);
    m_PendingGeometryJob = 0;
}

// Makes m_SkinnedVertexBuffer fit the mesh's stream 0 and the given path, keeping the present one
// when its descriptor already matches. A change of path changes target or usage, so the buffer is
// then replaced. False means that there is no buffer to skin into.
bool SkinnedMeshRenderer::EnsureSkinnedVertexBuffer(SkinPath path)
{
    CompleteGeometryJob();
    const Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr || !IsGfxDevice())
        return false;
    const VertexData& vertices = mesh->GetVertexData();
    GfxBufferDesc desc;
    desc.stride = vertices.GetStream(0).stride;
    desc.size = uint64_t(desc.stride) * vertices.GetVertexCount();
    // Target 5 is 1 plus the compute bit 4 that is tested further down, so only a compute buffer
    // gets a unique ID.
    desc.target = path == kSkinPathCompute ? 5 : 1;
    desc.usage = path == kSkinPathCPU ? 1 : path == kSkinPathDevice ? 3 : 0;
    // The unique ID is not part of what the buffer must be: a kept compute buffer keeps its own.
    if (m_SkinnedVertexBuffer != nullptr)
    {
        GfxBufferDesc existing = m_SkinnedVertexBuffer->desc;
        existing.id = 0;
        if (existing == desc)
            return true;
    }
    GfxDevice& device = GetGfxDevice();
    if (m_SkinnedVertexBuffer != nullptr)
    {
        // The ID is saved first because the descriptor goes with the buffer, and it is returned
        // after the delete.
        const uint32_t oldID = m_SkinnedVertexBuffer->desc.id;
        device.DeleteBuffer(m_SkinnedVertexBuffer);
        if (oldID != 0)
            GetRealGfxComputeInterface().ReleaseUniqueID(oldID);
        m_SkinnedVertexBuffer = nullptr;
    }
    // A mesh without vertices gets no buffer, and the one made for its former size is already
    // gone.
    if (desc.size == 0)
        return false;
    if ((desc.target & 4u) != 0)
        desc.id = GetRealGfxComputeInterface().AllocateUniqueID();
    m_SkinnedVertexBuffer = device.CreateBuffer(desc);
    if (m_SkinnedVertexBuffer == nullptr)
    {
        // An ID allocated for a buffer that was not created has to be returned here, since no
        // descriptor holds it.
        if (desc.id != 0)
            GetRealGfxComputeInterface().ReleaseUniqueID(desc.id);
        return false;
    }
    device.UpdateBuffer(m_SkinnedVertexBuffer, nullptr, 0);
    return true;
}

void SkinnedMeshRenderer::DeleteSkinnedVertexBuffers()
{
    // A pending job may still write to one of these buffers, so it is completed before they are
    // deleted.
    CompleteGeometryJob();
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_GPUSkinPoseBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(m_GPUSkinPoseBuffer);
        for (GfxBuffer* buffer : {m_ComputePoseBuffer, m_ComputeSkinBuffer, m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer})
        {
            if (buffer == nullptr)
                continue;
            const uint32_t id = buffer->desc.id;
            device.DeleteBuffer(buffer);
            if (id != 0)
                GetRealGfxComputeInterface().ReleaseUniqueID(id);
        }
    }
    // The pointers are cleared even without a device, so a later skin starts with new buffers.
    m_GPUSkinPoseBuffer = nullptr;
    m_ComputePoseBuffer = nullptr;
    m_ComputeSkinBuffer = nullptr;
    m_SkinnedVertexBuffer = nullptr;
    m_PreviousSkinnedVertexBuffer = nullptr;
}

// ---- GPU skinning ----

bool IsGPUSkinningEnabled()
{
    const PlayerSettings* settings = FindPlayerSettings();
    // The player setting and the capability bit 0 are both required.
    return settings != nullptr && settings->gpuSkinning && (GraphicsCaps::Instance().gpuSkinningFlags & 1u) != 0;
}

bool SkinnedMeshRenderer::CanSkinOnGPU() const
{
    const Mesh* mesh = GetCachedMesh();
    // The GPU paths pass only a bone pose to the device, so a single active blend shape weight
    // sends the whole mesh to the CPU path.
    return mesh != nullptr && !mesh->GetBindPoses().empty() && mesh->HasChannel(kShaderChannelBlendIndices) &&
           GetValidBlendShapeWeightCount() == 0;
}

SkinnedMeshRenderer::SkinPath SkinnedMeshRenderer::GetSkinPath() const
{
    if (!IsGPUSkinningEnabled() || !CanSkinOnGPU())
        return kSkinPathCPU;
    // Flags 0x11 select the compute path and 0x01 the device path. The choice is made anew for
    // each skin, so a renderer can move between CPU and GPU as its blend shape weights change.
    return (GraphicsCaps::Instance().gpuSkinningFlags & 0x10u) != 0 ? kSkinPathCompute : kSkinPathDevice;
}

bool SkinnedMeshRenderer::GatherGPUSkinSource(Mesh& mesh, int bonesPerVertex, uint32_t channelFlags, MeshBuffers& buffers,
                                              VertexDeclaration*& declaration)
{
    // Position and bone indices are always needed. One bone per vertex implies full weight, so the
    // weights are asked for only from two bones up.
    uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelBlendIndices);
    if ((channelFlags & 2u) != 0)
        channels |= 1u << kShaderChannelNormal;
    if ((channelFlags & 4u) != 0)
        channels |= 1u << kShaderChannelTangent;
    if (bonesPerVertex > 1)
        channels |= 1u << kShaderChannelBlendWeight;
    if (!mesh.GetMeshBuffers(buffers, channels, nullptr, 0) || buffers.streamCount == 0)
        return false;
    // The device's skinning reads its source through a declaration in its own channel order.
    const VertexChannelsInfo& meshChannels = mesh.GetVertexData().GetChannels();
    VertexChannelsInfo layout;
    const struct
    {
        SkinSourceAttribute attribute;
        int channel;
    } places[] = {{kSkinPosition, kShaderChannelVertex},
                  {kSkinNormal, kShaderChannelNormal},
                  {kSkinTangent, kShaderChannelTangent},
                  {kSkinBoneIndices, kShaderChannelBlendIndices},
                  {kSkinBoneWeights, kShaderChannelBlendWeight}};
    for (const auto& place : places)
    {
        const int target = GetSkinChannel(place.attribute, bonesPerVertex, channelFlags);
        // The entry moves to the channel the device expects but keeps the mesh's stream, offset
        // and format. With four bones, normals and tangents, the mesh's tangent entry lands in
        // channel 6. Attributes absent from this shape are left out.
        if (target >= 0)
            layout.channels[target] = meshChannels.channels[place.channel];
    }
    declaration = GetGfxDevice().GetVertexDeclaration(layout);
    return true;
}

namespace
{
// A compute buffer (target 4) of the size and stride, its storage allocated without data: the one
// held is kept when it has them, else replaced under its unique ID (a new one for the first).
// False, with the ID returned and no buffer held, when the device makes none.
bool EnsureComputeBuffer(GfxDevice& device, GfxBuffer*& buffer, uint64_t size, uint32_t stride)
{
    if (buffer != nullptr && buffer->desc.size == size && buffer->desc.stride == stride)
        return true;
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 4;
    desc.usage = 0;
    desc.stride = stride;
    // The ID is read before the old buffer is deleted, and the replacement takes it over.
    desc.id = buffer != nullptr ? buffer->desc.id : GetRealGfxComputeInterface().AllocateUniqueID();
    if (buffer != nullptr)
        device.DeleteBuffer(buffer);
    buffer = device.CreateBuffer(desc);
    if (buffer == nullptr)
    {
        GetRealGfxComputeInterface().ReleaseUniqueID(desc.id);
        return false;
    }
    device.UpdateBuffer(buffer, nullptr, 0);
    return true;
}
}

// Computes the bone matrices, uploads them to the pose buffer of the chosen path, gathers the
// mesh's source buffers and issues the skinning request. False means that no request was made.
// There is no fallback to the CPU path here.
bool SkinnedMeshRenderer::SkinOnGPU(SkinPath path, bool isLast)
{
    Mesh* mesh = GetCachedMesh();
    if (path == kSkinPathCPU || mesh == nullptr || !IsGfxDevice() || !EnsureSkinnedVertexBuffer(path))
        return false;
    GfxDevice& device = GetGfxDevice();
    const int boneCount = GetBindPoseCount();
    const int bonesPerVertex = GetBonesPerVertex(true);
    const int vertexCount = int(mesh->GetVertexData().GetVertexCount());
    // Bit 0 stands for position, which is always skinned. Normals add 2 and tangents 4, so a mesh
    // with both gives 7.
    uint32_t channelFlags = 1u;
    if (mesh->HasChannel(kShaderChannelNormal))
        channelFlags |= 2u;
    if (mesh->HasChannel(kShaderChannelTangent))
        channelFlags |= 4u;
    MatrixArrayJobOutput* pose = CreateMatrixArrayJobOutput(uint32_t(boneCount), uint32_t(kMemTempJobAllocId));
    if (!CalculateSkinMatrices(pose->fence, pose->matrices, boneCount))
    {
        // Each failure before the pose reaches the device has to release it. Once it has been
        // passed to an update call, this method does not release it again.
        ReleaseMatrixArrayJobOutput(pose);
        return false;
    }
    if (path == kSkinPathCompute)
    {
        // A 4x4 float matrix takes 64 bytes, so 50 bones need 3200.
        const uint64_t poseBytes = uint64_t(boneCount) * 64;
        if (!EnsureComputeBuffer(device, m_ComputePoseBuffer, poseBytes, 64))
        {
            ErrorStringObject("Failed to create compute skin pose buffer!", GetInstanceID());
            ReleaseMatrixArrayJobOutput(pose);
            return false;
        }
        device.UpdateSkinBonePosesCompute(m_ComputePoseBuffer, pose);
    }
    else
    {
        if (m_GPUSkinPoseBuffer == nullptr)
            m_GPUSkinPoseBuffer = device.NewGPUSkinPoseBuffer();
        if (m_GPUSkinPoseBuffer == nullptr)
        {
            ErrorStringObject("Failed to create GPU skin pose buffer!", GetInstanceID());
            ReleaseMatrixArrayJobOutput(pose);
            return false;
        }
        device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, pose);
    }
    MeshBuffers buffers;
    VertexDeclaration* declaration = nullptr;
    if (!GatherGPUSkinSource(*mesh, bonesPerVertex, channelFlags, buffers, declaration))
        return false;
    if (path == kSkinPathCompute)
    {
        // The compute program reads the geometry of stream 0 and the bone weights of the stream
        // that holds them.
        ComputeSkinningMesh source;
        source.vertexBuffer = buffers.streams[0].buffer;
        const int skinStream = mesh->GetVertexData().GetChannels().channels[kShaderChannelBlendIndices].stream;
        // A stream number beyond the gathered ones gives null instead of reading an unused entry.
        source.skinBuffer = skinStream < buffers.streamCount ? buffers.streams[skinStream].buffer : nullptr;
        // The mesh's skin stream holds four weights and four indices a vertex, the four-bone
        // kernel's layout; the one- and two-bone kernels read their own (an index; two weights
        // summing to 1 and two indices), uploaded here.
        if (bonesPerVertex < 4)
        {
            source.skinBuffer = UploadComputeSkin(*mesh, bonesPerVertex, vertexCount);
            if (source.skinBuffer == nullptr)
                return false;
        }
        // The source buffers and the pose must be in place by now, because the request names them
        // directly.
        device.SkinOnGPUCompute(source, m_ComputePoseBuffer, m_SkinnedVertexBuffer, vertexCount, bonesPerVertex, channelFlags);
    }
    else
        device.SkinOnGPU(buffers.streams, buffers.streamCount, m_GPUSkinPoseBuffer, m_SkinnedVertexBuffer, vertexCount, bonesPerVertex,
                         declaration, channelFlags, isLast);
    device.AddSkinnedMeshStatistic(vertexCount);
    return true;
}

GfxBuffer* SkinnedMeshRenderer::UploadComputeSkin(Mesh& mesh, int bonesPerVertex, int vertexCount)
{
    // The influences come from the mesh's CPU data. GetBoneWeights returns null for counts other
    // than 1, 2 and 4, and also when the mesh has no skin.
    const void* influences = mesh.GetSharedMeshData().GetBoneWeights(bonesPerVertex);
    if (influences == nullptr || vertexCount <= 0)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const uint32_t stride = bonesPerVertex == 1 ? uint32_t(sizeof(uint32_t)) : uint32_t(sizeof(BoneWeights2));
    // One bone takes a 4-byte index, so 1000 vertices need 4000 bytes. The product is made in 64
    // bits.
    const uint64_t size = uint64_t(stride) * uint64_t(vertexCount);
    if (!EnsureComputeBuffer(device, m_ComputeSkinBuffer, size, stride))
        return nullptr;
    device.SetComputeBufferData(m_ComputeSkinBuffer, influences, size_t(size), 0);
    return m_ComputeSkinBuffer;
}

// Takes over the caller's reference to each record. A record that cannot be scheduled is released
// here, and the others are marked to be released after their job. Callers must not touch the
// records after this call.
void SkinnedMeshRenderer::ScheduleSkinGeometryJobs(SkinJobData* const* records, SkinnedMeshRenderer* const* renderers, int count)
{
    if (count <= 0 || !IsGfxDevice())
    {
        for (int i = 0; i < count; ++i)
            records[i]->Release();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
    instructions.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        SkinJobData& record = *records[i];
        // The job index names the renderer's entry of the device's table: its slot, one-based.
        if (renderer.m_ManagerSlot < 0 || !renderer.EnsureSkinnedVertexBuffer())
        {
            record.Release();
            continue;
        }
        // The job runs while the main thread may change the mesh. This reference makes the mesh
        // copy its data first, so the source vertices and influences stay as they are.
        record.meshData = renderer.GetCachedMesh()->AcquireSharedMeshData();
        record.releaseAfterJob = true;
        // Slot 0 becomes job index 1, which leaves 0 free to mean that no job is pending.
        renderer.m_PendingGeometryJob = uint32_t(renderer.m_ManagerSlot) + 1;
        GeometryJobInstruction instruction;
        instruction.jobIndex = renderer.m_PendingGeometryJob;
        // The cast relies on the matching header offsets asserted above.
        instruction.data = reinterpret_cast<GeometryJobData*>(&record);
        instruction.vertexBuffer = renderer.m_SkinnedVertexBuffer;
        instruction.vertexOffset = 0;
        instruction.vertexSize = uint32_t(renderer.m_SkinnedVertexBuffer->desc.size);
        instructions.push_back(instruction);
    }
    // The instructions go to the device in one call, after each target buffer has been prepared.
    if (!instructions.empty())
        device.ScheduleGeometryJobs(&RunSkinGeometryJob, instructions.data(), uint32_t(instructions.size()));
}

// Sorts the renderers by path, issues the GPU requests and then schedules the CPU records
// together. renderers[i] and its record share an index in kept and records, which
// ScheduleSkinGeometryJobs depends on.
void SkinnedMeshRenderer::SkinMultiple(int, SkinnedMeshRenderer* const* renderers, int count)
{
    dynamic_array<SkinnedMeshRenderer*> gpu(kMemTempAlloc);
    dynamic_array<SkinPath> gpuPaths(kMemTempAlloc);
    dynamic_array<SkinJobData*> records(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> kept(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const SkinPath path = renderers[i]->GetSkinPath();
        if (path != kSkinPathCPU)
        {
            gpu.push_back(renderers[i]);
            gpuPaths.push_back(path);
        }
        else if (SkinJobData* record = renderers[i]->PrepareSkin())
        {
            records.push_back(record);
            kept.push_back(renderers[i]);
        }
    }
    // The GPU renderers are gathered first so that the last request can be recognised and flagged
    // as the end of the batch.
    for (size_t i = 0; i < gpu.size(); ++i)
        gpu[i]->SkinOnGPU(gpuPaths[i], i + 1 == gpu.size());
    ScheduleSkinGeometryJobs(records.data(), kept.data(), int(kept.size()));
}

bool SkinnedMeshRenderer::SkinForRendering()
{
    const SkinPath path = GetSkinPath();
    if (path != kSkinPathCPU)
        return SkinOnGPU(path, true);
    SkinJobData* record = PrepareSkin();
    if (record == nullptr)
        return false;
    SkinnedMeshRenderer* self = this;
    ScheduleSkinGeometryJobs(&record, &self, 1);
    // The record now belongs to the scheduler, so success is read from the job index and not from
    // the record.
    return m_PendingGeometryJob != 0;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr();
    // The whole step is skipped when there is no manager, when rendering is off or when the device
    // is not ready.
    if (manager == nullptr || !IsPlayerLoopRenderingEnabled() || !IsGfxDevice() || !GetGfxDevice().IsValidState())
        return;
    manager->UpdateVisibleSkinnedMeshes(1, nullptr);
}

// ---- Render nodes ----

namespace
{
bool PrepareSkinnedOnMainThread(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator,
                                uintptr_t, uintptr_t)
{
    // The cast holds because InitializeClass registers this callback for skinned mesh renderers
    // only.
    return static_cast<SkinnedMeshRenderer&>(renderer).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator);
}

// Skinning uses the device: the jobs leave every skinned node to the main thread.
bool PrepareSkinnedInJob(BaseRenderer&, RenderNode*, int, float, PagedLinearAllocator&, uintptr_t, uintptr_t)
{
    return false;
}
}

// The order matters: the GPU paths read the mesh's device buffers, so a changed mesh is uploaded
// before skinning, and the job is completed last so that the node draws finished vertices.
bool SkinnedMeshRenderer::PrepareMeshForNode()
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
        return false;
    if ((mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
        mesh->UploadToDevice();
    // A renderer that was already skinned this frame passes without skinning again, as long as
    // m_SkinOnFill is clear and it has a buffer.
    if ((m_SkinOnFill || m_SkinnedVertexBuffer == nullptr) && !SkinForRendering())
        return false;
    CompleteGeometryJob();
    return true;
}

bool SkinnedMeshRenderer::FillSkinnedMeshFields(RenderNode& node, PagedLinearAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(MeshRenderingData));
    if (memory == nullptr)
    {
        // A full page is the expected reason for a failed allocation, so it is tried once more on
        // a new page before giving up.
        allocator.NewPage(PagedLinearAllocator::kDefaultPageSize);
        memory = allocator.Allocate(sizeof(MeshRenderingData));
    }
    if (memory == nullptr)
        return false;
    const Mesh& mesh = *GetCachedMesh();
    // Constructed in the allocator's memory, so it must not be deleted on its own.
    MeshRenderingData* data = new (memory) MeshRenderingData();
    MeshRenderingData::Init(*data, mesh, nullptr, GetInstanceID(), m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer);
    node.meshHandle = mesh.GetMeshHandle();
    SetMeshRenderNodeData(node, data);
    node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
    node.cleanupCallback = reinterpret_cast<void*>(&CleanupMeshRenderNode);
    return true;
}

int SkinnedMeshRenderer::FillRenderNode(RenderNode* nodes, const FillParameters& parameters)
{
    // Mesh and skin are made ready before the base class fills a node, so a failure here leaves
    // nothing to undo.
    if (parameters.allocator == nullptr || !PrepareMeshForNode())
        return -1;
    const int index = Renderer::FillRenderNode(nodes, parameters);
    if (index < 0)
        return index;
    if (!FillSkinnedMeshFields(nodes[index], *parameters.allocator))
    {
        // The base class has already filled the node by now, so it has to be released before the
        // failure is reported.
        ReleaseRenderNode(nodes[index]);
        return -1;
    }
    return index;
}

bool SkinnedMeshRenderer::PrepareRenderNode(RenderNode& node, float lodFade, PagedLinearAllocator& allocator)
{
    // Does the same work as FillRenderNode, but for a node whose place in the array is already
    // chosen.
    if (!PrepareMeshForNode() || !FillRenderNodeFields(node, lodFade, &allocator, nullptr, false))
        return false;
    if (!FillSkinnedMeshFields(node, allocator))
    {
        ReleaseRenderNode(node);
        return false;
    }
    return true;
}

// ---- Stored form ----

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // The order of these calls, their names and the alignment steps make up the stored form. A
    // field that is moved or renamed changes how existing data is read.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kMetaBit23);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Align();
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kMetaBit0);
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(SkinnedMeshRenderer)

// ---- Class ----

void SkinnedMeshRenderer::InitializeClass()
{
    SkinnedMeshRendererManager::StaticInitialize();
    MessageDispatchTable& messages = GetMessageDispatchTable();
    messages.AddHandler(*GetTypeStatic(), kDidModifyMeshDelete, &OnSkinnedMeshDeleted, kDidModifyMeshDelete.parameterType);
    messages.AddHandler(*GetTypeStatic(), kDidModifyMesh, &OnSkinnedMeshModified, kDidModifyMesh.parameterType);
    // Data stored under the old name m_LodMesh is read into m_Mesh.
    RegisterAllowedFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowedFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    InstallBlendshapePropertyBinding();
    // StaticInitialize has to come before this, because the skinning routine is handed to the
    // manager it sets up.
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->SetSkinningRoutine(&SkinnedMeshRenderer::SkinMultiple);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateAllSkinnedMeshes, &SkinnedMeshRenderer::UpdateAllSkinnedMeshes);
    RegisterRenderNodePrepareCallbacks(kRendererSkinnedMesh, &PrepareSkinnedOnMainThread, &PrepareSkinnedInJob, 0, 0);
}

void SkinnedMeshRenderer::CleanupClass()
{
    // The player loop step goes first and the manager last, so that nothing registered here calls
    // in after the manager is gone.
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateAllSkinnedMeshes, nullptr);
    UnregisterRenderNodePrepareCallbacks(kRendererSkinnedMesh);
    CleanupBlendshapePropertyBinding();
    SkinnedMeshRendererManager::StaticDestroy();
}

void SkinnedMeshRenderer::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &SkinnedMeshRenderer::InitializeClass;
    callbacks.cleanup = &SkinnedMeshRenderer::CleanupClass;
    RegisterObjectClassOf<SkinnedMeshRenderer>("SkinnedMeshRenderer", "", "Core", 137, kClassFlagSealed, callbacks);
}
