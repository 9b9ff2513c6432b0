#pragma once
// The root motion of one evaluated clip or blend: elapsed clip time, the motion's velocities, the
// current motion, root, foot-goal and match-target transforms and the feet's speeds. Playables
// reset, copy, accumulate, normalise and blend these records up their tree; the velocity helpers
// turn a delta transform into velocities and back. Plain record, pure functions on records the
// caller owns (one per playable and thread); nothing allocates.
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Math.h"

namespace Morvane::animation
{
struct alignas(16) MotionOutput
{
    // Negative when the clip plays backwards.
    float deltaTime;
    math::float4 velocity;
    // Axis times angle (radians) per second.
    math::float4 angularVelocity;
    // The body, relative to motionX.
    math::xform rootX;
    math::xform motionX;
    math::xform leftFootX;
    math::xform rightFootX;
    math::xform leftFootDeltaX;
    math::xform rightFootDeltaX;
    float leftFootSpeed;
    float leftFootAngularSpeed;
    float rightFootSpeed;
    float rightFootAngularSpeed;
    float gravityWeight;
    // 1 when the clip's horizontal root motion is not baked into the pose.
    float motionXZWeight;
    math::xform targetX;
};

void ResetMotionOutput(MotionOutput& record);
// Keeps rootX, motionX, gravityWeight and motionXZWeight.
void ResetMotionOutputKeepPose(MotionOutput& record);
// The start of a weighted sum: zero quaternions; deltaTime kept.
void ClearMotionOutputForBlend(MotionOutput& record);

// The parts processed: the root part when hasRootMotion or mask bit 0; the feet (bits 56 and 57)
// and motionXZWeight only when isHuman; nothing when neither flag is set.
void CopyMotionOutput(MotionOutput& dst, const MotionOutput& src, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask);
void AddWeightedMotionOutput(MotionOutput& dst, const MotionOutput& src, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, float weight);
// After accumulating weights summing to totalWeight: the missing weight becomes the identity
// rotation, the scalar weights are divided by the total.
void NormalizeMotionOutput(MotionOutput& record, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, float totalWeight);
// t >= 1 copies src exactly.
void BlendMotionOutput(MotionOutput& dst, const MotionOutput& src, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, float t);

math::float4 GetDeltaPosition(const MotionOutput& record);
math::float4 GetDeltaRotation(const MotionOutput& record);
math::xform GetDeltaX(const MotionOutput& record);
// Zero velocities when deltaTime is 0.
void SetVelocityFromDeltaPosition(MotionOutput& record, const math::float4& delta);
void SetAngularVelocityFromDeltaRotation(MotionOutput& record, const math::float4& delta);
void SetVelocitiesFromDeltaX(MotionOutput& record, const math::xform& delta);
} // namespace Morvane::animation
