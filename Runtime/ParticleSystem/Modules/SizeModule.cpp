#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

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

void SizeModule::Update(ParticleSystemParticles& p, size_t first, size_t end) const
{
    const int axes = p.uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& factor = CurveOf(axis);
        for (size_t i = first; i < end; ++i)
        {
            const float value = factor.Evaluate(p.agePercent[i] * 0.01f, Random01FromSeed(p.randomSeed[i], 0x8d2c8431u));
            p.size[axis][i] = p.startSize[axis][i] * (value > 0.0f ? value : 0.0f);
        }
    }
}
