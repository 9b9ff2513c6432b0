#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/SharedRendererScene.h"

void BuildPerObjectLightLists(int32_t, const RenderNodeQueue&, const ActiveLights&, SharedRendererScene&)
{
}

void BuildPerObjectReflectionProbeLists(const RenderNodeQueue&, const VisibleReflectionProbe*, int32_t, SharedRendererScene&)
{
}

PerObjectLighting GetPerObjectLighting(const SharedRendererScene& scene, int32_t nodeIndex)
{
    PerObjectLighting result;
    if (nodeIndex >= 0 && size_t(nodeIndex) + 1 < scene.perObjectLightOffsets.size())
    {
        const uint32_t begin = uint32_t(scene.perObjectLightOffsets[size_t(nodeIndex)]);
        const uint32_t end = uint32_t(scene.perObjectLightOffsets[size_t(nodeIndex) + 1]) & ~kPerObjectLightsOutsideViewBit;
        const uint32_t first = begin & ~kPerObjectLightsOutsideViewBit;
        if (end > first && end <= scene.perObjectLights.size())
        {
            result.lights = scene.perObjectLights.data() + first;
            result.lightCount = int32_t(end - first);
            result.hasOutsideViewLights = (begin & kPerObjectLightsOutsideViewBit) != 0;
        }
    }
    if (nodeIndex >= 0 && size_t(nodeIndex) + 1 < scene.perObjectReflectionProbeOffsets.size())
    {
        const int32_t first = scene.perObjectReflectionProbeOffsets[size_t(nodeIndex)];
        const int32_t end = scene.perObjectReflectionProbeOffsets[size_t(nodeIndex) + 1];
        if (first >= 0 && end > first && size_t(end) <= scene.perObjectReflectionProbes.size())
        {
            result.reflectionProbes = scene.perObjectReflectionProbes.data() + first;
            result.reflectionProbeCount = end - first;
        }
    }
    return result;
}

bool IntersectsCullingRegion(const CullingRegion&, const AABB&)
{
    return true;
}
