#pragma once
#include "Runtime/Misc/PlayerLoop.h"

// The player loop's native hook functions by number: a subsystem stores its function with one
// store and removes it by storing null; the frame's code calls a hook through
// InvokePlayerLoopNativeHook. All null at program start. Main thread.
constexpr int kPlayerLoopNativeHookCount = 256;
// The graphics device's end-of-frame maintenance, for devices that end frames outside the loop.
constexpr int kPlayerLoopNativeHookGfxDeviceFrameEnd = 181;

PlayerLoopFunction* GetPlayerLoopNativeHooks();
void InvokePlayerLoopNativeHook(int hook);
