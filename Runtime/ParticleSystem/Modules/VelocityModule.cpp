#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

VelocityModule::VelocityModule(MemLabelId label)
    : x(label), y(label), z(label), orbitalX(label), orbitalY(label), orbitalZ(label), orbitalOffsetX(label), orbitalOffsetY(label),
      orbitalOffsetZ(label), radial(label), speedModifier(label)
{
    enabled = false;
    x.Reset(kMinMaxCurveConstant, 1.0f);
    y.Reset(kMinMaxCurveConstant, 1.0f);
    z.Reset(kMinMaxCurveConstant, 1.0f);
    orbitalX.Reset(kMinMaxCurveConstant, 1.0f);
    orbitalY.Reset(kMinMaxCurveConstant, 1.0f);
    orbitalZ.Reset(kMinMaxCurveConstant, 1.0f);
    orbitalOffsetX.Reset(kMinMaxCurveConstant, 1.0f);
    orbitalOffsetY.Reset(kMinMaxCurveConstant, 1.0f);
    orbitalOffsetZ.Reset(kMinMaxCurveConstant, 1.0f);
    radial.Reset(kMinMaxCurveConstant, 1.0f);
    speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
    Reset();
}

void VelocityModule::Reset()
{
    enabled = false;
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial})
        curve->Reset(kMinMaxCurveConstant, 0.0f);
    speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
    inWorldSpace = false;
}
