#pragma once
// Joint muscle space: a joint with an Axes record turns its local rotation into three normalised
// muscle values (x the twist along the bone, y and z the swing) and back, by the decomposition its
// type selects and the limits that map angles to muscles. Never fails, never allocates, no state:
// works in place on the caller's pose; any thread.
#include "Runtime/Animation/Morvane/Skeleton.h"

namespace Morvane::skeleton
{
// The node's joint frame, or null when it has none (or its index lies outside the axes).
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node);
// The node's m_PostQ, the identity for a node without axes.
math::float4 NodePostQ(const Skeleton& skeleton, int32_t node);
// The node's m_PreQ likewise.
math::float4 NodePreQ(const Skeleton& skeleton, int32_t node);

// The node's muscle triple (x, y, z; w has no meaning) from its local rotation in the pose; for a
// node without axes, the rotation's tangent-half vector.
math::float4 AxesRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
// Writes the node's local rotation from a muscle triple; t and s are left alone.
void AxesMusclesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const math::float4& muscles, int32_t node);
// Turns rotation so that the bone's x axis lies where it did under previous; returns it.
math::float4 AlignBoneAxis(const Skeleton& skeleton, const math::float4& previous, math::float4& rotation, int32_t node);

// Per axis: angle to muscle and back by the limits (a positive minimum or negative maximum leaves
// that side unlimited; a zero one gives 0).
float LimitAngleToMuscle(float angle, float min, float max);
float LimitMuscleToAngle(float muscle, float min, float max);
} // namespace Morvane::skeleton
