#include "Runtime/Animation/AnimatedTransformWriter.h"
#include <cmath>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
thread_local bool t_DeferQueueing = false;
}

AnimatedTransformWriter::DeferredQueueScope::DeferredQueueScope() : m_Previous(t_DeferQueueing)
{
    t_DeferQueueing = true;
}

AnimatedTransformWriter::DeferredQueueScope::~DeferredQueueScope()
{
    t_DeferQueueing = m_Previous;
}

TransformAccess AnimatedTransformWriter::SyncedAccess(Transform& transform)
{
    TransformAccess access = transform.GetTransformAccessNoSync();
    if (access.hierarchy == nullptr || access.hierarchy != m_Synced)
    {
        access = transform.GetTransformAccess();
        m_Synced = access.hierarchy;
    }
    return access;
}

void AnimatedTransformWriter::MarkAndQueue(const TransformAccess& access, uint64_t nodeMask, uint64_t descendantMask)
{
    TransformHierarchy::MarkChanged(*access.hierarchy, access.index, nodeMask, descendantMask);
    // The dispatch hands marks out only from the trees queued with it (a tree is queued once).
    if (t_DeferQueueing)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchyAccess(access);
}

void AnimatedTransformWriter::Write(Transform& transform, const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    const TransformAccess access = SyncedAccess(transform);
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.nodeTRS[access.index];
    uint64_t nodeMask = 0;
    uint64_t descendantMask = 0;
    if (position != nullptr && !(trs.position == *position))
    {
        trs.position = *position;
        nodeMask |= block.selfChangeSystems | block.translationSystems | m_ExtraSystems;
        descendantMask |= block.translationSystems | m_ExtraSystems;
    }
    if (rotation != nullptr && !(trs.rotation == *rotation))
    {
        trs.rotation = *rotation;
        nodeMask |= block.selfChangeSystems | block.rotationSystems | m_ExtraSystems;
        descendantMask |= block.translationSystems | block.rotationSystems | m_ExtraSystems;
    }
    if (scale != nullptr && !(trs.scale == *scale))
    {
        trs.scale = *scale;
        TransformHierarchy::UpdateScaleKind(block, access.index);
        nodeMask |= block.selfChangeSystems | block.scaleSystems | m_ExtraSystems;
        descendantMask |= block.translationSystems | block.rotationSystems | block.scaleSystems | m_ExtraSystems;
    }
    if (nodeMask == 0)
        return;
    MarkAndQueue(access, nodeMask, descendantMask);
}

inline void AnimatedTransformWriter::StorePosition(Transform& transform, const Vector3f& position)
{
    const TransformAccess access = SyncedAccess(transform);
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.nodeTRS[access.index];
    if (trs.position == position)
        return;
    trs.position = position;
    MarkAndQueue(access, block.selfChangeSystems | block.translationSystems | m_ExtraSystems, block.translationSystems | m_ExtraSystems);
}

void AnimatedTransformWriter::WritePosition(Transform& transform, const Vector3f& position)
{
    StorePosition(transform, position);
}

void AnimatedTransformWriter::WritePositionRun(const BoundCurve* bindings, uint32_t count, uint32_t lookAhead, const Morvane::math::float4* positions,
                                               const Transform* skip)
{
    for (uint32_t k = 0; k < count; ++k)
    {
        if (k + kFetchAhead < lookAhead)
            FetchTarget(bindings[k + kFetchAhead].targetObject);
        Transform* transform = static_cast<Transform*>(bindings[k].targetObject);
        if (transform != nullptr && transform != skip)
            StorePosition(*transform, AnimatedVector(positions[k]));
    }
}

Quaternionf NormalizeAnimatedRotation(const Morvane::math::float4& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 1e-30f))
        return Quaternionf(0, 0, 0, 1);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}
