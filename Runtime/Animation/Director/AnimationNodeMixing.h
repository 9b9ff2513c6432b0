#pragma once
// How node outputs combine, shared by the mixers and the Animator: a layer laid over what is below
// it (first pass: root motion, root values and floats; second pass: all values and the human
// poses), and the weighted accumulation of several outputs with its completion. Pure functions
// over records the caller owns; any thread, one destination per call, no allocation.
#include "Runtime/Animation/Morvane/Human.h"

struct AnimationPassInput;
struct AnimatorBindingRecord;
namespace Morvane::animation
{
struct AnimationNodeOutput;
struct ValueArray;
struct ValueArrayWeight;
}

// The defaults a pass fills in: the input's override, else the binding record's.
const Morvane::animation::ValueArray* PassDefaultValues(const AnimatorBindingRecord& bindings, const AnimationPassInput& input);

void BlendNodeOutputFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, const Morvane::animation::AnimationNodeOutput& source,
                              Morvane::animation::AnimationNodeOutput& destination, float weight, bool rootFlag, bool blendRootMotion);
void BlendNodeOutputSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, const Morvane::animation::AnimationNodeOutput& source,
                               Morvane::animation::AnimationNodeOutput& destination, float weight);
// The body mask of a human blend: the input's, with the hand bits kept only for hands the human has.
Morvane::human::HumanPoseMask HumanBlendMask(const AnimatorBindingRecord& bindings, const AnimationPassInput& input);

// First-pass accumulation of one weighted source, then the completion after all sources.
void AccumulateNodeOutputFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input,
                                   const Morvane::animation::AnimationNodeOutput& source, Morvane::animation::AnimationNodeOutput& destination,
                                   Morvane::animation::ValueArrayWeight& weights, float weight);
void FinishNodeOutputFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& destination,
                               const Morvane::animation::ValueArrayWeight& weights, float weightSum);
