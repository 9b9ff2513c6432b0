#pragma once
// An animation playable that mixes the node outputs of its inputs by their input weights: inputs
// of no weight, without an animation playable or still delayed are left out, one input of weight
// exactly 1 is passed straight through, and a sum of weights below 1 is completed with the
// defaults. The passes run on the evaluating thread; the temporaries they need come from the
// playable's allocator.
#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(0) {}

    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;
    void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output) override;
    void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output) override;
};
