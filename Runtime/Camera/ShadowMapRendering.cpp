#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int32_t kMaxCustomShadowMapSize = 16384;

// The int nearest the value within the int range (NaN: 0): the screen sizes come from a camera
// whose extent a script may have made anything.
int32_t SaturatingToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The least power of two not below the value; 0 for 0 and below. Unsigned, so that the largest
// int rounds to 2^31 without overflow.
uint32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 0)
        return 0;
    uint32_t v = uint32_t(value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1u;
}
}

void CalculateShadowCascadeSplits(const ShadowCullData& shadow, int32_t lightType, const QualitySetting& quality, bool cascadesEnabled, ShadowCascadeSplits& out)
{
    int32_t count = 1;
    if (lightType == 1 && shadow.orthographic == 0 && cascadesEnabled)
    {
        // As the quality level brings its stored count within range: three cascades are two.
        count = std::clamp(quality.shadowCascades, 1, kMaxShadowCascades);
        count = count == 3 ? 2 : count;
    }
    out.cascadeCount = count;
    const float nearClip = shadow.nearClip;
    out.distances[0] = nearClip;
    out.distances[count] = shadow.shadowDistance;
    out.fractions[0] = 0.0f;
    out.fractions[count] = 1.0f;
    if (count == 4)
    {
        out.fractions[1] = quality.shadowCascade4Split.x;
        out.fractions[2] = quality.shadowCascade4Split.y;
        out.fractions[3] = quality.shadowCascade4Split.z;
    }
    else if (count == 2)
        out.fractions[1] = quality.shadowCascade2Split;
    for (int32_t k = 1; k < count; ++k)
        out.distances[k] = nearClip + (shadow.shadowDistance - nearClip) * out.fractions[k];
    for (int32_t k = count + 1; k <= kMaxShadowCascades; ++k)
    {
        out.distances[k] = out.distances[k - 1] * 1.01f;
        out.fractions[k] = out.fractions[k - 1] * 1.01f;
    }
}

int32_t ShadowMapMaxSize(int32_t lightType, int32_t resolutionShift, bool customResolution)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool plentyOfMemory = caps.videoMemoryMB >= 480.0f;
    const int32_t deviceLimit = lightType == 2 ? caps.maxCubemapSize : caps.maxRenderTextureSize;
    if (customResolution)
        return std::min(deviceLimit, kMaxCustomShadowMapSize);
    switch (lightType)
    {
    case 1:
        return std::min(plentyOfMemory ? (resolutionShift == 0 ? 4096 : 2048) : (resolutionShift == 0 ? 2048 : 1024), deviceLimit);
    case 2:
        return std::min(plentyOfMemory ? 1024 : 512, deviceLimit);
    default:
        return std::min(plentyOfMemory ? 2048 : 1024, deviceLimit);
    }
}

int32_t CalculateShadowMapSize(const ShadowCullData& shadow, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift, int32_t customResolution)
{
    const int32_t shift = std::clamp(resolutionShift, 0, 3);
    const float width = shadow.screenWidth;
    const float height = shadow.screenHeight;
    uint32_t size;
    if (customResolution > 0)
        size = NextPowerOfTwo(customResolution);
    else if (lightType == 0)
        size = NextPowerOfTwo(SaturatingToInt(2.0f * std::max(screenExtent.x * width, screenExtent.y * height))) >> shift;
    else if (lightType == 1)
        size = NextPowerOfTwo(SaturatingToInt(float(SaturatingToInt(std::max(width, height))) * 3.8f)) >> shift;
    else if (lightType == 2)
        size = NextPowerOfTwo(SaturatingToInt(std::max(screenExtent.x * width, screenExtent.y * height))) >> shift;
    else
        return 128;
    const int32_t least = lightType == 1 ? 32 : 16;
    const uint32_t limit = uint32_t(std::max(ShadowMapMaxSize(lightType, shift, customResolution > 0), 0));
    if (size < uint32_t(least))
        return least;
    return int32_t(std::min(size, limit));
}

void ComputeShadowFadeValues(float cameraFar, Vector4f& lightShadowData, float strength, float shadowDistance, float fadeDistance)
{
    lightShadowData.x = 1.0f - strength;
    // Without a shadow distance the fade range is empty (and the divisions would be by zero):
    // such a light is drawn as without any fade.
    if (fadeDistance > 0.0f && shadowDistance > 0.0f)
    {
        lightShadowData.y = cameraFar / shadowDistance;
        const float fadeStart = fadeDistance - 0.2f * shadowDistance;
        lightShadowData.z = 1.0f / (fadeDistance - fadeStart);
        lightShadowData.w = -fadeStart * lightShadowData.z;
    }
    else
    {
        lightShadowData.y = std::numeric_limits<float>::infinity();
        lightShadowData.z = 0.0f;
        lightShadowData.w = 1.0f;
    }
}

void GetShadowFadeCenterAndType(const ShadowCullData& shadow, Vector4f& centerAndType, float& shadowDistance, float& fadeDistance)
{
    centerAndType = Vector4f(shadow.cullSphereCenter.x, shadow.cullSphereCenter.y, shadow.cullSphereCenter.z, shadow.useCullSphere != 0 ? 1.0f : 0.0f);
    shadowDistance = shadow.shadowDistance;
    fadeDistance = shadow.useCullSphere != 0 ? shadow.cullSphereRadius : shadow.shadowDistance;
}
