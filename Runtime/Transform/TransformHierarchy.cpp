/*
 * Stores a tree of transforms as one block of parallel arrays indexed by slot, threaded by a
 * doubly linked list that puts a parent ahead of its descendants. A subtree is therefore a run of
 * subtreeSize nodes along nextIndex, starting at its root, and slot 0 heads the tree. Unused slots
 * form a second list through the same links. Moving or cloning copies a run into free slots, then
 * relinks the transforms to the new slots; list splicing and ancestor sizes are separate steps.
 * Marking raises changed bits per node and in a block summary, which TransformChangeDispatch reads
 * to queue and collect blocks.
 */
#include "Runtime/Transform/TransformHierarchy.h"
#include <cmath>
#include <cstddef>
#include "Runtime/Memory/BatchAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformStorageVersion.h"

// Returns null when the allocation fails. The new block holds no nodes: all slots start on the
// free list, and nodeTRS gets no initial value, so a slot's TRS must be written before it is read.
TransformHierarchy* TransformHierarchy::Create(uint32_t capacity, MemLabelId label)
{
    TransformHierarchy* block = nullptr;
    BatchAllocator batch;
    // Entry 0 is the header; the arrays that follow name it as their owner and give the offset of
    // the pointer field to fill. A new per-node array needs an entry here and a starting value in
    // the loop below.
    batch.Add(&block, -1, sizeof(TransformHierarchy), 1, 8);
    batch.AddAtOffset(offsetof(TransformHierarchy, nodeTRS), 0, sizeof(TransformTRS), capacity, 16);
    batch.AddAtOffset(offsetof(TransformHierarchy, parentIndex), 0, sizeof(int32_t), capacity, 4);
    batch.AddAtOffset(offsetof(TransformHierarchy, subtreeSize), 0, sizeof(uint32_t), capacity, 4);
    batch.AddAtOffset(offsetof(TransformHierarchy, transforms), 0, sizeof(Transform*), capacity, 8);
    batch.AddAtOffset(offsetof(TransformHierarchy, reserved), 0, sizeof(int32_t), capacity, 4);
    batch.AddAtOffset(offsetof(TransformHierarchy, scaleKind), 0, sizeof(uint32_t), capacity, 4);
    batch.AddAtOffset(offsetof(TransformHierarchy, changedMask), 0, sizeof(uint64_t), capacity, 8);
    batch.AddAtOffset(offsetof(TransformHierarchy, interestMask), 0, sizeof(uint64_t), capacity, 8);
    batch.AddAtOffset(offsetof(TransformHierarchy, hierarchyInterest), 0, sizeof(uint32_t), capacity, 4);
    batch.AddAtOffset(offsetof(TransformHierarchy, nextIndex), 0, sizeof(int32_t), capacity, 4);
    batch.AddAtOffset(offsetof(TransformHierarchy, prevIndex), 0, sizeof(int32_t), capacity, 4);
    if (batch.Commit(label) == nullptr)
        return nullptr;

    block->fence = JobFence();
    block->capacity = capacity;
    block->firstFreeIndex = capacity > 0 ? 0 : -1;
    block->queueIndex = -1;
    block->changedSummary = 0;
    block->interestSummary = 0;
    block->selfChangeSystems = block->translationSystems = block->rotationSystems = block->scaleSystems = 0;
    block->memoryLabel = label;
    // Without a dispatch the masks stay at the zeros set above, until SetSystemInterested copies
    // the current ones in.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->CopyKindMasksInto(*block);
    // Chains the slots in ascending order. With capacity 3 the list runs 0, 1, 2 and ends in -1,
    // so the first subtree copied in has its root in slot 0.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        block->prevIndex[i] = int32_t(i) - 1;
        block->nextIndex[i] = i + 1 < capacity ? int32_t(i + 1) : -1;
        block->transforms[i] = nullptr;
        block->parentIndex[i] = -1;
        block->subtreeSize[i] = 0;
        block->changedMask[i] = 0;
        block->interestMask[i] = 0;
        block->hierarchyInterest[i] = 0;
        block->scaleKind[i] = 0;
        block->reserved[i] = -1;
    }
    return block;
}

void TransformHierarchy::Destroy(TransformHierarchy* block)
{
    if (block == nullptr)
        return;
    // Jobs may still be using the arrays, so their fence is waited for before anything is
    // released.
    Sync(*block);
    // The queue holds plain pointers; a block left in it would be walked after its memory is gone.
    if (block->queueIndex != -1)
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
            dispatch->RemoveFromQueue(*block);
    FreeWithLabel(block, block->memoryLabel);
}

// Sorts a scale into flags by a tolerance of 1e-4: (1,1,1) gives 0, (2,2,2) gives uniform, (1,2,1)
// gives non-uniform, and (-2,-2,-2) gives non-uniform plus odd negative, because a mirrored scale
// never counts as uniform.
uint32_t TransformHierarchy::ClassifyScale(const Vector3f& s)
{
    const float epsilon = 1e-4f;
    // signbit also counts -0.0 as negative. Only the parity matters, as two flipped axes amount to
    // a rotation.
    int negatives = int(std::signbit(s.x)) + int(std::signbit(s.y)) + int(std::signbit(s.z));
    bool negative = (negatives & 1) != 0;
    bool close = std::fabs(s.x - s.y) <= epsilon && std::fabs(s.y - s.z) <= epsilon && std::fabs(s.z - s.x) <= epsilon;
    bool uniform = close && !negative;
    uint32_t kind = 0;
    if (uniform)
    {
        if (std::fabs(s.x - 1.0f) > epsilon && std::fabs(s.y - 1.0f) > epsilon && std::fabs(s.z - 1.0f) > epsilon)
            kind |= kUniformScaleTransform;
    }
    else
        kind |= kNonUniformScaleTransform;
    if (negative)
        kind |= kOddNegativeScaleTransform;
    return kind;
}

uint32_t TransformHierarchy::ComputeScaleKind(const TransformHierarchy& block, uint32_t node)
{
    return ClassifyScale(block.nodeTRS[node].scale);
}

uint32_t TransformHierarchy::UpdateScaleKind(TransformHierarchy& block, uint32_t node)
{
    block.scaleKind[node] = ComputeScaleKind(block, node);
    return block.scaleKind[node];
}

// Folds the cached kinds from the node up to the root. It reads scaleKind, not the scales, so a
// scale written without UpdateScaleKind is not seen here.
uint32_t TransformHierarchy::GetCombinedScaleKind(const TransformHierarchy& block, uint32_t node)
{
    uint32_t kind = block.scaleKind[node];
    for (int32_t parent = block.parentIndex[node]; parent != -1; parent = block.parentIndex[parent])
    {
        uint32_t other = block.scaleKind[parent];
        // Mirroring toggles while the other flags accumulate: a mirrored child under a mirrored
        // parent comes out unmirrored but still non-uniform.
        kind = ((kind ^ other) & kOddNegativeScaleTransform) | ((kind | other) & (kUniformScaleTransform | kNonUniformScaleTransform));
    }
    // One non-uniform scale on the path outweighs the uniform ones, so the result never carries
    // both flags.
    if (kind & kNonUniformScaleTransform)
        kind &= ~uint32_t(kUniformScaleTransform);
    return kind;
}

// Keeps the cached scale kind in step with the scale. No changed bits are raised here; MarkChanged
// does that.
void TransformHierarchy::SetNodeTRS(TransformHierarchy& block, uint32_t node, const Vector3f& position,
                                    const Quaternionf& rotation, const Vector3f& scale)
{
    TransformTRS& trs = block.nodeTRS[node];
    trs.position = position;
    trs.rotation = rotation;
    trs.scale = scale;
    UpdateScaleKind(block, node);
}

// Cuts the front of the free list, from its head through last, off as a closed chain. The links
// inside stay, and the head's prevIndex is already -1.
void TransformHierarchy::TakeFreeNodes(TransformHierarchy& block, int32_t last)
{
    int32_t next = block.nextIndex[last];
    block.firstFreeIndex = next;
    if (next != -1)
        block.prevIndex[next] = -1;
    block.nextIndex[last] = -1;
}

// Splices a detached chain in behind a node. Sizes are not touched; AddToSubtreeSizes has to
// account for the new nodes.
void TransformHierarchy::LinkAfter(TransformHierarchy& block, int32_t after, int32_t first, int32_t last)
{
    int32_t next = block.nextIndex[after];
    block.nextIndex[after] = first;
    block.prevIndex[first] = after;
    block.nextIndex[last] = next;
    if (next != -1)
        block.prevIndex[next] = last;
}

// Takes a run out of its list but keeps its inner links, so the chain can go to LinkAfter or
// ReleaseNodes as it is.
void TransformHierarchy::Unlink(TransformHierarchy& block, int32_t first, int32_t last)
{
    int32_t previous = block.prevIndex[first];
    int32_t next = block.nextIndex[last];
    if (previous != -1)
        block.nextIndex[previous] = next;
    if (next != -1)
        block.prevIndex[next] = previous;
    block.prevIndex[first] = -1;
    block.nextIndex[last] = -1;
}

// Puts a chain at the head of the free list: releasing 2, 3 onto a list of 5, 6 gives 2, 3, 5, 6.
// The chain must be unlinked first, since its outer links are overwritten without mending the
// neighbours.
void TransformHierarchy::ReleaseNodes(TransformHierarchy& block, int32_t first, int32_t last)
{
    // Released slots no longer name a transform, so nothing reaches a component through them.
    for (int32_t i = first; i != -1; i = block.nextIndex[i])
    {
        block.transforms[i] = nullptr;
        if (i == last)
            break;
    }
    block.nextIndex[last] = block.firstFreeIndex;
    if (block.firstFreeIndex != -1)
        block.prevIndex[block.firstFreeIndex] = last;
    block.prevIndex[first] = -1;
    block.firstFreeIndex = first;
}

// Adds delta to the node and all its ancestors, so the parent links must still be in place when a
// subtree is being removed.
void TransformHierarchy::AddToSubtreeSizes(TransformHierarchy& block, int32_t node, int32_t delta)
{
    for (; node != -1; node = block.parentIndex[node])
        block.subtreeSize[node] = uint32_t(int32_t(block.subtreeSize[node]) + delta);
}

namespace
{
// Copies the nodes of a subtree, in tree-list order, into the given target slots.
void CopyNodes(const TransformHierarchy& source, uint32_t node, TransformHierarchy& target, int32_t firstSlot,
               uint64_t interestFilter, uint64_t extraChanged, uint32_t hierarchyFilter, bool filtered, int32_t& outLast)
{
    uint32_t count = source.subtreeSize[node];
    int32_t from = int32_t(node);
    int32_t to = firstSlot;
    int32_t last = -1;
    uint64_t changedSummary = 0;
    uint64_t interestSummary = 0;
    // Target slots are taken in free-list order, so they need not be adjacent. parentIndex is not
    // copied, as it names slots of the source block; relinking the transforms fills it.
    for (uint32_t i = 0; i < count && from != -1 && to != -1; ++i)
    {
        target.nodeTRS[to] = source.nodeTRS[from];
        target.scaleKind[to] = source.scaleKind[from];
        target.subtreeSize[to] = source.subtreeSize[from];
        target.transforms[to] = source.transforms[from];
        uint64_t interest = filtered ? source.interestMask[from] & interestFilter : source.interestMask[from];
        // A node only carries changes for systems interested in it: interest 011, extra 110 and
        // source changes 001 give 011.
        uint64_t changed = interest & (extraChanged | source.changedMask[from]);
        target.interestMask[to] = interest;
        target.changedMask[to] = changed;
        target.hierarchyInterest[to] = filtered ? source.hierarchyInterest[from] & hierarchyFilter : source.hierarchyInterest[from];
        target.reserved[to] = filtered ? -1 : source.reserved[from];
        changedSummary |= changed;
        interestSummary |= interest;
        last = to;
        from = source.nextIndex[from];
        to = target.nextIndex[to];
    }
    // Added rather than assigned, since the target may already hold other nodes with bits of their
    // own.
    target.changedSummary |= changedSummary;
    target.interestSummary |= interestSummary;
    outLast = last;
}
}

// The target needs at least subtreeSize free slots, because nothing grows here. The copied chain
// comes back detached, with its ends in outFirst and outLast; both are -1 when the target is full.
void TransformHierarchy::CopySubtreeInto(const TransformHierarchy& source, uint32_t node, TransformHierarchy& target,
                                         int32_t& outFirst, int32_t& outLast, uint64_t interestFilter, uint64_t extraChanged,
                                         uint32_t hierarchyFilter, bool filtered)
{
    outFirst = target.firstFreeIndex;
    CopyNodes(source, node, target, outFirst, interestFilter, extraChanged, hierarchyFilter, filtered, outLast);
    if (outLast != -1)
        TakeFreeNodes(target, outLast);
}

// For a newly created target, where the copy lands in slots 0 upwards and the chain's ends need
// not be reported.
void TransformHierarchy::CopySubtreeToFresh(const TransformHierarchy& source, uint32_t node, TransformHierarchy& target,
                                            uint64_t interestFilter, uint64_t extraChanged, uint32_t hierarchyFilter,
                                            bool filtered)
{
    int32_t first = 0;
    int32_t last = -1;
    CopySubtreeInto(source, node, target, first, last, interestFilter, extraChanged, hierarchyFilter, filtered);
}

// Points moved transforms at their new slots. The walk is bounded by the subtree size, so it also
// works once the chain is linked into a longer list.
void TransformHierarchy::RelinkTransforms(TransformHierarchy& block, int32_t first)
{
    uint32_t count = block.subtreeSize[first];
    int32_t slot = first;
    for (uint32_t i = 0; i < count && slot != -1; ++i, slot = block.nextIndex[slot])
    {
        Transform* transform = block.transforms[slot];
        transform->SetHierarchyInternal(&block, uint32_t(slot));
        TransformStorageVersion::Bump();
        Transform* father = transform->GetParent();
        // A father precedes its children in the list, so its index is already the new one when
        // they ask for it. For the first node, the father must already live in this block, unless
        // the node is in slot 0, which has no parent.
        block.parentIndex[slot] = slot != 0 && father != nullptr ? int32_t(father->GetNodeIndexNoSync()) : -1;
    }
}

// Rebuilds parent and child links of clones from the source's hierarchy. The block's transforms
// must already be the clones and parentIndex must be filled, since both are read here.
void TransformHierarchy::RelinkClonedTransforms(TransformHierarchy& block, Transform* const* sourcePerCloneSlot,
                                                const int32_t* sourceSlotToCloneSlot, int32_t first)
{
    // Runs to the end of the list, not by subtree size, so the chain must not yet be spliced in
    // front of other nodes.
    for (int32_t slot = first; slot != -1; slot = block.nextIndex[slot])
    {
        Transform* clone = block.transforms[slot];
        clone->SetHierarchyInternal(&block, uint32_t(slot));
        TransformStorageVersion::Bump();
        int32_t parent = block.parentIndex[slot];
        clone->SetParentLinkInternal(parent != -1 ? block.transforms[parent] : nullptr);
        const Transform* source = sourcePerCloneSlot[slot];
        clone->ClearChildrenInternal();
        for (int i = 0; i < source->GetChildrenCount(); ++i)
        {
            const Transform& sourceChild = source->GetChild(i);
            // Following the source's child list keeps sibling order. If a source child sits in
            // slot 7 and the map holds 2 there, the clone in slot 2 is appended.
            int32_t cloneSlot = sourceSlotToCloneSlot[sourceChild.GetNodeIndexNoSync()];
            clone->AppendChildInternal(block.transforms[cloneSlot]);
        }
    }
}

// The raised bits must reach changedSummary: QueueHierarchy and the collection test it and pass
// over a block whose summary lacks them.
void TransformHierarchy::MarkChanged(TransformHierarchy& block, uint32_t node, uint64_t nodeMask, uint64_t descendantMask)
{
    block.changedSummary |= Marker(block).Mark(node, nodeMask, descendantMask);
}

// Marks the nodes below the given one, not the node itself, and returns the bits raised without
// adding them to changedSummary; the caller has to. A leaf has size 1, so the loop does not run
// and 0 comes back.
uint64_t TransformHierarchy::MarkDescendants(TransformHierarchy& block, uint32_t node, uint64_t descendantMask)
{
    uint64_t raised = 0;
    uint32_t count = block.subtreeSize[node];
    int32_t slot = block.nextIndex[node];
    for (uint32_t i = 1; i < count && slot != -1; ++i, slot = block.nextIndex[slot])
    {
        uint64_t bits = block.interestMask[slot] & descendantMask;
        block.changedMask[slot] |= bits;
        raised |= bits;
    }
    return raised;
}
