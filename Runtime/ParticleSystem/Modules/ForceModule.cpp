#include "Runtime/ParticleSystem/Modules/ForceModule.h"

ForceModule::ForceModule(MemLabelId label)
    : x(label), y(label), z(label)
{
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
