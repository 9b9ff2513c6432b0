#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"

SizeBySpeedModule::SizeBySpeedModule(MemLabelId label)
    : curve(label), y(label), z(label)
{
    Reset();
}

void SizeBySpeedModule::Reset()
{
    enabled = false;
    for (MinMaxCurve* axis : {&curve, &y, &z})
        axis->Reset(kMinMaxCurveCurve, 1.0f);
    range[0] = 0.0f;
    range[1] = 1.0f;
    separateAxes = false;
}
