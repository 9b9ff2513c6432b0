/*
 * Scales particle sizes by a curve read at each particle's speed. Update runs the four-wide pass
 * over the arrays through ScaleSizesByCurves, which SizeModule shares, and ApplyToParticle does
 * the same for a single record. Both paths take the range mapping and the salt from the same
 * places, so they must change together.
 */
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/Float4.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Mixed with the particle's seed for the blend of two-value curves. SizeModule uses another salt,
// so the two modules draw separate factors for one particle.
constexpr uint32_t kSizeBySpeedSalt = 0xf3857f6fu;
}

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

template<class Ops>
void SizeBySpeedModule::UpdateLanes(ParticleSystemParticles& p, size_t first, size_t end, bool multiplyCurrent) const
{
    float scale = 0.0f, offset = 0.0f;
    // Turns the range into t = offset + scale × speed. A range of 2 to 6 gives scale 0.25 and
    // offset -0.5, so speed 4 reads the curve at 0.5.
    CalculateInverseLerpScaleOffset(range[0], range[1], scale, offset);
    const MinMaxCurve* const curves[3] = {&CurveOf(0), &CurveOf(1), &CurveOf(2)};
    const float* const velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* const animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    // With multiplyCurrent the source and the target are the same arrays, which works because each
    // group of lanes is loaded before it is stored.
    ScaleSizesByCurves<Ops>(curves, p, first, end, kSizeBySpeedSalt, multiplyCurrent ? p.size : p.startSize, velocity, animated, scale, offset);
}

void SizeBySpeedModule::Update(ParticleSystemParticles& p, size_t first, size_t end, bool multiplyCurrent) const
{
    UpdateLanes<Float4Ops>(p, first, end, multiplyCurrent);
}

template void SizeBySpeedModule::UpdateLanes<ScalarFloat4Ops>(ParticleSystemParticles&, size_t, size_t, bool) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void SizeBySpeedModule::UpdateLanes<Float4Ops>(ParticleSystemParticles&, size_t, size_t, bool) const;
#endif

void SizeBySpeedModule::ApplyToParticle(const ParticleSystemParticle& particle, bool allAxes, float size[3]) const
{
    float scale = 0.0f, offset = 0.0f;
    CalculateInverseLerpScaleOffset(range[0], range[1], scale, offset);
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    const float speed = std::sqrt(Dot(v, v));
    // Speeds outside the range hold the curve's end values: with the range 2 to 6, speed 10 gives
    // 2 and is cut to 1.
    const float t = std::min(std::max(offset + scale * speed, 0.0f), 1.0f);
    const float r = Random01FromSeed(particle.randomSeed, kSizeBySpeedSalt);
    // The factor multiplies what size already holds, so the caller fills it first. A negative
    // curve value counts as 0.
    for (int axis = 0; axis < (allAxes ? 3 : 1); ++axis)
        size[axis] *= std::max(CurveOf(axis).Evaluate(t, r), 0.0f);
}
