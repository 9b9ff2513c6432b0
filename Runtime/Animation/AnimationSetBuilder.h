#pragma once
// One value layout for a list of clips: every distinct property the clips animate gets one slot
// of its kind, properties that every clip holds at one constant value sort last (and keep their
// value), and each clip gets tables from its sampled curve floats to the slots. Built on the
// thread that needs it from clips that have their runtime constants, into the given allocator,
// read-only afterwards.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
class RuntimeBaseAllocator;
namespace Morvane::animation
{
struct AnimationSet;
}

struct TransformBindingKey
{
    uint32_t path;
    uint32_t attribute;
};

struct AnimationSetBindings
{
    uint32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t enumBindingCount = 0;
    GenericBinding* enumBindings = nullptr;
    uint32_t referenceBindingCount = 0;
    GenericBinding* referenceBindings = nullptr;
    // One past the last transform binding (in the list below) that some clip animates.
    uint32_t varyingTransformCount = 0;
    uint32_t transformBindingCount = 0;
    TransformBindingKey* transformBindings = nullptr;
    // The values of the transform bindings every clip holds constant, in their order.
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    Morvane::animation::AnimationSet* set = nullptr;
};

// Entries may be null; clips without a runtime constant keep null tables. A clip of more sampled
// floats than the 16-bit tables can address keeps null tables too, with an error naming it.
AnimationSetBindings* BuildAnimationSet(const dynamic_array<AnimationClip*>& clips, RuntimeBaseAllocator& allocator);
AnimationSetBindings* BuildAnimationSetFromClipReferences(const dynamic_array<PPtr<AnimationClip>>& clips, RuntimeBaseAllocator& allocator);
void ReleaseAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& allocator);

bool IsTransformBinding(const GenericBinding& binding);
// 4 for a transform rotation, 3 for a position, scale or Euler, 1 otherwise.
uint32_t BindingValueCount(const GenericBinding& binding);
