#pragma once
// Where the values that animation-stream handles name live in an Animator's bindings. A transform
// handle names a transform below the Animator (by path) and its position, rotation or scale; a
// property handle names any other animated property by its generic binding. Every rebuild of the
// Animator's bindings resets each handle and resolves it again; a handle that cannot be resolved
// keeps index -1 and says why once, as a warning. Main thread.
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/CoreString.h"

struct GenericBindingNodeValues;
namespace Morvane::skeleton
{
struct Skeleton;
}

// One stream property handle: its target, the texts for messages, the value type it was bound
// with and where it resolved to.
struct StreamPropertyHandle
{
    // For transform handles the attribute is the kind: 1 position, 2 and 4 rotation, 3 scale.
    GenericBinding binding;
    core::string path;
    core::string property;
    int32_t bindingType = kUnbound;
    int32_t resolvedBindingIndex = -1;
    int32_t resolvedSkeletonIndex = -1;
};

// What the handles resolve against: the avatar skeleton (null without a valid avatar) with the
// value indices of every node, and the float, integer and object-reference bindings.
struct StreamHandleBindings
{
    const Morvane::skeleton::Skeleton* skeleton = nullptr;
    const GenericBindingNodeValues* nodeValues = nullptr;
    uint32_t nodeCount = 0;
    const GenericBinding* floatBindings = nullptr;
    uint32_t floatBindingCount = 0;
    const GenericBinding* intBindings = nullptr;
    uint32_t intBindingCount = 0;
    const GenericBinding* objectBindings = nullptr;
    uint32_t objectBindingCount = 0;
};

void ResolveStreamHandle(StreamPropertyHandle& handle, const StreamHandleBindings& bindings);
