/*
 * Turns rotation curves into angular velocity while stepping, or directly into an angle for a
 * rebuilt set. AddRotationalSpeeds serves both rotation modules: it picks the form of each curve
 * once, then goes block by block, filling times, blend factors and signs once and sharing them
 * across the axes. UpdateProcedural uses integrals of the curves instead. Both paths derive the
 * direction from the same seed, salt and comparison, so they agree on which way a particle turns.
 */
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include <algorithm>
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

RotationModule::RotationModule(MemLabelId label)
    : x(label), y(label), curve(label)
{
    // separateAxes has no initialiser, so this call gives it its first value.
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    x.Reset(kMinMaxCurveConstant, 0.0f);
    y.Reset(kMinMaxCurveConstant, 0.0f);
    // A quarter turn per second, in radians.
    curve.Reset(kMinMaxCurveConstant, 0.785398163f);
}

namespace
{
// Two salts give two different draws from one seed. With a single salt, a particle's direction
// would be tied to its place between the two curves.
constexpr uint32_t kRotationDirectionSalt = 0xff2bb1a4u;
constexpr uint32_t kRotationBlendSalt = 0x6aed452eu;

// +1 where the particle's direction draw is above threshold, −1 elsewhere, count entries.
void FillRotationSigns(const uint32_t* seeds, size_t count, float threshold, float* out)
{
    size_t i = 0;
    // A draw equal to the threshold gives −1. At threshold 0.25, draws of 0.2 and 0.3 give −1 and
    // +1.
    for (; i < count; ++i)
        out[i] = Random01FromSeed(seeds[i], kRotationDirectionSalt) > threshold ? 1.0f : -1.0f;
    // Pads to a multiple of four because the caller loads four signs at a time: with count 6,
    // entries 6 and 7 become 0. out needs room for the rounded-up count.
    for (; (i & 3) != 0; ++i)
        out[i] = 0.0f;
}
}

template<class Ops>
void AddRotationalSpeeds(ParticleSystemParticles& p, const MinMaxCurve* const curves[3], bool separateAxes, float threshold, size_t first, size_t end,
    uint32_t blendSalt, const RotationCurveTime& time)
{
    typedef typename Ops::Type V;
    if (!p.usesRotationalSpeed || first >= end)
        return;
    // Starting at 2 leaves forms[0] and forms[1] unset, so every later loop must start at
    // firstAxis too.
    const int firstAxis = separateAxes ? 0 : 2;
    ModuleCurveForm forms[3];
    bool needsTime = false, needsRandom = false;
    for (int k = firstAxis; k < 3; ++k)
    {
        forms[k] = ChooseCurveForm(*curves[k]);
        needsTime = needsTime || CurveFormUsesTime(forms[k]);
        needsRandom = needsRandom || CurveFormUsesRandom(forms[k]);
    }
    const float* velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    ModuleCurveCaches caches[3];
    // Zeroed because the fill is skipped when no form uses time, yet the evaluator still receives
    // the buffer.
    alignas(16) float times[kModuleBlockSize] = {};
    alignas(16) float randoms[kModuleBlockSize];
    alignas(16) float signs[kModuleBlockSize];
    alignas(16) float values[kModuleBlockSize];
    for (size_t block = first; block < end; block += kModuleBlockSize)
    {
        const size_t count = std::min(kModuleBlockSize, end - block);
        const uint32_t* seeds = p.randomSeed.data() + block;
        if (needsTime)
        {
            // The speed helper takes whole arrays plus the block index, while the age helper takes
            // a pointer already moved to the block.
            if (time.bySpeed)
                FillSpeedTimes<Ops>(velocity, animated, block, count, time.scale, time.offset, times);
            else
                FillNormalisedAges<Ops>(p.agePercent.data() + block, count, times);
        }
        if (needsRandom)
            FillRandomFactors(seeds, count, blendSalt, randoms);
        FillRotationSigns(seeds, count, threshold, signs);
        for (int k = firstAxis; k < 3; ++k)
        {
            EvaluateCurveBlock<Ops>(*curves[k], forms[k], times, randoms, count, values, caches[k]);
            float* speed = p.rotationalSpeed[k].data();
            for (size_t j = 0; j < count; j += 4)
            {
                // valid counts the particles left from this lane group on and may exceed four:
                // with count 6 it is 6, then 2. It tells the load and store helpers where the tail
                // ends.
                const size_t i = block + j, valid = count - j;
                const V add = Ops::Mul(Ops::Load(signs + j), Ops::Load(values + j));
                // Adds to the stored speed, so both modules' contributions accumulate, and running
                // a range twice in one step would count it twice.
                StoreParticleLanes<Ops>(speed, i, valid, Ops::Add(LoadParticleLanes<Ops>(speed, i, valid), add));
            }
        }
    }
}

// RotationBySpeedModule.cpp sees only the template's declaration and links against these
// instantiations.
template void AddRotationalSpeeds<ScalarFloat4Ops>(ParticleSystemParticles&, const MinMaxCurve* const[3], bool, float, size_t, size_t, uint32_t,
    const RotationCurveTime&);
#if defined(__SSE2__) || defined(__ARM_NEON)
template void AddRotationalSpeeds<Float4Ops>(ParticleSystemParticles&, const MinMaxCurve* const[3], bool, float, size_t, size_t, uint32_t,
    const RotationCurveTime&);
#endif

template<class Ops>
void RotationModule::UpdateLanes(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &curve};
    // bySpeed is false, so the zero scale and offset are not read.
    AddRotationalSpeeds<Ops>(particles, curves, separateAxes, threshold, first, end, kRotationBlendSalt, RotationCurveTime{false, 0.0f, 0.0f});
}

void RotationModule::Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const
{
    UpdateLanes<Float4Ops>(particles, threshold, first, end);
}

template void RotationModule::UpdateLanes<ScalarFloat4Ops>(ParticleSystemParticles&, float, size_t, size_t) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void RotationModule::UpdateLanes<Float4Ops>(ParticleSystemParticles&, float, size_t, size_t) const;
#endif

// Covers the whole set and writes the angle, not the angular velocity. It adds to rotation, so a
// second call on the same set would add the turn again.
void RotationModule::UpdateProcedural(ParticleSystemParticles& p, float threshold) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &curve};
    const size_t count = p.array_size();
    for (int k = separateAxes ? 0 : 2; k < 3; ++k)
    {
        const MinMaxCurve& c = *curves[k];
        const ModuleCurveForm form = ChooseCurveForm(c);
        PolynomialCurvePair fitted;
        PolynomialCurvePairGeneral general;
        // Only the generic form can clear this; constants need no fitting.
        bool closed = true;
        if (form == kModuleCurveOptimized || form == kModuleCurveTwoOptimized)
        {
            fitted.FromMinMaxCurve(c);
            // The particle loop evaluates integrals, so fitting and then integrating must both
            // come before it.
            fitted.Integrate();
        }
        else if (form == kModuleCurveGeneric)
        {
            closed = general.FromMinMaxCurve(c);
            if (closed)
                general.Integrate();
        }
        // Skips this axis alone; the remaining axes still get their angle.
        if (!closed)
            continue;
        float* rotation = p.rotation[k].data();
        for (size_t i = 0; i < count; ++i)
        {
            const float t = p.agePercent[i] * 0.01f;
            // Forms without a random factor get r = 0, which makes the blends below return the low
            // integral alone.
            const float r = CurveFormUsesRandom(form) ? Random01FromSeed(p.randomSeed[i], kRotationBlendSalt) : 0.0f;
            float integral;
            // A constant integrates to value × t: with minimum 1, scalar 3, r 0.25 and t 0.5, the
            // value is 1.5 and the integral 0.75.
            if (form == kModuleCurveTwoConstants || form == kModuleCurveConstant)
                integral = (form == kModuleCurveConstant ? c.scalar : c.minScalar + r * (c.scalar - c.minScalar)) * t;
            else if (form == kModuleCurveGeneric)
            {
                // r is fixed for the particle, so blending the two integrals equals integrating
                // the blended curve.
                const float high = general.max.EvaluateIntegral(t);
                const float low = general.min.EvaluateIntegral(t);
                integral = low + r * (high - low);
            }
            else
            {
                const float high = fitted.max.curve.EvaluateIntegral(t);
                const float low = fitted.min.curve.EvaluateIntegral(t);
                integral = low + r * (high - low);
            }
            const float sign = Random01FromSeed(p.randomSeed[i], kRotationDirectionSalt) > threshold ? 1.0f : -1.0f;
            // The integral is over normalised age, and dividing by the inverse lifetime scales it
            // to real time. A constant 2 at t 0.5 with inverse lifetime 0.2 gives 1 / 0.2 = 5, the
            // same as 2 per second for 2.5 seconds.
            rotation[i] += sign * integral / p.invStartLifetime[i];
        }
    }
}
