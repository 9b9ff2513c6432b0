#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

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

void SizeBySpeedModule::Update(ParticleSystemParticles& p, size_t first, size_t end, bool multiplyCurrent) const
{
    // The speed range as a scale and offset onto curve time; an empty range keeps its lower speed
    // as the scale.
    const float width = range[1] - range[0];
    const float scale = std::fabs(width) > 1e-9f ? 1.0f / width : range[0];
    const float offset = -range[0] * scale;
    const int axes = p.uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& factor = CurveOf(axis);
        const ParticleFloatArray& source = multiplyCurrent ? p.size[axis] : p.startSize[axis];
        for (size_t i = first; i < end; ++i)
        {
            float t = 0.0f;
            if (factor.minMaxState != kMinMaxCurveConstant && factor.minMaxState != kMinMaxCurveTwoConstants)
            {
                const float vx = p.velocity[0][i] + p.animatedVelocity[0][i];
                const float vy = p.velocity[1][i] + p.animatedVelocity[1][i];
                const float vz = p.velocity[2][i] + p.animatedVelocity[2][i];
                const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
                t = std::min(std::max(offset + scale * speed, 0.0f), 1.0f);
            }
            const float value = factor.Evaluate(t, Random01FromSeed(p.randomSeed[i], 0xf3857f6fu));
            p.size[axis][i] = source[i] * (value > 0.0f ? value : 0.0f);
        }
    }
}
