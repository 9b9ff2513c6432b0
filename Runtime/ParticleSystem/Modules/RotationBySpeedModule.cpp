#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"

RotationBySpeedModule::RotationBySpeedModule(MemLabelId label)
    : x(label), y(label), curve(label)
{
    Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    x.Reset(kMinMaxCurveConstant, 0.0f);
    y.Reset(kMinMaxCurveConstant, 0.0f);
    curve.Reset(kMinMaxCurveConstant, 0.785398163f);
    range[0] = 0.0f;
    range[1] = 1.0f;
}
