#pragma once
// What one animation node (a playable, or the Animator's pass) produces: values with the mask of
// those it wrote, the root-motion record with its flag word, and the human poses with their
// written counter. Made from a value constant in the caller's allocator (the playable's own) and
// freed through DestroyAnimationNodeOutput, which ignores null. One evaluation at a time.
#include <cstdint>
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Memory.h"

namespace Morvane::animation
{
struct MotionOutput;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;

struct AnimationNodeOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    // Bit 0: the root part of the motion record was written.
    uint32_t m_MotionFlags = 0;
    // The first pose always with a human; the second unless the output holds a single pose.
    human::HumanPose* m_HumanPose = nullptr;
    human::HumanPose* m_HumanPoseOverride = nullptr;
    // Non-zero once a human pose was written.
    uint32_t m_HumanWritten = 0;
};

// Values and mask from the constant; the root-motion record with bit 0 of motionFlags or with
// isHuman; with isHuman the first human pose and, unless bit 0 of singlePose, the second. Null
// when the allocator has no room.
AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, uint32_t motionFlags, bool isHuman, uint32_t singlePose,
                                               RuntimeBaseAllocator& allocator);
void DestroyAnimationNodeOutput(AnimationNodeOutput* output, RuntimeBaseAllocator& allocator);
// Values (each array up to the smaller count) and mask, the motion record under the flags, and
// with isHuman the human poses under the mask (the second only where both have one).
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool hasMotion, bool isHuman,
                             const human::HumanPoseMask& mask);
void CopyAnimationNodeMotion(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool hasMotion, bool isHuman,
                             const human::HumanPoseMask& mask);
void CopyAnimationNodeHuman(const AnimationNodeOutput& source, AnimationNodeOutput& destination, const human::HumanPoseMask& mask);
// The motion record to its initial state and the flag word cleared.
void ResetAnimationNodeMotion(AnimationNodeOutput& output);
// Both human poses to their defaults and the counter cleared.
void ResetAnimationNodeHuman(AnimationNodeOutput& output);
} // namespace Morvane::animation
