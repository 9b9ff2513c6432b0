#include "Runtime/Camera/LODGroupManager.h"
#include <algorithm>

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager manager;
    return manager;
}

float ComputeLODCrossFade(uint8_t rendererMask, uint8_t activeMask, float fade)
{
    const int activeLevels = __builtin_popcount(activeMask);
    if (activeLevels == 1)
        return fade >= 0.0f ? -fade : 0.0f;
    if ((activeMask & ~rendererMask) == 0 || activeLevels > 2)
        return 0.0f;
    const float clamped = fade > 0.5f ? std::clamp(fade, 0.501f, 0.999f) : std::clamp(fade, 0.001f, 0.499f);
    return (activeMask & (rendererMask >> 1)) != 0 ? 1.0f - clamped : clamped;
}
