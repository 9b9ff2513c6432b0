/*
 * Mixes the live inputs by weight in two passes. The first covers the root transform, the floats
 * and the root motion; the second covers all values and the human pose. Each pass clears what it
 * is about to write, lets an input fill a scratch share, adds that share to the output with its
 * weight, and finishes once the weights are summed. Both passes use the same scratch pair, made on
 * first need and overwritten by each input, so a share has to be added before the next input runs.
 */
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationNodeMixing.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace anim = Morvane::animation;

namespace
{
// The live inputs a mix keeps on the stack.
constexpr size_t kMixedInline = 8;

struct MixedInput
{
    // Not null in a stored entry, since the constructor of MixedInputs skips an input that gave no
    // playable.
    AnimationPlayable* playable;
    float weight;
};

// The weighted, live inputs in input order; a mixer of up to kInline live inputs needs no
// allocation (they sit on the stack), a larger one takes temporary memory.
class MixedInputs
{
public:
    explicit MixedInputs(const AnimationPlayable& mixer)
        : m_Overflow(kMemTempAlloc)
    {
        for (int i = 0; i < mixer.GetInputCount(); ++i)
        {
            AnimationPlayable* input = nullptr;
            const float weight = mixer.GetLiveInputWeight(i, input);
            if (input == nullptr)
                continue;
            if (m_Count < kInline)
                m_Inline[m_Count] = MixedInput{input, weight};
            else
            {
                // The ninth live input moves the list: the eight inline entries are copied first
                // and the ninth is pushed behind them, so begin() can hand out one unbroken run
                // from either place.
                if (m_Count == kInline)
                    m_Overflow.assign(m_Inline, m_Inline + kInline);
                m_Overflow.push_back(MixedInput{input, weight});
            }
            ++m_Count;
        }
    }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    const MixedInput& operator[](size_t i) const { return begin()[i]; }
    // The choice follows the count alone. At exactly 8 the inline array is still the whole list
    // and m_Overflow is empty; from 9 on the inline entries are only a stale copy of the start.
    const MixedInput* begin() const { return m_Count > kInline ? m_Overflow.data() : m_Inline; }
    const MixedInput* end() const { return begin() + m_Count; }

private:
    static constexpr size_t kInline = kMixedInline;
    MixedInput m_Inline[kInline];
    size_t m_Count = 0;
    dynamic_array<MixedInput> m_Overflow;
};

} // namespace

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    ReleaseScratch();
}

void AnimationMixerPlayable::Unbind()
{
    ReleaseScratch();
    AnimationPlayable::Unbind();
}

// Either pointer may be null here, as when only one of the two could be made. Clearing all four
// members makes the next PrepareScratch build a new pair.
void AnimationMixerPlayable::ReleaseScratch()
{
    anim::DestroyAnimationNodeOutput(m_ScratchOutput, m_Allocator);
    anim::DestroyValueArrayWeight(m_ScratchWeights, m_Allocator);
    m_ScratchOutput = nullptr;
    m_ScratchWeights = nullptr;
    m_ScratchConstant = nullptr;
    m_ScratchVersion = 0;
}

// The weights are not zeroed between mixes: a mix reads an entry's weight only where its
// written flag is set, the begin step clears those flags, and the first contribution to an entry
// sets its weight rather than adding to it.
bool AnimationMixerPlayable::PrepareScratch(const AnimatorBindingRecord& b)
{
    // The version is compared along with the pointer, so a record that moved to a new version gets
    // new scratch even if its value constant sits at the same address.
    if (m_ScratchOutput != nullptr && m_ScratchWeights != nullptr && m_ScratchConstant == b.valueConstant && m_ScratchVersion == b.version)
        return true;
    ReleaseScratch();
    m_ScratchWeights = anim::CreateValueArrayWeight(*b.valueConstant, m_Allocator);
    m_ScratchOutput = anim::CreateAnimationNodeOutput(*b.valueConstant, b.hasGenericRootMotion, b.isHuman != 0, b.avatarInputFlag, m_Allocator);
    // The pair is kept whole or not at all. If one half was made and the other failed, both are
    // given up and the next pass tries again.
    if (m_ScratchWeights == nullptr || m_ScratchOutput == nullptr)
    {
        ReleaseScratch();
        return false;
    }
    m_ScratchConstant = b.valueConstant;
    m_ScratchVersion = b.version;
    return true;
}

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
    if (inputs.empty())
    {
        // Only the flags this pass is responsible for are cleared: the root transform, and the
        // floats when they are evaluated. Other entries of the mask are left as they were.
        if (b.hasRootCurves != 0)
            anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, false);
        if (input.evaluateGenerics != 0)
            anim::ValueArrayMaskClearFloats(*output.m_ValueMask);
        anim::ResetAnimationNodeMotion(output);
        return;
    }
    // The input writes straight into the output, so no scratch is needed. A lone input of weight
    // 0.5 does not qualify, because the finishing step still has to complete its other half.
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].playable->EvaluateFirstPass(b, input, output);
        return;
    }
    if (b.HasHumanOrRootMotion() && output.m_MotionOutput != nullptr)
        anim::ClearMotionOutputForBlend(*output.m_MotionOutput);
    if (b.hasRootCurves != 0)
        anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, false);
    if (input.evaluateGenerics != 0)
        anim::ValueArrayMaskClearFloats(*output.m_ValueMask);
    // The flags were cleared above, so leaving early here or below marks no root or evaluated
    // float entry as written.
    if (b.valueConstant == nullptr)
        return;
    if (!PrepareScratch(b))
        return;
    anim::AnimationNodeOutput& share = *m_ScratchOutput;
    float sum = 0;
    for (const MixedInput& mixed : inputs)
    {
        // Each input starts from nothing written, so no flag of the one before leaks into its share.
        anim::ValueArrayMaskClear(*share.m_ValueMask);
        anim::ResetAnimationNodeMotion(share);
        mixed.playable->EvaluateFirstPass(b, input, share);
        AccumulateNodeOutputFirstPass(b, input, share, output, *m_ScratchWeights, mixed.weight);
        sum += mixed.weight;
    }
    // The values are completed by the weight each entry collected, the root motion by the sum.
    // With inputs of 0.5 and 0.25 where only the second writes a float, that float has weight 0.25
    // while the sum is 0.75.
    FinishNodeOutputFirstPass(b, input, output, *m_ScratchWeights, sum);
}

void AnimationMixerPlayable::EvaluateSecondPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, AnimationPassOutput& pass)
{
    anim::AnimationNodeOutput& output = *pass.nodeOutput;
    const MixedInputs inputs(*this);
    if (inputs.empty())
    {
        anim::ValueArrayMaskClear(*output.m_ValueMask);
        anim::ResetAnimationNodeHuman(output);
        return;
    }
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].playable->EvaluateSecondPass(b, input, pass);
        return;
    }
    anim::ValueArrayMaskClear(*output.m_ValueMask);
    const bool human = b.isHuman != 0 && output.m_HumanPose != nullptr;
    if (human)
    {
        // The reset has to come before the clearing: it leaves the default pose behind, and the
        // weighted poses below must be added to an emptied pose rather than on top of that one.
        anim::ResetAnimationNodeHuman(output);
        Morvane::human::HumanPoseClearForBlend(*output.m_HumanPose);
        if (output.m_HumanPoseOverride != nullptr)
            Morvane::human::HumanPoseClearForBlend(*output.m_HumanPoseOverride);
    }
    if (b.valueConstant == nullptr)
        return;
    if (!PrepareScratch(b))
        return;
    anim::AnimationNodeOutput* scratchOutput = m_ScratchOutput;
    anim::ValueArrayWeight* scratchWeights = m_ScratchWeights;
    float sum = 0;
    // Clips whose pass makes nothing but values add their curves into the mix themselves, with no
    // share to fill and read back; when every input is one, all in one walk over the entries
    // (AnimatorFrame bench: a blend tree's clips).
    anim::MixedCurves curves[kMixedInline];
    // A true result also proves that the playable is exactly a clip, which the static casts below
    // rely on.
    const auto clipCurves = [&](const MixedInput& mixed, anim::MixedCurves& into) {
        const AnimationClipPlayable* clip = ExactPlayableCast<AnimationClipPlayable>(mixed.playable);
        return clip != nullptr && clip->GetSecondPassCurves(b, input, mixed.weight, into);
    };
    size_t clips = 0;
    // Stops at the first input that is not such a clip, or when the array is full. For clip, clip,
    // mixer it ends at 2 of 3 and the inputs are then taken one by one, so the two clips are asked
    // for their curves again before EndSecondPass is called on them. Nine clips end at 8 and go
    // the same way.
    while (clips < inputs.size() && clips < kMixedInline && clipCurves(inputs[clips], curves[clips]))
        ++clips;
    if (clips == inputs.size())
    {
        anim::ValueArrayAccumulateFromCurves(curves, uint32_t(clips), 0, input.valueMask, *output.m_Values, *output.m_ValueMask, *scratchWeights);
        for (const MixedInput& mixed : inputs)
        {
            // Ended only now, after the accumulation has read the curves of all the clips.
            static_cast<AnimationClipPlayable*>(mixed.playable)->EndSecondPass();
            sum += mixed.weight;
        }
    }
    else
    {
        for (const MixedInput& mixed : inputs)
        {
            if (clipCurves(mixed, curves[0]))
            {
                anim::ValueArrayAccumulateFromCurves(curves, 1, 0, input.valueMask, *output.m_Values, *output.m_ValueMask, *scratchWeights);
                static_cast<AnimationClipPlayable*>(mixed.playable)->EndSecondPass();
                sum += mixed.weight;
                continue;
            }
            anim::ValueArrayMaskClear(*scratchOutput->m_ValueMask);
            // A share of a human starts from the default pose, as a new output does.
            if (human)
                anim::ResetAnimationNodeHuman(*scratchOutput);
            AnimationPassOutput share;
            share.nodeOutput = scratchOutput;
            mixed.playable->EvaluateSecondPass(b, input, share);
            anim::ValueArrayAccumulate(*scratchOutput->m_Values, *scratchOutput->m_ValueMask, *output.m_Values, *output.m_ValueMask, *scratchWeights,
                                       mixed.weight);
            // The pose is added even if the input wrote none: the reset share then contributes the
            // default pose at this weight, and m_HumanWritten still tells whether any share wrote
            // one.
            if (human && scratchOutput->m_HumanPose != nullptr)
            {
                pass.flags[0] |= share.flags[0];
                output.m_HumanWritten |= scratchOutput->m_HumanWritten;
                Morvane::human::HumanPoseAccumulate(*output.m_HumanPose, *scratchOutput->m_HumanPose, mixed.weight);
                if (output.m_HumanPoseOverride != nullptr && scratchOutput->m_HumanPoseOverride != nullptr)
                    Morvane::human::HumanPoseAccumulate(*output.m_HumanPoseOverride, *scratchOutput->m_HumanPoseOverride, mixed.weight);
            }
            sum += mixed.weight;
        }
    }
    // An additive pass hands over null in place of the defaults, since its result is an offset to
    // be laid over other values. Otherwise an entry that collected 0.25 + 0.25 takes its remaining
    // half from the default.
    anim::ValueArrayFillDefault(input.additive != 0 ? nullptr : PassDefaultValues(b, input), *output.m_ValueMask, *scratchWeights, *output.m_Values);
    if (human)
    {
        Morvane::human::HumanPoseFinishBlend(*output.m_HumanPose, sum);
        if (output.m_HumanPoseOverride != nullptr)
            Morvane::human::HumanPoseFinishBlend(*output.m_HumanPoseOverride, sum);
    }
}
