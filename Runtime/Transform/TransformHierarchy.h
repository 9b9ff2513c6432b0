#pragma once
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"

class Matrix3x3f;
class Transform;
struct TransformHierarchy;

// Names one node of a tree's storage; the form in which jobs and change systems pass transforms.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;
};

// Local pose of one node. Jobs of other subsystems read and write it, so its layout is fixed:
// position and scale as four floats each (the fourth unused) around the rotation.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionUnused;
    Quaternionf rotation;
    Vector3f scale;
    float scaleUnused;
};
static_assert(sizeof(TransformTRS) == 48, "the pose record is shared with job code");

// Scale classification of one node's local scale (bit flags).
enum TransformScaleKind : uint32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};

// The storage of one transform tree: poses, parent links, a depth-first pre-order list, subtree
// sizes and change bookkeeping, in one allocation. Slot 0 is always the root; a node's subtree is
// the node and the next subtreeSize-1 nodes of the tree list; free slots form a second list and
// are reused in list order, never compacted. The main thread owns the structure; jobs may read
// and write poses and masks between fences, so every main-thread access first syncs `fence`.
struct TransformHierarchy
{
    JobFence fence;
    uint32_t capacity;
    int32_t firstFreeIndex;
    TransformTRS* nodeTRS;
    int32_t* parentIndex;
    uint32_t* subtreeSize;
    Transform** transforms;
    int32_t* reserved;
    int32_t queueIndex;
    uint64_t changedSummary;
    uint64_t selfChangeSystems;
    uint64_t translationSystems;
    uint64_t rotationSystems;
    uint64_t scaleSystems;
    uint64_t* changedMask;
    uint64_t* interestMask;
    uint64_t interestSummary;
    uint32_t* hierarchyInterest;
    uint32_t* scaleKind;
    int32_t* nextIndex;
    int32_t* prevIndex;
    MemLabelId memoryLabel;

    static TransformHierarchy* Create(uint32_t capacity, MemLabelId label);
    static void Destroy(TransformHierarchy* block);

    static uint32_t ComputeScaleKind(const TransformHierarchy& block, uint32_t node);
    static uint32_t UpdateScaleKind(TransformHierarchy& block, uint32_t node);
    static uint32_t GetCombinedScaleKind(const TransformHierarchy& block, uint32_t node);
    static void SetNodeTRS(TransformHierarchy& block, uint32_t node, const Vector3f& position, const Quaternionf& rotation,
                           const Vector3f& scale);

    static void TakeFreeNodes(TransformHierarchy& block, int32_t last);
    static void LinkAfter(TransformHierarchy& block, int32_t after, int32_t first, int32_t last);
    static void Unlink(TransformHierarchy& block, int32_t first, int32_t last);
    static void ReleaseNodes(TransformHierarchy& block, int32_t first, int32_t last);
    static void AddToSubtreeSizes(TransformHierarchy& block, int32_t node, int32_t delta);

    static void CopySubtreeInto(const TransformHierarchy& source, uint32_t node, TransformHierarchy& target, int32_t& outFirst,
                                int32_t& outLast, uint64_t interestFilter, uint64_t extraChanged, uint32_t hierarchyFilter,
                                bool filtered);
    static void CopySubtreeToFresh(const TransformHierarchy& source, uint32_t node, TransformHierarchy& target,
                                   uint64_t interestFilter, uint64_t extraChanged, uint32_t hierarchyFilter, bool filtered);
    static void RelinkTransforms(TransformHierarchy& block, int32_t first);
    static void RelinkClonedTransforms(TransformHierarchy& block, Transform* const* sourcePerCloneSlot,
                                       const int32_t* sourceSlotToCloneSlot, int32_t first);

    // Marks the node with nodeMask and its descendants with descendantMask, each masked by the
    // node's interests, and raises the bits in the summary.
    static void MarkChanged(TransformHierarchy& block, uint32_t node, uint64_t nodeMask, uint64_t descendantMask);
    // A tree's mark arrays taken once, so that a run of marks holds them in registers across its
    // stores (AnimatorFrame bench). Valid while the tree's storage stands; the thread that may
    // mark the tree.
    struct Marker
    {
        TransformHierarchy* block;
        uint64_t* changed;
        const uint64_t* interest;
        const uint32_t* subtree;

        explicit Marker(TransformHierarchy& tree) : block(&tree), changed(tree.changedMask), interest(tree.interestMask), subtree(tree.subtreeSize) {}
        // MarkChanged's marks without the summary: answers the raised bits, which the caller ORs
        // into changedSummary before anything reads the tree again (a run of writes to one tree
        // raises it once). A leaf, the common animated node, is marked inline.
        uint64_t Mark(uint32_t node, uint64_t nodeMask, uint64_t descendantMask) const
        {
            const uint64_t raised = interest[node] & nodeMask;
            changed[node] |= raised;
            return subtree[node] > 1 ? raised | MarkDescendants(*block, node, descendantMask) : raised;
        }
    };
    // The node's descendants marked with the mask, each masked by its interests; answers the raised bits.
    static uint64_t MarkDescendants(TransformHierarchy& block, uint32_t node, uint64_t descendantMask);
    // Waits for the job that last took the block.
    static void Sync(TransformHierarchy& block)
    {
        if (!block.fence.IsEmpty())
            SyncFence(block.fence);
    }
    // Stores the local pose that gives the node the world position, rotation and world scale
    // matrix (kept from before a reparent), marking without queueing; true when anything changed.
    static bool SetWorldPose(TransformHierarchy& block, uint32_t node, const Vector3f& position, const Quaternionf& rotation,
                             const Matrix3x3f& worldScale);
    // The scale kind of a scale value, with the same rules as a node's.
    static uint32_t ClassifyScale(const Vector3f& scale);
};
