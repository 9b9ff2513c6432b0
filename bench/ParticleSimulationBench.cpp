// One frame of a particle system with 10,000 live particles (constant emission, gravity, no other
// module) against a plain loop over structs doing the same ageing, gravity, integration, removal
// by swap, bounds and emission.
// ratio-target: ParticleStep <= 1.15
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// Times one full update of a particle system in its steady state, where emission balances expiry,
// against a plain loop over structs. The constants below are shared, so both sides hold about rate
// times lifetime, 1,000 x 10 = 10,000 particles. Both run the warm-up frames first, and the timed
// frames carry on from the state those leave.
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kLifetime = 10.0f;
constexpr float kRate = 1000.0f;
// 330 frames are 11 seconds, one more than a lifetime, so the first particles have already expired
// when timing starts.
constexpr int kWarmFrames = 330;

void BM_ParticleStep_Ours(benchmark::State& state)
{
    // The default gravity, as the anchor's, whatever the physics module's scene holds.
    IPhysics* physics = GetIPhysics();
    SetIPhysics(nullptr);
    GameObject* object = CreateGameObject("Bench", false, "Transform", "ParticleSystem", nullptr);
    ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
    system.GetSettings().playOnAwake = false;
    system.GetSettings().autoRandomSeed = false;
    system.GetSettings().randomSeed = 3;
    InitialModule& initial = system.GetModules().initial;
    initial.maxNumParticles = 20000;
    initial.startLifetime.Reset(kMinMaxCurveConstant, kLifetime);
    initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    system.GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, kRate);
    object->Activate();
    system.Play();
    const ParticleSystemUpdateContext context{&system, kFrame};
    for (int frame = 0; frame < kWarmFrames; ++frame)
        system.Update(context, 0, 0);
    for (auto _ : state)
    {
        system.Update(context, 0, 0);
        benchmark::DoNotOptimize(system.GetState().maxAABB);
    }
    state.counters["particles"] = double(system.GetParticleCount());
    DestroyObjectImmediately(object);
    // Put back only after the object is gone; leaving the function earlier would keep physics
    // unset for whatever runs next.
    SetIPhysics(physics);
}
BENCHMARK(BM_ParticleStep_Ours);

struct PlainParticle
{
    float position[3];
    float velocity[3];
    float agePercent;
    float invLifetime;
};

void BM_ParticleStep_Anchor(benchmark::State& state)
{
    std::vector<PlainParticle> particles;
    particles.reserve(20000);
    const float gravity[3] = {0.0f, -9.81f, 0.0f};
    float due = 0.0f;
    float low[3], high[3];
    const auto frame = [&] {
        // Walking backwards makes removal by swap work: the last element, moved into the gap, has
        // already been stepped this frame.
        for (size_t i = particles.size(); i-- > 0;)
        {
            PlainParticle& p = particles[i];
            // The cap sits just above 100, so an expired particle still passes the removal test
            // below. Each frame adds a third of a percent.
            p.agePercent = std::min(p.agePercent + kFrame * 100.0f * p.invLifetime, 100.00001f);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Velocity changes first and the position uses the new value, so swapping these
                // two lines would alter the path.
                p.velocity[axis] += gravity[axis] * kFrame;
                p.position[axis] += p.velocity[axis] * kFrame;
            }
            if (p.agePercent > 100.0f)
            {
                p = particles.back();
                particles.pop_back();
            }
        }
        // The fraction left over carries to the next frame: 33.33 due per frame emits 33, 33, then
        // about 34.
        due += kRate * kFrame;
        const int count = int(due);
        due -= float(count);
        for (int n = 0; n < count && particles.size() < 20000; ++n)
            particles.push_back(PlainParticle{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, 0.0f, 1.0f / kLifetime});
        for (int axis = 0; axis < 3; ++axis)
        {
            // Inverted infinities let the first particle set both bounds; with no particles they
            // stay inverted.
            low[axis] = INFINITY;
            high[axis] = -INFINITY;
        }
        for (const PlainParticle& p : particles)
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], p.position[axis]);
                high[axis] = std::max(high[axis], p.position[axis]);
            }
    };
    for (int n = 0; n < kWarmFrames; ++n)
        frame();
    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize(high);
    }
    state.counters["particles"] = double(particles.size());
}
BENCHMARK(BM_ParticleStep_Anchor);
}
