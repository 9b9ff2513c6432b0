#pragma once
// How the velocity module reads one MinMaxCurve for a group of four particles: the five evaluation
// kinds, the choice of a kind for a curve or a triple, the per-particle draws and the value of one
// member in a kind fixed at compile time. Shared by the linear part and the orbital family; the
// orbital kernels themselves live in their own source. Plain functions: any thread, each caller
// with its own curve caches.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// The evaluation kinds in the order of the kernels' template arguments.
enum VelocityCurveKind
{
    kVelocityCurveConstant = 0,
    kVelocityCurveTwoConstants = 1,
    kVelocityCurveTwoOptimizedCurves = 2,
    kVelocityCurveOptimizedCurve = 3,
    kVelocityCurveGeneric = 4,
    kVelocityCurveKindCount = 5
};

// The kind of one curve: two constants, constant, two fitted curves, one fitted curve, else the
// keyframes, tested in that order.
inline VelocityCurveKind VelocityCurveKindOf(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxCurveTwoConstants)
        return kVelocityCurveTwoConstants;
    if (curve.minMaxState == kMinMaxCurveConstant)
        return kVelocityCurveConstant;
    if (curve.IsOptimized())
        return curve.minMaxState == kMinMaxCurveTwoCurves ? kVelocityCurveTwoOptimizedCurves : kVelocityCurveOptimizedCurve;
    return kVelocityCurveGeneric;
}

// A triple's kind comes from its X curve's state; the fitted kinds need the fitted form on all three.
inline VelocityCurveKind VelocityTripleKindOf(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.minMaxState == kMinMaxCurveTwoConstants)
        return kVelocityCurveTwoConstants;
    if (x.minMaxState == kMinMaxCurveConstant)
        return kVelocityCurveConstant;
    if (x.IsOptimized() && y.IsOptimized() && z.IsOptimized())
        return x.minMaxState == kMinMaxCurveTwoCurves ? kVelocityCurveTwoOptimizedCurves : kVelocityCurveOptimizedCurve;
    return kVelocityCurveGeneric;
}

constexpr bool VelocityCurveKindDraws(int kind)
{
    return kind == kVelocityCurveTwoConstants || kind == kVelocityCurveTwoOptimizedCurves || kind == kVelocityCurveGeneric;
}

constexpr bool VelocityCurveKindReadsAge(int kind)
{
    return kind == kVelocityCurveTwoOptimizedCurves || kind == kVelocityCurveOptimizedCurve || kind == kVelocityCurveGeneric;
}

// Whether the curve holds what a member read in that kind needs: the curve objects (and their
// fitted forms) of the fitted and keyframe kinds. A member of a triple in another state than its X
// curve may lack them.
inline bool VelocityCurveHolds(const MinMaxCurve& curve, int kind)
{
    switch (kind)
    {
        case kVelocityCurveTwoOptimizedCurves:
            return curve.maxCurve != nullptr && curve.minCurve != nullptr;
        case kVelocityCurveOptimizedCurve:
            return curve.maxCurve != nullptr;
        case kVelocityCurveGeneric:
            return curve.maxCurve != nullptr && (curve.minMaxState != kMinMaxCurveTwoCurves || curve.minCurve != nullptr);
        default:
            return true;
    }
}

// The first `count` draws of four particles' streams seeded with seed + salt, draws[d][lane].
inline void DrawVelocityLanes(const uint32_t seeds[4], uint32_t salt, int count, float draws[3][4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        Rand rand(seeds[lane] + salt);
        for (int d = 0; d < count; ++d)
            draws[d][lane] = float(rand.Get() & 0x7FFFFFu) * 1.19209304e-7f;
    }
}

// Keyframe evaluations of one call: a cache per curve object, and the number of evaluations this
// thread made (the tests count them per group).
struct VelocityCurveCaches
{
    AnimationCurve::Cache max;
    AnimationCurve::Cache min;
};
uint64_t& VelocityCurveEvaluationCounter();

inline float EvaluateVelocityKeys(MinMaxCurveSlot& slot, float t, AnimationCurve::Cache& cache)
{
    ++VelocityCurveEvaluationCounter();
    return slot.curve.Evaluate(t, &cache);
}

// The value of a member read in kind K for four particles at normalised ages t with draws r (r and
// t are read only where the kind needs them). The member must hold what K reads.
template<int K>
inline void EvaluateVelocityMember(const MinMaxCurve& c, const float t[4], const float r[4], VelocityCurveCaches& caches, float out[4])
{
    if constexpr (K == kVelocityCurveConstant)
    {
        for (int l = 0; l < 4; ++l)
            out[l] = c.scalar;
    }
    else if constexpr (K == kVelocityCurveTwoConstants)
    {
        const float low = c.minScalar, span = c.scalar - c.minScalar;
        for (int l = 0; l < 4; ++l)
            out[l] = low + r[l] * span;
    }
    else if constexpr (K == kVelocityCurveOptimizedCurve)
        c.maxCurve->polynomial.Evaluate4(t, out);
    else if constexpr (K == kVelocityCurveTwoOptimizedCurves)
    {
        float low[4];
        c.minCurve->polynomial.Evaluate4(t, low);
        c.maxCurve->polynomial.Evaluate4(t, out);
        for (int l = 0; l < 4; ++l)
            out[l] = low[l] + r[l] * (out[l] - low[l]);
    }
    else
    {
        for (int l = 0; l < 4; ++l)
            out[l] = EvaluateVelocityKeys(*c.maxCurve, t[l], caches.max) * c.scalar;
        if (c.minMaxState == kMinMaxCurveTwoCurves)
            for (int l = 0; l < 4; ++l)
            {
                const float low = EvaluateVelocityKeys(*c.minCurve, t[l], caches.min) * c.scalar;
                out[l] = low + r[l] * (out[l] - low);
            }
    }
}

// A member in whatever kind it is itself (the fallback for a member that lacks what its triple's
// kind reads). A curve without even what its own kind reads (a stored state outside the four
// known ones) gives its scalar.
inline void EvaluateVelocityMemberOwnKind(const MinMaxCurve& c, const float t[4], const float r[4], VelocityCurveCaches& caches, float out[4])
{
    const VelocityCurveKind own = VelocityCurveKindOf(c);
    switch (VelocityCurveHolds(c, own) ? own : kVelocityCurveConstant)
    {
        case kVelocityCurveConstant: EvaluateVelocityMember<kVelocityCurveConstant>(c, t, r, caches, out); break;
        case kVelocityCurveTwoConstants: EvaluateVelocityMember<kVelocityCurveTwoConstants>(c, t, r, caches, out); break;
        case kVelocityCurveTwoOptimizedCurves: EvaluateVelocityMember<kVelocityCurveTwoOptimizedCurves>(c, t, r, caches, out); break;
        case kVelocityCurveOptimizedCurve: EvaluateVelocityMember<kVelocityCurveOptimizedCurve>(c, t, r, caches, out); break;
        default: EvaluateVelocityMember<kVelocityCurveGeneric>(c, t, r, caches, out); break;
    }
}

// One triple (or a single curve, count 1) read in kind K for a call: which members fall back to
// their own kind is decided once, before the particles.
template<int K, int N>
struct VelocityMembers
{
    const MinMaxCurve* curves[N];
    bool ownKind[N];
    bool draws;

    explicit VelocityMembers(const MinMaxCurve* const (&members)[N]) : draws(VelocityCurveKindDraws(K))
    {
        for (int i = 0; i < N; ++i)
        {
            curves[i] = members[i];
            ownKind[i] = !VelocityCurveHolds(*members[i], K);
            if (ownKind[i] && VelocityCurveKindDraws(VelocityCurveKindOf(*members[i])))
                draws = true;
        }
    }

    // The N values of four particles; the stream's draws go to the members in order whatever
    // their own states, so a member's draw never depends on the others' modes.
    void Evaluate(const uint32_t seeds[4], uint32_t salt, const float t[4], VelocityCurveCaches (&caches)[N], float out[N][4]) const
    {
        float r[3][4] = {};
        if (draws)
            DrawVelocityLanes(seeds, salt, N, r);
        for (int i = 0; i < N; ++i)
        {
            if (ownKind[i])
                EvaluateVelocityMemberOwnKind(*curves[i], t, r[i], caches[i], out[i]);
            else
                EvaluateVelocityMember<K>(*curves[i], t, r[i], caches[i], out[i]);
        }
    }
};
