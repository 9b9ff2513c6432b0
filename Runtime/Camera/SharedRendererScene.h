#pragma once
// The frozen scene of one camera render: the render nodes of the visible renderers, the visible
// lights (one reference on each light's data) and reflection probes, the per-object light and
// probe lists with their job fences, and the lightmap state, so that the passes read this
// snapshot on workers while the main thread changes the scene. Reference counted: the culling
// results hold the first reference, the render loop context a second; the last release waits for
// every job that could still touch it, then destroys it. Built on the main thread; after the build
// only the per-object list jobs write it.
#include <cstdint>
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLightInput.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SortingGroupRecord.h"
#include "Runtime/Utilities/SharedObject.h"

struct SharedLightmapSettingsData;

// A light and its score in a render node's light list: the record the forward packing reads.
typedef ForwardLightInput PerObjectLightEntry;

class SharedRendererScene : public ThreadSharedObject<SharedRendererScene>
{
public:
    explicit SharedRendererScene(MemLabelId label);
    ~SharedRendererScene() override;

    RenderNodeQueue renderNodes;
    RenderNodeQueue extraRenderNodes;
    ActiveLights visibleLights;
    dynamic_array<VisibleReflectionProbe> visibleReflectionProbes;
    // The frame's probe boxes, records and default slots as this render reads them.
    ReflectionProbesData reflectionProbeData;
    JobFence perObjectLightsFence;
    JobFence perObjectReflectionProbesFence;
    dynamic_array<PerObjectLightEntry> perObjectLights;
    dynamic_array<int32_t> perObjectLightOffsets;
    dynamic_array<int32_t> perObjectReflectionProbes;
    dynamic_array<int32_t> perObjectReflectionProbeOffsets;
    dynamic_array<int32_t> unusedPerObjectData;
    dynamic_array<SortingGroupRecord> sortingGroups;
    AmbientAndLightmapState ambientAndLightmapState;
    // The proxy volumes' parameter records of the frame, and the record of no volume.
    dynamic_array<LightProbeProxyVolumeParams> proxyVolumeParams;
    LightProbeProxyVolumeParams proxyVolumeDefault;
    // One reference on the active scene's lightmap record; null while no scene has lightmap
    // settings.
    SharedLightmapSettingsData* lightmapSettingsData = nullptr;
    bool realtimeGIEnabled = false;
};

// Builds the snapshot of culling results: the render nodes (projectors appended, probes
// filled), the visible lights and probes, the ambient and lightmap state with a reference on the
// lightmap settings' shared record and their realtime-GI answer. Main thread.
SharedRendererScene* BuildSharedRendererScene(CullResults& results);
