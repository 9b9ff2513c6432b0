#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/RenderNode.h"

LightProbeSample GetRenderNodeLightProbeSample(const RenderNode& node)
{
    LightProbeSample sample;
    for (int i = 0; i < 4; ++i)
        sample.weights[i] = node.lightProbeWeights[i];
    sample.index = node.lightProbeCell;
    sample.inside = node.lightProbeSampleValid;
    return sample;
}

LightProbeSample LocateLightProbeSample(const AmbientAndLightmapState&, const Vector3f&, int32_t)
{
    return LightProbeSample();
}

void GetObjectLightProbeCoefficients(const AmbientAndLightmapState&, const LightProbeSample&, int32_t, SphericalHarmonicsL2& out)
{
    out.Clear();
}

Vector4f GetObjectProbeOcclusion(const AmbientAndLightmapState&, const LightProbeSample&)
{
    return Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
}

float GetLightProbeOcclusion(const AmbientAndLightmapState&, const LightProbeSample&, int32_t)
{
    return 1.0f;
}

bool ObjectLightProbeSetter::SetObjectCoefficients(const AmbientAndLightmapState&, const RenderNode&, int32_t, bool,
                                                   const ShaderPropertySheet*, ObjectLightProbeTarget&)
{
    m_Previous[0] = 0;
    m_HasPrevious = false;
    return false;
}

Vector4f GetGBufferProbeOcclusion(const AmbientAndLightmapState&, const RenderNode&, int32_t, int32_t, const ShaderPropertySheet*)
{
    return Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
}
