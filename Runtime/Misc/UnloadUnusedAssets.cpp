#include "Runtime/Misc/UnloadUnusedAssets.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"

namespace
{
uint32_t s_RunCount = 0;
}

void UnloadUnusedAssetsImmediate(bool, bool)
{
    ++s_RunCount;
    GetGlobalCallbacks().unloadUnusedAssets.Invoke(nullptr);
}

uint32_t GetUnloadUnusedAssetsRunCount()
{
    return s_RunCount;
}
