#pragma once
// Which scene transforms stand for an avatar's skeleton nodes, found by hashing each transform's
// path below the rig root (the CRC-32 of the names joined with "/", the root's path empty), and
// the per-frame write of an evaluated skeleton pose back into them. With the hierarchy present a
// binding keeps one transform per skeleton node (null when unbound) and a pose over the skeleton;
// with it optimised away it keeps only the root's children that stay exposed. A bound transform
// that is destroyed is nulled in every binding that holds it. Everything a binding owns comes from
// the allocator it was made with and goes back through DestroyAvatarBinding. Main thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Utilities/DynamicArray.h"

class RuntimeBaseAllocator;
class Transform;
struct TransformHierarchy;
namespace Morvane::animation { struct AvatarConstant; }

// One transform met by the walk, with its path hash and the skeleton node that hash names.
struct TransformWalkRecord
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonIndex;
};

// A child of the rig root that stays visible when the hierarchy is optimised away.
struct ExposedTransform
{
    Transform* transform;
    int32_t skeletonIndex;
    // The node the child's skinned mesh is rooted at, else the child's own node.
    int32_t skinningRootIndex;
};

struct AvatarBinding
{
    // Skeleton nodes, and one transform slot per node (0 and none in the optimised variant).
    int32_t nodeCount;
    Transform** transforms;
    // The instance ID of the root's game object (hierarchy variant), 0 without one.
    int32_t rootObjectID;
    int32_t exposedCount;
    ExposedTransform* exposed;
    // Created identity; null in the optimised variant.
    Morvane::skeleton::SkeletonPose* pose;
};

// Appends root and every transform below it, depth first, a transform before its children in
// their order. crc is the running CRC-32 register of root's path (CRC32Init() for the rig root).
// useSkeleton: the record's node is the avatar-skeleton node of the hash, else the entry of the
// name-ID array with it; -1 without a match or a constant.
void WalkTransformHierarchy(Transform& root, uint32_t crc, dynamic_array<TransformWalkRecord>& records,
                            const Morvane::animation::AvatarConstant* constant, bool useSkeleton);

// The hierarchy variant: the human's nodes (with the ancestors of its first) bound to the first
// transform of their path; a generic avatar binds nothing. Null when the allocator fails.
AvatarBinding* CreateAvatarBinding(Transform& root, const Morvane::animation::AvatarConstant& constant, RuntimeBaseAllocator& allocator);
// The optimised variant: the root's children whose name (or skinned-mesh root bone) names a node.
AvatarBinding* CreateExposedTransforms(Transform& root, const Morvane::animation::AvatarConstant& constant, RuntimeBaseAllocator& allocator);
// Null is ignored.
void DestroyAvatarBinding(AvatarBinding* binding, RuntimeBaseAllocator& allocator);

// Writes pose nodes from firstNode on into their bound transforms' local position and rotation
// (a rotation of squared length up to 1e-30 as the identity), marking only what changed, for the
// interested change systems plus extraSystems. Waits once for the transforms' job fence.
void WriteSkeletonPoseToTransforms(AvatarBinding& binding, const Morvane::skeleton::SkeletonPose& pose, int32_t firstNode, uint64_t extraSystems);
// True when every bound transform of the nodes from firstNode on lies in tree. Main thread.
bool SkeletonTargetsLieIn(const AvatarBinding& binding, int32_t firstNode, const TransformHierarchy* tree);
