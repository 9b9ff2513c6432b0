#pragma once
#include "Runtime/Utilities/CoreString.h"

// The application's writable folders, made sure to exist: the platform's documents folder (the
// persistent data path) and its caches folder. Empty when the platform has none or it can't be
// created. Any thread.
core::string GetPersistentDataPathApplicationSpecific();
core::string GetTemporaryCachePathApplicationSpecific();
// The persistent data folder's path whether or not it exists (nothing is made); empty when the
// platform has none.
core::string GetPersistentDataPathUncreated();
