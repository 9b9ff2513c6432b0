// Planning and writing the quads of a frame's particle renderers through the engine, against one
// loop that runs the same quad writer for each system into one buffer.
//
// BM_ParticleGeometryPlan_Ours: ScheduleFrameGeometry for 50 billboard renderers of 2,000
// particles each over the recording device, the jobs waited for at the end of each frame.
// BM_ParticleGeometryPlan_Anchor: the same systems' colours and quads written in one plain loop
// into one buffer, with the same render data and settings.
//
// ratio-target: ParticleGeometryPlan <= 1.15
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"

namespace
{
constexpr int kRenderers = 50;
constexpr int kParticles = 2000;

// Fifty systems of 2,000 particles on objects of their own, destroyed with the scene.
struct ParticleScene
{
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    std::vector<BaseRenderer*> renderers;

    ParticleScene()
    {
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* object = CreateGameObject("Sparks", false, "Transform", "ParticleSystem", "ParticleSystemRenderer", nullptr);
            ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
            system.GetSettings().playOnAwake = false;
            system.SetRateOverTime(0.0f);
            object->Activate();
            system.SetMaxParticles(kParticles);
            system.Emit(kParticles);
            objects.push_back(object);
            systems.push_back(&system);
            renderers.push_back(object->QueryComponent<ParticleSystemRenderer>());
        }
    }
    ~ParticleScene()
    {
        SyncParticleGeometryJobs();
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
    }
};

void NextFrame(RecordingGfxDevice& device)
{
    device.NewDynamicVBOFrame(GetMeshFrameIndex());
    AdvanceMeshFrameIndex();
    device.ClearRecords();
    device.ClearCalls();
}

void BM_ParticleGeometryPlan_Ours(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ParticleScene scene;
    CameraViewData view;
    view.worldToCamera.SetIdentity();
    for (auto _ : state)
    {
        ParticleSystemRenderer::ScheduleFrameGeometry(scene.renderers.data(), kRenderers, &view);
        SyncParticleGeometryJobs();
        device.CompleteAllGeometryJobs();
        NextFrame(device);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers * kParticles);
}
BENCHMARK(BM_ParticleGeometryPlan_Ours)->Unit(benchmark::kMicrosecond);

void BM_ParticleGeometryPlan_Anchor(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ParticleScene scene;
    const ParticleSystemRenderer& first = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(scene.renderers[0]));
    const size_t stride = first.GetVertexStride();
    std::vector<uint8_t> vertices(size_t(kRenderers) * kParticles * 4 * stride);
    std::vector<uint32_t> colors(kParticles);
    ParticleGeometryJobData data;
    ParticleRenderScratch scratch;
    scratch.colors = colors.data();
    for (auto _ : state)
    {
        for (int r = 0; r < kRenderers; ++r)
        {
            const ParticleSystem& system = *scene.systems[size_t(r)];
            ParticleSystem::EvaluateRenderColorsAndUVs(system.GetModules(), system.GetParticles(), reinterpret_cast<ColorRGBA32*>(colors.data()), false);
            WriteParticleQuads(vertices.data() + size_t(r) * kParticles * 4 * stride, data, first.GetSettings(), system.GetModules().uv,
                               system.GetParticles(), scratch);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers * kParticles);
}
BENCHMARK(BM_ParticleGeometryPlan_Anchor)->Unit(benchmark::kMicrosecond);
}
