#pragma once
#include <cstdint>

// The collection of unreferenced assets. Until the collector walks the object graph, a run only
// invokes the engine's unload callbacks; the count of runs is what scene loading promises (one
// per single-mode load). Main thread only.
void UnloadUnusedAssetsImmediate(bool flag1, bool flag2);
uint32_t GetUnloadUnusedAssetsRunCount();
