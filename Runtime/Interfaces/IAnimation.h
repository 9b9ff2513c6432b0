#pragma once
#include <cstdint>

struct RTTI;
class IAnimationBinding;

// The animation module's interface as the core reaches it through GetIAnimation. Installed by
// the module and null while no animation module is built in. Main thread only.
class IAnimation
{
public:
    virtual ~IAnimation() {}
    // Records the type for the binding kind and keeps the binding in the kind's entry of the
    // module's table; the binding stays owned by the caller.
    virtual void RegisterBinding(const RTTI& type, int32_t bindingKind, IAnimationBinding* binding) = 0;
};
