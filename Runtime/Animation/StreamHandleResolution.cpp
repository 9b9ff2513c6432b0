/*
 * Resolves an animation-stream handle to an index among the Animator's bindings, along one of two
 * routes. Transform handles go through the avatar skeleton, from path to node and from node to its
 * position, rotation or scale index. Other handles search one binding list, chosen by the value
 * type they were bound with. The binding index is cleared before either route starts, so a route
 * that finds nothing leaves -1; the handle is the sole output.
 */
#include "Runtime/Animation/StreamHandleResolution.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/GenericBindingSet.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Compares path and attribute alone, so the first of several matching entries wins. A null list or
// a count of 0 gives -1.
int32_t FindStreamBinding(const GenericBinding* bindings, uint32_t count, const GenericBinding& target)
{
    for (uint32_t i = 0; bindings != nullptr && i < count; ++i)
    {
        if (bindings[i].path == target.path && bindings[i].attribute == target.attribute)
            return int32_t(i);
    }
    return -1;
}

void ResolveTransformHandle(StreamPropertyHandle& handle, const StreamHandleBindings& bindings)
{
    if (bindings.skeleton == nullptr)
    {
        WarningString(("Could not resolve '" + handle.path +
                       "' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.")
                          .c_str());
        return;
    }
    const int32_t node = Morvane::skeleton::SkeletonFindNode(*bindings.skeleton, handle.binding.path);
    // Stored before the checks below, so a handle can hold a node index while its binding index
    // stays -1.
    handle.resolvedSkeletonIndex = node;
    // A node without value indices (the table is shorter than the skeleton) counts as absent.
    if (node < 0 || bindings.nodeValues == nullptr || uint32_t(node) >= bindings.nodeCount)
    {
        WarningString(("Could not resolve '" + handle.path + "' because it is not a child Transform in the Animator hierarchy.").c_str());
        return;
    }
    const GenericBindingNodeValues& values = bindings.nodeValues[node];
    switch (handle.binding.attribute)
    {
        case kBindTransformPosition:
            handle.resolvedBindingIndex = values.position;
            break;
        // Quaternion and Euler handles share the node's single rotation index.
        case kBindTransformRotation:
        case kBindTransformEuler:
            handle.resolvedBindingIndex = values.rotation;
            break;
        case kBindTransformScale:
            handle.resolvedBindingIndex = values.scale;
            break;
        default:
            WarningString(("Could not resolve '" + handle.path + "' for property " + handle.property).c_str());
            break;
    }
}
} // namespace

void ResolveStreamHandle(StreamPropertyHandle& handle, const StreamHandleBindings& bindings)
{
    handle.resolvedBindingIndex = -1;
    if (IsTransformBinding(handle.binding))
    {
        ResolveTransformHandle(handle, bindings);
        return;
    }
    switch (handle.bindingType)
    {
        // Bools, active flags and plain ints are looked up among the floats; only the discrete int
        // kind uses the integer list.
        case kBindFloat:
        case kBindBool:
        case kBindGameObjectActive:
        case kBindInt:
            handle.resolvedBindingIndex = FindStreamBinding(bindings.floatBindings, bindings.floatBindingCount, handle.binding);
            break;
        case kBindDiscreteInt:
            handle.resolvedBindingIndex = FindStreamBinding(bindings.intBindings, bindings.intBindingCount, handle.binding);
            break;
        case kBindObjectReference:
            handle.resolvedBindingIndex = FindStreamBinding(bindings.objectBindings, bindings.objectBindingCount, handle.binding);
            break;
        default:
            // Type 8 (sprites) and anything outside 5 to 11 stay unresolved.
            break;
    }
}
