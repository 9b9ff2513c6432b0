#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

namespace
{
// The identity remap: a straight line from -1 at 0 to 1 at 1.
void ResetRemap(MinMaxCurve& remap)
{
    remap.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    for (Keyframe& key : keys)
        key.inSlope = key.outSlope = 2.0f;
    remap.EnsureMaxCurve().curve.Assign(keys, keys + 2);
    remap.RebuildOptimized();
}
}

NoiseModule::NoiseModule(MemLabelId label)
    : strength(label), strengthY(label), strengthZ(label), scrollSpeed(label), remap(label), remapY(label), remapZ(label), positionAmount(label),
      rotationAmount(label), sizeAmount(label)
{
    Reset();
}

void NoiseModule::Reset()
{
    enabled = false;
    strength.Reset(kMinMaxCurveConstant, 1.0f);
    strengthY.Reset(kMinMaxCurveConstant, 1.0f);
    strengthZ.Reset(kMinMaxCurveConstant, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    scrollSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    remapEnabled = false;
    positionAmount.Reset(kMinMaxCurveConstant, 1.0f);
    rotationAmount.Reset(kMinMaxCurveConstant, 0.0f);
    sizeAmount.Reset(kMinMaxCurveConstant, 0.0f);
    scrollOffset = 0.0f;
}
