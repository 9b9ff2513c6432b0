#pragma once
// A leaf of an animation graph that plays one clip: its clock gives the time, binding allocates
// what sampling the clip's runtime constant needs, the two passes sample the clip into the node
// output, and the event collection reports the clip's events with the weight it contributes. The
// blend-tree playable drives most clip playables: their clip, times, state and flags. Everything
// but the two passes runs on the main thread.
#include <cstdint>
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationClip;
namespace Morvane::animation
{
struct AnimationSetClip;
struct ClipMemory;
struct ClipMuscleConstant;
struct ClipOutput;
struct MotionOutput;
struct StateMachineMemory;
struct MixedCurves;
struct ValueArray;
struct ValueArrayMask;
}

class AnimationClipPlayable final : public AnimationPlayable
{
public:
    // The runtime records of a bound clip playable, from the playable's allocator.
    class Memory
    {
    public:
        virtual ~Memory() = default;

        const Morvane::animation::ClipMuscleConstant* clipConstant = nullptr;
        const Morvane::animation::AnimationSetClip* clipBinding = nullptr;
        Morvane::animation::ClipMemory* clipMemory = nullptr;
        Morvane::animation::ClipOutput* clipOutput = nullptr;
        Morvane::animation::MotionOutput* motionRecord = nullptr;
        Morvane::animation::MotionOutput* motionDelta = nullptr;
    };

    static constexpr uint32_t kCreationTag = 3;
    static constexpr uint16_t kExactClass = kAnimationExactClassClip;

    AnimationClipPlayable();
    // A new clip playable of the graph; a playable that cannot run in a job takes the graph's job
    // evaluation away.
    static AnimationClipPlayable* Create(PlayableGraph* graph);

    void AdvanceTime(double delta) override;
    void SetTime(double time) override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;

    void Bind(const AnimatorBindingRecord& bindings) override;
    void Unbind() override;
    void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output) override;
    void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output) override;
    // The curves the second pass turns into values, as one source of a mixer's mix at the weight,
    // when values are all the pass makes: false when the first pass has not run, the clip is not
    // sampled or has no defaults to fill from, the rig is human or has generic root motion, or the
    // values take the clip's deltas (an additive pass, a loop-blended clip). A mixer that adds the
    // curves into its mix itself ends the pass with EndSecondPass instead of running it.
    bool GetSecondPassCurves(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, float weight,
                             Morvane::animation::MixedCurves& curves) const;
    void EndSecondPass() { m_EvaluatedFirst = false; }
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    Object* GetAnimationAsset() const override;
    void SetPreviousEventWeight(float weight) override { m_PreviousEventWeight = weight; }

    // Marks the playable for rebinding when the clip changes.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    // The clip's length in seconds; 0 for none, and for a length that is not positive and finite.
    float GetClipLength() const;

    const Memory& GetMemory() const { return m_Memory; }
    float GetSampledTime() const { return m_SampledTime; }
    float GetPreviousTime() const { return m_PreviousTime; }
    void SetPreviousTime(float time) { m_PreviousTime = time; }
    float GetPreviousEventWeight() const { return m_PreviousEventWeight; }
    float GetTimeFactor() const { return m_TimeFactor; }
    void SetTimeFactor(float factor) { m_TimeFactor = factor; }
    bool GetMirror() const { return m_Mirror; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    bool GetKeepValues() const { return m_KeepValues; }
    void SetKeepValues(bool keep) { m_KeepValues = keep; }
    // Previous and current normalized time while a parameter drives the time; a previous time of
    // -1 means not driven.
    float* GetNormalizedTimes() { return m_NormalizedTimes; }
    const Morvane::animation::StateMachineMemory* GetTransitionInfo() const { return m_TransitionInfo; }
    void SetTransitionInfo(const Morvane::animation::StateMachineMemory* memory) { m_TransitionInfo = memory; }
    AnimatorStateInfo& GetStateInfo() { return m_StateInfo; }
    bool GetClipFlag() const { return m_ClipFlag; }
    void SetClipFlag(bool flag) { m_ClipFlag = flag; }
    bool HasHumanCurves() const { return m_HasHumanCurves != 0; }
    bool HasRootCurves() const { return m_HasRootCurves != 0; }

private:
    struct ClipSample;
    ClipSample MakeClipSample(const AnimationPassInput& input) const;
    void CorrectWithClipDeltas(const AnimatorBindingRecord& bindings, const Morvane::animation::ValueArrayMask& mask,
                               Morvane::animation::ValueArray& values, bool additive);
    void MatchTarget(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output);

    Memory m_Memory;
    float m_SampledTime = 0;
    bool m_EvaluatedFirst = false;
    float m_PreviousTime = 0;
    float m_PreviousEventWeight = 0;
    float m_TimeFactor = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    bool m_KeepValues = true;
    float m_NormalizedTimes[2] = {-1.0f, -1.0f};
    const Morvane::animation::StateMachineMemory* m_TransitionInfo = nullptr;
    AnimatorStateInfo m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    bool m_ClipFlag = true;
    uint8_t m_HasHumanCurves = 0;
    uint8_t m_HasRootCurves = 0;
};
