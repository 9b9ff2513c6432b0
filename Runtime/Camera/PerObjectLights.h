#pragma once
// The per-object light and reflection-probe lists of one camera render. The builders schedule
// job-worker blocks over the snapshot's render nodes and one combine job that writes the flat
// lists into the SharedRendererScene: per node its lights ranked by score (largest first) and the
// visible reflection probes that reach it, each list found through one offset per node. Inputs
// (the snapshot's nodes, visible lights and probes) must not change until the fences finish;
// readers wait on the snapshot's per-object fence of the list before calling the views below.
// The builders are main-thread calls; the views are safe on any thread after the fence.
#include <cstdint>
#include "Runtime/Camera/ForwardLightInput.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class AABB;
class RenderNodeQueue;
class SharedRendererScene;
struct ActiveLights;
struct VisibleReflectionProbe;

// Bit 31 of a light offset: the node's list holds a light of the outside-the-view ranges.
constexpr uint32_t kPerObjectLightsOutsideViewBit = 0x80000000u;

// Schedules the light lists of every node of the queue for the rendering path (0 vertex-lit,
// 1 forward, 2 light pre-pass, 3 deferred) into output's perObjectLights and
// perObjectLightOffsets; output.perObjectLightsFence finishes them. Nothing (the lists and the
// fence stay as they are) when the queue or the visible light list is empty. The device
// capabilities and materials are read here, on the main thread; the jobs read only plain data.
void BuildPerObjectLightLists(int32_t renderingPath, const RenderNodeQueue& nodes, const ActiveLights& visibleLights,
                              SharedRendererScene& output);

// Schedules the reflection-probe lists of every node into output's perObjectReflectionProbes and
// perObjectReflectionProbeOffsets; output.perObjectReflectionProbesFence finishes them. Nothing
// when there are no nodes or no visible probes.
void BuildPerObjectReflectionProbeLists(const RenderNodeQueue& nodes, const VisibleReflectionProbe* visibleProbes,
                                        int32_t visibleProbeCount, SharedRendererScene& output);

// One node's lists as the render loops read them (after the fences): its lights by descending
// score (indices into the snapshot's visible lights), whether one of them lies outside the view,
// and its reflection probes (positions in the snapshot's visible probe list, in list order). A
// node the builders did not reach (no lights, no probes, or an index past the lists) has empty
// lists.
struct PerObjectLighting
{
    const ForwardLightInput* lights = nullptr;
    int32_t lightCount = 0;
    bool hasOutsideViewLights = false;
    const int32_t* reflectionProbes = nullptr;
    int32_t reflectionProbeCount = 0;
};
PerObjectLighting GetPerObjectLighting(const SharedRendererScene& scene, int32_t nodeIndex);

// A light's culling region: a plane (normal xyz, distance w; the positive side is inside) or a
// sphere (centre xyz, radius w) with an inner radius within which a box's centre is inside at once.
struct CullingRegion
{
    bool isSphere = false;
    Vector4f planeOrSphere;
    float innerRadiusSquared = 0.0f;
};

// Whether the box reaches the region: a sphere when the box centre lies within the inner radius
// or the sphere touches the box; a plane unless the box lies wholly on the plane's negative side.
bool IntersectsCullingRegion(const CullingRegion& region, const AABB& worldBounds);
