/*
 * Keeps the reference counts of a camera's light list right when the list is copied or emptied,
 * and lets it grow without constructing records.
 */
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
    // The source holds its own references, so light data present in both lists survives this
    // release.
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

// Clearing the list makes a second call, or the destructor after it, find nothing to release. The
// counts and flags keep their values, so GetMainLight also tests for an empty list.
void ActiveLights::ReleaseLights()
{
    for (ActiveLight& record : lights)
        if (record.lightData != nullptr)
            record.lightData->Release();
    lights.clear();
}
