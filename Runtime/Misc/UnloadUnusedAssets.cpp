/*
 * Counts a run before collecting, so an unload callback that reads the count already sees the run
 * that invoked it.
 */
#include "Runtime/Misc/UnloadUnusedAssets.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

namespace
{
uint32_t s_RunCount = 0;
}

void UnloadUnusedAssetsImmediate(bool useManagedHeap, bool nonPersistentRoots)
{
    ++s_RunCount;
    GarbageCollectSharedAssets(useManagedHeap, nonPersistentRoots);
    GetGlobalCallbacks().unloadUnusedAssets.Invoke(nullptr);
}

uint32_t GetUnloadUnusedAssetsRunCount()
{
    return s_RunCount;
}
