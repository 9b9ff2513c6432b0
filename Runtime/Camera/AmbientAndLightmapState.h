#pragma once
#include <cstdint>
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"

class RenderSettings;

// A render loop's copy of the scene's ambient lighting and light-probe state, taken once per
// camera render so the loop's jobs read no live object. The probe pointers point into the light
// probes asset of the lightmap settings and are all null while it holds no probe. Plain data.
struct AmbientAndLightmapState
{
    enum Flags : uint32_t
    {
        kHasProbes = 1u << 0,
        kHasProbesAndTetrahedra = 1u << 1
    };

    SphericalHarmonicsL2 ambientProbe;
    Vector4f ambientShaderConstants[SphericalHarmonicsL2::kShaderConstantCount];
    float realtimeProbeWeight = 0.0f;
    const void* lightProbeData = nullptr;
    const float* bakedCoefficients = nullptr;
    const void* bakedLightOcclusion = nullptr;
    const float* realtimeCoefficients = nullptr;
    uint32_t flags = 0;
};

// Fills out from the render settings (null for none: no ambient light) and the lightmap settings'
// light probes. Main thread.
void CopyAmbientAndLightmapState(const RenderSettings* renderSettings, AmbientAndLightmapState& out);
