#include "Runtime/ParticleSystem/Modules/RotationModule.h"

RotationModule::RotationModule(MemLabelId label)
    : x(label), y(label), curve(label)
{
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    x.Reset(kMinMaxCurveConstant, 0.0f);
    y.Reset(kMinMaxCurveConstant, 0.0f);
    // A quarter turn per second, in radians.
    curve.Reset(kMinMaxCurveConstant, 0.785398163f);
}
