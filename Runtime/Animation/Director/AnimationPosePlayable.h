#pragma once
// An animation playable that plays back one captured node output: the blend of an interrupted
// transition (a state-machine mixer's pose input) or the last pose of a state whose motions all
// weigh nothing (a blend tree's pose input). A capture asked for is taken from the layer's node
// output at the next binding propagation, never during an evaluation. The captured output lives
// while the playable is bound. Main thread but for the passes.
#include <cstdint>
#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(0) {}

    void Bind(const AnimatorBindingRecord& bindings) override;
    void Unbind() override;
    void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output) override;
    void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output) override;
    void PropagateBinding(const AnimatorBindingRecord& bindings, Morvane::animation::AnimationNodeOutput* context) override;

    void RequestCapture() { m_CapturePending = 1; }
    bool IsCapturePending() const { return m_CapturePending != 0; }
    bool GetReportedFlag() const { return m_ReportedFlag != 0; }
    void SetReportedFlag(bool flag) { m_ReportedFlag = flag ? 1 : 0; }
    const Morvane::animation::AnimationNodeOutput* GetPoseOutput() const { return m_PoseOutput; }

private:
    Morvane::animation::AnimationNodeOutput* m_PoseOutput = nullptr;
    uint8_t m_CapturePending = 0;
    uint8_t m_ReportedFlag = 0;
};
