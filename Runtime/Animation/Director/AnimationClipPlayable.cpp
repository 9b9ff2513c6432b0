/*
 * Samples one animation clip in two passes and reports the span of clip time its events are fired
 * over. Bind looks the clip up in the animator's clips and allocates the buffers in m_Memory,
 * which Unbind frees; a null clipConstant there means there is nothing to sample.
 * EvaluateFirstPass samples the curves and the root motion, and EvaluateSecondPass builds the
 * remaining values and the human pose from those same samples. m_EvaluatedFirst links the two: the
 * second pass runs the first itself when it is down, and lowers it when done. m_SampledTime, set
 * by the first pass, serves both the loop correction and the events.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Director/AnimationClipEventRecord.h"
#include "Runtime/Animation/Director/AnimationNodeMixing.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/ClipRootMotion.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Memory/MemoryManager.h"

namespace anim = Morvane::animation;

namespace
{
// 1e-6 as the events' start nudge and the transition end's snap distance.
constexpr float kClipEventEpsilon = 9.999999974752427e-07f;

// Builds the record by placement new in 16-byte aligned allocator memory and resets it before
// anyone reads it. Gives null when the allocation fails, so users of the record test it first.
anim::MotionOutput* NewMotionRecord(RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(anim::MotionOutput), 16);
    if (memory == nullptr)
        return nullptr;
    anim::MotionOutput* record = new (memory) anim::MotionOutput;
    anim::ResetMotionOutput(*record);
    return record;
}

// Takes the pointer by reference to null it, so a second call does nothing.
void FreeMotionRecord(anim::MotionOutput*& record, RuntimeBaseAllocator& allocator)
{
    if (record != nullptr)
        allocator.Deallocate(record);
    record = nullptr;
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable()
    : AnimationPlayable(0)
{
    SetExactClass(kExactClass);
}

AnimationClipPlayable* AnimationClipPlayable::Create(PlayableGraph* graph)
{
    AnimationClipPlayable* playable = graph->CreatePlayable<AnimationClipPlayable>();
    if (playable == nullptr)
        return nullptr;
    playable->SetCreationTag(kCreationTag);
    // One playable that cannot evaluate in a job turns job evaluation off for the whole graph.
    if (!playable->CanEvaluateInJob())
        graph->DisableJobEvaluation();
    return playable;
}

// While kPlayableTimeSet is up the previous time is left alone, so one stored along with an
// explicit time is not overwritten. Otherwise the time is saved before the base class moves it on.
void AnimationClipPlayable::AdvanceTime(double delta)
{
    if (!HasFlag(kPlayableTimeSet))
        m_PreviousTime = float(GetTime());
    AnimationPlayable::AdvanceTime(delta);
}

// The old time must be read before the base class replaces it. Going from 1.0 to 1.5 leaves 1.0 as
// the previous time, and root motion covers that half second; setting 1.5 again makes both equal
// and the span empty.
void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = float(GetTime());
    AnimationPlayable::SetTime(time);
}

ScriptingClassPtr AnimationClipPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationClipPlayable;
}

bool AnimationClipPlayable::IsScriptClass(ScriptingClassPtr klass) const
{
    return klass == GetScriptClass() || AnimationPlayable::IsScriptClass(klass);
}

// Gives 0 for no clip as well as for an unusable length, so the callers below test for a positive
// length before they divide.
float AnimationClipPlayable::GetClipLength() const
{
    if (m_Clip == nullptr)
        return 0.0f;
    // A length that is not positive and finite would divide the normalized times by it.
    const float length = m_Clip->GetDuration();
    return std::isfinite(length) && length > 0.0f ? length : 0.0f;
}

// Setting the same clip again keeps the bound memory. For another clip the old buffers stay in
// place until the next Bind sees the mark and releases them.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkNeedsRebind();
}

// Allocates only when the playable is unbound and has a clip, so a repeated call without a new
// clip keeps the buffers. m_Bound is raised even when the clip could not be found, so it does not
// prove that the buffers exist: the passes test the m_Memory pointers instead.
void AnimationClipPlayable::Bind(const AnimatorBindingRecord& bindings)
{
    m_EvaluatedFirst = false;
    // A clip given to a bound playable (a state's leaf when the state machine assigns its motion)
    // needs memory of its own: what was bound belongs to the clip before, or to none.
    if (m_Bound && NeedsRebind())
        Unbind();
    if (!m_Bound && m_Clip != nullptr)
    {
        const anim::AnimationSetClip* entry = nullptr;
        // Clips are matched by pointer, and the first match is taken. Without an array of clips
        // the loop ends at once and entry stays null.
        for (uint32_t i = 0; bindings.clips != nullptr && i < bindings.clipCount; ++i)
        {
            if (bindings.clips[i].clip == m_Clip)
            {
                entry = &bindings.clips[i];
                break;
            }
        }
        const anim::ClipMuscleConstant* constant = m_Clip->GetClipConstant();
        const anim::Clip* clip = constant != nullptr ? constant->m_Clip.Get() : nullptr;
        // A clip missing from the animator's clips, or without clip data, gets no memory; the
        // passes then write fallback values or nothing in its place.
        if (entry != nullptr && clip != nullptr)
        {
            m_Memory.clipConstant = constant;
            // From 0, the first positive weight after binding counts as a start in
            // CollectAnimationEvents.
            m_PreviousEventWeight = 0.0f;
            m_HasRootCurves |= uint8_t(anim::HasRootCurves(*constant) || anim::HasMotionCurves(*constant));
            m_HasHumanCurves |= uint8_t(anim::HasHumanCurves(constant->m_IndexArray));
            m_Memory.clipBinding = entry;
            const int32_t valueCount = bindings.allConstantsMatch != 0 ? int32_t(entry->valueCount) : anim::GetTotalCurveCount(*constant);
            m_Memory.clipMemory = anim::CreateClipMemoryForValueCount(*clip, valueCount, m_Allocator);
            m_Memory.clipOutput = anim::CreateClipOutput(*clip, m_Allocator);
            // This record carries the motion of the first pass over to the second, so it is needed
            // only where the animator has human or root motion.
            if (bindings.HasHumanOrRootMotion())
                m_Memory.motionRecord = NewMotionRecord(m_Allocator);
            if (bindings.hasGenericRootMotion != 0)
                m_Memory.motionDelta = NewMotionRecord(m_Allocator);
        }
    }
    m_Bound = true;
    m_NeedsRebind = false;
}

// Does nothing on an unbound playable. The pointers are nulled as well as freed, because the
// passes and the event collection tell by them whether there is anything to sample.
void AnimationClipPlayable::Unbind()
{
    if (m_Bound)
    {
        anim::DestroyClipMemory(m_Memory.clipMemory, m_Allocator);
        anim::DestroyClipOutput(m_Memory.clipOutput, m_Allocator);
        m_Memory.clipMemory = nullptr;
        m_Memory.clipOutput = nullptr;
        FreeMotionRecord(m_Memory.motionRecord, m_Allocator);
        FreeMotionRecord(m_Memory.motionDelta, m_Allocator);
        m_Memory.clipConstant = nullptr;
        // Points into the animator's clip array, so it is dropped and not freed.
        m_Memory.clipBinding = nullptr;
    }
    m_Bound = false;
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

Object* AnimationClipPlayable::GetAnimationAsset() const
{
    return m_Clip;
}

// ---- The two passes ----

// One sampling of the clip: the clip input and the clip time it maps to. The previous time's clip
// time only matters to root motion, which maps it itself.
struct AnimationClipPlayable::ClipSample
{
    anim::ClipMuscleInput input;
    float clipTime;
};

namespace
{
// These are positions in the avatar input's m_Flags array, not bit masks.
constexpr uint32_t kAvatarInputLinearVelocityBlending = 2;
constexpr uint32_t kAvatarInputDirectRoot = 4;

// Turns a normalized time into clip time; the normalized time and the cycle that ComputeClipTime
// also returns are dropped. The sign is taken from input.time even when the previous time is
// mapped, so both ends of a frame are mapped with the same sign.
float MapClipTime(const anim::ClipMuscleConstant& constant, const anim::ClipMuscleInput& input, float normalizedTime)
{
    float normalized = 0, cycle = 0;
    return anim::ComputeClipTime(constant.m_LoopTime, normalized, cycle, input.time < 0.0f, normalizedTime, constant.m_StartTime, constant.m_StopTime,
                                 constant.m_CycleOffset + input.cycleOffset, input.speed);
}

void SampleClipAt(const anim::Clip& clip, float clipTime, anim::ClipMemory& memory, anim::ClipOutput& output)
{
    anim::ClipInput input;
    input.time = clipTime;
    anim::EvaluateClip(clip, input, memory, output);
}

anim::SampledCurves CurvesOf(const anim::Clip& clip, const anim::ClipOutput& output)
{
    return anim::SampledCurves{output.values, anim::GetClipCurveCount(clip)};
}

// The scale of x relative to t per component, 0 where t's component is within 1e-9 of 0.
float RelativeScale(float x, float t)
{
    // An x of 3 over a t of 1.5 gives 2; a t of 0 gives 0 where the division would yield an
    // infinity or NaN.
    return std::fabs(t) <= 1e-9f ? 0.0f : x / t;
}
} // namespace

// Needs a bound clip, as it reads m_Memory.clipConstant without a test. It samples nothing itself:
// it only works out the input and the clip time from the playable's present state.
AnimationClipPlayable::ClipSample AnimationClipPlayable::MakeClipSample(const AnimationPassInput& input) const
{
    const float length = GetClipLength();
    ClipSample sample;
    // Normalized time may run past 1: 3 seconds into a 2 second clip is 1.5, and the mapping below
    // deals with the cycles. A clip of no usable length stays at 0.
    sample.input.time = length > 0.0f ? float(GetTime()) / length : 0.0f;
    sample.input.previousTime = length > 0.0f ? m_PreviousTime / length : 0.0f;
    sample.input.speed = m_TimeFactor;
    sample.input.mirror = m_Mirror;
    sample.input.cycleOffset = m_CycleOffset;
    sample.input.accumulateCycles = input.avatarInput != nullptr && input.avatarInput->m_Flags[kAvatarInputDirectRoot] != 0;
    sample.input.relativeToStart = false;
    sample.clipTime = MapClipTime(*m_Memory.clipConstant, sample.input, sample.input.time);
    return sample;
}

// The sampled values made relative to the clip's reference pose for an additive pass, and, for a
// loop-blended clip, moved by the share of the stop-to-start difference the sampled time has
// reached, so the last frame meets the first.
void AnimationClipPlayable::CorrectWithClipDeltas(const AnimatorBindingRecord& bindings, const anim::ValueArrayMask& mask, anim::ValueArray& values,
                                                  bool additive)
{
    const anim::ClipMuscleConstant& constant = *m_Memory.clipConstant;
    if (!additive && !constant.m_LoopBlend)
        return;
    anim::ValueArray* start = anim::CreateValueArray(*bindings.valueConstant, m_Allocator);
    anim::ValueArray* stop = anim::CreateValueArray(*bindings.valueConstant, m_Allocator);
    anim::ValueArray* reference = anim::CreateValueArray(*bindings.valueConstant, m_Allocator);
    // When one of the arrays cannot be allocated, the values stay as sampled.
    if (start != nullptr && stop != nullptr && reference != nullptr)
    {
        anim::ValueArraysFromClipDeltas(constant, *m_Memory.clipBinding, &mask, *start, *stop, *reference);
        const float span = constant.m_StopTime - constant.m_StartTime;
        // The share runs from 0 at the start time to 1 at the stop time: for a clip from 0 to 2
        // sampled at 1.5 it is 0.75. The test of span keeps the division off zero, and the clamp
        // holds a time outside the range to its nearer end.
        if (constant.m_LoopBlend && span > 0.0f)
            anim::ValueArrayAddDifference(*start, *stop, mask, values, std::clamp((m_SampledTime - constant.m_StartTime) / span, 0.0f, 1.0f));
        if (additive)
            anim::ValueArraySubtract(*reference, mask, values);
    }
    // Reached after a failed allocation too, so the arrays that were created are still released.
    anim::DestroyValueArray(reference, m_Allocator);
    anim::DestroyValueArray(stop, m_Allocator);
    anim::DestroyValueArray(start, m_Allocator);
}

// Samples the clip at the current time, and at the previous one for root motion, then writes the
// root transform and, with generics, the float values. The other values and the human pose wait
// for EvaluateSecondPass, which reads the curves left in m_Memory.clipOutput.
void AnimationClipPlayable::EvaluateFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& output)
{
    output.m_MotionFlags |= m_HasRootCurves;
    const bool fillValues = b.hasRootCurves != 0 || input.evaluateGenerics != 0;
    if (m_Memory.clipConstant == nullptr || m_Memory.clipOutput == nullptr || m_Memory.clipMemory == nullptr || b.valueConstant == nullptr)
    {
        // With nothing to sample the motion is reset. The root transform is then marked as written
        // only if m_KeepValues is off, and takes the fallback values if there are any; with
        // m_KeepValues on, the mask stays clear.
        anim::ResetAnimationNodeMotion(output);
        if (fillValues)
        {
            anim::ValueArrayMaskClear(*output.m_ValueMask);
            anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, !m_KeepValues);
            if (!m_KeepValues && input.fallbackValues != nullptr)
            {
                anim::ValueArrayCopyTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *input.fallbackValues, *output.m_Values);
                if (input.evaluateGenerics != 0 && input.valueMask != nullptr)
                {
                    anim::ValueArrayMaskCopyFloats(*input.valueMask, *output.m_ValueMask);
                    anim::ValueArrayCopyFloatsMasked(*input.fallbackValues, *output.m_Values, *output.m_ValueMask);
                }
            }
        }
        // Raised without a sample as well, so the second pass does not repeat this branch.
        m_EvaluatedFirst = true;
        return;
    }

    const anim::ClipMuscleConstant& constant = *m_Memory.clipConstant;
    const anim::Clip& clip = *constant.m_Clip.Get();
    const ClipSample sample = MakeClipSample(input);
    const bool motion = b.HasHumanOrRootMotion() && output.m_MotionOutput != nullptr && m_Memory.motionRecord != nullptr;
    // The previous time gets an output of its own, because clipOutput must hold the current sample
    // for the second pass.
    anim::ClipOutput* previous = motion ? anim::CreateClipOutput(clip, m_Allocator) : nullptr;
    // Both samplings share clipMemory, so the previous time goes first and the memory is last used
    // for the current one.
    if (previous != nullptr)
        SampleClipAt(clip, MapClipTime(constant, sample.input, sample.input.previousTime), *m_Memory.clipMemory, *previous);
    SampleClipAt(clip, sample.clipTime, *m_Memory.clipMemory, *m_Memory.clipOutput);
    m_SampledTime = sample.clipTime;

    const anim::ValueArray* defaults =
        input.additive == 0 && !m_KeepValues && input.fallbackValues != nullptr ? input.fallbackValues : PassDefaultValues(b, input);
    const anim::SampledCurves curves = CurvesOf(clip, *m_Memory.clipOutput);
    if (fillValues && defaults != nullptr)
    {
        // Cleared first, so that marks left from an earlier use of the output do not pass for
        // values of this clip.
        anim::ValueArrayMaskClear(*output.m_ValueMask);
        anim::ValueArrayEntryFromCurves(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *defaults, curves, *m_Memory.clipBinding,
                                        *output.m_Values, *output.m_ValueMask, !m_KeepValues);
        if (input.evaluateGenerics != 0)
            anim::FloatValuesFromCurves(*defaults, curves, *m_Memory.clipBinding, 0, *output.m_Values, *output.m_ValueMask, !m_KeepValues,
                                        input.valueMask);
    }
    if (motion)
    {
        anim::MotionOutput& record = *output.m_MotionOutput;
        // If the output for the previous time could not be allocated, the current values stand for
        // both ends.
        anim::EvaluateClipRootMotion(constant, sample.input, previous != nullptr ? previous->values : m_Memory.clipOutput->values,
                                     m_Memory.clipOutput->values, record, b.isHuman != 0, nullptr);
        const bool linearVelocityBlending = input.avatarInput != nullptr && input.avatarInput->m_Flags[kAvatarInputLinearVelocityBlending] != 0;
        // Unless the avatar input asks for velocities to be blended, they become the movement of
        // this frame: 3 units a second over 0.02 seconds is 0.06.
        if (!linearVelocityBlending)
        {
            record.velocity = Morvane::math::float4{record.velocity.x * record.deltaTime, record.velocity.y * record.deltaTime,
                                                    record.velocity.z * record.deltaTime, record.velocity.w * record.deltaTime};
            record.angularVelocity =
                Morvane::math::float4{record.angularVelocity.x * record.deltaTime, record.angularVelocity.y * record.deltaTime,
                                      record.angularVelocity.z * record.deltaTime, record.angularVelocity.w * record.deltaTime};
        }
        const int32_t gravity = b.gravityWeightIndex;
        const bool hasAvatarHuman = b.avatarConstant != nullptr && !b.avatarConstant->m_Human.IsNull();
        // A gravity weight among the float values wins, provided its index lies within the mask
        // and its entry is marked; this reads what was filled in above. Otherwise a generic rig
        // without a human avatar gets 1, and the rest get 1 or 0 by m_LoopBlendPositionY.
        if (gravity >= 0 && input.evaluateGenerics != 0 && uint32_t(gravity) < output.m_ValueMask->m_FloatCount &&
            output.m_ValueMask->m_FloatValues.Get()[gravity] != 0)
            record.gravityWeight = output.m_Values->m_FloatValues.Get()[gravity];
        else if (b.isHuman == 0 && !hasAvatarHuman)
            record.gravityWeight = 1.0f;
        else
            record.gravityWeight = constant.m_LoopBlendPositionY ? 1.0f : 0.0f;
    }
    anim::DestroyClipOutput(previous, m_Allocator);
    // Comes after the gravity weight was read, which is therefore the uncorrected sample, and
    // after m_SampledTime was set, from which the loop share is taken.
    if (fillValues)
        CorrectWithClipDeltas(b, *output.m_ValueMask, *output.m_Values, input.additive != 0);
    // Keeps a copy of the clip's own motion, since the second pass copies it back into whichever
    // output it is given.
    if (motion)
        anim::CopyMotionOutput(*m_Memory.motionRecord, *output.m_MotionOutput, b.hasGenericRootMotion != 0, b.isHuman != 0, Morvane::human::FullBodyMask());
    MatchTarget(b, input, output);
    m_EvaluatedFirst = true;
}

// Works out where the target will be at the target time and stores it relative to the current
// motion transform. It samples into a clip memory and output of its own: using those of m_Memory
// would replace the curves the second pass still needs. A target index of -1 means there is no
// target. The clip must be bound, which the early exit of EvaluateFirstPass ensures.
void AnimationClipPlayable::MatchTarget(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& output)
{
    if (!b.HasHumanOrRootMotion() || input.avatarInput == nullptr || input.avatarInput->m_TargetIndex == -1 || output.m_MotionOutput == nullptr)
        return;
    const anim::ClipMuscleConstant& constant = *m_Memory.clipConstant;
    const anim::Clip& clip = *constant.m_Clip.Get();
    anim::ClipMemory* memory = anim::CreateClipMemory(clip, m_Allocator);
    anim::ClipOutput* values = anim::CreateClipOutput(clip, m_Allocator);
    void* storage = m_Allocator.Allocate(sizeof(anim::MotionOutput), 16);
    // If one of the three allocations fails, targetX is left as it is; whatever was obtained is
    // released below.
    if (memory != nullptr && values != nullptr && storage != nullptr)
    {
        ClipSample sample = MakeClipSample(input);
        // Both times are the target time, and the same values are passed for both ends, so the
        // result describes one moment and not a span.
        sample.input.time = sample.input.previousTime = input.avatarInput->m_TargetTime;
        sample.input.accumulateCycles = true;
        SampleClipAt(clip, MapClipTime(constant, sample.input, sample.input.time), *memory, *values);
        anim::MotionOutput* single = new (storage) anim::MotionOutput;
        anim::EvaluateClipRootMotion(constant, sample.input, values->values, values->values, *single, b.isHuman != 0, nullptr);
        Morvane::math::xform x = single->targetX;
        const int32_t target = input.avatarInput->m_TargetIndex;
        // On a human rig, target 1 is the pose's root and targets 2 to 5 are goals 0 to 3, so
        // target 3 reads m_GoalArray[1]. Any other index, a generic rig or a failed allocation
        // leaves the clip's targetX as the target.
        if (b.isHuman != 0 && target >= 1 && target <= 5)
        {
            void* poseStorage = m_Allocator.Allocate(sizeof(Morvane::human::HumanPose), 16);
            if (poseStorage != nullptr)
            {
                Morvane::human::HumanPose* pose = new (poseStorage) Morvane::human::HumanPose;
                anim::EvaluateClipHumanPose(constant, sample.input, values->values, *single, *pose);
                const Morvane::math::xform& part = target == 1 ? pose->m_RootX : pose->m_GoalArray[target - 2].m_X;
                x = Morvane::math::Mul(x, part);
                m_Allocator.Deallocate(poseStorage);
            }
        }
        // The target relative to the record's transform T1.
        const Morvane::math::xform& t1 = output.m_MotionOutput->motionX;
        namespace math = Morvane::math;
        Morvane::math::xform relative;
        const math::vec inverse = Float4Ops::QuatConj(math::Load(t1.q));
        // The offset is turned into the frame of t1: with t1 at (1, 0, 0) and unrotated, a target
        // at (3, 0, 0) gives (2, 0, 0). The scale of t1 does not enter here, only the relative
        // scale below.
        math::Store(relative.t, math::QuatRotate(inverse, Float4Ops::Sub(math::Load(x.t), math::Load(t1.t))));
        math::Store(relative.q, Float4Ops::QuatMul(inverse, math::Load(x.q)));
        relative.s = math::float3{RelativeScale(x.s.x, t1.s.x), RelativeScale(x.s.y, t1.s.y), RelativeScale(x.s.z, t1.s.z), 0.0f};
        output.m_MotionOutput->targetX = relative;
    }
    if (storage != nullptr)
        m_Allocator.Deallocate(storage);
    anim::DestroyClipOutput(values, m_Allocator);
    anim::DestroyClipMemory(memory, m_Allocator);
}

void AnimationClipPlayable::EvaluateSecondPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, AnimationPassOutput& pass)
{
    anim::AnimationNodeOutput& output = *pass.nodeOutput;
    // A caller may skip the first pass, in which case the samples are made here, into the same
    // output.
    if (!m_EvaluatedFirst)
        EvaluateFirstPass(b, input, output);
    const bool sampled = m_Memory.clipConstant != nullptr && m_Memory.clipOutput != nullptr && b.valueConstant != nullptr;
    if (!sampled)
    {
        if (m_KeepValues)
            anim::ValueArrayMaskClear(*output.m_ValueMask);
        else
        {
            // The order matters, as the fill would undo the two steps after it. The root transform
            // is taken out again so that the copy leaves it alone, and the floats follow the
            // pass's mask when there is one.
            anim::ValueArrayMaskFill(*output.m_ValueMask, true);
            anim::ValueArrayMaskSetTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask, false);
            if (input.valueMask != nullptr)
                anim::ValueArrayMaskCopyFloats(*input.valueMask, *output.m_ValueMask);
            if (input.fallbackValues != nullptr)
                anim::ValueArrayCopyMasked(*input.fallbackValues, *output.m_Values, *output.m_ValueMask);
        }
    }
    else
    {
        // The motion comes from the clip's own record, so the output ends up with it whatever it
        // held since the first pass.
        if (b.hasGenericRootMotion != 0 && m_Memory.motionRecord != nullptr && output.m_MotionOutput != nullptr)
            anim::CopyMotionOutput(*output.m_MotionOutput, *m_Memory.motionRecord, true, false, Morvane::human::FullBodyMask());
        // fromFallback already requires m_KeepValues to be off, so the flag passed below equals
        // !m_KeepValues on either branch. GetSecondPassCurves makes the same choice; a change here
        // has to be made there too.
        const bool fromFallback = !m_KeepValues && input.additive == 0 && input.fallbackValues != nullptr;
        const anim::ValueArray* defaults = fromFallback ? input.fallbackValues : b.defaultValues;
        if (defaults != nullptr)
        {
            const anim::Clip& clip = *m_Memory.clipConstant->m_Clip.Get();
            anim::ValueArrayFromCurves(*defaults, CurvesOf(clip, *m_Memory.clipOutput), *m_Memory.clipBinding, 0, *output.m_Values, *output.m_ValueMask,
                                       fromFallback ? true : !m_KeepValues, input.valueMask);
            // The values were just filled from the uncorrected curves, so the correction is needed
            // again, at the same m_SampledTime.
            CorrectWithClipDeltas(b, *output.m_ValueMask, *output.m_Values, input.additive != 0);
        }
    }
    if (b.isHuman != 0)
    {
        pass.flags[0] |= uint8_t(m_ClipFlag);
        if (sampled && output.m_HumanPose != nullptr)
        {
            output.m_HumanWritten |= m_HasHumanCurves;
            if (m_Memory.motionRecord != nullptr && output.m_MotionOutput != nullptr)
                anim::CopyMotionOutput(*output.m_MotionOutput, *m_Memory.motionRecord, false, true, Morvane::human::FullBodyMask());
            // Only the input is rebuilt; the curves are still those of the first pass. The
            // playable's time and speed must therefore stay the same between the two passes, or
            // the input and the curves would describe different moments.
            const ClipSample sample = MakeClipSample(input);
            anim::EvaluateClipHumanPose(*m_Memory.clipConstant, sample.input, m_Memory.clipOutput->values,
                                        output.m_MotionOutput != nullptr ? *output.m_MotionOutput : *m_Memory.motionRecord, *output.m_HumanPose);
            // The second pose is blended beside the first up to the retargeting, whose muscles it
            // gives: it starts as the clip's pose too.
            if (output.m_HumanPoseOverride != nullptr)
                Morvane::human::HumanPoseCopy(*output.m_HumanPoseOverride, *output.m_HumanPose, false);
        }
        else
        {
            // Without a sample or a pose to fill, the motion and the human part are reset and
            // marked as unwritten, so nothing from an earlier evaluation shows through.
            anim::ResetAnimationNodeMotion(output);
            anim::ResetAnimationNodeHuman(output);
            output.m_HumanWritten = 0;
        }
    }
    // The samples count as used up, so a second pass that follows without a first one samples
    // anew.
    m_EvaluatedFirst = false;
}

// Hands out the sampled curves with their defaults and weight, so that the caller can mix them
// without a second pass filling a value array first. On false, curves is left untouched and the
// caller needs EvaluateSecondPass.
bool AnimationClipPlayable::GetSecondPassCurves(const AnimatorBindingRecord& b, const AnimationPassInput& input, float weight,
                                                anim::MixedCurves& curves) const
{
    const bool sampled = m_Memory.clipConstant != nullptr && m_Memory.clipOutput != nullptr && b.valueConstant != nullptr;
    // These are the cases where the second pass does more than fill values from curves: it has to
    // sample first, copy motion, build a human pose, or correct the values for an additive or
    // loop-blended clip.
    if (!m_EvaluatedFirst || !sampled || b.isHuman != 0 || b.hasGenericRootMotion != 0 || input.additive != 0 || m_Memory.clipConstant->m_LoopBlend)
        return false;
    // The defaults and their flag of EvaluateSecondPass, whose pass is not additive here.
    const bool fromFallback = !m_KeepValues && input.fallbackValues != nullptr;
    const anim::ValueArray* defaults = fromFallback ? input.fallbackValues : b.defaultValues;
    if (defaults == nullptr)
        return false;
    curves.defaults = defaults;
    curves.curves = CurvesOf(*m_Memory.clipConstant->m_Clip.Get(), *m_Memory.clipOutput);
    curves.bindings = m_Memory.clipBinding;
    curves.weight = weight;
    curves.defaultFlag = fromFallback ? true : !m_KeepValues;
    return true;
}

// ---- Events ----

void AnimationClipPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    // At most one record is added for this clip. A clip that is unbound or has no events adds none
    // and leaves m_PreviousEventWeight as it was.
    if (m_Clip != nullptr && m_Memory.clipConstant != nullptr && !m_Clip->GetEvents().empty())
    {
        // Going from weight 0 to 0.4 is a start, and from 0.4 to 0 a stop. The stopping frame
        // still gives a record, of weight 0, so the last stretch of time is not lost; a weight
        // that stays at 0 gives none.
        const bool starting = weight > 0.0f && m_PreviousEventWeight == 0.0f;
        const bool stopping = weight == 0.0f && m_PreviousEventWeight > 0.0f;
        m_PreviousEventWeight = weight;
        if (weight > 0.0f || starting || stopping)
        {
            const anim::ClipMuscleConstant& constant = *m_Memory.clipConstant;
            const float length = GetClipLength();
            AnimationClipEventRecord record;
            record.clip = m_Clip;
            record.stateInfo = m_StateInfo;
            record.instanceID = int32_t(m_Clip->GetInstanceID());
            record.weight = weight;
            record.speed = (m_TransitionInfo != nullptr ? m_StateInfo.speedModifier : 1.0f) * m_TimeFactor;
            record.loops = 1;
            // A state's leaf has its previous and current normalized time in m_NormalizedTimes. A
            // negative first entry means that nobody drives it: the current time is then the
            // playable's own, and the previous one comes from the clip time sampled last.
            const bool driven = !(m_NormalizedTimes[0] < 0.0f);
            const float current = driven ? m_NormalizedTimes[1] : (length > 0.0f ? float(GetTime()) / length : 0.0f);
            const float previous = driven ? m_NormalizedTimes[0] : (length > 0.0f ? m_SampledTime / length : 0.0f);
            const bool negative = GetTime() < 0.0;
            const float cycleOffset = constant.m_CycleOffset + m_CycleOffset;
            float normalized = 0, currentCycles = 0, previousCycles = 0;
            float time = anim::ComputeClipTime(constant.m_LoopTime, normalized, currentCycles, negative, current, constant.m_StartTime, constant.m_StopTime,
                                               cycleOffset, m_TimeFactor);
            float previousTime = anim::ComputeClipTime(constant.m_LoopTime, normalized, previousCycles, negative, previous, constant.m_StartTime,
                                                       constant.m_StopTime, cycleOffset, m_TimeFactor);
            // ComputeClipTime wraps the times of a looping clip, so cycles passed are added back
            // to keep the span in one direction. For a length of 2, going from 1.8 in cycle 0 to
            // 0.3 in cycle 1 ends at 2.3; backwards, from 0.3 in cycle 1 to 1.8 in cycle 0 ends at
            // -0.2.
            if (currentCycles > previousCycles && record.speed > 0.0f)
                time += length * (currentCycles - previousCycles);
            else if (currentCycles < previousCycles && record.speed < 0.0f)
                time -= length * (previousCycles - currentCycles);
            // Widens the span slightly against the direction of play, so an event exactly at the
            // starting time lies inside it: playing forwards from 0, the span begins just below 0.
            if (starting)
                previousTime -= record.speed < 0.0f ? -kClipEventEpsilon : kClipEventEpsilon;
            // A looping clip that leaves through a transition must not fire events beyond the
            // transition's end, even if this frame's time has run past it. The end is worked out
            // in clip time from the transition's start.
            if (stopping && constant.m_LoopTime && m_TransitionInfo != nullptr)
            {
                float endCycles = 0;
                float end = anim::ComputeClipTime(true, normalized, endCycles, negative, m_TransitionInfo->m_TransitionStartTime, constant.m_StartTime,
                                                  constant.m_StopTime, cycleOffset, m_TimeFactor);
                // A time of 0 after at least one full cycle is also the end of the cycle before.
                // It is taken as that end: for a length of 2 the transition starts at 2, not at 0.
                if (endCycles > 0.0f && end == 0.0f)
                    end += length;
                // A fixed duration is in seconds, any other a share of the clip. For a length of 2
                // and a start at 1.0, a duration of 0.25 ends at 1.25 when fixed and at 1.5
                // otherwise.
                end += m_TransitionInfo->m_FixedTransition ? m_TransitionInfo->m_TransitionDuration : length * m_TransitionInfo->m_TransitionDuration;
                // Rounding in the sums above can miss the stop time by a hair, and the exact fmod
                // test below would then fail.
                if (std::fabs(end - constant.m_StopTime) <= kClipEventEpsilon)
                    end = constant.m_StopTime;
                if (time >= end)
                {
                    time = end;
                    // True when the end falls on a whole number of clip lengths: an end of 4 with
                    // a length of 2 gives a remainder of 0, an end of 3 gives 0.5.
                    if (length > 0.0f && std::fmod(end / length, 1.0f) == 0.0f)
                        record.loops = 0;
                    // Keeps the span from running backwards once its end has been pulled in.
                    if (previousTime > end)
                        previousTime = end;
                }
            }
            record.time = time;
            record.previousTime = previousTime;
            events.push_back(record);
        }
    }
    AnimationPlayable::CollectAnimationEvents(events, weight);
}
