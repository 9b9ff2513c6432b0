// A fitted three-key particle curve evaluated for 100,000 particles four at a time, against the
// keyframed curve's own evaluation with a segment cache per particle, times the scalar.
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Must stay a multiple of four: the batched loop reads ages and writes results up to index i + 3,
// so 100,000 makes 25,000 full groups with no remainder.
constexpr int kParticles = 100000;

MinMaxCurve MakeCurve()
{
    MinMaxCurve value;
    value.Reset(kMinMaxCurveCurve, 2.5f);
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.25f)};
    keys[0].outSlope = 3.0f;
    keys[2].inSlope = -1.0f;
    // The keys and their slopes go in before RebuildOptimized, so that the fit is made from these
    // three keys.
    value.EnsureMaxCurve().curve.Assign(keys, keys + 3);
    value.RebuildOptimized();
    return value;
}

// Ages as the particle storage keeps them: percent of the lifetime.
std::vector<float> MakeAges()
{
    // The fixed seed gives both benchmarks the same ages in the same order.
    Rand rand(7);
    std::vector<float> ages(kParticles);
    for (float& age : ages)
        age = rand.GetFloat() * 100.0f;
    return ages;
}
}

// ratio-target: ParticleCurveEval <= 0.35
void BM_ParticleCurveEval_Ours(benchmark::State& state)
{
    const MinMaxCurve value = MakeCurve();
    // Without a fit there is no polynomial to time, so the run ends with an error before the loop.
    if (!value.IsOptimized())
    {
        state.SkipWithError("the curve did not fit");
        return;
    }
    const std::vector<float> ages = MakeAges();
    std::vector<float> out(kParticles);
    const OptimizedPolynomialCurve& polynomial = value.maxCurve->polynomial;
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; i += 4)
        {
            // Percent becomes curve time: an age of 40 gives 0.4, the middle key.
            const float t[4] = {ages[i] * 0.01f, ages[i + 1] * 0.01f, ages[i + 2] * 0.01f, ages[i + 3] * 0.01f};
            polynomial.Evaluate4(t, &out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the results as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_ParticleCurveEval_Anchor(benchmark::State& state)
{
    MinMaxCurve value = MakeCurve();
    const std::vector<float> ages = MakeAges();
    std::vector<float> out(kParticles);
    AnimationCurve& curve = value.maxCurve->curve;
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; ++i)
        {
            // A new cache for each particle carries no segment over from the previous, unrelated
            // age.
            AnimationCurve::Cache cache;
            out[i] = curve.Evaluate(ages[i] * 0.01f, &cache) * value.scalar;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

BENCHMARK(BM_ParticleCurveEval_Ours);
BENCHMARK(BM_ParticleCurveEval_Anchor);

BENCHMARK_MAIN();
