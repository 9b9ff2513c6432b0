/*
 * Scales particle sizes by curves over the lifetime, and holds the pass that the size by speed
 * module runs too. Update hands the axis curves and the start sizes to ScaleSizesByCurves, which
 * works block by block: curve inputs first, then curve values, then the products. ApplyToParticle
 * repeats the calculation for one record with the same salt, so a particle gets the same blend
 * factor either way.
 */
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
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

// Decides once, before the loop, which inputs the curves need, so constant forms cost neither
// times nor random factors. The scratch arrays hold one block and are reused for the next.
template<class Ops>
void ScaleSizesByCurves(const MinMaxCurve* const curves[3], ParticleSystemParticles& p, size_t first, size_t end, uint32_t salt,
    const ParticleFloatArray* sources, const float* const speedVelocity[3], const float* const speedAnimated[3], float scale, float offset)
{
    typedef typename Ops::Type V;
    if (first >= end)
        return;
    const int axes = p.uses3DSize ? 3 : 1;
    const V zero = Ops::Splat(0.0f);
    ModuleCurveForm forms[3];
    bool needsTime = false, needsRandom = false;
    for (int k = 0; k < axes; ++k)
    {
        forms[k] = ChooseCurveForm(*curves[k]);
        needsTime = needsTime || CurveFormUsesTime(forms[k]);
        needsRandom = needsRandom || CurveFormUsesRandom(forms[k]);
    }
    ModuleCurveCaches caches[3];
    alignas(16) float times[kModuleBlockSize] = {};
    // Stays unwritten when needsRandom is false, so a form that reads it must be reported by
    // CurveFormUsesRandom.
    alignas(16) float randoms[kModuleBlockSize];
    alignas(16) float values[kModuleBlockSize];
    for (size_t block = first; block < end; block += kModuleBlockSize)
    {
        const size_t count = std::min(kModuleBlockSize, end - block);
        if (needsTime)
        {
            if (speedVelocity != nullptr)
                FillSpeedTimes<Ops>(speedVelocity, speedAnimated, block, count, scale, offset, times);
            else
                FillNormalisedAges<Ops>(p.agePercent.data() + block, count, times);
        }
        // Filled once per block and shared by the axes, so a particle's axes blend their two-value
        // curves by the same factor.
        if (needsRandom)
            FillRandomFactors(p.randomSeed.data() + block, count, salt, randoms);
        // The values array outlives one axis: when the next axis points to the same curve, as it
        // does without separateAxes, the values are used again. The test compares pointers, so
        // equal but separate curves are evaluated separately.
        for (int k = 0; k < axes; ++k)
        {
            // Axes that share one curve share its values.
            if (k == 0 || curves[k] != curves[k - 1])
                EvaluateCurveBlock<Ops>(*curves[k], forms[k], times, randoms, count, values, caches[k]);
            const float* source = sources[k].data();
            float* size = p.size[k].data();
            // Lanes go in fours and the last group may be partial: a count of 6 gives valid 6,
            // then 2. The factors are still loaded four at a time, so kModuleBlockSize must be a
            // multiple of four to keep that load inside the array.
            for (size_t j = 0; j < count; j += 4)
            {
                const size_t i = block + j, valid = count - j;
                // A curve below 0 shrinks the particle to nothing instead of turning its size
                // negative.
                const V factor = Ops::Max(Ops::Load(values + j), zero);
                StoreParticleLanes<Ops>(size, i, valid, Ops::Mul(LoadParticleLanes<Ops>(source, i, valid), factor));
            }
        }
    }
}

// The template is only declared in the header, so SizeBySpeedModule.cpp links against the forms
// instantiated here.
template void ScaleSizesByCurves<ScalarFloat4Ops>(const MinMaxCurve* const[3], ParticleSystemParticles&, size_t, size_t, uint32_t,
    const ParticleFloatArray*, const float* const[3], const float* const[3], float, float);
#if defined(__SSE2__) || defined(__ARM_NEON)
template void ScaleSizesByCurves<Float4Ops>(const MinMaxCurve* const[3], ParticleSystemParticles&, size_t, size_t, uint32_t,
    const ParticleFloatArray*, const float* const[3], const float* const[3], float, float);
#endif

template<class Ops>
void SizeModule::UpdateLanes(ParticleSystemParticles& p, size_t first, size_t end) const
{
    const MinMaxCurve* const curves[3] = {&CurveOf(0), &CurveOf(1), &CurveOf(2)};
    // Null velocities select the normalised age, which leaves scale and offset unused. The salt
    // must equal the one in ApplyToParticle.
    ScaleSizesByCurves<Ops>(curves, p, first, end, 0x8d2c8431u, p.startSize, nullptr, nullptr, 0.0f, 0.0f);
}

void SizeModule::Update(ParticleSystemParticles& p, size_t first, size_t end) const
{
    UpdateLanes<Float4Ops>(p, first, end);
}

template void SizeModule::UpdateLanes<ScalarFloat4Ops>(ParticleSystemParticles&, size_t, size_t) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void SizeModule::UpdateLanes<Float4Ops>(ParticleSystemParticles&, size_t, size_t) const;
#endif

void SizeModule::ApplyToParticle(const ParticleSystemParticle& particle, bool allAxes, float size[3]) const
{
    // A start lifetime of 5 with 2 remaining gives 0.6. The test for 0 avoids a division by zero
    // and reads the curve at its start.
    const float t = particle.startLifetime != 0.0f ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime : 0.0f;
    const float r = Random01FromSeed(particle.randomSeed, 0x8d2c8431u);
    for (int axis = 0; axis < (allAxes ? 3 : 1); ++axis)
        size[axis] *= std::max(CurveOf(axis).Evaluate(t, r), 0.0f);
}
