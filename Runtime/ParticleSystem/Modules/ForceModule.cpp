#include "Runtime/ParticleSystem/Modules/ForceModule.h"

ForceModule::ForceModule(MemLabelId label)
    : x(label), y(label), z(label)
{
    enabled = false;
    x.Reset(kMinMaxCurveConstant, 1.0f);
    y.Reset(kMinMaxCurveConstant, 1.0f);
    z.Reset(kMinMaxCurveConstant, 1.0f);
    SeedFourLanesFromZero(random);
    Reset();
}

void ForceModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    randomizePerFrame = false;
    for (MinMaxCurve* axis : {&x, &y, &z})
        axis->Reset(kMinMaxCurveConstant, 0.0f);
}
