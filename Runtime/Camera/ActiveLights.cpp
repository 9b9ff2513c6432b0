#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/SharedLightData.h"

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
    for (ActiveLight& light : lights)
        if (light.lightData != nullptr)
            light.lightData->Release();
    lights.clear();
}
