#pragma once
// An animation playable that mixes the node outputs of its inputs by their input weights: inputs
// of no weight, without an animation playable or still delayed are left out, one input of weight
// exactly 1 is passed straight through, and a sum of weights below 1 is completed with the
// defaults. The passes run on the evaluating thread; the scratch records of a general mix come from
// the playable's allocator and are kept from one evaluation to the next while the binding record
// stays the same.
#include "Runtime/Animation/Director/AnimationPlayable.h"

namespace Morvane::animation
{
struct ValueArrayConstant;
struct ValueArrayWeight;
}

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(0) {}

    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;
    void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output) override;
    void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output) override;
    void Unbind() override;
    ~AnimationMixerPlayable() override;

private:
    // The weights and the share output of one mix, made for the record when it changed; false
    // when the allocator has no room.
    bool PrepareScratch(const AnimatorBindingRecord& bindings);
    void ReleaseScratch();

    Morvane::animation::ValueArrayWeight* m_ScratchWeights = nullptr;
    Morvane::animation::AnimationNodeOutput* m_ScratchOutput = nullptr;
    const Morvane::animation::ValueArrayConstant* m_ScratchConstant = nullptr;
    uint32_t m_ScratchVersion = 0;
};
