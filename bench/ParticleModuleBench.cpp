// One step of 10,000 particles under the lifetime modules: a force over the lifetime of three
// fitted curves, then the size pass with a size over the lifetime of one fitted curve, then the
// render-time colour pass with a colour over the lifetime of a three-key gradient, through the
// particle system's own module passes; against a plain loop over structs evaluating the same
// curves with the same two-segment cubics and the same gradient table one particle at a time.
// ratio-target: ParticleLifetimeModules <= 0.7
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// Times the force, size and colour work of one frame for 10,000 particles in two ways, each as its
// own benchmark. Both sides fill their modules through SetUpModules, so they evaluate identical
// curves and the same gradient. The first builds a real particle system, spreads the ages before
// timing starts, then runs the three passes one after another over the whole range. The second
// keeps an array of structs with random ages and finishes all three steps for one particle before
// moving to the next.
constexpr int kParticles = 10000;
constexpr float kStep = 1.0f / 30.0f;

// A fitted curve of three keys through (0, a), (0.5, b), (1, c).
void MakeThreeKeyCurve(MinMaxCurve& curve, float a, float b, float c)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[3] = {Keyframe(0.0f, a), Keyframe(0.5f, b), Keyframe(1.0f, c)};
    // The keys are half a unit apart, so an end slope is the difference to the middle key times
    // two, while the middle key takes the slope across the whole curve, c - a. Values 0, 2, -1
    // give slopes 4, -1 and -6.
    keys[0].outSlope = 2.0f * (b - a);
    keys[1].inSlope = keys[1].outSlope = c - a;
    keys[2].inSlope = 2.0f * (c - b);
    curve.EnsureMaxCurve().curve.Assign(keys, keys + 3);
    curve.RebuildOptimized();
}

void MakeGradient(Gradient& gradient)
{
    const GradientColorKey keys[3] = {{ColorRGBAf(1, 0.9f, 0.2f, 1), 0.0f}, {ColorRGBAf(1, 0.4f, 0.1f, 1), 0.5f}, {ColorRGBAf(0.3f, 0.1f, 0.1f, 1), 1.0f}};
    gradient.SetColorKeys(keys, 3);
}

void SetUpModules(ParticleSystemModuleSet& m)
{
    m.force.enabled = true;
    MakeThreeKeyCurve(m.force.x, 0.0f, 2.0f, -1.0f);
    MakeThreeKeyCurve(m.force.y, 1.0f, -3.0f, 0.5f);
    MakeThreeKeyCurve(m.force.z, -1.0f, 0.0f, 1.0f);
    m.size.enabled = true;
    MakeThreeKeyCurve(m.size.curve, 0.2f, 1.0f, 0.0f);
    m.color.enabled = true;
    MakeGradient(*m.color.gradient.maxGradient);
}

void BM_ParticleLifetimeModules_Ours(benchmark::State& state)
{
    GameObject* object = CreateGameObject("Bench", false, "Transform", "ParticleSystem", nullptr);
    ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
    system.GetSettings().playOnAwake = false;
    system.GetSettings().autoRandomSeed = false;
    system.GetSettings().randomSeed = 3;
    InitialModule& initial = system.GetModules().initial;
    initial.maxNumParticles = kParticles;
    // Lives run from 12 to 40 seconds, and the ten one-second updates below age the oldest batch
    // by about ten, so no particle expires before timing starts.
    initial.startLifetime.Reset(kMinMaxCurveTwoConstants, 40.0f);
    initial.startLifetime.minScalar = 12.0f;
    initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
    system.GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    SetUpModules(system.GetModules());
    object->Activate();
    system.Play();
    // Ages spread over the lives: ten batches a second apart.
    const ParticleSystemUpdateContext context{&system, 1.0f};
    for (int batch = 0; batch < 10; ++batch)
    {
        system.Emit(kParticles / 10);
        system.Update(context, 0, 0);
    }
    const size_t count = size_t(system.GetParticleCount());
    // The length is rounded up to a multiple of four, which leaves room for a last group of four
    // colours: 10,001 particles would get 10,004 entries.
    std::vector<ColorRGBA32> colours((count + 3) & ~size_t(3));
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        system.UpdateModulesIncremental(0, count, dt, false);
        system.UpdateSizeModules(0, count);
        ParticleSystem::EvaluateRenderColorsAndUVs(system.GetModules(), system.GetParticles(), colours.data(), false);
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["particles"] = double(count);
    DestroyObjectImmediately(object);
}
BENCHMARK(BM_ParticleLifetimeModules_Ours);

struct PlainParticle
{
    float agePercent;
    float velocity[3];
    float startSize;
    float size;
    ColorRGBA32 color;
};

// The two-segment cubic of a fitted curve, as the modules evaluate it.
float EvaluatePlainCubic(const OptimizedPolynomialCurve& c, float t)
{
    // Coefficients run from the cubic term at index 0 to the constant at index 3. The second
    // segment measures time from the split, so its constant is the value there; a t exactly on the
    // split still uses the first segment.
    if (t > c.splitTime)
    {
        const float u = t - c.splitTime;
        return c.segment1[3] + u * (c.segment1[2] + u * (c.segment1[1] + u * c.segment1[0]));
    }
    return c.segment0[3] + t * (c.segment0[2] + t * (c.segment0[1] + t * c.segment0[0]));
}

void BM_ParticleLifetimeModules_Anchor(benchmark::State& state)
{
    ParticleSystemModuleSet modules(kMemParticles);
    SetUpModules(modules);
    // These point into the module set, so it must stay alive and its curves must not be rebuilt
    // while the loop runs.
    const OptimizedPolynomialCurve* force[3] = {&modules.force.x.maxCurve->polynomial, &modules.force.y.maxCurve->polynomial,
        &modules.force.z.maxCurve->polynomial};
    const OptimizedPolynomialCurve& sizeCurve = modules.size.curve.maxCurve->polynomial;
    OptimizedGradient table;
    modules.color.gradient.maxGradient->BuildOptimized(table);
    std::vector<PlainParticle> particles(kParticles);
    Rand rand(3);
    for (PlainParticle& p : particles)
    {
        p.agePercent = rand.GetFloat() * 100.0f;
        p.velocity[0] = p.velocity[1] = p.velocity[2] = 0.0f;
        p.startSize = 1.0f;
        p.size = 1.0f;
        p.color = ColorRGBA32(255, 255, 255, 255);
    }
    std::vector<ColorRGBA32> colours(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < particles.size(); ++i)
        {
            PlainParticle& p = particles[i];
            const float t = p.agePercent * 0.01f;
            for (int a = 0; a < 3; ++a)
                p.velocity[a] += EvaluatePlainCubic(*force[a], t) * kStep;
            p.size = p.startSize * std::max(EvaluatePlainCubic(sizeCurve, t), 0.0f);
            // Finds the pair of keys around t and stops at the last pair. With times 0, 0.5 and 1,
            // t = 0.75 ends at k = 2, while t = 0.5 stays at k = 1.
            int k = 1;
            while (k < table.timeCount - 1 && t > table.times[k])
                ++k;
            // The blend weight is a whole number from 0 to 255. A quarter into a span of 0.5, with
            // an inverse span of 2, gives 127.5, cut to 127.
            const int w = std::min(255, int(std::min(1.0f, std::max(0.0f, t - table.times[k - 1])) * table.invSpans[k] * 255.0f));
            const ColorRGBA32 lo = table.colors[k - 1], hi = table.colors[k];
            // The difference is signed, so channels can fall as well as rise. From 100 to 200 at
            // weight 127 it adds 12828 >> 8 = 50, giving 150.
            const auto mix = [w](uint8_t x, uint8_t y) { return int(x) + (((int(y) - int(x)) * w + 128) >> 8); };
            // Multiplies two bytes and divides by 255 with rounding, using shifts only. A factor
            // of 255 returns the other byte unchanged, so the white start colour keeps the
            // gradient's value.
            const auto tint = [](uint8_t c, int g) {
                const uint32_t u = uint32_t(c) * uint32_t(g) + 128u;
                return uint8_t((u + (u >> 8)) >> 8);
            };
            colours[i] = ColorRGBA32(tint(p.color.r, mix(lo.r, hi.r)), tint(p.color.g, mix(lo.g, hi.g)), tint(p.color.b, mix(lo.b, hi.b)),
                tint(p.color.a, mix(lo.a, hi.a)));
        }
        benchmark::DoNotOptimize(colours.data());
        benchmark::DoNotOptimize(particles.data());
    }
    state.counters["particles"] = double(particles.size());
}
BENCHMARK(BM_ParticleLifetimeModules_Anchor);
}
