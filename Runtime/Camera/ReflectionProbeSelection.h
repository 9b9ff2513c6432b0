#pragma once
// A drawn renderer's choice of reflection probes among its camera's visible probes: the two best
// by importance, then coverage of the renderer's probe box, then nearness, with the weight of the
// first, and box-projected probes widened to hold the renderer; and how a render node receives
// probe lighting. Pure functions of the camera's snapshot: render-loop worker jobs call them.
#include <cstddef>
#include <cstdint>

struct ProbeSlot;
struct ReflectionProbeSlots;
struct ReflectionProbesData;
struct RenderNode;
class SharedRendererScene;
struct VisibleReflectionProbe;

// The selection of a node over candidates (positions in the visible list). An anchor probe (the
// node's anchor index, a data index) is used alone when a visible probe has that data index;
// otherwise the anchor is ignored and the ordinary selection runs.
void ComputeReflectionProbeSlots(const ReflectionProbesData& data, const VisibleReflectionProbe* visible, int32_t visibleCount,
                                 const RenderNode& node, const int32_t* candidates, int32_t count, ReflectionProbeSlots& output);
// The node's slots: its usage off gives the defaults; otherwise its range of the per-node lists
// (offsets holds one start per node and the end) goes to ComputeReflectionProbeSlots.
void GetRenderNodeProbeSlots(const ReflectionProbesData& data, const VisibleReflectionProbe* visible, int32_t visibleCount, const int32_t* lists,
                             size_t listSize, const int32_t* offsets, size_t offsetCount, const RenderNode& node, int32_t nodeIndex,
                             ReflectionProbeSlots& output);

// The same over a camera snapshot's probe data, visible probes and per-node lists (the defaults
// for a node the snapshot has no list for).
void GetRenderNodeProbeSlots(const SharedRendererScene& scene, const RenderNode& node, int32_t nodeIndex, ReflectionProbeSlots& output);
// The snapshot's defaults record itself when the node takes the defaults without a selection (its
// usage off, no candidates, no visible probe), so that a draw loop need not copy it; null when
// GetRenderNodeProbeSlots has to choose.
const ReflectionProbeSlots* FindRenderNodeDefaultProbeSlots(const SharedRendererScene& scene, const RenderNode& node, int32_t nodeIndex);

// The light-probe bits of the lighting context.
enum ProbeLightingContextBits : uint32_t
{
    kProbeLightingHasProbes = 1u,
    kProbeLightingHasTetrahedra = 2u
};
// 0 no probe lighting, 1 the ambient probe, 3 interpolated probes with a baked lightmap, 4
// interpolated probes, 5 values supplied with the renderer.
int GetRenderNodeProbeSHMode(uint32_t lightingContextBits, const RenderNode& node, bool snapshotFlag);
