#pragma once
#include <cstdint>

// The collection of unreferenced assets as the unload operation runs it: one collection
// (GarbageCollectSharedAssets with useManagedHeap and nonPersistentRoots as given), then the
// engine's unload callbacks. The count of runs is what scene loading promises (one per
// single-mode load). Main thread only.
void UnloadUnusedAssetsImmediate(bool useManagedHeap, bool nonPersistentRoots);
uint32_t GetUnloadUnusedAssetsRunCount();
