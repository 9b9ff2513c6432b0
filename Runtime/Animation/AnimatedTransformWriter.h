#pragma once
// The write of animated local positions, rotations and scales into transform storage, as every
// animation write-back makes it: each value is compared with the stored one and stored, and a node
// whose value changed is marked, with its descendants, for the change systems interested in that
// change plus the writer's extra systems; its tree is queued with the change dispatch. A writer
// waits for a tree's job fence the first time it meets the tree. One writer per write pass, main
// thread, or a job that writes trees no other job writes inside a DeferredQueueScope (the caller
// queues those trees with the dispatch on the main thread afterwards).
#include <cstdint>
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Transform;
struct TransformHierarchy;
struct TransformAccess;

class AnimatedTransformWriter
{
public:
    explicit AnimatedTransformWriter(uint64_t extraSystems) : m_ExtraSystems(extraSystems) {}

    // Any value may be null (left alone). A scale refreshes the node's scale kind.
    void Write(Transform& transform, const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale);
    // Write at a current storage place (found under the present storage version).
    void WriteAt(const TransformAccess& place, const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale);
    // Write with a position only: the animated bones' common case, without the other kinds' tests.
    void WritePosition(Transform& transform, const Vector3f& position);
    // WritePosition over a run of nodes of one tree, the generic write-back's bulk: node k, unless
    // it is kNoNode, takes positions[k] (x, y, z). The nodes must be current (found under the
    // present storage version); the tree's changed summary is raised, and the tree queued, once
    // for the run.
    static constexpr uint32_t kNoNode = ~uint32_t(0);
    void WritePositionRun(TransformHierarchy& tree, const uint32_t* nodes, uint32_t count, const Morvane::math::float4* positions);

    // While one lives on a thread, that thread's writers mark changes but leave the queueing with the
    // change dispatch (shared by every tree) to the main thread.
    class DeferredQueueScope
    {
    public:
        DeferredQueueScope();
        ~DeferredQueueScope();
        DeferredQueueScope(const DeferredQueueScope&) = delete;
        DeferredQueueScope& operator=(const DeferredQueueScope&) = delete;

    private:
        bool m_Previous;
    };

private:
    TransformAccess SyncedAccess(Transform& transform);
    void SyncTree(TransformHierarchy& tree);
    void Queue(TransformHierarchy& tree);
    void MarkAndQueue(const TransformAccess& access, uint64_t nodeMask, uint64_t descendantMask);

    uint64_t m_ExtraSystems;
    TransformHierarchy* m_Synced = nullptr;
};

// An animated rotation as a transform takes it: normalised, the identity for a squared length up
// to 1e-30.
Quaternionf NormalizeAnimatedRotation(const Morvane::math::float4& q);
inline Vector3f AnimatedVector(const Morvane::math::float4& v) { return Vector3f(v.x, v.y, v.z); }
inline Vector3f AnimatedVector(const Morvane::math::float3& v) { return Vector3f(v.x, v.y, v.z); }
