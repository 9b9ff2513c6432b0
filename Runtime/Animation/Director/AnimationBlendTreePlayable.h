#pragma once
// One state of a state machine, as a mixer over a fixed number of clip playables (one per leaf of
// the largest blend tree of the state machine) followed by one pose playable. The state-machine
// runtime hands it the state's tree and clips, the leaf weights of each tree evaluation and the
// state's times, which it passes on to its clip playables. Leaves beyond the clip inputs and clip
// indices outside the animation set are left out. Main thread but for the passes.
#include <cstdint>
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

namespace Morvane::animation
{
struct AnimationSet;
struct BlendTreeConstant;
struct BlendTreeInput;
struct BlendTreeOutput;
struct BlendTreeWorkspace;
struct ClipMuscleConstant;
struct StateConstant;
struct StateMachineMemory;
}

class AnimationBlendTreePlayable final : public AnimationMixerPlayable
{
public:
    static constexpr uint32_t kClipInputCreationTag = 7;
    static constexpr uint16_t kExactClass = kAnimationExactClassBlendTree;

    AnimationBlendTreePlayable() { SetExactClass(kExactClass); }

    // n clip playables of the graph at inputs 0 .. n-1, each of weight 0; the pose comes after.
    void CreateClipInputs(PlayableGraph* graph, int count);
    void AssignBlendTree(const Morvane::animation::BlendTreeConstant* tree, const Morvane::animation::StateConstant* state,
                         const Morvane::animation::AnimationSet* set);
    void ApplyBlendTree(const Morvane::animation::BlendTreeConstant& tree, const Morvane::animation::StateConstant& state,
                        const Morvane::animation::BlendTreeInput& treeInput, Morvane::animation::BlendTreeOutput& treeOutput,
                        Morvane::animation::BlendTreeWorkspace& workspace, const Morvane::animation::ClipMuscleConstant* const* clips, uint32_t clipCount,
                        bool mirror, float cycle);
    // Hands the state's times to every weighted clip input; true when some input other than the
    // pose has weight.
    bool SetLeafTimes(float& duration, float& speedModifier, bool driven, float clipTime, float stateTime, float previousTime);
    void SetPoseWeight(bool usePose);

    void SetStateMemory(const Morvane::animation::StateMachineMemory* memory) { m_StateMemory = memory; }
    uint32_t GetClipCount() const { return m_ClipCount; }
    bool GetStateKeepValues() const { return m_StateKeepValues != 0; }
    float GetStateSpeed() const { return m_StateSpeed; }

private:
    uint8_t m_StateClipFlag = 0;
    uint8_t m_StateKeepValues = 0;
    float m_StateSpeed = 1.0f;
    uint32_t m_ClipCount = 0;
    const Morvane::animation::StateMachineMemory* m_StateMemory = nullptr;
};
