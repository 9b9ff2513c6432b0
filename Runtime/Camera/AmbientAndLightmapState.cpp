#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/RenderSettings.h"

void CopyAmbientAndLightmapState(const RenderSettings* renderSettings, AmbientAndLightmapState& out)
{
    // Objects lit by the ambient probe take the render settings' final one. No light-probe asset
    // loads yet: the probe set is empty, so probe-lit objects find no cell.
    if (renderSettings != nullptr)
        out.ambientProbe = renderSettings->GetFinalAmbientProbe();
    else
        out.ambientProbe.Clear();
    out.ambientProbe.GetShaderConstants(out.ambientShaderConstants);
    out.realtimeProbeWeight = 0.0f;
    out.tetrahedra = nullptr;
    out.tetrahedronCount = 0;
    out.probePositions = nullptr;
    out.probeCount = 0;
    out.bakedCoefficients = nullptr;
    out.bakedLightOcclusion = nullptr;
    out.realtimeCoefficients = nullptr;
    out.realtimeProbeCount = 0;
    out.flags = 0;
}
