#include "Runtime/ParticleSystem/Modules/TrailModule.h"

TrailModule::TrailModule(MemLabelId label) : lifetime(label), colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label)
{
    Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    mode = 0;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveConstant, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    ribbonCount = 1;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    generateLightingData = false;
    splitSubEmitterRibbons = false;
    colorOverLifetime.Reset(kMinMaxGradientColor);
    widthOverTrail.Reset(kMinMaxCurveConstant, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientColor);
}
