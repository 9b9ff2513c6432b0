// The frame of 64 playing particle systems of about 1,000 live particles each (gravity, a constant
// rate) through the manager's two frame steps with the jobs on the workers, against the same
// systems' updates one after another on the calling thread with the same contexts; once with four
// processors (three workers), once with one (the job split's own cost).
// ratio-target: ParticleFrameUpdate <= 0.7
// ratio-target: ParticleFrameUpdateOneProcessor <= 1.15
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Threading/ProcessorCount.h"

namespace
{
constexpr float kFrame = 1.0f / 30.0f;
constexpr int kSystems = 64;
constexpr int kWarmFrames = 40;

// The job system on the given processor count while it lives, then as the program started it.
struct Processors
{
    explicit Processors(int count)
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(count);
        InitializeJobSystem();
    }
    ~Processors()
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(0);
        InitializeJobSystem();
    }
};

// 64 playing systems warmed up to their steady count; the default gravity, whatever the physics
// module's scene holds.
struct Systems
{
    Systems()
    {
        physics = GetIPhysics();
        SetIPhysics(nullptr);
        for (int i = 0; i < kSystems; ++i)
        {
            GameObject* object = CreateGameObject("Bench", false, "Transform", "ParticleSystem", nullptr);
            ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
            system.GetSettings().playOnAwake = false;
            system.GetSettings().autoRandomSeed = false;
            system.GetSettings().randomSeed = uint32_t(3 + i);
            system.GetModules().shape.enabled = false;
            InitialModule& initial = system.GetModules().initial;
            initial.maxNumParticles = 2000;
            initial.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
            initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
            system.GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 1000.0f);
            object->Activate();
            system.Play();
            objects.push_back(object);
            systems.push_back(&system);
        }
        for (int frame = 0; frame < kWarmFrames; ++frame)
            for (ParticleSystem* system : systems)
                system->UpdateFrame(kFrame);
    }
    ~Systems()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        SetIPhysics(physics);
    }
    int64_t Particles() const
    {
        int64_t count = 0;
        for (const ParticleSystem* system : systems)
            count += system->GetParticleCount();
        return count;
    }
    IPhysics* physics = nullptr;
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
};

void RunFrames(benchmark::State& state, int processors)
{
    Processors scope(processors);
    Systems all;
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    for (auto _ : state)
    {
        manager.BeginUpdateAll(kFrame, kFrame, 0.0);
        manager.EndUpdateAll();
        benchmark::DoNotOptimize(all.systems.front()->GetState().maxAABB);
    }
    state.counters["particles"] = double(all.Particles());
}

void RunSerial(benchmark::State& state)
{
    Systems all;
    std::vector<ParticleSystemUpdateContext> contexts;
    for (ParticleSystem* system : all.systems)
        contexts.push_back(ParticleSystemUpdateContext{system, kFrame});
    for (auto _ : state)
    {
        for (size_t i = 0; i < all.systems.size(); ++i)
            all.systems[i]->Update(contexts[i], 0, 0);
        benchmark::DoNotOptimize(all.systems.front()->GetState().maxAABB);
    }
    state.counters["particles"] = double(all.Particles());
}
}

void BM_ParticleFrameUpdate_Ours(benchmark::State& state)
{
    RunFrames(state, 4);
}
BENCHMARK(BM_ParticleFrameUpdate_Ours)->UseRealTime();

void BM_ParticleFrameUpdate_Anchor(benchmark::State& state)
{
    RunSerial(state);
}
BENCHMARK(BM_ParticleFrameUpdate_Anchor)->UseRealTime();

void BM_ParticleFrameUpdateOneProcessor_Ours(benchmark::State& state)
{
    RunFrames(state, 1);
}
BENCHMARK(BM_ParticleFrameUpdateOneProcessor_Ours)->UseRealTime();

void BM_ParticleFrameUpdateOneProcessor_Anchor(benchmark::State& state)
{
    RunSerial(state);
}
BENCHMARK(BM_ParticleFrameUpdateOneProcessor_Anchor)->UseRealTime();
