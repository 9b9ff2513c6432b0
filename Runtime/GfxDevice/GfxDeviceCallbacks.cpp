/*
 * Holds the callback lists and hooks as function-local statics, so code running before main can
 * use them.
 */
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

CallbackArray<>& GetGfxDeviceCallbackList(int index)
{
    static CallbackArray<> s_Lists[2];
    return s_Lists[index == 0 ? 0 : 1];
}

GfxDeviceResourceHooks& GetGfxDeviceResourceHooks()
{
    static GfxDeviceResourceHooks hooks;
    return hooks;
}
