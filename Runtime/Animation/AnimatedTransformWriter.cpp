/*
 * Stores animated local poses in transform hierarchies and raises change marks for the values that
 * really differ. A write syncs the tree, compares, stores, marks the node and its descendants,
 * then queues the tree; the run variant marks node by node but raises the summary and queues once.
 * m_Synced remembers the last tree synced, so consecutive writes to one tree sync once. A
 * thread-local flag, set by the scope class, turns the queueing step off.
 */
#include "Runtime/Animation/AnimatedTransformWriter.h"
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Held per thread, so a job that defers its queueing does not stop writers on other threads from
// queueing.
thread_local bool t_DeferQueueing = false;
}

AnimatedTransformWriter::DeferredQueueScope::DeferredQueueScope() : m_Previous(t_DeferQueueing)
{
    t_DeferQueueing = true;
}

AnimatedTransformWriter::DeferredQueueScope::~DeferredQueueScope()
{
    // Restores the earlier value instead of false, so an outer scope on the same thread stays in
    // force after a nested one ends.
    t_DeferQueueing = m_Previous;
}

TransformAccess AnimatedTransformWriter::SyncedAccess(Transform& transform)
{
    TransformAccess access = transform.GetTransformAccessNoSync();
    // Only the last tree is remembered: writes that go A, A, B, A sync at the first, third and
    // fourth.
    if (access.hierarchy == nullptr || access.hierarchy != m_Synced)
    {
        access = transform.GetTransformAccess();
        m_Synced = access.hierarchy;
    }
    return access;
}

void AnimatedTransformWriter::SyncTree(TransformHierarchy& tree)
{
    if (&tree == m_Synced)
        return;
    TransformHierarchy::Sync(tree);
    m_Synced = &tree;
}

void AnimatedTransformWriter::Queue(TransformHierarchy& tree)
{
    // The dispatch hands marks out only from the trees queued with it (a tree is queued once).
    if (t_DeferQueueing)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchy(tree);
}

void AnimatedTransformWriter::MarkAndQueue(const TransformAccess& access, uint64_t nodeMask, uint64_t descendantMask)
{
    TransformHierarchy::MarkChanged(*access.hierarchy, access.index, nodeMask, descendantMask);
    Queue(*access.hierarchy);
}

void AnimatedTransformWriter::Write(Transform& transform, const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    WriteAt(SyncedAccess(transform), position, rotation, scale);
}

void AnimatedTransformWriter::WriteAt(const TransformAccess& access, const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    SyncTree(*access.hierarchy);
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.nodeTRS[access.index];
    uint64_t nodeMask = 0;
    uint64_t descendantMask = 0;
    if (position != nullptr && !(trs.position == *position))
    {
        trs.position = *position;
        nodeMask |= block.selfChangeSystems | block.translationSystems | m_ExtraSystems;
        // Moving a node moves its descendants but neither turns nor scales them, so below the node
        // only the translation systems and the extra ones are raised. The self-change systems are
        // told about the written node alone.
        descendantMask |= block.translationSystems | m_ExtraSystems;
    }
    if (rotation != nullptr && !(trs.rotation == *rotation))
    {
        trs.rotation = *rotation;
        nodeMask |= block.selfChangeSystems | block.rotationSystems | m_ExtraSystems;
        // Turning a node also swings its descendants around it, hence the translation systems next
        // to the rotation ones.
        descendantMask |= block.translationSystems | block.rotationSystems | m_ExtraSystems;
    }
    if (scale != nullptr && !(trs.scale == *scale))
    {
        trs.scale = *scale;
        // Gets only the node's index, so the new scale has to be stored before this call.
        TransformHierarchy::UpdateScaleKind(block, access.index);
        nodeMask |= block.selfChangeSystems | block.scaleSystems | m_ExtraSystems;
        descendantMask |= block.translationSystems | block.rotationSystems | block.scaleSystems | m_ExtraSystems;
    }
    // Zero when each given value equalled the stored one, and also when a value changed but no
    // system is interested; the pose is then stored without a mark.
    if (nodeMask == 0)
        return;
    MarkAndQueue(access, nodeMask, descendantMask);
}

void AnimatedTransformWriter::WritePosition(Transform& transform, const Vector3f& position)
{
    const TransformAccess access = SyncedAccess(transform);
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.nodeTRS[access.index];
    if (trs.position == position)
        return;
    trs.position = position;
    MarkAndQueue(access, block.selfChangeSystems | block.translationSystems | m_ExtraSystems, block.translationSystems | m_ExtraSystems);
}

namespace
{
// Whether a stored position differs from an animated value in x, y or z, each compared as floats
// (a NaN differs, as do no zeros of two signs): one comparison of the lanes (AnimatorFrame bench).
bool PositionDiffers(const TransformTRS& trs, const Morvane::math::float4& value)
{
#if defined(__SSE__)
    // Both are 16-byte aligned; the fourth lanes (the pose's unused float, the value's w) are left out.
    return (_mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(&trs.position.x), _mm_load_ps(&value.x))) & 7) != 0;
#else
    return !(trs.position.x == value.x && trs.position.y == value.y && trs.position.z == value.z);
#endif
}
} // namespace

void AnimatedTransformWriter::WritePositionRun(TransformHierarchy& tree, const uint32_t* nodes, uint32_t count, const Morvane::math::float4* positions)
{
    // The tree's records and masks are held in locals across the stores to poses and marks
    // (AnimatorFrame bench).
    SyncTree(tree);
    TransformTRS* const poses = tree.nodeTRS;
    const TransformHierarchy::Marker marker(tree);
    const uint64_t nodeMask = tree.selfChangeSystems | tree.translationSystems | m_ExtraSystems;
    const uint64_t descendantMask = tree.translationSystems | m_ExtraSystems;
    bool changed = false;
    uint64_t raised = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t node = nodes[k];
        if (node == kNoNode)
            continue;
        const Morvane::math::float4& value = positions[k];
        TransformTRS& trs = poses[node];
        if (!PositionDiffers(trs, value))
            continue;
        // Stored component by component, which leaves the float after z in the record untouched.
        trs.position.x = value.x;
        trs.position.y = value.y;
        trs.position.z = value.z;
        changed = true;
        raised |= marker.Mark(node, nodeMask, descendantMask);
    }
    if (!changed)
        return;
    // The bits returned by the marker are gathered in a local and merged here once, before the
    // tree is queued.
    tree.changedSummary |= raised;
    Queue(tree);
}

Quaternionf NormalizeAnimatedRotation(const Morvane::math::float4& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also yields the identity. A usable
    // input such as (0, 0, 0, 2) has squared length 4 and inverse 0.5, giving (0, 0, 0, 1).
    if (!(lengthSquared > 1e-30f))
        return Quaternionf(0, 0, 0, 1);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}
