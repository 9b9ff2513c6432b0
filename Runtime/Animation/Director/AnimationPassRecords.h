#pragma once
// The records one animation pass hands down a tree of animation playables. The caller fills the
// pass input; a mixer copies it and adjusts the copy for its inputs, so a playable never changes
// the input it was given. The pass output is the node output a second pass writes with the two
// flag bytes it reports upward. Both live on the evaluating thread's stack.
#include <cstdint>
#include "Runtime/Animation/Morvane/Human.h"

namespace Morvane::animation
{
struct AnimationNodeOutput;
struct AvatarInput;
struct ValueArray;
struct ValueArrayMask;
}

struct AnimationPassInput
{
    // Whether generic (float) values are evaluated.
    uint8_t evaluateGenerics = 0;
    const Morvane::animation::ValueArrayMask* valueMask = nullptr;
    const Morvane::animation::AvatarInput* avatarInput = nullptr;
    uint8_t additive = 0;
    Morvane::human::HumanPoseMask bodyMask = Morvane::human::FullBodyMask();
    // Replaces the binding record's default values when set.
    const Morvane::animation::ValueArray* defaultValues = nullptr;
    // What a clip playable without a clip copies; null when absent.
    const Morvane::animation::ValueArray* fallbackValues = nullptr;
};

struct AnimationPassOutput
{
    Morvane::animation::AnimationNodeOutput* nodeOutput = nullptr;
    uint8_t flags[2] = {0, 0};
};
