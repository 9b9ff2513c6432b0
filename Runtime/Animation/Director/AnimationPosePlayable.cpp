/*
 * Holds one node output as a stored pose and writes it out in both passes. Bind creates the
 * record, PropagateBinding fills it when a capture is pending, and the passes copy from it under
 * the caller's body mask. Without a record the passes leave the output untouched.
 */
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace anim = Morvane::animation;

void AnimationPosePlayable::Bind(const AnimatorBindingRecord& b)
{
    // Binding again while bound keeps the record and the pose in it. A null valueConstant still
    // leaves the node bound, with no record.
    if (!m_Bound && b.valueConstant != nullptr)
        m_PoseOutput = anim::CreateAnimationNodeOutput(*b.valueConstant, b.hasGenericRootMotion, b.isHuman != 0, b.avatarInputFlag, m_Allocator);
    m_Bound = true;
    m_NeedsRebind = false;
}

void AnimationPosePlayable::Unbind()
{
    // A pending capture is not cancelled here; it waits for a propagation after the next Bind.
    if (m_Bound)
    {
        anim::DestroyAnimationNodeOutput(m_PoseOutput, m_Allocator);
        m_PoseOutput = nullptr;
    }
    m_Bound = false;
}

void AnimationPosePlayable::EvaluateFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& output)
{
    if (m_PoseOutput == nullptr)
        return;
    anim::CopyAnimationNodeMotion(*m_PoseOutput, output, b.hasGenericRootMotion != 0, b.isHuman != 0, input.bodyMask);
    if (b.hasRootCurves != 0)
    {
        anim::ValueArrayMaskCopyTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *m_PoseOutput->m_ValueMask, *output.m_ValueMask);
        anim::ValueArrayCopyTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *m_PoseOutput->m_Values, *output.m_Values);
    }
    if (input.evaluateGenerics != 0)
    {
        // The masks are joined so that floats marked earlier stay marked, while the copy goes by
        // the pose's own mask and leaves those values alone.
        anim::ValueArrayMaskOrFloats(*m_PoseOutput->m_ValueMask, *output.m_ValueMask);
        anim::ValueArrayCopyFloatsMasked(*m_PoseOutput->m_Values, *output.m_Values, *m_PoseOutput->m_ValueMask);
    }
    // The first byte of the flags word says whether the root part is written.
    output.m_MotionFlags = (output.m_MotionFlags & ~0xFFu) | b.hasGenericRootMotion;
}

void AnimationPosePlayable::EvaluateSecondPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, AnimationPassOutput& pass)
{
    if (m_PoseOutput == nullptr)
        return;
    anim::AnimationNodeOutput& output = *pass.nodeOutput;
    anim::ValueArrayMaskOr(*m_PoseOutput->m_ValueMask, *output.m_ValueMask);
    // The root values are the first pass's: the second never writes them.
    if (b.hasRootCurves != 0)
        anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, false);
    // The copy goes by the output's mask, from which the root transform was just removed, so it
    // has to follow both mask steps.
    anim::ValueArrayCopyMasked(*m_PoseOutput->m_Values, *output.m_Values, *output.m_ValueMask);
    if (b.isHuman != 0)
    {
        anim::CopyAnimationNodeHuman(*m_PoseOutput, output, input.bodyMask);
        output.m_HumanWritten = 1;
        pass.flags[0] = m_ReportedFlag;
    }
}

void AnimationPosePlayable::PropagateBinding(const AnimatorBindingRecord& b, anim::AnimationNodeOutput* context)
{
    // If the context or the record is missing, the request stays pending for a later propagation.
    if (m_CapturePending != 0 && context != nullptr && m_PoseOutput != nullptr)
    {
        // The whole body is captured, since the body mask is applied at playback. The root
        // transform is then marked present, because a second pass like the one above clears those
        // bits and the first pass copies them from here.
        anim::CopyAnimationNodeOutput(*context, *m_PoseOutput, b.hasGenericRootMotion != 0, b.isHuman != 0, Morvane::human::FullBodyMask());
        if (b.hasRootCurves != 0)
            anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *m_PoseOutput->m_ValueMask, true);
        m_CapturePending = 0;
    }
    AnimationPlayable::PropagateBinding(b, context);
}
