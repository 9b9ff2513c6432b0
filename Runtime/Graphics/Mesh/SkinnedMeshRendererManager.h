#pragma once
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/ColumnArrayStorage.h"
#include "Runtime/Utilities/DynamicArray.h"

class GameObject;
class Matrix4x4f;
class RendererScene;
class Renderer;
class SkinnedMeshRenderer;
struct RendererJobDataHeader;
struct TransformAccess;
struct TransformHierarchy;

// What the manager keeps of one renderer's bone hierarchy while its slot is clean: the entries
// (every bone and every ancestor of a bone up to the top of the hierarchy, parents before children,
// entry 0 the base), the bone-to-entry map and the usable per-bone boxes. The record and its
// arrays are one allocation, built and freed on the main thread; jobs only read it.
struct SkinnedMeshCachedData
{
    bool m_UseAnimatorJob;
    bool m_DropRootScale;
    bool m_MultipleBonesPerVertex;
    bool m_HasValidBone;
    bool m_BoundsFromBones;
    int32_t m_RootKey;
    TransformHierarchy* m_Hierarchy;
    int32_t m_RendererNodeIndex;
    int32_t m_RootBoneNodeIndex;
    uint32_t m_EntryCount;
    uint32_t m_BoneCount;
    uint32_t m_BoneBoundsCount;
    int32_t* m_EntryParents;
    int32_t* m_EntryNodes;
    int32_t* m_BoneToEntry;
    int32_t* m_BoneBoundsEntry;
    AABB* m_BoneBounds;
    AABB m_LocalAABB;
};

// The registry of every skinned mesh renderer in the scene: one slot each, five bit sets with
// their counts (dirty, visible, update offscreen, needs update, pending this frame), a cached bone
// hierarchy per clean slot and a 1024-bucket hash of the caches by root game object. It refreshes
// the transform data of every renderer that needs it each frame, in the change jobs of the
// skinned type and in up to 16 batches of the cached update, and evaluates bone and skin
// matrices from the cache. Caches are built, published and freed on the main thread only; jobs
// read them and write only their own renderers' transform data, their own scene bounds, their
// own per-job bit set and the shared queue. One global instance between StaticInitialize and
// StaticDestroy.
class SkinnedMeshRendererManager
{
public:
    static constexpr int kBucketCount = 1024;
    static constexpr int kMaxJobSlices = 16;
    static constexpr int kMaxBatches = 16;
    // The skinning step's routine (update type, renderers, count); null until one is installed.
    typedef void (*SkinningRoutine)(int updateType, SkinnedMeshRenderer* const* renderers, int count);

    static void StaticInitialize();
    static void StaticDestroy();

    // ---- Per renderer ----
    void AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(SkinnedMeshRenderer& renderer);
    void SetDirty(SkinnedMeshRenderer& renderer);
    void SetVisible(SkinnedMeshRenderer& renderer, bool visible);
    void RefreshRenderer(SkinnedMeshRenderer& renderer);
    void SetCachedLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds);
    bool CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int count);
    bool CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses, Matrix4x4f* out,
                               int count);
    // The renderers to skin: visible or updated offscreen, without cloth for update type 1 and
    // with it for type 0, in slot order; handed to the skinning routine and copied to out.
    void UpdateVisibleSkinnedMeshes(int updateType, dynamic_array<SkinnedMeshRenderer*>* out);
    void SetSkinningRoutine(SkinningRoutine routine) { m_SkinningRoutine = routine; }

    // ---- The frame's update ----
    void RebuildDirtyCachedData();
    bool RebuildCachedData(int32_t slot);
    // The marked slots: the dirty ones on the calling thread, the clean ones in batches that keep
    // each hierarchy's renderers together, each batch after its hierarchies' fences.
    void UpdateCachedTransformInfos(const uint32_t* slotBits, AABB* sceneBounds, int32_t* sceneStamps, int32_t renderFrame);
    static void UpdateTransformInfoUncached(SkinnedMeshRenderer& renderer, AABB* sceneBounds, int32_t* sceneStamps, int32_t renderFrame);
    // The transform data from the cache, and the renderer's scene bounds (when given).
    static void CalculateTransformInfo(SkinnedMeshRenderer& renderer, const SkinnedMeshCachedData& data, AABB* sceneBounds,
                                       int32_t* sceneStamps, int32_t renderFrame);
    // The entry matrices with base as entry 0 (out holds m_EntryCount matrices).
    static void EvaluateEntryMatrices(const SkinnedMeshCachedData& data, const Matrix4x4f& base, Matrix4x4f* out);

    // ---- Callbacks of the renderer type registry and the hierarchy dispatch ----
    static void BeginFrameMarkPending(RendererScene& scene, int32_t frame);
    static RendererJobDataHeader* PrepareTransformChangedJobs(RendererScene& scene, int label);
    static RendererJobDataHeader* PrepareSingleRenderer(RendererScene& scene, Renderer& renderer, int label);
    static void TransformChangedJob(RendererJobDataHeader* data, int sliceIndex, const TransformAccess* accesses, const uint64_t* masks,
                                    int count);
    static void FinishTransformChangedJobs(RendererJobDataHeader* data, int label);
    static void OnRendererHierarchyChanged(const TransformAccess* accesses, uint32_t count);
    static void OnRootHierarchyChanged(const TransformAccess* accesses, uint32_t count);

    // ---- State, for the skinning step and the tests ----
    int32_t GetSlotCount() const { return m_Storage.GetCount(); }
    int32_t GetRegisteredCount() const { return m_Storage.GetCount() - int32_t(m_Storage.GetWaitingFreeCount()); }
    int32_t GetDirtyCount() const { return m_DirtyMask.setCount; }
    int32_t GetVisibleCount() const { return m_VisibleMask.setCount; }
    int32_t GetUpdateOffscreenCount() const { return m_UpdateOffscreenMask.setCount; }
    int32_t GetNeedsUpdateCount() const { return m_NeedsUpdateMask.setCount; }
    int32_t GetPendingCount() const { return m_PendingMask.setCount; }
    bool IsDirty(int32_t slot) const;
    bool IsVisible(int32_t slot) const;
    bool NeedsUpdate(int32_t slot) const;
    bool IsPending(int32_t slot) const;
    const SkinnedMeshCachedData* GetCachedData(int32_t slot) const;
    SkinnedMeshRenderer* GetRenderer(int32_t slot) const;
    // The slots chained in the bucket of key, front first.
    void GetBucketSlots(int32_t key, dynamic_array<int32_t>& out) const;
    // The batches the last cached update cut its clean renderers into.
    int GetLastBatchCount() const { return m_LastBatchCount; }
    static int32_t GetRendererSystem();
    static int32_t GetRootSystem();

    // Made and destroyed by StaticInitialize and StaticDestroy only.
    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

private:

    static void WriteBit(ColumnArrayBitColumn& column, int32_t slot, bool on);
    void UpdateNeedsUpdateBit(SkinnedMeshRenderer& renderer);
    void PublishCachedData(int32_t slot, SkinnedMeshCachedData* data);
    void DestroyCachedData(int32_t slot);
    void ClearRendererInterest(int32_t slot);
    void InvalidateRoot(GameObject& root);
    void UnlinkFromBucket(int32_t slot, int32_t key);
    bool BucketHasKey(int32_t key, int32_t exceptSlot) const;
    SkinnedMeshCachedData* BuildCachedDataFromBones(SkinnedMeshRenderer& renderer);
    static int32_t BucketOf(int32_t key);

    ColumnArrayStorage m_Storage;
    ColumnArrayBitColumn m_DirtyMask;
    ColumnArrayBitColumn m_VisibleMask;
    ColumnArrayBitColumn m_UpdateOffscreenMask;
    ColumnArrayBitColumn m_NeedsUpdateMask;
    ColumnArrayBitColumn m_PendingMask;
    SkinnedMeshRenderer** m_Renderers = nullptr;
    SkinnedMeshCachedData** m_CachedData = nullptr;
    int32_t* m_HashNext = nullptr;
    int32_t m_HashBuckets[kBucketCount];
    SkinningRoutine m_SkinningRoutine = nullptr;
    int m_LastBatchCount = 0;
};

// Null before StaticInitialize and after StaticDestroy.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManagerPtr();
inline SkinnedMeshRendererManager& GetSkinnedMeshRendererManager() { return *GetSkinnedMeshRendererManagerPtr(); }
