#pragma once
#include "Runtime/BaseClasses/CallbackArray.h"

// Run around PlayerPrefs.DeleteAll: with 0 before the keys are removed, with 1 after, so a
// subsystem can keep preferences of its own across the deletion. Main thread only.
CallbackArray<int>& PlayerPrefsDeleteAllCallbacks();
