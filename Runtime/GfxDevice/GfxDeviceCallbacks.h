#pragma once
// The two callback lists of the device layer (128 entries each) that modules register cache
// refreshes with; no device event runs them. Main thread.
#include "Runtime/BaseClasses/CallbackArray.h"

CallbackArray<>& GetGfxDeviceCallbackList(int index);
