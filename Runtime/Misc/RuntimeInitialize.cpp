/*
 * Starts and stops the runtime as a pair guarded by one flag. The file system is created before
 * the registry's initializers run and destroyed after its cleanups, so it exists during both.
 */
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"

namespace
{
bool s_RuntimeStarted = false;
}

void RuntimeInitialize()
{
    if (s_RuntimeStarted)
        return;
    // Set before the steps below, so a nested call from an initializer returns at once.
    s_RuntimeStarted = true;
    SetCurrentThreadAsMainThread();
    GetMemoryManager().EnsureMainThreadInitialized();
    CreateFileSystem();
    InitCleanupRegistry::RunInitializers();
}

void RuntimeCleanup()
{
    if (!s_RuntimeStarted)
        return;
    s_RuntimeStarted = false;
    InitCleanupRegistry::RunCleanups();
    SetCurrentDirectory(core::string(kMemString));
    DestroyFileSystem();
    GetMemoryManager().FrameMaintenance(true);
    CleanupLogSystem();
    MemoryManager::ThreadCleanup();
}

bool IsRuntimeInitialized()
{
    return s_RuntimeStarted;
}
