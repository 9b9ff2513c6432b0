#pragma once
// Where the values of an animation set go in one scene: per transform binding the transform and
// the kind of value (position, rotation, scale or Euler rotation), per float, integer and
// object-reference binding the property the resolver found, the value array that carries the
// values with the scene's defaults, per avatar node the value indices of its position, rotation
// and scale, and which values belong to the animated root. Trailing constant transform bindings
// whose values the scene already holds are trimmed away. Made in one exact block (the values record
// apart) from the caller's allocator and freed through DestroyGenericBindings; a target that is
// destroyed is nulled in the set. Main thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Interfaces/AnimationBinding.h"

struct AnimationSetBindings;
struct AvatarBinding;
class RuntimeBaseAllocator;
class Transform;
struct TransformHierarchy;
namespace Morvane::animation
{
struct AnimationSet;
struct AvatarConstant;
struct ValueArray;
struct ValueArrayConstant;
}

// Value indices of one avatar node, -1 where the node's value is not animated.
struct GenericBindingNodeValues
{
    int32_t position;
    int32_t rotation;
    int32_t scale;
};

struct GenericBindingValues
{
    // The set's value layout without the trimmed bindings, and the scene's values in it.
    Morvane::animation::ValueArrayConstant* constant;
    Morvane::animation::ValueArray* defaults;
    uint32_t nodeCount;
    GenericBindingNodeValues* nodes;
    const Morvane::animation::AnimationSet* set;
};

// A stretch of consecutive transform bindings that take values of one kind (kBindTransformPosition,
// kBindTransformScale, kBindTransformRotation for quaternion and Euler bindings alike, kUnbound for
// a kind without values), and the value index of its first binding.
struct GenericBindingRun
{
    uint32_t kind;
    uint32_t first;
    uint32_t count;
    int32_t firstValue;
};

struct GenericBindingSet
{
    // Hierarchy variant: targetType the binding kind (1 to 4), targetObject the transform or null.
    uint32_t transformBindingCount;
    BoundCurve* transformBindings;
    uint32_t floatBindingCount;
    BoundCurve* floatBindings;
    uint32_t intBindingCount;
    BoundCurve* intBindings;
    uint32_t objectBindingCount;
    BoundCurve* objectBindings;
    GenericBindingValues* values;
    // Trimming was on and removed every constant transform binding.
    bool allConstantsMatch;
    int32_t rootPositionIndex;
    int32_t rootRotationIndex;
    int32_t rootScaleIndex;
    // Optimised variant: per exposed transform, whether some scale animation reaches it.
    uint32_t exposedCount;
    uint8_t* scaleAnimated;
    // Hierarchy variant: where the transform bindings' targets are stored, as found under the
    // transform storage version `targetsVersion` (0: not yet) for a write that leaves
    // `targetsSkip` alone: when every target lies in one tree, `targetsTree` is that tree and
    // `targetNodes` holds each binding's node (~0u for an unbound or skipped one);
    // otherwise `targetsTree` is null and the write finds each target's place itself. A write
    // with another version or transform to skip finds them again; it is the set's one user at a
    // time (the main thread, or the job writing the Animator's tree).
    mutable uint64_t targetsVersion;
    mutable const Transform* targetsSkip;
    mutable TransformHierarchy* targetsTree;
    uint32_t* targetNodes;
    // Hierarchy variant: the transform bindings cut into runs of one value kind, in order.
    uint32_t transformRunCount;
    GenericBindingRun* transformRuns;
};

GenericBindingSet* CreateGenericBindings(const AnimationSetBindings& set, Transform& root, const Morvane::animation::AvatarConstant* avatar,
                                         bool trimConstants, RuntimeBaseAllocator& allocator);
GenericBindingSet* CreateGenericBindingsOptimized(const AnimationSetBindings& set, Transform& root, const Morvane::animation::AvatarConstant& avatar,
                                                  const AvatarBinding& exposed, bool trimConstants, RuntimeBaseAllocator& allocator);
// Null is ignored.
void DestroyGenericBindings(GenericBindingSet* set, RuntimeBaseAllocator& allocator);

// The kept transform bindings' values, but for skip's (null: none), marking what changed for the
// interested systems plus extraSystems.
void WriteTransformBindings(const GenericBindingSet& set, const Morvane::animation::ValueArray& values, const Transform* skip, uint64_t extraSystems);
// True when every bound target of the transform bindings but skip lies in tree, or none is bound.
// The targets' places are found as a write with the same skip finds them, which then takes them
// as found. Main thread, or the job that writes the set.
bool TransformTargetsLieIn(const GenericBindingSet& set, const Transform* skip, const TransformHierarchy* tree);
// The root's position and rotation unless skipped, its scale always; with addPhysicsSystems the
// change systems of change type 64 are marked too. Queues the root's tree for change dispatch.
void WriteRootTransformBindings(const GenericBindingSet& set, const Morvane::animation::ValueArray& values, Transform& root,
                                bool skipPositionAndRotation, bool addPhysicsSystems);
// The root's scale value, then the root-motion position and rotation.
void WriteRootMotionTransform(const GenericBindingSet& set, const Morvane::animation::ValueArray& values, const Morvane::math::xform& rootMotion,
                              Transform& transform, uint64_t extraSystems);
// Resolved properties from the value array; each run of changed properties of one target ends with
// the target told that animation wrote it.
void WriteFloatBindings(const GenericBindingSet& set, const Morvane::animation::ValueArray& values);
void WriteIntBindings(const GenericBindingSet& set, const Morvane::animation::ValueArray& values);
void WriteObjectBindings(const GenericBindingSet& set, const Morvane::animation::ValueArray& values);
// With root motion applied only a root scale counts.
bool HasRootTransformBinding(const GenericBindingSet& set, bool applyRootMotion);
