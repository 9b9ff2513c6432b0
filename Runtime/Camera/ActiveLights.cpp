#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/SharedLightData.h"
#include <type_traits>

template<>
void dynamic_array<ActiveLight>::resize_uninitialized(size_t n, bool exact)
{
    static_assert(std::is_trivially_copyable_v<ActiveLight> && std::is_trivially_destructible_v<ActiveLight>);
    GrowForResize(n, exact);
    m_size = n;
}

void ActiveLights::CopyWithReferences(const ActiveLights& other)
{
    if (this == &other)
        return;
    ReleaseLights();
    lights.assign(other.lights.begin(), other.lights.end());
    for (ActiveLight& light : lights)
        if (light.lightData != nullptr)
            light.lightData->AddRef();
    hasMainLight = other.hasMainLight;
    numDirLights = other.numDirLights;
    numSpotLights = other.numSpotLights;
    numPointLights = other.numPointLights;
    numOffscreenSpotLights = other.numOffscreenSpotLights;
    numOffscreenPointLights = other.numOffscreenPointLights;
    hasDirectionalShadowLights = other.hasDirectionalShadowLights;
    isDirectionalLightMixedMode2 = other.isDirectionalLightMixedMode2;
    isLocalLightMixedMode2 = other.isLocalLightMixedMode2;
}

void ActiveLights::ReleaseLights()
{
    // The records were written on the culling workers, and each release writes a light's count:
    // both are misses, fetched ahead so that they overlap instead of queueing one behind the
    // other. The count's line is asked for writing: a read fetch would bring a shared copy, and
    // the release, a locked change, would then wait a second time for the other copies to go.
    constexpr size_t kAhead = 8;
    ActiveLight* records = lights.data();
    const size_t count = lights.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 2 * kAhead < count)
            __builtin_prefetch(&records[i + 2 * kAhead].lightData);
        if (i + kAhead < count && records[i + kAhead].lightData != nullptr)
            records[i + kAhead].lightData->PrefetchCount();
        if (records[i].lightData != nullptr)
            records[i].lightData->Release();
    }
    lights.clear();
}
