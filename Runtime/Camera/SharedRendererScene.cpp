/*
 * Builds the snapshot of one camera render from its culling results and takes it down again. The
 * build waits for each culling fence before it reads what those jobs wrote, and copies the results
 * into the scene, so that later changes to them do not reach the passes. Render nodes come first,
 * because the per-object light and probe lists are made for them. The scene keeps references on
 * its lights and lightmap record until the destructor, which first waits for the scene's own jobs.
 */
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Memory/MemoryManager.h"
#include <new>

SharedRendererScene::SharedRendererScene(MemLabelId label)
    : ThreadSharedObject<SharedRendererScene>(label), renderNodes(label), extraRenderNodes(label),
      visibleReflectionProbes(label), reflectionProbeData(label), perObjectLights(label), perObjectLightOffsets(label), perObjectReflectionProbes(label),
      perObjectReflectionProbeOffsets(label), unusedPerObjectData(label), sortingGroups(label), proxyVolumeParams(label)
{
    visibleLights.lights.set_memory_label(label);
}

SharedRendererScene::~SharedRendererScene()
{
    // All three waits come before any release, since the jobs may still use the nodes, lights and
    // lists that go below.
    renderNodes.SyncJobFences();
    SyncFence(perObjectLightsFence);
    SyncFence(perObjectReflectionProbesFence);
    if (lightmapSettingsData != nullptr)
        lightmapSettingsData->Release();
    lightmapSettingsData = nullptr;
    visibleLights.ReleaseLights();
    renderNodes.Clear(false);
    extraRenderNodes.Clear(false);
}

SharedRendererScene* BuildSharedRendererScene(CullResults& results)
{
    // The constructor gets the same label as this allocation, because the last release frees the
    // memory with it.
    void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), alignof(SharedRendererScene));
    SharedRendererScene* scene = new (memory) SharedRendererScene(kMemTempJobAlloc);
    // The renderers sample the probes of the snapshot the loops read.
    CopyAmbientAndLightmapState(GetRenderSettings(), scene->ambientAndLightmapState);
    PrepareRenderNodeQueue(results, kPrepareRenderNodesAppendProjectors | kPrepareRenderNodesFillProbes, scene->renderNodes,
                           &scene->ambientAndLightmapState);

    SyncFence(results.lightCullingFence);
    // The caster culling writes the lights' shadow indices.
    SyncFence(results.shadowCasterCullingFence);
    scene->visibleLights.CopyWithReferences(results.visibleLights);
    // Works on the scene's own nodes and lights, so both must be in place by now.
    BuildPerObjectLightLists(results.sceneCullParameters.renderingPath, scene->renderNodes, scene->visibleLights, *scene);

    SyncFence(results.reflectionProbeCullingFence);
    scene->visibleReflectionProbes.assign(results.visibleReflectionProbes.begin(), results.visibleReflectionProbes.end());
    if (const ReflectionProbes* probes = ReflectionProbes::Get())
        ReflectionProbes::CopyProbeData(scene->reflectionProbeData, probes->GetProbeData());
    // Receives a raw pointer into the scene's array, which must therefore be filled before and not
    // resized while the lists are being built.
    BuildPerObjectReflectionProbeLists(scene->renderNodes, scene->visibleReflectionProbes.data(),
                                       int32_t(scene->visibleReflectionProbes.size()), *scene);
    // The draw jobs bind the volumes' records of this frame (the default one resolved here, on the
    // main thread). The probe render data and sorting groups have no source in this system yet.
    scene->proxyVolumeDefault = LightProbeProxyVolumeParams::MakeDefault();
    if (const LightProbeProxyVolumeManager* volumes = LightProbeProxyVolumeManager::Get())
        scene->proxyVolumeParams.assign(volumes->GetParams().begin(), volumes->GetParams().end());
    if (LightmapSettings* lightmapSettings = GetLightmapSettings())
    {
        // The scene keeps this reference and its destructor gives it back. Without lightmap
        // settings the pointer stays null and realtime GI stays off.
        scene->lightmapSettingsData = lightmapSettings->GetSharedData();
        scene->realtimeGIEnabled = LightmapSettings::IsRealtimeGIEnabled(scene->lightmapSettingsData->m_GISettings);
    }
    return scene;
}
