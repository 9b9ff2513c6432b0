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
    float scale = 0.0f, offset = 0.0f;
    CalculateInverseLerpScaleOffset(range[0], range[1], scale, offset);
    OptimizedGradient tables[2];
    gradient.PrepareForEvaluation(tables);
    const float* const velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* const animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[kModuleBlockSize] = {};
    // One gradient or one colour reads no random factor.
    const bool usesRandom = gradient.minMaxState != kMinMaxGradientGradient && gradient.minMaxState != kMinMaxGradientColor;
    const size_t count = p.array_size();
    for (size_t block = 0; block < count; block += kModuleBlockSize)
    {
        const size_t n = std::min(kModuleBlockSize, count - block);
        FillSpeedTimes<Float4Ops>(velocity, animated, block, n, scale, offset, times);
        if (usesRandom)
            FillRandomFactors(p.randomSeed.data() + block, n, kColorBySpeedSalt, randoms);
        TintColorsByGradient(gradient, tables, times, randoms, n, colors + block);
    }
}

void ColorBySpeedModule::EvaluateParticle(const ParticleSystemParticle& particle, ColorRGBA32& color) const
{
    float scale = 0.0f, offset = 0.0f;
    CalculateInverseLerpScaleOffset(range[0], range[1], scale, offset);
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    const float t = std::min(std::max(offset + scale * std::sqrt(Dot(v, v)), 0.0f), 1.0f);
    const float r = Random01FromSeed(particle.randomSeed, kColorBySpeedSalt);
    const float times[4] = {t, t, t, t}, randoms[4] = {r, r, r, r};
    ColorRGBA32 g[4];
    EvaluateMinMaxGradient4(gradient, times, randoms, g);
    color = TintColorByParticleGradient(color, g[0]);
}
