#include "Runtime/ParticleSystem/Modules/SizeModule.h"

SizeModule::SizeModule(MemLabelId label)
    : curve(label), y(label), z(label)
{
    Reset();
}

void SizeModule::Reset()
{
    enabled = false;
    // The ramp from 0 to 1: particles grow to their start size over their life.
    for (MinMaxCurve* axis : {&curve, &y, &z})
        axis->Reset(kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
}
