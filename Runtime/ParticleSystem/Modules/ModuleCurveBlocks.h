#pragma once
// What the per-particle modules share: the five forms a curve is read in, chosen once per call,
// and the blocks of particles the modules work through, four lanes at a time. Every routine is a
// template over the four-wide body (Float4.h), so that the tests can hold the build's vector body
// to the scalar one. Plain functions: any thread, on buffers and particles the caller owns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// The forms of a curve in the order they are tested: two constants, a constant, two fitted
// curves, one fitted curve, and the general curve read through its keys.
enum ModuleCurveForm : uint8_t
{
    kModuleCurveTwoConstants = 0,
    kModuleCurveConstant = 1,
    kModuleCurveTwoOptimized = 2,
    kModuleCurveOptimized = 3,
    kModuleCurveGeneric = 4
};

inline ModuleCurveForm ChooseCurveForm(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxCurveTwoConstants)
        return kModuleCurveTwoConstants;
    if (curve.minMaxState == kMinMaxCurveConstant)
        return kModuleCurveConstant;
    if (curve.IsOptimized())
        return curve.minMaxState == kMinMaxCurveTwoCurves ? kModuleCurveTwoOptimized : kModuleCurveOptimized;
    return kModuleCurveGeneric;
}

// Whether a form reads the particle's random factor, and whether it reads the curve time.
inline bool CurveFormUsesRandom(ModuleCurveForm form)
{
    return form == kModuleCurveTwoConstants || form == kModuleCurveTwoOptimized || form == kModuleCurveGeneric;
}
inline bool CurveFormUsesTime(ModuleCurveForm form)
{
    return form == kModuleCurveTwoOptimized || form == kModuleCurveOptimized || form == kModuleCurveGeneric;
}

// The form of a curve that is meant to be read in the form chosen from another one (the y and z
// of a module whose x decides): that form where the curve holds what it reads (scalars always;
// fitted forms only when its own are valid; keys only when it has them), its own form otherwise,
// so that no missing curve is ever read.
inline ModuleCurveForm ChooseFollowerCurveForm(ModuleCurveForm leader, const MinMaxCurve& follower)
{
    switch (leader)
    {
        case kModuleCurveTwoConstants:
        case kModuleCurveConstant:
            return leader;
        case kModuleCurveTwoOptimized:
            return follower.IsOptimized() && follower.minMaxState == kMinMaxCurveTwoCurves ? leader : ChooseCurveForm(follower);
        case kModuleCurveOptimized:
            return follower.IsOptimized() ? leader : ChooseCurveForm(follower);
        default:
            return follower.maxCurve != nullptr ? leader : ChooseCurveForm(follower);
    }
}

// Particles pass through a module in blocks of this many; a block's buffers live on the stack.
constexpr size_t kModuleBlockSize = 64;

// The key caches of one curve's two general curves, kept over a call.
struct ModuleCurveCaches
{
    AnimationCurve::Cache max;
    AnimationCurve::Cache min;
};

// Four lanes of a particle array from index i, of which valid (1 to 4) are particles; the lanes
// past the end read 0 and are never written back.
template<class Ops>
typename Ops::Type LoadParticleLanes(const float* array, size_t i, size_t valid)
{
    if (valid >= 4)
        return Ops::Load(array + i);
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(lanes, array + i, valid * sizeof(float));
    return Ops::Load(lanes);
}
template<class Ops>
void StoreParticleLanes(float* array, size_t i, size_t valid, const typename Ops::Type& value)
{
    if (valid >= 4)
    {
        Ops::Store(array + i, value);
        return;
    }
    float lanes[4];
    Ops::Store(lanes, value);
    std::memcpy(array + i, lanes, valid * sizeof(float));
}

// The random factors of count particles from their seeds and a salt: one Rand step each; the
// buffer's lanes up to the next four read 0.
inline void FillRandomFactors(const uint32_t* seeds, size_t count, uint32_t salt, float* out)
{
    size_t i = 0;
    for (; i < count; ++i)
        out[i] = Random01FromSeed(seeds[i], salt);
    for (; (i & 3) != 0; ++i)
        out[i] = 0.0f;
}

// Three factors per particle from one Rand seeded with seed + salt: its first three draws.
inline void FillRandomFactorTriples(const uint32_t* seeds, size_t count, uint32_t salt, float* out[3])
{
    size_t i = 0;
    for (; i < count; ++i)
    {
        Rand rand(seeds[i] + salt);
        for (int axis = 0; axis < 3; ++axis)
            out[axis][i] = rand.GetFloat();
    }
    for (; (i & 3) != 0; ++i)
        out[0][i] = out[1][i] = out[2][i] = 0.0f;
}

// The normalised ages (agePercent × 0.01) of count particles, the lanes up to the next four 0.
template<class Ops>
void FillNormalisedAges(const float* agePercent, size_t count, float* out)
{
    const typename Ops::Type hundredth = Ops::Splat(0.01f);
    for (size_t i = 0; i < count; i += 4)
        Ops::Store(out + i, Ops::Mul(LoadParticleLanes<Ops>(agePercent, i, count - i), hundredth));
}

// The curve in the given form at times[i] with randoms[i] for the first count entries (rounded
// up to four; the buffers hold that many). Times and randoms not read by the form may be null.
template<class Ops>
void EvaluateCurveBlock(const MinMaxCurve& curve, ModuleCurveForm form, const float* times, const float* randoms, size_t count, float* out,
    ModuleCurveCaches& caches)
{
    typedef typename Ops::Type V;
    const size_t padded = (count + 3) & ~size_t(3);
    switch (form)
    {
        case kModuleCurveTwoConstants:
        {
            const V low = Ops::Splat(curve.minScalar);
            const V span = Ops::Splat(curve.scalar - curve.minScalar);
            for (size_t i = 0; i < padded; i += 4)
                Ops::Store(out + i, Ops::Add(low, Ops::Mul(Ops::Load(randoms + i), span)));
            return;
        }
        case kModuleCurveConstant:
        {
            const V value = Ops::Splat(curve.scalar);
            for (size_t i = 0; i < padded; i += 4)
                Ops::Store(out + i, value);
            return;
        }
        case kModuleCurveTwoOptimized:
        {
            const OptimizedPolynomialCurve& high = curve.maxCurve->polynomial;
            const OptimizedPolynomialCurve& low = curve.minCurve->polynomial;
            for (size_t i = 0; i < padded; i += 4)
            {
                float h[4], l[4];
                high.Evaluate4<Ops>(times + i, h);
                low.Evaluate4<Ops>(times + i, l);
                const V lo = Ops::Load(l);
                Ops::Store(out + i, Ops::Add(lo, Ops::Mul(Ops::Load(randoms + i), Ops::Sub(Ops::Load(h), lo))));
            }
            return;
        }
        case kModuleCurveOptimized:
        {
            const OptimizedPolynomialCurve& high = curve.maxCurve->polynomial;
            for (size_t i = 0; i < padded; i += 4)
                high.Evaluate4<Ops>(times + i, out + i);
            return;
        }
        default:
        {
            // Key by key, one particle at a time; a curve without keys reads its scalar.
            if (curve.maxCurve == nullptr)
            {
                for (size_t i = 0; i < padded; ++i)
                    out[i] = curve.scalar;
                return;
            }
            const bool two = curve.minMaxState == kMinMaxCurveTwoCurves && curve.minCurve != nullptr;
            for (size_t i = 0; i < padded; ++i)
            {
                const float high = curve.maxCurve->curve.Evaluate(times[i], &caches.max) * curve.scalar;
                if (!two)
                {
                    out[i] = high;
                    continue;
                }
                const float low = curve.minCurve->curve.Evaluate(times[i], &caches.min) * curve.scalar;
                out[i] = low + randoms[i] * (high - low);
            }
            return;
        }
    }
}

// The length of each lane's vector (x, y, z): the squared length times its refined reciprocal
// square root, 0 for a zero vector.
template<class Ops>
typename Ops::Type LengthLanes(const typename Ops::Type& x, const typename Ops::Type& y, const typename Ops::Type& z)
{
    typedef typename Ops::Type V;
    const V squared = Ops::Add(Ops::Add(Ops::Mul(x, x), Ops::Mul(y, y)), Ops::Mul(z, z));
    const V zero = Ops::Splat(0.0f);
    return Ops::Select(Ops::Greater(squared, zero), Ops::Mul(squared, Ops::RsqrtRefined(squared)), zero);
}

// The speeds |velocity + animatedVelocity| of particles [first, first + count) mapped onto curve
// time by scale and offset and clamped to [0, 1]; count entries of out are written (rounded up).
template<class Ops>
void FillSpeedTimes(const float* const velocity[3], const float* const animated[3], size_t first, size_t count, float scale, float offset,
    float* out)
{
    typedef typename Ops::Type V;
    const V s = Ops::Splat(scale), o = Ops::Splat(offset), zero = Ops::Splat(0.0f), one = Ops::Splat(1.0f);
    for (size_t i = 0; i < count; i += 4)
    {
        const size_t valid = count - i;
        V v[3];
        for (int axis = 0; axis < 3; ++axis)
            v[axis] = Ops::Add(LoadParticleLanes<Ops>(velocity[axis], first + i, valid), LoadParticleLanes<Ops>(animated[axis], first + i, valid));
        const V speed = LengthLanes<Ops>(v[0], v[1], v[2]);
        Ops::Store(out + i, Ops::Min(Ops::Max(Ops::Add(o, Ops::Mul(s, speed)), zero), one));
    }
}
