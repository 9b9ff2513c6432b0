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

// Where the platform keeps the application's documents and caches folders (UTF-8; null or empty
// when it has none). The platform services live above this layer and install both before main
// when they are linked; while they are null there are no folders.
struct PlatformFolderSource
{
    const char* (*documents)() = nullptr;
    const char* (*caches)() = nullptr;
};
PlatformFolderSource& GetPlatformFolderSource();
