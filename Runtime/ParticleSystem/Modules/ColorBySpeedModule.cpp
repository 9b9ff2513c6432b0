/*
 * Tints particles by how fast they move: the speed range becomes a scale and offset, which the
 * array path hands on to the shared block tinting and the single-record path applies itself, both
 * with one salt for the random factor.
 */
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

ColorBySpeedModule::ColorBySpeedModule(MemLabelId label) : gradient(label)
{
    Reset();
}

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
    range[0] = 0.0f;
    range[1] = 1.0f;
}

namespace
{
constexpr uint32_t kColorBySpeedSalt = 0x40EB95E4u;
}

void ColorBySpeedModule::Evaluate(const ParticleSystemParticles& p, ColorRGBA32* colors) const
{
    float speedMap[2] = {0.0f, 0.0f};
    CalculateInverseLerpScaleOffset(range[0], range[1], speedMap[0], speedMap[1]);
    TintParticleColors(gradient, p, kColorBySpeedSalt, speedMap, colors);
}

void ColorBySpeedModule::EvaluateParticle(const ParticleSystemParticle& particle, ColorRGBA32& color) const
{
    float scale = 0.0f, offset = 0.0f;
    CalculateInverseLerpScaleOffset(range[0], range[1], scale, offset);
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    // The clamp holds speeds outside the range at the gradient's ends. For a range of 2 to 6,
    // scale is 0.25 and offset -0.5, so speed 5 reads the gradient at 0.75.
    const float t = std::min(std::max(offset + scale * std::sqrt(Dot(v, v)), 0.0f), 1.0f);
    color = TintParticleRecordColor(gradient, t, Random01FromSeed(particle.randomSeed, kColorBySpeedSalt), color);
}
