#pragma once
// The two callback lists of the device layer (128 entries each) that modules register cache
// refreshes with; no device event runs them. Main thread.
#include "Runtime/BaseClasses/CallbackArray.h"

// List 0 runs after the device recreated its resources, list 1 before it cleans them up.
enum GfxDeviceCallbackListIndex
{
    kGfxDeviceResourceRecreateCallbacks = 0,
    kGfxDeviceResourceCleanupCallbacks = 1
};
CallbackArray<>& GetGfxDeviceCallbackList(int index);

// What the texture layer above the device does when the device's resources go, installed by that
// layer before main when it is linked, and skipped while null. Written before main, read afterwards.
struct GfxDeviceResourceHooks
{
    // Forgets the render textures' surface registry once the device is destroyed.
    void (*destroyRenderTextureRegistry)() = nullptr;
    // Releases every render texture's surfaces after the device lost its context.
    void (*releaseAllRenderTextures)() = nullptr;
};
GfxDeviceResourceHooks& GetGfxDeviceResourceHooks();
