#include "Runtime/BaseClasses/GlobalCallbacks.h"

// Constant-initialized (all zero), so it is usable from any static initializer.
static GlobalCallbacks s_GlobalCallbacks;

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
