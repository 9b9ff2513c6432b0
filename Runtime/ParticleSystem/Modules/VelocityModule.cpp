#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

VelocityModule::VelocityModule(MemLabelId label)
    : x(label), y(label), z(label), orbitalX(label), orbitalY(label), orbitalZ(label), orbitalOffsetX(label), orbitalOffsetY(label),
      orbitalOffsetZ(label), radial(label), speedModifier(label)
{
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
