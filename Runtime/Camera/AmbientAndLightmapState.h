#pragma once
#include <cstdint>
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class RenderSettings;

// A render loop's copy of the scene's ambient lighting and light-probe state, taken once per
// camera render so the loop's jobs read no live object. The probe pointers point into the light
// probes asset of the lightmap settings and are all null (with counts 0) while it holds no probe;
// each per-probe array has probeCount entries, realtime coefficients realtimeProbeCount. Plain data.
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
    const Tetrahedron* tetrahedra = nullptr;
    int32_t tetrahedronCount = 0;
    // Probe positions (for locating an anchor's cell), probeCount of them.
    const Vector3f* probePositions = nullptr;
    int32_t probeCount = 0;
    // The hull probes' rays (for the outer cells), hullRayCount of them.
    const Vector3f* hullRays = nullptr;
    int32_t hullRayCount = 0;
    const SphericalHarmonicsL2* bakedCoefficients = nullptr;
    const LightProbeOcclusion* bakedLightOcclusion = nullptr;
    const SphericalHarmonicsL2* realtimeCoefficients = nullptr;
    int32_t realtimeProbeCount = 0;
    uint32_t flags = 0;
};

// Fills out from the render settings (null for none: no ambient light; else their final ambient
// probe) and the lightmap settings' light probes. Main thread.
void CopyAmbientAndLightmapState(const RenderSettings* renderSettings, AmbientAndLightmapState& out);
