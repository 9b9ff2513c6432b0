/*
 * Keeps a slot per skinned mesh renderer and, where possible, a flattened record of its bone
 * hierarchy, so that world matrices and bounds can be computed in jobs from node data alone.
 * Before the change jobs run, slots without a record are rebuilt; the jobs then update moved
 * renderers that have one and queue the others. The finish step updates the queued renderers and
 * afterwards the pending ones that no job reached. Hierarchy callbacks drop records and mark their
 * slots dirty, which leads to a rebuild at the next preparation. The static callbacks share all
 * this state through one global manager pointer.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/BatchAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Utilities/BatchRanges.h"
#include "Runtime/Utilities/BitSetWords.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace
{
// Null before StaticInitialize and after StaticDestroy. The static callbacks have no other way to
// the manager, so they test it before touching any slot.
SkinnedMeshRendererManager* s_SkinnedManager = nullptr;
// The two hierarchy systems; -1 whenever none is registered.
int32_t s_SkinnedRendererSystem = -1;
int32_t s_SkinnedRootSystem = -1;

// Fill values for the storage columns. The slot scans read a null renderer as an unused slot, a
// null record as "no cache", and -1 as the end of a hash chain.
SkinnedMeshRenderer* const kNoSkinnedRenderer = nullptr;
SkinnedMeshCachedData* const kNoSkinnedCachedData = nullptr;
const int32_t kNoSkinnedHashLink = -1;

// The job data of one run of the change jobs. The per-job bit sets are one word saying whether the
// job cleared the set yet, then one bit per slot.
struct TransformChangedJobData
{
    // Must stay the first member: the prepare functions hand out a pointer to the header, and the
    // job and the finish step cast it back to the whole struct.
    RendererJobDataHeader header;
    // All entries point into a single allocation that starts at jobBits[0], so freeing that one
    // pointer releases every slice's set.
    uint32_t* jobBits[SkinnedMeshRendererManager::kMaxJobSlices];
    SkinnedMeshRenderer** queue;
    // Counts attempts to queue, not stored entries, so it can end up above queueCapacity. Readers
    // clamp it before walking the queue.
    std::atomic<int32_t> queueLength;
    int32_t queueCapacity;
    // The storage's slot count at preparation time. The job treats a slot at or past it as
    // uncached, because the bit sets have no room for it.
    int32_t slotCount;
    // False when nothing was pending or a single renderer was prepared; the finish step then
    // leaves the pending bits alone.
    bool hasJobBits;
};

// One batch of the cached update.
struct CachedTransformBatch
{
    AABB* sceneBounds;
    int32_t* sceneStamps;
    int32_t renderFrame;
    // Parallel arrays: renderers[i] belongs to cachedData[i], for i below count.
    SkinnedMeshRenderer* const* renderers;
    const SkinnedMeshCachedData* const* cachedData;
    int32_t count;
};

// A reference with ID 0, one that no longer resolves, and one that resolves to something other
// than a Transform all come back as null, which callers treat as a missing bone.
Transform* ResolveBoneTransform(const PPtr<Transform>& reference)
{
    Object* object = reference.GetInstanceID() != 0 ? Object::IDToPointer(reference.GetInstanceID()) : nullptr;
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

// Climbs from node to transform to game object to component and gives null as soon as a step is
// missing, so callers can simply skip the node.
SkinnedMeshRenderer* SkinnedRendererOfNode(const TransformAccess& access)
{
    Transform* transform = access.hierarchy->transforms[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

void SetSkinnedSystemInterest(Transform* transform, int32_t system, bool on)
{
    // Accepts a null transform and a system of -1, so callers can pass the result of
    // RootTransformOfKey unchecked and need not know whether the systems were registered.
    if (transform == nullptr || system < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, system, on);
}

Transform* RootTransformOfKey(int32_t instanceID)
{
    // A root key is an instance ID rather than a pointer, so it is resolved afresh on each use and
    // a root that cannot be found yields null.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object)->GetTransformPtr() : nullptr;
}

// Whether node is ancestor or self of descendant in the block.
bool IsNodeAncestorOrSelf(const TransformHierarchy& block, int32_t node, int32_t descendant)
{
    // Climbs parent links from the descendant until -1, so the cost is the node's depth. With
    // parents {0: -1, 1: 0, 2: 1}, node 0 and descendant 2 visit 2, 1, 0 and give true; node 2 and
    // descendant 1 give false.
    for (int32_t at = descendant; at != -1; at = block.parentIndex[at])
        if (at == node)
            return true;
    return false;
}

void WriteSkinnedSceneBounds(const SkinnedMeshRenderer& renderer, AABB* sceneBounds, int32_t* sceneStamps, int32_t renderFrame)
{
    // Call this after the renderer's own transform info was written, as it copies the world box
    // cached there. A handle of -1 means there is no scene element to fill, and either array may
    // be null to skip it.
    const int32_t handle = renderer.GetSceneHandle();
    if (handle == -1)
        return;
    if (sceneBounds != nullptr)
        sceneBounds[handle] = renderer.GetCachedWorldAABB();
    if (sceneStamps != nullptr)
        sceneStamps[handle] = renderFrame;
}

void CachedTransformInfoJob(void* userData)
{
    // Uses nothing but the batch and a static function, so it reads no manager columns while the
    // main thread goes on working.
    const CachedTransformBatch& batch = *static_cast<const CachedTransformBatch*>(userData);
    for (int32_t i = 0; i < batch.count; ++i)
        SkinnedMeshRendererManager::CalculateTransformInfo(*batch.renderers[i], *batch.cachedData[i], batch.sceneBounds, batch.sceneStamps,
                                                           batch.renderFrame);
}

// The inverse of an affine matrix for bringing boxes back into its space; the zero matrix when it
// has none.
Matrix4x4f InverseAffineOrZero(const Matrix4x4f& matrix)
{
    // A matrix with a zero scale on one axis, such as (1, 0, 1), cannot be inverted. With the zero
    // matrix a box collapses to a point at the origin instead of being computed from an unset
    // inverse.
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertAffine(matrix, inverse))
        inverse.SetZero();
    return inverse;
}
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManagerPtr()
{
    // Null outside the span between StaticInitialize and StaticDestroy.
    return s_SkinnedManager;
}

int32_t SkinnedMeshRendererManager::GetRendererSystem()
{
    return s_SkinnedRendererSystem;
}

int32_t SkinnedMeshRendererManager::GetRootSystem()
{
    return s_SkinnedRootSystem;
}

// ---- Lifecycle ----

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
{
    m_Storage.SetReuseDelay(0);
    // AddRenderer does not write the dirty bit itself; a new renderer gets its first record
    // because this column starts its slots as set.
    m_Storage.AddBitColumn(m_DirtyMask, true);
    m_Storage.AddBitColumn(m_VisibleMask, false);
    m_Storage.AddBitColumn(m_UpdateOffscreenMask, false);
    m_Storage.AddBitColumn(m_NeedsUpdateMask, false);
    m_Storage.AddBitColumn(m_PendingMask, false);
    // The storage receives the address of each member pointer so that it can set it. A copy of a
    // column pointer taken before an Allocate may therefore be out of date afterwards.
    m_Storage.AddDataColumn(sizeof(SkinnedMeshRenderer*), reinterpret_cast<void**>(&m_Renderers), &kNoSkinnedRenderer, &kNoSkinnedRenderer);
    m_Storage.AddDataColumn(sizeof(SkinnedMeshCachedData*), reinterpret_cast<void**>(&m_CachedData), &kNoSkinnedCachedData, &kNoSkinnedCachedData);
    m_Storage.AddDataColumn(sizeof(int32_t), reinterpret_cast<void**>(&m_HashNext), &kNoSkinnedHashLink, &kNoSkinnedHashLink);
    std::fill(m_HashBuckets, m_HashBuckets + kBucketCount, -1);
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    // Records are freed directly, without unlinking them or clearing hierarchy interest:
    // StaticDestroy has unregistered both systems by then, and the buckets go away with the
    // manager. This has to come before the columns are removed, since it reads m_CachedData.
    for (int32_t slot = 0; slot < m_Storage.GetCount(); ++slot)
        if (m_CachedData[slot] != nullptr)
            ZELKO_FREE(kMemDefault, m_CachedData[slot]);
    m_Storage.RemoveBitColumn(m_DirtyMask);
    m_Storage.RemoveBitColumn(m_VisibleMask);
    m_Storage.RemoveBitColumn(m_UpdateOffscreenMask);
    m_Storage.RemoveBitColumn(m_NeedsUpdateMask);
    m_Storage.RemoveBitColumn(m_PendingMask);
    m_Storage.RemoveDataColumn(reinterpret_cast<void**>(&m_Renderers));
    m_Storage.RemoveDataColumn(reinterpret_cast<void**>(&m_CachedData));
    m_Storage.RemoveDataColumn(reinterpret_cast<void**>(&m_HashNext));
}

void SkinnedMeshRendererManager::StaticInitialize()
{
    // A second call changes nothing, so the callbacks are not registered twice.
    if (s_SkinnedManager != nullptr)
        return;
    s_SkinnedManager = ZELKO_NEW(SkinnedMeshRendererManager, kMemDefault)();
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
    {
        registry->SetFrameCallback(kRendererSkinnedMesh, &BeginFrameMarkPending);
        // Both prepare functions return the same kind of job data, so one job and one finish step
        // serve a whole scene as well as a single renderer.
        registry->Register(kRendererSkinnedMesh, 0, &TransformChangedJob, &PrepareTransformChangedJobs, &PrepareSingleRenderer,
                           &FinishTransformChangedJobs);
    }
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
    {
        // The two systems differ in reach: a change reported for a renderer's node dirties that
        // renderer, while one reported for a root node drops the record of each renderer sharing
        // that root key. Without a dispatcher both IDs stay -1 and the interest calls do nothing.
        s_SkinnedRendererSystem = dispatch->RegisterSystem("SkinnedMeshRendererManager::kHierarchySystemInvalidationRenderer", 1,
                                                    &OnRendererHierarchyChanged);
        s_SkinnedRootSystem = dispatch->RegisterSystem("SkinnedMeshRendererManager::kHierarchySystemInvalidationRoot", 15, &OnRootHierarchyChanged);
    }
}

void SkinnedMeshRendererManager::StaticDestroy()
{
    // Callbacks are taken out first and the manager is deleted last, so neither the dispatcher nor
    // the registry still holds functions that work on it. Each part may be absent, which keeps
    // this harmless after a partial start.
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
    {
        if (s_SkinnedRendererSystem != -1)
            dispatch->UnregisterSystem(s_SkinnedRendererSystem);
        if (s_SkinnedRootSystem != -1)
            dispatch->UnregisterSystem(s_SkinnedRootSystem);
    }
    s_SkinnedRendererSystem = -1;
    s_SkinnedRootSystem = -1;
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
    {
        registry->Unregister(kRendererSkinnedMesh);
        registry->SetFrameCallback(kRendererSkinnedMesh, nullptr);
    }
    if (s_SkinnedManager == nullptr)
        return;
    // Renderers still registered keep a slot index that no longer means anything.
    for (int32_t slot = 0; slot < s_SkinnedManager->m_Storage.GetCount(); ++slot)
        if (SkinnedMeshRenderer* renderer = s_SkinnedManager->m_Renderers[slot])
            renderer->SetManagerSlot(-1);
    ZELKO_DELETE(s_SkinnedManager, kMemDefault);
    s_SkinnedManager = nullptr;
}

// ---- Bits ----

void SkinnedMeshRendererManager::WriteBit(ColumnArrayBitColumn& column, int32_t slot, bool on)
{
    // Keeps setCount equal to the number of set bits by changing it only when the bit really
    // flips: setting slot 5 twice raises the count once. Early exits and the change queue's size
    // depend on that count. The update is a plain read and write, so jobs that share a column must
    // not use it.
    const bool was = IsBitSet(column.words, uint32_t(slot));
    if (was == on)
        return;
    if (on)
    {
        SetBit(column.words, uint32_t(slot));
        ++column.setCount;
    }
    else
    {
        ResetBit(column.words, uint32_t(slot));
        --column.setCount;
    }
}

void SkinnedMeshRendererManager::UpdateNeedsUpdateBit(SkinnedMeshRenderer& renderer)
{
    // The bit is derived from the root bone, the visible bit and the offscreen bit, so it has to
    // be refreshed whenever one of them changes. A hidden renderer with no root bone and no
    // offscreen update gets false and is not marked pending at frame start. The renderer must
    // already have a slot.
    const int32_t slot = renderer.GetManagerSlot();
    const bool needs = renderer.GetRootBoneInstanceID() != 0 || IsBitSet(m_VisibleMask.words, uint32_t(slot)) ||
                       IsBitSet(m_UpdateOffscreenMask.words, uint32_t(slot));
    WriteBit(m_NeedsUpdateMask, slot, needs);
}

bool SkinnedMeshRendererManager::IsDirty(int32_t slot) const
{
    // The range test lets callers pass the -1 of an unregistered renderer and get false, as
    // PrepareSingleRenderer does. The lookups below treat bad slots the same way.
    return slot >= 0 && slot < m_Storage.GetCount() && IsBitSet(m_DirtyMask.words, uint32_t(slot));
}

bool SkinnedMeshRendererManager::IsVisible(int32_t slot) const
{
    return slot >= 0 && slot < m_Storage.GetCount() && IsBitSet(m_VisibleMask.words, uint32_t(slot));
}

bool SkinnedMeshRendererManager::NeedsUpdate(int32_t slot) const
{
    return slot >= 0 && slot < m_Storage.GetCount() && IsBitSet(m_NeedsUpdateMask.words, uint32_t(slot));
}

bool SkinnedMeshRendererManager::IsPending(int32_t slot) const
{
    return slot >= 0 && slot < m_Storage.GetCount() && IsBitSet(m_PendingMask.words, uint32_t(slot));
}

const SkinnedMeshCachedData* SkinnedMeshRendererManager::GetCachedData(int32_t slot) const
{
    // The manager owns the record. It is freed when the renderer is dirtied or removed or its root
    // changes, so do not hold the pointer across such calls.
    return slot >= 0 && slot < m_Storage.GetCount() ? m_CachedData[slot] : nullptr;
}

SkinnedMeshRenderer* SkinnedMeshRendererManager::GetRenderer(int32_t slot) const
{
    return slot >= 0 && slot < m_Storage.GetCount() ? m_Renderers[slot] : nullptr;
}

// ---- Per renderer ----

void SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    // The renderer base registers again when a load moved its probe anchor: one slot.
    if (renderer.GetManagerSlot() != -1)
        return;
    const int32_t slot = int32_t(m_Storage.Allocate());
    renderer.SetManagerSlot(slot);
    m_Renderers[slot] = &renderer;
    // Must precede UpdateNeedsUpdateBit, which reads this bit.
    WriteBit(m_UpdateOffscreenMask, slot, renderer.GetUpdateWhenOffscreen());
    UpdateNeedsUpdateBit(renderer);
}

void SkinnedMeshRendererManager::RemoveRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot == -1)
        return;
    // Has to run while the slot is still in use: it needs the slot's renderer to clear the
    // hierarchy interest and the slot's link to leave the hash chain.
    DestroyCachedData(slot);
    m_Storage.Free(uint32_t(slot));
    renderer.SetManagerSlot(-1);
}

void SkinnedMeshRendererManager::SetDirty(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot == -1)
        return;
    // For a registered slot the dirty bit and the record exclude each other: here the bit goes on
    // as the record goes, and RebuildCachedData turns it off once a new one is published.
    // PrepareTransformChangedJobs relies on this when it sizes the queue for uncached renderers by
    // the dirty count.
    WriteBit(m_DirtyMask, slot, true);
    DestroyCachedData(slot);
}

void SkinnedMeshRendererManager::SetVisible(SkinnedMeshRenderer& renderer, bool visible)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot == -1)
        return;
    // Does not make the slot pending. A renderer that has just become visible is marked at the
    // next BeginFrameMarkPending.
    WriteBit(m_VisibleMask, slot, visible);
    UpdateNeedsUpdateBit(renderer);
}

void SkinnedMeshRendererManager::RefreshRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot == -1)
        return;
    // The record has the offscreen setting and the root bone built into it, so refreshing the bits
    // alone would leave it out of step with the renderer.
    SetDirty(renderer);
    WriteBit(m_UpdateOffscreenMask, slot, renderer.GetUpdateWhenOffscreen());
    UpdateNeedsUpdateBit(renderer);
}

void SkinnedMeshRendererManager::SetCachedLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds)
{
    const int32_t slot = renderer.GetManagerSlot();
    // Patches the box in place, which spares a rebuild. Without a record there is nothing to do,
    // because the next build reads the renderer's local bounds itself.
    if (slot != -1 && m_CachedData[slot] != nullptr)
        m_CachedData[slot]->m_LocalAABB = bounds;
}

// ---- The root-key hash ----

int32_t SkinnedMeshRendererManager::BucketOf(int32_t key)
{
    // The mask replaces a modulo and works only while kBucketCount is a power of two. With 8
    // buckets, for example, a hash of 13 lands in 13 & 7 = 5.
    return int32_t(HashInteger32(uint32_t(key)) & uint32_t(kBucketCount - 1));
}

bool SkinnedMeshRendererManager::BucketHasKey(int32_t key, int32_t exceptSlot) const
{
    // Different keys can share a bucket, so the key in each record is compared too. exceptSlot
    // leaves the asking slot out, so the answer is whether some other renderer still uses this
    // root.
    for (int32_t at = m_HashBuckets[BucketOf(key)]; at != -1; at = m_HashNext[at])
        if (at != exceptSlot && m_CachedData[at] != nullptr && m_CachedData[at]->m_RootKey == key)
            return true;
    return false;
}

void SkinnedMeshRendererManager::GetBucketSlots(int32_t key, dynamic_array<int32_t>& out) const
{
    out.clear();
    // Returns the whole chain, including slots whose key merely falls into the same bucket; a
    // caller that wants one key must compare it.
    for (int32_t at = m_HashBuckets[BucketOf(key)]; at != -1; at = m_HashNext[at])
        out.push_back(at);
}

void SkinnedMeshRendererManager::UnlinkFromBucket(int32_t slot, int32_t key)
{
    // The link points at the cell that names the next slot, be it the bucket head or a neighbour's
    // m_HashNext, so the first and a middle slot are removed alike. In the chain 7, 4, 2, removing
    // 4 stops at m_HashNext[7] and sets it to 2. The key must be the one the slot was linked
    // under; otherwise its old chain is cut when its own link is reset.
    int32_t* link = &m_HashBuckets[BucketOf(key)];
    while (*link != -1 && *link != slot)
        link = &m_HashNext[*link];
    if (*link == slot)
        *link = m_HashNext[slot];
    m_HashNext[slot] = -1;
}

void SkinnedMeshRendererManager::PublishCachedData(int32_t slot, SkinnedMeshCachedData* data)
{
    // The record is complete before any job can see the pointer.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_CachedData[slot] = data;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Asked before the slot is linked: the first record with this key turns on interest at the
    // root node, and later ones find it on already. The slot must hold no record at this point, as
    // an old one would be overwritten without being freed.
    if (!BucketHasKey(data->m_RootKey, slot))
        SetSkinnedSystemInterest(RootTransformOfKey(data->m_RootKey), s_SkinnedRootSystem, true);
    if (s_SkinnedRendererSystem != -1)
        TransformHierarchyChangeDispatch::SetSystemInterested(*data->m_Hierarchy, uint32_t(data->m_RendererNodeIndex), s_SkinnedRendererSystem, true);
    int32_t& head = m_HashBuckets[BucketOf(data->m_RootKey)];
    // Links the slot in at the front of the chain, so adding costs the same however long the chain
    // is.
    m_HashNext[slot] = head;
    head = slot;
}

void SkinnedMeshRendererManager::ClearRendererInterest(int32_t slot)
{
    // Through the renderer's transform as it is now: a storage change notifies after the cache's
    // hierarchy was replaced, so the cached pointer may name freed storage.
    SkinnedMeshRenderer* renderer = m_Renderers[slot];
    Transform* transform = renderer != nullptr ? renderer->GetTransform() : nullptr;
    if (transform == nullptr || s_SkinnedRendererSystem == -1)
        return;
    // Works without the record, so callers can use it in the middle of taking one down.
    const TransformAccess access = transform->GetTransformAccessNoSync();
    if (access.hierarchy != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_SkinnedRendererSystem, false);
}

void SkinnedMeshRendererManager::DestroyCachedData(int32_t slot)
{
    SkinnedMeshCachedData* data = m_CachedData[slot];
    if (data == nullptr)
        return;
    // Unlinking comes first, then the test for other users of the key. With two renderers under
    // one root, dropping the first record leaves the root's interest on, and dropping the second
    // clears it.
    UnlinkFromBucket(slot, data->m_RootKey);
    if (!BucketHasKey(data->m_RootKey, slot))
        SetSkinnedSystemInterest(RootTransformOfKey(data->m_RootKey), s_SkinnedRootSystem, false);
    ClearRendererInterest(slot);
    m_CachedData[slot] = nullptr;
    ZELKO_FREE(kMemDefault, data);
}

void SkinnedMeshRendererManager::InvalidateRoot(GameObject& root)
{
    const int32_t key = root.GetInstanceID();
    int32_t at = m_HashBuckets[BucketOf(key)];
    while (at != -1)
    {
        // Must be read before the slot is unlinked: UnlinkFromBucket sets m_HashNext[at] to -1,
        // which would end the walk early and leave later records with this key alive.
        const int32_t next = m_HashNext[at];
        SkinnedMeshCachedData* data = m_CachedData[at];
        if (data != nullptr && data->m_RootKey == key)
        {
            WriteBit(m_DirtyMask, at, true);
            ClearRendererInterest(at);
            m_CachedData[at] = nullptr;
            ZELKO_FREE(kMemDefault, data);
            // Uses the slot and the key but not the record, which has already been freed.
            UnlinkFromBucket(at, key);
        }
        at = next;
    }
    // One call is enough here, since no record with this key is left after the walk.
    SetSkinnedSystemInterest(root.GetTransformPtr(), s_SkinnedRootSystem, false);
}

// ---- Building caches ----

void SkinnedMeshRendererManager::RebuildDirtyCachedData()
{
    if (m_DirtyMask.setCount == 0)
        return;
    // A slot whose build fails stays dirty and is tried again at each preparation. Its renderer is
    // handled by the uncached path meanwhile.
    for (int32_t slot = 0; slot < m_Storage.GetCount(); ++slot)
        if (m_Renderers[slot] != nullptr && IsBitSet(m_DirtyMask.words, uint32_t(slot)))
            RebuildCachedData(slot);
}

bool SkinnedMeshRendererManager::RebuildCachedData(int32_t slot)
{
    SkinnedMeshRenderer* renderer = m_Renderers[slot];
    // The record copies the renderer's local bounds, so building while they are still dirty would
    // store an outdated box. Returning false leaves the slot dirty for a later attempt.
    if (renderer == nullptr || renderer->IsAABBDirty() || renderer->GetTransform() == nullptr)
        return false;
    DestroyCachedData(slot);
    SkinnedMeshCachedData* data = nullptr;
    // A renderer with neither bones nor bind poses is built as well; its record then holds just
    // the base entry and takes its bounds from the local box. With 0 bones and 4 bind poses, data
    // stays null.
    if (!renderer->GetBones().empty() || renderer->GetBindPoseCount() <= 0)
        data = BuildCachedDataFromBones(*renderer);
    // A renderer without bones but with bind poses takes its matrices from an animator's skin job;
    // until an animation module installs one it has none and keeps its ordinary full update.
    if (data == nullptr)
        return false;
    PublishCachedData(slot, data);
    WriteBit(m_DirtyMask, slot, false);
    return true;
}

SkinnedMeshCachedData* SkinnedMeshRendererManager::BuildCachedDataFromBones(SkinnedMeshRenderer& renderer)
{
    Transform* rendererTransform = renderer.GetTransform();
    Transform* rootBone = renderer.GetActualRootBone();
    if (rendererTransform == nullptr || rootBone == nullptr)
        return nullptr;
    const TransformAccess rendererAccess = rendererTransform->GetTransformAccess();
    const TransformAccess rootAccess = rootBone->GetTransformAccess();
    // A record holds one hierarchy pointer and plain node indices into it, so the renderer, its
    // root bone and its bones must lie in the same block. A null result here means the renderer is
    // updated without a record.
    if (rootAccess.hierarchy != rendererAccess.hierarchy)
        return nullptr;
    const TransformHierarchy& block = *rendererAccess.hierarchy;

    const dynamic_array<PPtr<Transform> >& bones = renderer.GetBones();
    const uint32_t boneCount = uint32_t(bones.size());
    dynamic_array<int32_t> boneNodes(kMemTempAlloc);
    boneNodes.resize_uninitialized(boneCount);
    // Starts at the root bone and climbs until it is above every resolved bone. With parents {0:
    // -1, 1: 0, 2: 1, 3: 0}, root bone 2 and bone 3, it moves from 2 to 1 to 0, and the game
    // object at node 0 supplies the root key.
    int32_t candidate = int32_t(rootAccess.index);
    for (uint32_t j = 0; j < boneCount; ++j)
    {
        Transform* bone = ResolveBoneTransform(bones[j]);
        if (bone == nullptr)
        {
            // A missing bone does not stop the build. It is later mapped to the base entry and so
            // receives the base matrix.
            boneNodes[j] = -1;
            continue;
        }
        const TransformAccess boneAccess = bone->GetTransformAccess();
        if (boneAccess.hierarchy != rendererAccess.hierarchy)
            return nullptr;
        boneNodes[j] = int32_t(boneAccess.index);
        // Ends because nodes of one block are expected to share a top node; climbing past that
        // node would index with -1.
        while (!IsNodeAncestorOrSelf(block, candidate, boneNodes[j]))
            candidate = block.parentIndex[candidate];
    }
    Transform* rootTransform = block.transforms[candidate];
    // Key 0 stands for a root without a game object. Such records are still hashed, but
    // RootTransformOfKey(0) is null, so no root interest is set for them.
    const int32_t rootKey = rootTransform != nullptr && rootTransform->GetGameObjectPtr() != nullptr
                                ? rootTransform->GetGameObjectPtr()->GetInstanceID()
                                : 0;

    // Entries: the base, then each bone's not yet taken ancestors top-down, then the bone.
    dynamic_array<int32_t> nodeToEntry(kMemTempAlloc);
    // Indexed by node, hence sized by the block's capacity; -1 marks nodes that have no entry yet.
    nodeToEntry.resize_initialized(block.capacity, -1);
    dynamic_array<int32_t> entryNodes(kMemTempAlloc);
    // Placeholder for entry 0, which stands for the base matrix and no node. Real nodes therefore
    // begin at entry 1.
    entryNodes.push_back(-1);
    dynamic_array<int32_t> walk(kMemTempAlloc);
    for (uint32_t j = 0; j < boneCount; ++j)
    {
        walk.clear();
        // Stops at the first ancestor that already has an entry, so no node is stored twice. With
        // parents {0: -1, 1: 0, 2: 1, 3: 1} and bones 2 and 3, the first walk collects 2, 1, 0 and
        // the second only 3.
        for (int32_t at = boneNodes[j]; at != -1 && nodeToEntry[at] == -1; at = block.parentIndex[at])
            walk.push_back(at);
        // Going backwards puts parents before children: the walk 2, 1, 0 becomes entries 1, 2 and
        // 3 for nodes 0, 1 and 2, and node 3 follows as entry 4. EvaluateEntryMatrices depends on
        // this order.
        for (size_t k = walk.size(); k-- > 0;)
        {
            nodeToEntry[walk[k]] = int32_t(entryNodes.size());
            entryNodes.push_back(walk[k]);
        }
    }

    Mesh* mesh = renderer.GetCachedMesh();
    // No mesh counts as skinned here, so a renderer without a mesh that updates offscreen ends at
    // the null return below and gets no record.
    const bool skinnedMesh = mesh == nullptr || mesh->HasChannel(kShaderChannelBlendIndices);
    const bool boundsFromBones = renderer.GetUpdateWhenOffscreen() && skinnedMesh;
    const MinMaxAABB* boxes = nullptr;
    uint32_t boxSlots = 0;
    if (boundsFromBones)
    {
        if (mesh == nullptr)
            return nullptr;
        const dynamic_array<MinMaxAABB>& cached = mesh->GetCachedBonesBounds();
        // Boxes are matched to bones by index, so a different count makes the pairing meaningless
        // and the build gives up.
        if (cached.size() != boneCount)
            return nullptr;
        boxes = cached.data();
        boxSlots = boneCount;
    }

    const uint32_t entryCount = uint32_t(entryNodes.size());
    SkinnedMeshCachedData* data = nullptr;
    BatchAllocator batch;
    // The record and its arrays share one allocation, and each array pointer is filled in at its
    // offset in the record. Freeing the record therefore frees the arrays too, and none of them
    // may be freed or resized separately.
    batch.Add(&data, -1, sizeof(SkinnedMeshCachedData), 1, alignof(SkinnedMeshCachedData));
    batch.AddAtOffset(offsetof(SkinnedMeshCachedData, m_EntryParents), 0, sizeof(int32_t), entryCount, 4);
    batch.AddAtOffset(offsetof(SkinnedMeshCachedData, m_EntryNodes), 0, sizeof(int32_t), entryCount, 4);
    batch.AddAtOffset(offsetof(SkinnedMeshCachedData, m_BoneToEntry), 0, sizeof(int32_t), boneCount, 4);
    batch.AddAtOffset(offsetof(SkinnedMeshCachedData, m_BoneBoundsEntry), 0, sizeof(int32_t), boxSlots, 4);
    batch.AddAtOffset(offsetof(SkinnedMeshCachedData, m_BoneBounds), 0, sizeof(AABB), boxSlots, 16);
    if (batch.Commit(kMemDefault) == nullptr)
        return nullptr;

    data->m_UseAnimatorJob = false;
    // When set, CalculateTransformInfo gives the renderer a world matrix of just position and
    // rotation and moves the root bone's scale into the local bounds.
    data->m_DropRootScale = mesh == nullptr || renderer.GetBonesPerVertex(false) != 0 || renderer.GetClothHandle() != 0;
    // Any result other than 1, zero included, sets this flag, which later forces the non-uniform
    // scale bit.
    data->m_MultipleBonesPerVertex = renderer.GetBonesPerVertex(true) != 1;
    data->m_HasValidBone = false;
    data->m_BoundsFromBones = boundsFromBones;
    data->m_RootKey = rootKey;
    data->m_Hierarchy = rendererAccess.hierarchy;
    data->m_RendererNodeIndex = int32_t(rendererAccess.index);
    data->m_RootBoneNodeIndex = int32_t(rootAccess.index);
    data->m_EntryCount = entryCount;
    data->m_BoneCount = boneCount;
    data->m_BoneBoundsCount = 0;
    data->m_LocalAABB = renderer.GetLocalBounds();
    // Entry 0 has no node or parent; the zeros only keep the arrays defined, as evaluation starts
    // at entry 1.
    data->m_EntryParents[0] = 0;
    data->m_EntryNodes[0] = 0;
    for (uint32_t k = 1; k < entryCount; ++k)
    {
        const int32_t parent = block.parentIndex[entryNodes[k]];
        data->m_EntryNodes[k] = entryNodes[k];
        // The walks took in all ancestors of each node, so the parent already has an entry with a
        // lower index. The top node has parent -1 and hangs from the base entry.
        data->m_EntryParents[k] = parent != -1 ? nodeToEntry[parent] : 0;
    }
    for (uint32_t j = 0; j < boneCount; ++j)
    {
        data->m_BoneToEntry[j] = boneNodes[j] != -1 ? nodeToEntry[boneNodes[j]] : 0;
        // Stays false when no bone resolves; the matrix functions then fill their output but
        // return false.
        data->m_HasValidBone = data->m_HasValidBone || boneNodes[j] != -1;
    }
    for (uint32_t j = 0; j < boxSlots; ++j)
    {
        // A bone that moves no vertex has the empty box.
        if (boxes[j].min == Vector3f::infinityVec || boxes[j].max == -Vector3f::infinityVec)
            continue;
        // Boxes are packed without gaps, so the index no longer matches the bone and the entry is
        // stored beside each box. If bone 1 of 3 has the empty box, positions 0 and 1 hold bones 0
        // and 2 and the count is 2.
        data->m_BoneBoundsEntry[data->m_BoneBoundsCount] = data->m_BoneToEntry[j];
        data->m_BoneBounds[data->m_BoneBoundsCount] = AABB(boxes[j]);
        ++data->m_BoneBoundsCount;
    }
    return data;
}

// ---- Matrices ----

void SkinnedMeshRendererManager::EvaluateEntryMatrices(const SkinnedMeshCachedData& data, const Matrix4x4f& base, Matrix4x4f* out)
{
    // One forward pass is enough because a parent's entry precedes its children. out needs room
    // for m_EntryCount matrices. An identity base gives bone-to-world matrices; any other base is
    // multiplied in from the left all the way down. Nothing is synced here, so the hierarchy's
    // pending jobs must be finished before the call.
    if (data.m_EntryCount == 0)
        return;
    out[0] = base;
    const TransformHierarchy& block = *data.m_Hierarchy;
    for (uint32_t k = 1; k < data.m_EntryCount; ++k)
    {
        const TransformTRS& trs = block.nodeTRS[data.m_EntryNodes[k]];
        Matrix4x4f local;
        local.SetTRS(trs.position, trs.rotation, trs.scale);
        MultiplyMatrices4x4(out[data.m_EntryParents[k]], local, out[k]);
    }
}

bool SkinnedMeshRendererManager::CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int count)
{
    const dynamic_array<PPtr<Transform> >& bones = renderer.GetBones();
    // Without bones but with bind poses the matrices come from an animator, which this program
    // does not have yet.
    if (bones.empty() && renderer.GetBindPoseCount() > 0)
        return false;
    // With a record, matrices come from the flattened entries; otherwise each bone's Transform is
    // asked. A missing bone ends up with identity on both paths, since the cached path evaluates
    // from an identity base.
    const int32_t slot = renderer.GetManagerSlot();
    const SkinnedMeshCachedData* data = slot != -1 ? m_CachedData[slot] : nullptr;
    if (data == nullptr)
    {
        if (count <= 0 || bones.size() < size_t(count))
            return false;
        // The output is filled even when no bone resolves, and the false result tells the caller
        // it holds nothing but identities.
        bool anyBone = false;
        for (int i = 0; i < count; ++i)
        {
            Transform* bone = ResolveBoneTransform(bones[size_t(i)]);
            if (bone != nullptr)
                bone->GetLocalToWorldMatrix(out[i]);
            else
                out[i].SetIdentity();
            anyBone = anyBone || bone != nullptr;
        }
        return anyBone;
    }
    // A negative count is treated as 0. Fewer matrices than bones may be requested, but not more,
    // because m_BoneToEntry has no elements past m_BoneCount.
    if (data->m_BoneCount < uint32_t(count < 0 ? 0 : count))
        return false;
    dynamic_array<Matrix4x4f> entries(kMemTempAlloc);
    entries.resize_uninitialized(data->m_EntryCount);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Waits for jobs still working on this hierarchy before its node data is read here.
    TransformHierarchy::Sync(*data->m_Hierarchy);
    EvaluateEntryMatrices(*data, identity, entries.data());
    for (int i = 0; i < count; ++i)
        out[i] = entries[size_t(data->m_BoneToEntry[i])];
    return data->m_HasValidBone;
}

bool SkinnedMeshRendererManager::CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses,
                                                       Matrix4x4f* out, int count)
{
    const int32_t slot = renderer.GetManagerSlot();
    const SkinnedMeshCachedData* data = slot != -1 ? m_CachedData[slot] : nullptr;
    const bool fromAnimator = renderer.GetBones().empty() && renderer.GetBindPoseCount() > 0;
    // Each result is base * bone-to-world * bind pose. With a record, base is folded in at entry
    // 0, which leaves one multiplication per bone instead of two.
    if (data != nullptr && !fromAnimator)
    {
        if (data->m_BoneCount < uint32_t(count < 0 ? 0 : count))
            return false;
        dynamic_array<Matrix4x4f> entries(kMemTempAlloc);
        entries.resize_uninitialized(data->m_EntryCount);
        TransformHierarchy::Sync(*data->m_Hierarchy);
        EvaluateEntryMatrices(*data, base, entries.data());
        for (int i = 0; i < count; ++i)
            MultiplyMatrices4x4(entries[size_t(data->m_BoneToEntry[i])], bindPoses[i], out[i]);
        return data->m_HasValidBone;
    }
    // Here out first holds the bone matrices and is then overwritten element by element, so it
    // must not overlap bindPoses.
    if (!CalculateBoneWorldMatrices(renderer, out, count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        // The first product needs a temporary because out[i] is its input and also receives the
        // final result.
        Matrix4x4f boneTimesPose;
        MultiplyMatrices4x4(out[i], bindPoses[i], boneTimesPose);
        MultiplyMatrices4x4(base, boneTimesPose, out[i]);
    }
    return true;
}

// ---- Transform data ----

void SkinnedMeshRendererManager::CalculateTransformInfo(SkinnedMeshRenderer& renderer, const SkinnedMeshCachedData& data, AABB* sceneBounds,
                                                        int32_t* sceneStamps, int32_t renderFrame)
{
    // Taken before WriteTransformInfo replaces it, as AdvancePreviousFrameState needs the matrix
    // from before this update.
    const Matrix4x4f saved = renderer.GetCachedWorldMatrix();
    const TransformHierarchy& block = *data.m_Hierarchy;
    const int32_t node = data.m_RootBoneNodeIndex;
    Matrix4x4f rootMatrix;
    CalculateLocalToWorldMatrix(block, node, rootMatrix);
    const uint32_t kind = TransformHierarchy::GetCombinedScaleKind(block, uint32_t(node));

    Matrix4x4f world;
    Matrix4x4f boundsMatrix;
    uint32_t scaleKind;
    // Two ways to treat root bone scale. Kept: the world matrix includes it and the local box
    // passes unchanged. Dropped: the world matrix has position and rotation only, and boundsMatrix
    // carries the rest. With a root scale of 2 and a box with extents 1, the local box gets
    // extents 2, so the unscaled world matrix still maps it to the right size.
    if (kind != 0 && !data.m_DropRootScale)
    {
        world = rootMatrix;
        scaleKind = kind;
        boundsMatrix.SetIdentity();
    }
    else
    {
        Vector3f position;
        Quaternionf rotation;
        CalculateGlobalPositionAndRotation(block, node, position, rotation);
        world.SetTR(position, rotation);
        // The world matrix no longer shows that the root is mirrored, so that flag is carried over
        // while the other scale flags are dropped.
        scaleKind = kind & kOddNegativeScaleTransform;
        if (kind == 0)
            boundsMatrix.SetIdentity();
        else
        {
            Matrix4x4f inverse;
            inverse.SetTRInverse(position, rotation);
            MultiplyMatrices4x4(inverse, rootMatrix, boundsMatrix);
        }
    }
    // A weighted mix of several rotations is in general not a pure rotation, so the result counts
    // as non-uniformly scaled whatever the root's own scale is.
    if (data.m_MultipleBonesPerVertex)
        scaleKind |= kNonUniformScaleTransform;

    AABB worldBounds;
    AABB localBounds;
    if (data.m_BoundsFromBones)
    {
        dynamic_array<Matrix4x4f> entries(kMemTempAlloc);
        entries.resize_uninitialized(data.m_EntryCount);
        Matrix4x4f identity;
        identity.SetIdentity();
        // With an identity base the entries map bone space to world space, so the boxes can be
        // merged in one common space.
        EvaluateEntryMatrices(data, identity, entries.data());
        MinMaxAABB box;
        for (uint32_t b = 0; b < data.m_BoneBoundsCount; ++b)
        {
            AABB moved;
            TransformAABB(data.m_BoneBounds[b], entries[size_t(data.m_BoneBoundsEntry[b])], moved);
            box.Encapsulate(moved.GetMin());
            box.Encapsulate(moved.GetMax());
        }
        worldBounds = AABB(box);
        // Brings the merged world box back into the space of the matrix just chosen. Boxing it a
        // second time can make it larger than the tightest fit.
        TransformAABB(worldBounds, InverseAffineOrZero(world), localBounds);
    }
    else
    {
        TransformAABB(data.m_LocalAABB, rootMatrix, worldBounds);
        TransformAABB(data.m_LocalAABB, boundsMatrix, localBounds);
    }
    renderer.WriteTransformInfo(world, scaleKind, worldBounds, localBounds);
    renderer.AdvancePreviousFrameState(renderFrame, saved);
    WriteSkinnedSceneBounds(renderer, sceneBounds, sceneStamps, renderFrame);
}

void SkinnedMeshRendererManager::UpdateTransformInfoUncached(SkinnedMeshRenderer& renderer, AABB* sceneBounds, int32_t* sceneStamps,
                                                             int32_t renderFrame)
{
    // Same order as the cached path: save the old matrix, update, advance the previous-frame
    // state, then copy the new box to the scene. The renderer works out its own transform info
    // here, on the calling thread.
    const Matrix4x4f saved = renderer.GetCachedWorldMatrix();
    renderer.UpdateTransformInfo();
    renderer.AdvancePreviousFrameState(renderFrame, saved);
    WriteSkinnedSceneBounds(renderer, sceneBounds, sceneStamps, renderFrame);
}

void SkinnedMeshRendererManager::UpdateCachedTransformInfos(const uint32_t* slotBits, AABB* sceneBounds, int32_t* sceneStamps,
                                                            int32_t renderFrame)
{
    dynamic_array<SkinnedMeshRenderer*> mainThread(kMemTempAlloc);
    struct CleanEntry
    {
        TransformHierarchy* hierarchy;
        SkinnedMeshRenderer* renderer;
        const SkinnedMeshCachedData* data;
    };
    dynamic_array<CleanEntry> clean(kMemTempAlloc);
    // slotBits must cover the storage's whole slot count. Each selected slot goes to one of the
    // two lists, so a renderer is not updated by a job and by this thread in the same call.
    for (int32_t slot = 0; slot < m_Storage.GetCount(); ++slot)
    {
        if (!IsBitSet(slotBits, uint32_t(slot)) || m_Renderers[slot] == nullptr)
            continue;
        if (m_CachedData[slot] == nullptr)
            mainThread.push_back(m_Renderers[slot]);
        else
            clean.push_back(CleanEntry{m_CachedData[slot]->m_Hierarchy, m_Renderers[slot], m_CachedData[slot]});
    }
    if (clean.empty())
    {
        m_LastBatchCount = 0;
        for (SkinnedMeshRenderer* renderer : mainThread)
            UpdateTransformInfoUncached(*renderer, sceneBounds, sceneStamps, renderFrame);
        return;
    }
    // Puts renderers of one hierarchy next to each other, so A, B, A becomes A, A, B. The fence
    // loop below finds repeats by looking at the previous element only. The stable sort keeps slot
    // order within a hierarchy.
    std::stable_sort(clean.begin(), clean.end(), [](const CleanEntry& a, const CleanEntry& b) {
        return uintptr_t(a.hierarchy) < uintptr_t(b.hierarchy);
    });
    const size_t count = clean.size();
    dynamic_array<const void*> hierarchies(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<const SkinnedMeshCachedData*> records(kMemTempAlloc);
    hierarchies.resize_uninitialized(count);
    renderers.resize_uninitialized(count);
    records.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        hierarchies[i] = clean[i].hierarchy;
        renderers[i] = clean[i].renderer;
        records[i] = clean[i].data;
    }
    JobRange ranges[kMaxBatches];
    // Each hierarchy has to end up in a single range: its fence is cleared when the first batch
    // takes it, so a second batch would find it empty and start without waiting.
    const int batchCount = SplitIntoBatchRanges(hierarchies.data(), int64_t(count), kMaxBatches, ranges);
    m_LastBatchCount = batchCount;
    CachedTransformBatch batches[kMaxBatches];
    JobFence fences[kMaxBatches];
    JobBatchDispatcher dispatcher;
    dynamic_array<JobFence> taken(kMemTempAlloc);
    for (int b = 0; b < batchCount; ++b)
    {
        const size_t first = size_t(ranges[b].startIndex);
        const size_t last = first + size_t(ranges[b].rangeSize);
        // The batch's distinct hierarchies, each fence taken (and cleared) once.
        taken.clear();
        for (size_t i = first; i < last; ++i)
        {
            if (i != first && hierarchies[i] == hierarchies[i - 1])
                continue;
            TransformHierarchy* hierarchy = clean[i].hierarchy;
            if (!hierarchy->fence.IsEmpty())
                taken.push_back(hierarchy->fence);
            // The old fence lives on as a dependency of this batch, and the batch's own fence is
            // synced before this function returns.
            hierarchy->fence = JobFence();
        }
        JobFence dependency;
        dispatcher.CombineDependencies(dependency, taken.data(), int(taken.size()));
        batches[b] = CachedTransformBatch{sceneBounds, sceneStamps, renderFrame, renderers.data() + first, records.data() + first,
                                          int32_t(last - first)};
        dispatcher.ScheduleJobDepends(fences[b], &CachedTransformInfoJob, &batches[b], dependency);
    }
    dispatcher.KickJobs();
    // Runs after the kick, so the uncached updates overlap with the jobs instead of delaying them.
    for (SkinnedMeshRenderer* renderer : mainThread)
        UpdateTransformInfoUncached(*renderer, sceneBounds, sceneStamps, renderFrame);
    // The jobs read batches and the temporary arrays owned by this call, so it must not return
    // before they are done.
    for (int b = 0; b < batchCount; ++b)
        SyncFence(fences[b]);
}

// ---- The registry's protocol ----

void SkinnedMeshRendererManager::BeginFrameMarkPending(RendererScene&, int32_t)
{
    // Marks the slots due for a refresh this frame even if their transforms do not change. The
    // marks stay until a finish step with job bits clears them.
    SkinnedMeshRendererManager* manager = s_SkinnedManager;
    if (manager == nullptr || manager->m_NeedsUpdateMask.setCount == 0)
        return;
    for (int32_t slot = 0; slot < manager->m_Storage.GetCount(); ++slot)
        if (IsBitSet(manager->m_NeedsUpdateMask.words, uint32_t(slot)))
            WriteBit(manager->m_PendingMask, slot, true);
}

namespace
{
TransformChangedJobData* CreateTransformChangedJobData(RendererScene& scene, int32_t queueCapacity, bool withJobBits, int32_t slotCount)
{
    const int wordCount = BitWordCount(slotCount);
    // Each slice gets one flag word plus its bit words. With 70 slots and 32-bit words that is 1 +
    // 3 = 4 words, so slice 2 starts at word 8.
    const size_t jobBitsWords = withJobBits ? size_t(SkinnedMeshRendererManager::kMaxJobSlices) * size_t(1 + wordCount) : 0;
    TransformChangedJobData* data = ZELKO_NEW(TransformChangedJobData, kMemTempJobAlloc)();
    InitializeRendererJobDataHeader(data->header, scene);
    data->queueCapacity = queueCapacity;
    data->queue = queueCapacity > 0
                      ? static_cast<SkinnedMeshRenderer**>(ZELKO_MALLOC(kMemTempJobAlloc, sizeof(SkinnedMeshRenderer*) * size_t(queueCapacity)))
                      : nullptr;
    data->queueLength.store(0, std::memory_order_relaxed);
    data->slotCount = slotCount;
    data->hasJobBits = withJobBits;
    uint32_t* words = jobBitsWords != 0 ? static_cast<uint32_t*>(ZELKO_MALLOC(kMemTempJobAlloc, sizeof(uint32_t) * jobBitsWords)) : nullptr;
    for (int job = 0; job < SkinnedMeshRendererManager::kMaxJobSlices; ++job)
    {
        data->jobBits[job] = words != nullptr ? words + size_t(job) * size_t(1 + wordCount) : nullptr;
        // Just the flag word is set here. The bits behind it are undefined until the slice clears
        // them, so a set may be read only when its flag is 1.
        if (data->jobBits[job] != nullptr)
            data->jobBits[job][0] = 0;
    }
    return data;
}
}

RendererJobDataHeader* SkinnedMeshRendererManager::PrepareTransformChangedJobs(RendererScene& scene, int)
{
    SkinnedMeshRendererManager* manager = s_SkinnedManager;
    if (manager == nullptr)
        return nullptr;
    // Comes first for two reasons: the jobs use records but do not build them, and the dirty count
    // left afterwards becomes the queue's capacity.
    manager->RebuildDirtyCachedData();
    // Only registered renderers are interested in the type's change system, and only dirty ones
    // queue: the queue needs no more room than the dirty slots left.
    return &CreateTransformChangedJobData(scene, manager->m_DirtyMask.setCount, manager->m_PendingMask.setCount != 0, manager->m_Storage.GetCount())->header;
}

RendererJobDataHeader* SkinnedMeshRendererManager::PrepareSingleRenderer(RendererScene& scene, Renderer& renderer, int)
{
    SkinnedMeshRendererManager* manager = s_SkinnedManager;
    if (manager == nullptr)
        return nullptr;
    SkinnedMeshRenderer& skinned = static_cast<SkinnedMeshRenderer&>(renderer);
    // If the build fails the renderer has no record and goes through the queue, which has room for
    // this one.
    if (manager->IsDirty(skinned.GetManagerSlot()))
        manager->RebuildCachedData(skinned.GetManagerSlot());
    // Without job bits the finish step leaves pending marks untouched, so this renderer stays due
    // for the next scene-wide run.
    return &CreateTransformChangedJobData(scene, 1, false, manager->m_Storage.GetCount())->header;
}

void SkinnedMeshRendererManager::TransformChangedJob(RendererJobDataHeader* header, int sliceIndex, const TransformAccess* accesses,
                                                     const uint64_t* masks, int count)
{
    TransformChangedJobData* data = reinterpret_cast<TransformChangedJobData*>(header);
    SkinnedMeshRendererManager* manager = s_SkinnedManager;
    if (manager == nullptr)
        return;
    uint32_t* jobBits = nullptr;
    if (data->hasJobBits)
    {
        // The per-job sets exist for 16 slices only; a later slice still updates its renderers, and
        // the finish step's cached update refreshes them once more from their pending bits.
        if (sliceIndex < 0 || sliceIndex >= kMaxJobSlices)
            ErrorString("SkinnedMeshRendererManager: transform change slice index out of range");
        else
        {
            // A slice clears its own set on first use. The flag keeps a later call with the same
            // index from wiping bits already recorded. These are plain writes, so one slice index
            // must not run on two threads at once.
            jobBits = data->jobBits[sliceIndex];
            if (jobBits[0] == 0)
            {
                ClearBits(jobBits + 1, data->slotCount);
                jobBits[0] = 1;
            }
        }
    }
    for (int i = 0; i < count; ++i)
    {
        // The mask can carry the bits of several systems; nodes that changed for others only are
        // skipped.
        if ((masks[i] & header->systemBit) == 0)
            continue;
        SkinnedMeshRenderer* renderer = SkinnedRendererOfNode(accesses[i]);
        if (renderer == nullptr)
            continue;
        const int32_t slot = renderer->GetManagerSlot();
        const SkinnedMeshCachedData* cached = slot != -1 && slot < data->slotCount ? manager->m_CachedData[slot] : nullptr;
        if (cached == nullptr)
        {
            // fetch_add returns the old value, so each caller gets an index of its own without a
            // lock. With a capacity of 2, a third renderer gets index 2 and is not stored, but the
            // length of 3 tells the finish step that one is missing.
            const int32_t at = data->queueLength.fetch_add(1, std::memory_order_relaxed);
            // A renderer past the queue's end is found again by the finish step among the dirty slots.
            if (at < data->queueCapacity)
                data->queue[at] = renderer;
        }
        else
            CalculateTransformInfo(*renderer, *cached, header->sceneBounds, header->sceneStamps, header->frame);
        // Set for queued renderers too, including those that did not fit, because the finish step
        // updates them by other means and the pending pass need not repeat them.
        if (jobBits != nullptr && slot != -1 && slot < data->slotCount)
            SetBit(jobBits + 1, uint32_t(slot));
    }
}

void SkinnedMeshRendererManager::FinishTransformChangedJobs(RendererJobDataHeader* header, int)
{
    TransformChangedJobData* data = reinterpret_cast<TransformChangedJobData*>(header);
    SkinnedMeshRendererManager* manager = s_SkinnedManager;
    const int32_t queued = data->queueLength.load(std::memory_order_acquire);
    const int32_t stored = std::min(queued, data->queueCapacity);
    if (manager != nullptr)
    {
        // Uncached renderers were only collected by the jobs; their actual update happens here.
        for (int32_t i = 0; i < stored; ++i)
            UpdateTransformInfoUncached(*data->queue[i], header->sceneBounds, header->sceneStamps, header->frame);
        if (queued > stored)
        {
            // Some renderers did not fit: every uncached renderer in the scene not queued gets its
            // update here (an extra update of one that did not move changes nothing).
            for (int32_t slot = 0; slot < manager->m_Storage.GetCount(); ++slot)
            {
                SkinnedMeshRenderer* renderer = manager->m_Renderers[slot];
                if (renderer == nullptr || manager->m_CachedData[slot] != nullptr ||
                    std::find(data->queue, data->queue + stored, renderer) != data->queue + stored)
                    continue;
                UpdateTransformInfoUncached(*renderer, header->sceneBounds, header->sceneStamps, header->frame);
            }
        }
        if (data->hasJobBits)
        {
            const int32_t slotCount = std::min(data->slotCount, manager->m_Storage.GetCount());
            // Sized by the storage's capacity and zeroed, so slots past slotCount read as not
            // selected when UpdateCachedTransformInfos scans up to the current count.
            dynamic_array<uint32_t> remaining(kMemTempAlloc);
            remaining.resize_initialized(size_t(BitWordCount(manager->m_Storage.GetCapacity())), 0u);
            CopyBits(manager->m_PendingMask.words, slotCount, remaining.data());
            ClearBits(manager->m_PendingMask.words, manager->m_Storage.GetCapacity());
            // ClearBits works on the words directly, so the count that WriteBit would have
            // maintained is reset by hand.
            manager->m_PendingMask.setCount = 0;
            // What remains is pending minus already handled: with slots 0, 1 and 3 pending, slice
            // 0 having done 0 and slice 2 having done 3, slot 1 is left. A slice that did not run
            // has flag 0 and undefined bits, so it is passed over.
            for (int job = 0; job < kMaxJobSlices; ++job)
                if (data->jobBits[job][0] != 0)
                    RemoveBits(data->jobBits[job] + 1, slotCount, remaining.data());
            manager->UpdateCachedTransformInfos(remaining.data(), header->sceneBounds, header->sceneStamps, header->frame);
        }
    }
    // Outside the manager check, so the job data is released even if the manager is gone by now.
    if (data->queue != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, data->queue);
    if (data->jobBits[0] != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, data->jobBits[0]);
    ZELKO_DELETE(data, kMemTempJobAlloc);
}

// ---- Hierarchy changes ----

void SkinnedMeshRendererManager::OnRendererHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    if (s_SkinnedManager == nullptr)
        return;
    // SetDirty drops the record together with the renderer's interest bit. Publishing the next
    // record turns the interest on again.
    for (uint32_t i = 0; i < count; ++i)
        if (SkinnedMeshRenderer* renderer = SkinnedRendererOfNode(accesses[i]))
            s_SkinnedManager->SetDirty(*renderer);
}

void SkinnedMeshRendererManager::OnRootHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    if (s_SkinnedManager == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Records are keyed by the game object's ID, so a node without a transform or game object
        // has nothing to invalidate.
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (transform != nullptr && transform->GetGameObjectPtr() != nullptr)
            s_SkinnedManager->InvalidateRoot(*transform->GetGameObjectPtr());
    }
}

// ---- The skinning step's selection ----

void SkinnedMeshRendererManager::UpdateVisibleSkinnedMeshes(int updateType, dynamic_array<SkinnedMeshRenderer*>* out)
{
    dynamic_array<SkinnedMeshRenderer*> list(kMemTempAlloc);
    // An upper bound: a slot set in both masks is counted twice but added once.
    list.reserve(size_t(m_VisibleMask.setCount + m_UpdateOffscreenMask.setCount));
    for (int32_t slot = 0; slot < m_Storage.GetCount(); ++slot)
    {
        SkinnedMeshRenderer* renderer = m_Renderers[slot];
        if (renderer == nullptr ||
            (!IsBitSet(m_VisibleMask.words, uint32_t(slot)) && !IsBitSet(m_UpdateOffscreenMask.words, uint32_t(slot))))
            continue;
        const bool hasCloth = renderer->GetClothHandle() != 0;
        // Type 1 selects renderers without cloth; any other value selects those with cloth.
        if (hasCloth == (updateType == 1))
            continue;
        list.push_back(renderer);
    }
    // With nothing selected the routine is not called and out keeps its old content, so a caller
    // that reuses the array has to clear it first.
    if (list.empty())
        return;
    // The routine gets a pointer into a temporary list that is valid only during the call, so it
    // must copy whatever it wants to keep.
    if (m_SkinningRoutine != nullptr)
        m_SkinningRoutine(updateType, list.data(), int(list.size()));
    if (out != nullptr)
        out->assign(list.begin(), list.end());
}
