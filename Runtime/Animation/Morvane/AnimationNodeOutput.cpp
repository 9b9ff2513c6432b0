/*
 * Allocates, copies, resets and frees the record in which an animation node leaves its results.
 * Which parts exist is decided once at creation, and a part that was not asked for stays a null
 * pointer. The copy and reset functions therefore test each pointer and pass over what is absent,
 * so outputs of different make-up can be copied into each other.
 */
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include <initializer_list>
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace Morvane::animation
{
AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, uint32_t motionFlags, bool isHuman, uint32_t singlePose,
                                               RuntimeBaseAllocator& allocator)
{
    AnimationNodeOutput* output = NewBlobRecord<AnimationNodeOutput>(&allocator, 8);
    if (output == nullptr)
        return nullptr;
    // The results are joined with &=, which does not short-circuit: after one failure the
    // remaining parts are still requested, and the single check at the end releases whatever was
    // obtained.
    bool complete = (output->m_Values = CreateValueArray(constant, allocator)) != nullptr;
    complete &= (output->m_ValueMask = CreateValueArrayMask(constant, allocator)) != nullptr;
    // A human output gets a motion record even with the motion flag clear.
    if ((motionFlags & 1u) != 0 || isHuman)
        complete &= (output->m_MotionOutput = CreateMotionOutputRecord(allocator)) != nullptr;
    if (isHuman)
    {
        complete &= (output->m_HumanPose = CreateHumanPoseRecord(allocator)) != nullptr;
        // A single-pose output keeps m_HumanPoseOverride null, which later tells the copies to
        // leave out the second pose.
        if ((singlePose & 1u) == 0)
            complete &= (output->m_HumanPoseOverride = CreateHumanPoseRecord(allocator)) != nullptr;
    }
    if (!complete)
    {
        DestroyAnimationNodeOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAnimationNodeOutput(AnimationNodeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValueMask, allocator);
    memory::DeallocateIfAny(allocator, output->m_MotionOutput);
    memory::DeallocateIfAny(allocator, output->m_HumanPose);
    memory::DeallocateIfAny(allocator, output->m_HumanPoseOverride);
    // The record goes last, because the pointers to its parts are read from it.
    allocator.Deallocate(output);
}

void CopyAnimationNodeMotion(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool hasMotion, bool isHuman,
                             const human::HumanPoseMask& mask)
{
    // If either side lacks the record, the destination keeps what it had.
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        CopyMotionOutput(*destination.m_MotionOutput, *source.m_MotionOutput, hasMotion, isHuman, mask);
}

void CopyAnimationNodeHuman(const AnimationNodeOutput& source, AnimationNodeOutput& destination, const human::HumanPoseMask& mask)
{
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        human::HumanPoseCopyMasked(*destination.m_HumanPose, *source.m_HumanPose, mask);
    if (source.m_HumanPoseOverride != nullptr && destination.m_HumanPoseOverride != nullptr)
        human::HumanPoseCopyMasked(*destination.m_HumanPoseOverride, *source.m_HumanPoseOverride, mask);
}

// Each part is copied only where both outputs have it. The destination's m_MotionFlags and
// m_HumanWritten keep their values, as none of these copies writes them.
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool hasMotion, bool isHuman,
                             const human::HumanPoseMask& mask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        ValueArrayCopy(*source.m_Values, *destination.m_Values);
    if (source.m_ValueMask != nullptr && destination.m_ValueMask != nullptr)
        ValueArrayMaskCopy(*source.m_ValueMask, *destination.m_ValueMask);
    CopyAnimationNodeMotion(source, destination, hasMotion, isHuman, mask);
    if (isHuman)
        CopyAnimationNodeHuman(source, destination, mask);
}

void ResetAnimationNodeMotion(AnimationNodeOutput& output)
{
    if (output.m_MotionOutput != nullptr)
        ResetMotionOutput(*output.m_MotionOutput);
    // Cleared even without a motion record, so the flag word cannot report a root motion from an
    // earlier evaluation.
    output.m_MotionFlags = 0;
}

void ResetAnimationNodeHuman(AnimationNodeOutput& output)
{
    // The list holds copies of the two pointers; the assignment goes through them, so the poses
    // get default contents while their memory stays in place.
    for (human::HumanPose* pose : {output.m_HumanPose, output.m_HumanPoseOverride})
    {
        if (pose != nullptr)
            *pose = human::HumanPose();
    }
    output.m_HumanWritten = 0;
}
} // namespace Morvane::animation
