#pragma once
#include <cstdint>

struct RTTI;
struct BoundCurve;
struct JobFence;
class IAnimationBinding;
class Object;

// The animation module's interface as the core reaches it through GetIAnimation. Installed by
// the module and null while no animation module is built in. Main thread only.
class IAnimation
{
public:
    virtual ~IAnimation() {}
    // Records the type for the binding kind and keeps the binding in the kind's entry of the
    // module's table; the binding stays owned by the caller.
    virtual void RegisterBinding(const RTTI& type, int32_t bindingKind, IAnimationBinding* binding) = 0;
    // Maps count bone name hashes to indices of the animator's skeleton; false when any is missing
    // (the indices are then undefined). A module without skeletons maps none.
    virtual bool MapBoneNameHashes(Object& animator, const uint32_t* hashes, int count, int32_t* outIndices)
    {
        (void)animator, (void)hashes, (void)count, (void)outIndices;
        return false;
    }
    // The fence of the animator's own jobs of this frame, which its skin-matrix jobs wait for; a
    // module without jobs leaves it as it is.
    virtual void GetAnimatorJobFence(Object& animator, JobFence& outFence) { (void)animator, (void)outFence; }
};

// A named float property of an engine class, read and written on a target through its functions.
struct AnimatedFloatProperty
{
    const char* name;
    float (*get)(Object& target, const BoundCurve& bound);
    void (*set)(Object& target, const BoundCurve& bound, float value);
};

// Makes the animation binding of a class's named float properties, in their order (at most 16: the
// binding refuses those past it), and frees it. Classes below the animation module reach its
// binding through these, which the module installs before main when it is linked (null until
// then). Main thread only.
struct AnimatedPropertyBindingFactory
{
    IAnimationBinding* (*make)(const AnimatedFloatProperty* properties, int count) = nullptr;
    void (*free)(IAnimationBinding* binding) = nullptr;
};
AnimatedPropertyBindingFactory& GetAnimatedPropertyBindingFactory();
