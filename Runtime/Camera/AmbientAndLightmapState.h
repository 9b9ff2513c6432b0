#pragma once
#include <cstdint>
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class RenderSettings;

// One cell of the light probes' tetrahedralization: four probe indices, or three and a negative
// fourth for an outer cell (a hull face, open to the outside).
struct LightProbeTetrahedron
{
    int32_t indices[4];
};

// What one probe knows of the shadowmask lights' occlusion: up to four entries, each a light's
// probe-occlusion index (-1 unused), its occlusion at the probe and its shadowmask channel (-1 none).
struct LightProbeOcclusion
{
    int32_t probeOcclusionLightIndex[4];
    float occlusion[4];
    int8_t occlusionMaskChannel[4];
};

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
    const LightProbeTetrahedron* tetrahedra = nullptr;
    int32_t tetrahedronCount = 0;
    // Probe positions (for locating an anchor's cell), probeCount of them.
    const Vector3f* probePositions = nullptr;
    int32_t probeCount = 0;
    const SphericalHarmonicsL2* bakedCoefficients = nullptr;
    const LightProbeOcclusion* bakedLightOcclusion = nullptr;
    const SphericalHarmonicsL2* realtimeCoefficients = nullptr;
    int32_t realtimeProbeCount = 0;
    uint32_t flags = 0;
};

// Fills out from the render settings (null for none: no ambient light; else their final ambient
// probe) and the lightmap settings' light probes. Main thread.
void CopyAmbientAndLightmapState(const RenderSettings* renderSettings, AmbientAndLightmapState& out);
