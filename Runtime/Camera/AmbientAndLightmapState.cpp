/*
 * Takes a snapshot of the ambient probe and of pointers into the light probes asset for a render
 * loop. The output is first put into its complete no-probe state and then filled in if the asset
 * holds probes, so an output used before keeps nothing stale.
 */
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"

void CopyAmbientAndLightmapState(const RenderSettings* renderSettings, AmbientAndLightmapState& out)
{
    if (renderSettings != nullptr)
        out.ambientProbe = renderSettings->GetFinalAmbientProbe();
    else
        out.ambientProbe.Clear();
    // Derived from the probe just stored, so it has to follow both branches, the cleared probe
    // included.
    out.ambientProbe.GetShaderConstants(out.ambientShaderConstants);
    out.realtimeProbeWeight = 0.0f;
    out.tetrahedra = nullptr;
    out.tetrahedronCount = 0;
    out.probePositions = nullptr;
    out.probeCount = 0;
    out.hullRays = nullptr;
    out.hullRayCount = 0;
    out.bakedCoefficients = nullptr;
    out.bakedLightOcclusion = nullptr;
    out.realtimeCoefficients = nullptr;
    out.realtimeProbeCount = 0;
    out.flags = 0;
    // The arrays stay the asset's: it changes only on the main thread, after the device's jobs.
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr || probes->GetData().GetNumProbes() <= 0)
        return;
    const LightProbeData& data = probes->GetData();
    out.tetrahedra = data.m_Tetrahedralization.m_Tetrahedra.data();
    out.tetrahedronCount = int32_t(data.m_Tetrahedralization.m_Tetrahedra.size());
    out.probePositions = data.m_Positions.data();
    out.probeCount = data.GetNumProbes();
    out.hullRays = data.m_Tetrahedralization.m_HullRays.data();
    out.hullRayCount = int32_t(data.m_Tetrahedralization.m_HullRays.size());
    // Readers test a probe index against probeCount: the per-probe arrays must hold that many.
    if (int64_t(probes->GetBakedCoefficients().size()) >= int64_t(out.probeCount))
        out.bakedCoefficients = probes->GetBakedCoefficients().data();
    if (int64_t(probes->GetBakedLightOcclusion().size()) >= int64_t(out.probeCount))
        out.bakedLightOcclusion = probes->GetBakedLightOcclusion().data();
    // Realtime coefficients carry a count of their own, so a length different from probeCount is
    // accepted here.
    if (const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients())
    {
        out.realtimeCoefficients = realtime->data();
        out.realtimeProbeCount = int32_t(realtime->size());
    }
    // Probes without tetrahedra give flags 1, probes with tetrahedra give 3; the second flag is
    // not set without the first.
    out.flags = AmbientAndLightmapState::kHasProbes;
    if (out.tetrahedronCount > 0)
        out.flags |= AmbientAndLightmapState::kHasProbesAndTetrahedra;
}
