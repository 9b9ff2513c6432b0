/*
 * Adapts rotation by speed to the lane code shared with the rotation-over-lifetime module.
 * UpdateLanes turns the speed range into a scale and offset, then passes its three curves to
 * AddRotationalSpeeds, which does the evaluation and the adding.
 */
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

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

template<class Ops>
void RotationBySpeedModule::UpdateLanes(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const
{
    RotationCurveTime time{true, 0.0f, 0.0f};
    // With a range of 2 to 6, a speed of 3 reads the curve a quarter of the way along.
    CalculateInverseLerpScaleOffset(range[0], range[1], time.scale, time.offset);
    const MinMaxCurve* const curves[3] = {&x, &y, &curve};
    // This blend salt differs from RotationModule's, while the direction salt inside the callee is
    // shared: at equal thresholds both modules turn a particle the same way.
    AddRotationalSpeeds<Ops>(particles, curves, separateAxes, threshold, first, end, 0xdec4aea1u, time);
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const
{
    UpdateLanes<Float4Ops>(particles, threshold, first, end);
}

template void RotationBySpeedModule::UpdateLanes<ScalarFloat4Ops>(ParticleSystemParticles&, float, size_t, size_t) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void RotationBySpeedModule::UpdateLanes<Float4Ops>(ParticleSystemParticles&, float, size_t, size_t) const;
#endif
