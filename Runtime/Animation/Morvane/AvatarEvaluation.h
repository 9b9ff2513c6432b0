#pragma once
// The avatar steps the Animator runs after the graph has produced a frame: keep the feet pivot
// and move the avatar root, pin and limit the feet goals, solve humanoid inverse kinematics and
// retarget the humanoid pose onto the full skeleton; and the skeleton-chain steps that move root
// motion onto a generic rig's root-motion bone. The humanoid steps change nothing unless the
// constant has a human whose skeleton has a node. Pure functions over the caller's records (one
// evaluation per set at a time); nothing allocates.
#include <cstdint>
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Skeleton.h"

namespace Morvane::animation
{
struct AvatarConstant;
struct ValueArray;

// Where one skeleton node's position, rotation and scale sit in a value array; -1 for none.
struct SkeletonNodeValueIndices
{
    int32_t position;
    int32_t rotation;
    int32_t scale;
};

// The step's root displacement, corrected (after the first evaluation) so that the weighted feet
// contact point stays put and written back into the root-motion record; the new pivot weight and
// pivot; the workspace's avatar transform of this frame. The pivot part needs a human skeleton.
void UpdateFeetPivot(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output);
// m_AvatarX moved by the step's root displacement (its translation in human scale for a human).
void AccumulateAvatarRootMotion(const AvatarConstant& avatar, const AvatarInput& input, const AvatarOutput& output, AvatarMemory& memory);
// The inverse-kinematics pose from the evaluated humanoid pose with every weight cleared, then the
// feet goals when the input asks for them. reuse: the override pose replaces the evaluated one.
void PrepareHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, const AvatarMemory& memory, AvatarWorkspace& workspace,
                    bool reuse);
// Pins foot goal foot (human::kLeftFootGoal or human::kRightFootGoal) at full weight; with the limiter
// on (after the first evaluation, with a non-zero step) it moves from the stored foot transform no
// faster than the body plus the foot's allowance; the feet spacing moves it sideways.
void LimitFootGoal(int32_t foot, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory, const AvatarWorkspace& workspace,
                   AvatarOutput& output);
// Solves the inverse-kinematics pose when a weight asks for it (hints recomputed with hints), keeps
// the feet goals as the stored foot transforms and clears the weights again.
void SolveHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  bool hints);
// The solved human-skeleton pose, twist distributed, onto the output's full-skeleton pose.
void RetargetHumanToSkeleton(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, const AvatarMemory& memory,
                             AvatarWorkspace& workspace);

// Each of the first count nodes' t, q and s into the value slots its indices name.
void SkeletonPoseToValueArray(uint32_t count, const skeleton::SkeletonPose& pose, const SkeletonNodeValueIndices* bindings, ValueArray& values);
// Along the chain from stop's child down to node (parents first): node i's transform in output
// takes each part from the value array at the bindings of c = indexArray[i], else from
// defaultPose's transform c. Nothing when node is -1 or equals stop.
void SkeletonChainFromValueArray(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                                 const SkeletonNodeValueIndices* bindings, const int32_t* indexArray, skeleton::SkeletonPose& output, int32_t node,
                                 int32_t stop);
// The reverse: each chain node's transform of pose into the bound parts of the value array.
void SkeletonChainToValueArray(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonNodeValueIndices* bindings,
                               const int32_t* indexArray, ValueArray& values, int32_t node, int32_t stop);
// Re-expresses the root-motion bone (the last node of the root-motion skeleton) under the given
// root transform and writes the chain back into the values. Nothing with fewer than two nodes.
void BakeRootMotionBone(const AvatarConstant& avatar, const SkeletonNodeValueIndices* bindings, const math::xform& rootX, ValueArray& values,
                        skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose);
} // namespace Morvane::animation
