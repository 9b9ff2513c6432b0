#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationNodeMixing.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace anim = Morvane::animation;

namespace
{
struct MixedInput
{
    AnimationPlayable* playable;
    float weight;
};

// The weighted, live inputs in input order; small mixers need no allocation.
struct MixedInputs
{
    explicit MixedInputs(const AnimationPlayable& mixer)
        : entries(kMemTempAlloc)
    {
        for (int i = 0; i < mixer.GetInputCount(); ++i)
        {
            AnimationPlayable* input = nullptr;
            const float weight = mixer.GetLiveInputWeight(i, input);
            if (input != nullptr)
                entries.push_back(MixedInput{input, weight});
        }
    }
    dynamic_array<MixedInput> entries;
};

// The scratch records of one general mix.
struct MixScratch
{
    MixScratch(const AnimatorBindingRecord& b, RuntimeBaseAllocator& a)
        : allocator(a)
    {
        weights = anim::CreateValueArrayWeight(*b.valueConstant, a);
        output = anim::CreateAnimationNodeOutput(*b.valueConstant, b.hasGenericRootMotion, b.isHuman != 0, b.avatarInputFlag, a);
    }
    ~MixScratch()
    {
        anim::DestroyAnimationNodeOutput(output, allocator);
        anim::DestroyValueArrayWeight(weights, allocator);
    }
    bool IsUsable() const { return weights != nullptr && output != nullptr; }

    RuntimeBaseAllocator& allocator;
    anim::ValueArrayWeight* weights = nullptr;
    anim::AnimationNodeOutput* output = nullptr;
};
} // namespace

ScriptingClassPtr AnimationMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}

bool AnimationMixerPlayable::IsScriptClass(ScriptingClassPtr klass) const
{
    return klass == GetScriptClass() || AnimationPlayable::IsScriptClass(klass);
}

void AnimationMixerPlayable::EvaluateFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& output)
{
    const MixedInputs inputs(*this);
    if (inputs.entries.empty())
    {
        if (b.hasRootCurves != 0)
            anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, false);
        if (input.evaluateGenerics != 0)
            anim::ValueArrayMaskClearFloats(*output.m_ValueMask);
        anim::ResetAnimationNodeMotion(output);
        return;
    }
    if (inputs.entries.size() == 1 && inputs.entries[0].weight == 1.0f)
    {
        inputs.entries[0].playable->EvaluateFirstPass(b, input, output);
        return;
    }
    if (b.HasHumanOrRootMotion() && output.m_MotionOutput != nullptr)
        anim::ClearMotionOutputForBlend(*output.m_MotionOutput);
    if (b.hasRootCurves != 0)
        anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, false);
    if (input.evaluateGenerics != 0)
        anim::ValueArrayMaskClearFloats(*output.m_ValueMask);
    if (b.valueConstant == nullptr)
        return;
    MixScratch scratch(b, m_Allocator);
    if (!scratch.IsUsable())
        return;
    float sum = 0;
    for (const MixedInput& mixed : inputs.entries)
    {
        // Each input starts from nothing written, so no flag of the one before leaks into its share.
        anim::ValueArrayMaskClear(*scratch.output->m_ValueMask);
        anim::ResetAnimationNodeMotion(*scratch.output);
        mixed.playable->EvaluateFirstPass(b, input, *scratch.output);
        AccumulateNodeOutputFirstPass(b, input, *scratch.output, output, *scratch.weights, mixed.weight);
        sum += mixed.weight;
    }
    FinishNodeOutputFirstPass(b, input, output, *scratch.weights, sum);
}

void AnimationMixerPlayable::EvaluateSecondPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, AnimationPassOutput& pass)
{
    anim::AnimationNodeOutput& output = *pass.nodeOutput;
    const MixedInputs inputs(*this);
    if (inputs.entries.empty())
    {
        anim::ValueArrayMaskClear(*output.m_ValueMask);
        anim::ResetAnimationNodeHuman(output);
        return;
    }
    if (inputs.entries.size() == 1 && inputs.entries[0].weight == 1.0f)
    {
        inputs.entries[0].playable->EvaluateSecondPass(b, input, pass);
        return;
    }
    anim::ValueArrayMaskClear(*output.m_ValueMask);
    const bool human = b.isHuman != 0 && output.m_HumanPose != nullptr;
    if (human)
    {
        anim::ResetAnimationNodeHuman(output);
        Morvane::human::HumanPoseClearForBlend(*output.m_HumanPose);
        if (output.m_HumanPoseOverride != nullptr)
            Morvane::human::HumanPoseClearForBlend(*output.m_HumanPoseOverride);
    }
    if (b.valueConstant == nullptr)
        return;
    MixScratch scratch(b, m_Allocator);
    if (!scratch.IsUsable())
        return;
    float sum = 0;
    for (const MixedInput& mixed : inputs.entries)
    {
        anim::ValueArrayMaskClear(*scratch.output->m_ValueMask);
        AnimationPassOutput share;
        share.nodeOutput = scratch.output;
        mixed.playable->EvaluateSecondPass(b, input, share);
        anim::ValueArrayAccumulate(*scratch.output->m_Values, *scratch.output->m_ValueMask, *output.m_Values, *output.m_ValueMask, *scratch.weights,
                                   mixed.weight);
        if (human && scratch.output->m_HumanPose != nullptr)
        {
            pass.flags[0] |= share.flags[0];
            output.m_HumanWritten |= scratch.output->m_HumanWritten;
            Morvane::human::HumanPoseAccumulate(*output.m_HumanPose, *scratch.output->m_HumanPose, mixed.weight);
            if (output.m_HumanPoseOverride != nullptr && scratch.output->m_HumanPoseOverride != nullptr)
                Morvane::human::HumanPoseAccumulate(*output.m_HumanPoseOverride, *scratch.output->m_HumanPoseOverride, mixed.weight);
        }
        sum += mixed.weight;
    }
    anim::ValueArrayFillDefault(input.additive != 0 ? nullptr : PassDefaultValues(b, input), *output.m_ValueMask, *scratch.weights, *output.m_Values);
    if (human)
    {
        Morvane::human::HumanPoseFinishBlend(*output.m_HumanPose, sum);
        if (output.m_HumanPoseOverride != nullptr)
            Morvane::human::HumanPoseFinishBlend(*output.m_HumanPoseOverride, sum);
    }
}
