#include "Runtime/Camera/AmbientAndLightmapState.h"

void CopyAmbientAndLightmapState(const RenderSettings*, AmbientAndLightmapState& out)
{
    // The render settings keep no ambient probe yet, and no light-probe asset loads: the state is
    // the unlit one with an empty probe set.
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
