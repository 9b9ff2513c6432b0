/*
 * Attenuates light over squared distance: 1 at x = 0, 1/17 at 0.64, about 0.023 at 0.82.
 */
#include "Runtime/Graphics/LightFalloff.h"

float ComputeLightFalloff(float x)
{
    constexpr float kFadeStart = 0.64000005f;
    constexpr float kFadeLength = 0.35999995f;
    const float a = 1.0f / (25.0f * x + 1.0f);
    if (x < kFadeStart)
        return a;
    if (x <= 1.0f)
        return a * (1.0f - (x - kFadeStart) / kFadeLength);
    return 0.0f;
}
