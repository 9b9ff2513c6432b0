#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include <cstddef>

// Constant-initialized (all zero), so it is usable from any static initializer.
static GlobalCallbacks s_GlobalCallbacks;

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}

// Callers and the render loop address arrays by their fixed index.
static_assert(offsetof(GlobalCallbacks, rendererTypeCallbacks) == 46 * sizeof(CallbackArray<>), "array 46 starts the renderer group");
static_assert(offsetof(GlobalCallbacks, log) == 59 * sizeof(CallbackArray<>), "log is array 59");
static_assert(sizeof(GlobalCallbacks) == 66 * sizeof(CallbackArray<>), "66 arrays");
