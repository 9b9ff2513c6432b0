/*
 * Combines node outputs in two ways. The Blend functions lay one source over a destination that
 * already holds a result, while Accumulate adds weighted sources into a cleared destination and
 * Finish then completes the sum once. First-pass functions touch the root transform, the floats
 * and the root motion; the second-pass one touches all values and the human pose. No state is kept
 * here: the per-entry weights of a sum belong to the caller, who must pass the same ones to
 * Accumulate and Finish.
 */
#include "Runtime/Animation/Director/AnimationNodeMixing.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace anim = Morvane::animation;
namespace human = Morvane::human;

// Defaults given with the pass win over those of the binding record. The result is null when
// neither has any, so callers must allow for that.
const anim::ValueArray* PassDefaultValues(const AnimatorBindingRecord& bindings, const AnimationPassInput& input)
{
    return input.defaultValues != nullptr ? input.defaultValues : bindings.defaultValues;
}

void BlendNodeOutputFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, const anim::AnimationNodeOutput& source,
                              anim::AnimationNodeOutput& destination, float weight, bool rootFlag, bool blendRootMotion)
{
    // Root motion is blended before the defaults are looked up, so it goes through even when there
    // are none and the values are skipped. An additive pass leaves the destination's motion alone.
    // rootFlag holds back only the generic motion, not the human part.
    if (blendRootMotion && input.additive == 0 && b.HasHumanOrRootMotion() && source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        anim::BlendMotionOutput(*destination.m_MotionOutput, *source.m_MotionOutput, b.hasGenericRootMotion != 0 && rootFlag, b.isHuman != 0,
                                input.bodyMask, weight);
    const anim::ValueArray* defaults = PassDefaultValues(b, input);
    if (defaults == nullptr)
        return;
    if (b.hasRootCurves != 0)
        anim::ValueArrayBlendLayerTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *defaults, *source.m_Values, *source.m_ValueMask,
                                            input.additive != 0, *destination.m_Values, weight, *destination.m_ValueMask);
    if (input.evaluateGenerics != 0)
        anim::ValueArrayBlendLayerFloats(*defaults, *source.m_Values, *source.m_ValueMask, input.additive != 0, *destination.m_Values,
                                         *destination.m_ValueMask, weight);
}

// Narrows the pass's body mask to the hands the avatar has, and never adds a part. With both hand
// bits set and an avatar that has only a left hand, the left bit stays and the right one is
// cleared; without an avatar constant or a human in it, both are cleared.
human::HumanPoseMask HumanBlendMask(const AnimatorBindingRecord& b, const AnimationPassInput& input)
{
    human::HumanPoseMask mask = input.bodyMask;
    const human::Human* humanConstant = b.avatarConstant != nullptr ? b.avatarConstant->m_Human.Get() : nullptr;
    const bool left = humanConstant != nullptr && humanConstant->m_HasLeftHand;
    const bool right = humanConstant != nullptr && humanConstant->m_HasRightHand;
    mask.Set(human::HumanPoseMask::kLeftHandBit, mask.Test(human::HumanPoseMask::kLeftHandBit) && left);
    mask.Set(human::HumanPoseMask::kRightHandBit, mask.Test(human::HumanPoseMask::kRightHandBit) && right);
    return mask;
}

void BlendNodeOutputSecondPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, const anim::AnimationNodeOutput& source,
                               anim::AnimationNodeOutput& destination, float weight)
{
    if (const anim::ValueArray* defaults = PassDefaultValues(b, input))
        anim::ValueArrayBlendLayer(*defaults, *source.m_Values, *source.m_ValueMask, input.additive != 0, *destination.m_Values, *destination.m_ValueMask,
                                   weight);
    // A source that wrote no human pose stops here, so the pose already in the destination shows
    // through unchanged.
    if (b.isHuman == 0 || source.m_HumanWritten == 0 || source.m_HumanPose == nullptr || destination.m_HumanPose == nullptr)
        return;
    destination.m_HumanWritten |= source.m_HumanWritten;
    const human::HumanPoseMask mask = HumanBlendMask(b, input);
    const auto blend = [&](human::HumanPose& to, const human::HumanPose& from) {
        if (input.additive != 0)
            human::HumanPoseAddMasked(to, from, mask, weight);
        else
            human::HumanPoseBlendMasked(to, from, mask, weight);
    };
    blend(*destination.m_HumanPose, *source.m_HumanPose);
    // The override pose takes part only when the mask includes the root, and only if both outputs
    // have one.
    if (destination.m_HumanPoseOverride != nullptr && source.m_HumanPoseOverride != nullptr && mask.Test(human::HumanPoseMask::kRootBit))
        blend(*destination.m_HumanPoseOverride, *source.m_HumanPoseOverride);
}

void AccumulateNodeOutputFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, const anim::AnimationNodeOutput& source,
                                   anim::AnimationNodeOutput& destination, anim::ValueArrayWeight& weights, float weight)
{
    // Flags are joined without regard to weight, so a source of weight 0.01 passes its flags on
    // just as one of 0.99 does.
    destination.m_MotionFlags |= source.m_MotionFlags;
    if (b.HasHumanOrRootMotion() && source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        anim::AddWeightedMotionOutput(*destination.m_MotionOutput, *source.m_MotionOutput, b.hasGenericRootMotion != 0, b.isHuman != 0, input.bodyMask,
                                      weight);
    // The destination's written flags and the weights go together: the first source to write an
    // entry sets its weight, later ones add to it. The flags must therefore be cleared before the
    // first source, while the weights need not be.
    if (b.hasRootCurves != 0)
        anim::ValueArrayAccumulateTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *source.m_Values, *source.m_ValueMask,
                                            *destination.m_Values, *destination.m_ValueMask, weights, weight);
    if (input.evaluateGenerics != 0)
        anim::ValueArrayAccumulateFloats(*source.m_Values, *source.m_ValueMask, *destination.m_Values, *destination.m_ValueMask, weights, weight);
}

// Call it once, after the last source; weightSum is the total of the weights given to Accumulate.
void FinishNodeOutputFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& destination,
                               const anim::ValueArrayWeight& weights, float weightSum)
{
    // Null for an additive pass, and also when neither the input nor the bindings have defaults,
    // so the fill functions below are called with null in both cases.
    const anim::ValueArray* defaults = input.additive != 0 ? nullptr : PassDefaultValues(b, input);
    if (b.hasRootCurves != 0)
        anim::ValueArrayFillDefaultTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, defaults, *destination.m_ValueMask, weights,
                                             *destination.m_Values);
    if (input.evaluateGenerics != 0)
        anim::ValueArrayFillDefaultFloats(defaults, *destination.m_ValueMask, weights, *destination.m_Values);
    // Motion has no per-entry weights, so it is normalized by the whole sum, even if some of the
    // sources had no motion to add.
    if (b.HasHumanOrRootMotion() && destination.m_MotionOutput != nullptr)
        anim::NormalizeMotionOutput(*destination.m_MotionOutput, b.hasGenericRootMotion != 0, b.isHuman != 0, input.bodyMask, weightSum);
}
