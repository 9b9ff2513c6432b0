#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

ClampVelocityModule::ClampVelocityModule(MemLabelId label)
    : x(label), y(label), z(label), magnitude(label), drag(label)
{
    enabled = false;
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude, &drag})
        curve->Reset(kMinMaxCurveConstant, 1.0f);
    Reset();
}

void ClampVelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    multiplyDragByParticleSize = true;
    multiplyDragByParticleVelocity = true;
    dampen = 0.0f;
    drag.Reset(kMinMaxCurveConstant, 0.0f);
}
