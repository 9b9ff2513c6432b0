/*
 * Chooses up to two reflection probes for a render node and the weight between them, and decides
 * the node's probe lighting mode. GetRenderNodeProbeSlots finds the node's candidate range, and
 * ComputeReflectionProbeSlots measures how much of the node's sampling box each candidate covers,
 * sorts them, fills the slots and blends. The output starts as a copy of the defaults, so a
 * selection that ends early, or finds one probe, still leaves both slots filled. No state is kept
 * between calls.
 */
#include "Runtime/Camera/ReflectionProbeSelection.h"
#include <algorithm>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"

namespace
{
// Serves both as the smallest weight or volume and as the limit for a squared weight difference.
constexpr float kMinimumProbeWeight = 0.00001f;
constexpr uint16_t kNoLightmap = 0xFFFE;
// Candidates up to this many stay on the stack; more take one temporary allocation.
constexpr int kInlineProbeCandidates = 32;

struct ProbeCandidate
{
    int64_t index;
    float weight;
    int32_t importance;
};

// The volume two boxes share (touching boxes share 0), or a negative value when they are apart.
float SharedBoxVolume(const AABB& a, const AABB& b)
{
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = std::max(a.m_Center[axis] - a.m_Extent[axis], b.m_Center[axis] - b.m_Extent[axis]);
        const float high = std::min(a.m_Center[axis] + a.m_Extent[axis], b.m_Center[axis] + b.m_Extent[axis]);
        // Written as a negated comparison so that a NaN bound also counts as apart.
        if (!(high >= low))
            return -1.0f;
        volume *= high - low;
    }
    return volume;
}

bool BoxInside(const AABB& inner, const AABB& outer)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Shared faces count as inside, so two equal boxes are each inside the other and the
        // caller's first test decides.
        if (inner.m_Center[axis] - inner.m_Extent[axis] < outer.m_Center[axis] - outer.m_Extent[axis])
            return false;
        if (inner.m_Center[axis] + inner.m_Extent[axis] > outer.m_Center[axis] + outer.m_Extent[axis])
            return false;
    }
    return true;
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Whether a goes before b: higher importance, then (beyond the tolerance) the larger weight, then
// the box centre nearer to the node's.
bool CandidateBefore(const ProbeCandidate& a, const ProbeCandidate& b, const VisibleReflectionProbe* visible, const Vector3f& centre)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float difference = a.weight - b.weight;
    // The difference is squared, so weights within about 0.00316 count as equal: 1.000 against
    // 1.002 goes on to the distance test, 1.000 against 1.004 is settled here.
    if (difference * difference > kMinimumProbeWeight)
        return a.weight > b.weight;
    return SquaredDistance(visible[a.index].bounds.m_Center, centre) < SquaredDistance(visible[b.index].bounds.m_Center, centre);
}

// An insertion sort: the tolerance makes the order no strict weak ordering, which std::sort must
// not be given; the lists are a handful of probes.
void SortCandidates(ProbeCandidate* candidates, int count, const VisibleReflectionProbe* visible, const Vector3f& centre)
{
    for (int i = 1; i < count; ++i)
    {
        const ProbeCandidate moving = candidates[i];
        int j = i;
        // The test is strict, so candidates that tie in everything keep their incoming order.
        while (j > 0 && CandidateBefore(moving, candidates[j - 1], visible, centre))
        {
            candidates[j] = candidates[j - 1];
            --j;
        }
        candidates[j] = moving;
    }
}

void FillSlotFromProbe(ProbeSlot& slot, const VisibleReflectionProbe& probe)
{
    slot.center = probe.bounds.m_Center;
    slot.extents = probe.bounds.m_Extent;
    slot.textureID = probe.data.textureID;
    slot.decode = probe.data.decode;
    const Matrix4x4f& m = probe.data.probeMatrix;
    // The probe's own position is the matrix's translation column; it differs from the box centre
    // when the probe has a box offset.
    slot.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    slot.boxProjection = probe.data.boxProjection != 0 ? 1.0f : 0.0f;
}

void GrowSlotToPoint(ProbeSlot& slot, const Vector3f& point)
{
    // The near side moves out to the point and the far side stays: centre 0 with extent 1 grown to
    // 3 spans -1 to 3, so centre 1 and extent 2. A point already inside changes nothing.
    const Vector3f low = Min(slot.center - slot.extents, point);
    const Vector3f high = Max(slot.center + slot.extents, point);
    slot.center = (low + high) * 0.5f;
    slot.extents = (high - low) * 0.5f;
}

float BlendFactor(const ProbeCandidate* candidates, int count, const VisibleReflectionProbe* visible, const AABB& box, uint32_t usage)
{
    // The full volume of the node's box (extents are half sizes), floored so that a flat box does
    // not divide by zero.
    const float volume = std::max(8.0f * box.m_Extent.x * box.m_Extent.y * box.m_Extent.z, kMinimumProbeWeight);
    const float w1 = candidates[0].weight;
    const float w2 = count > 1 ? candidates[1].weight : 0.0f;
    const int32_t i1 = candidates[0].importance;
    const int32_t i2 = count > 1 ? candidates[1].importance : -1;
    if (w2 > 0.0f)
    {
        // The more important probe gets the share of the node's box it covers and the other fills
        // the rest: with volume 8 and w1 = 6 the first slot weighs 0.75.
        if (i1 > i2)
            return w1 / volume;
        if (i2 > i1)
            return 1.0f - w2 / volume;
        const AABB& first = visible[candidates[0].index].bounds;
        const AABB& second = visible[candidates[1].index].bounds;
        // With equal importance a probe box nested in the other is treated as the local one and
        // weighs by its coverage.
        if (BoxInside(first, second))
            return w1 / volume;
        if (BoxInside(second, first))
            return 1.0f - w2 / volume;
        // Equal importance with neither box nested: weights 3 and 1 give 0.75. Both weights are
        // above zero here, so the sum is too.
        return w1 / (w1 + w2);
    }
    // A lone probe under usage 2 blends with the default left in the second slot: half covered
    // gives 0.5. Other usages take the probe fully.
    if (usage == 2)
        return std::clamp(w1 / volume, 0.0f, 1.0f);
    return 1.0f;
}
}

void ComputeReflectionProbeSlots(const ReflectionProbesData& data, const VisibleReflectionProbe* visible, int32_t visibleCount,
                                 const RenderNode& node, const int32_t* candidates, int32_t count, ReflectionProbeSlots& output)
{
    output = data.defaults;
    if (count <= 0 || visible == nullptr || visibleCount <= 0)
        return;
    uint32_t usage = (node.rendererFlags >> BaseRenderer::kReflectionProbeUsageShift) & 3u;
    const AABB& box = node.probeSamplingBounds;

    ProbeCandidate inlineCandidates[kInlineProbeCandidates];
    dynamic_array<ProbeCandidate> heapCandidates(kMemTempAlloc);
    ProbeCandidate* chosen = inlineCandidates;
    int chosenCount = 0;
    if (node.anchorReflectionProbe != -1)
    {
        // The anchor names a data index; the candidates are positions in the visible list.
        const int32_t anchor = int32_t(uint16_t(node.anchorReflectionProbe));
        // The cast above keeps 16 bits, so an index stored as a negative number compares as its
        // unsigned value. A match sets usage 3, which makes the blend factor 1 and leaves the
        // second slot at the default.
        for (int32_t p = 0; p < visibleCount; ++p)
            if (visible[p].probeIndex == anchor)
            {
                chosen[0] = ProbeCandidate{p, 1.0f, node.anchorReflectionProbeImportance};
                chosenCount = 1;
                usage = 3;
                break;
            }
    }
    if (chosenCount == 0)
    {
        if (count > kInlineProbeCandidates)
        {
            heapCandidates.resize_uninitialized(size_t(count));
            chosen = heapCandidates.data();
        }
        for (int32_t c = 0; c < count; ++c)
        {
            const int32_t index = candidates[c];
            if (index < 0 || index >= visibleCount || visible[index].visible == 0)
                continue;
            const float shared = SharedBoxVolume(box, visible[index].bounds);
            if (shared < 0.0f)
                continue;
            // The floor gives a probe that merely touches the box a positive weight, which
            // BlendFactor relies on to see that a second candidate exists.
            chosen[chosenCount++] = ProbeCandidate{index, std::max(shared, kMinimumProbeWeight), visible[index].data.importance};
        }
        if (chosenCount == 0)
            return;
        if (chosenCount > 1)
            SortCandidates(chosen, chosenCount, visible, box.m_Center);
    }
    for (int slot = 0; slot < 2 && slot < chosenCount; ++slot)
        FillSlotFromProbe(output.slots[slot], visible[chosen[slot].index]);
    output.blendFactor = usage == 3 ? 1.0f : BlendFactor(chosen, chosenCount, visible, box, usage);
    // Slots without box projection must be left alone: the defaults have infinite extents, and
    // growing those would compute -infinity + infinity, a NaN centre.
    for (ProbeSlot& slot : output.slots)
        if (slot.boxProjection > 0.0f)
        {
            GrowSlotToPoint(slot, box.GetMin());
            GrowSlotToPoint(slot, box.GetMax());
        }
}

namespace
{
bool NodeUsesReflectionProbes(const RenderNode& node)
{
    return ((node.rendererFlags >> BaseRenderer::kReflectionProbeUsageShift) & 3u) != 0;
}

// The node's range of the per-node candidate lists (none when the lists have no valid range for it).
int32_t NodeProbeCandidates(const int32_t* lists, size_t listSize, const int32_t* offsets, size_t offsetCount, int32_t nodeIndex,
                            const int32_t*& range)
{
    range = nullptr;
    // A node needs its own offset and the following one. Offsets {0, 2, 2, 5} give node 0 two
    // candidates, node 1 none, node 2 three from position 2, and node 3 none because it has no
    // end.
    if (nodeIndex < 0 || size_t(nodeIndex) + 1 >= offsetCount || lists == nullptr)
        return 0;
    const int32_t first = offsets[nodeIndex];
    const int32_t end = offsets[nodeIndex + 1];
    if (first < 0 || end <= first || size_t(end) > listSize)
        return 0;
    range = lists + first;
    return end - first;
}
}

void GetRenderNodeProbeSlots(const ReflectionProbesData& data, const VisibleReflectionProbe* visible, int32_t visibleCount, const int32_t* lists,
                             size_t listSize, const int32_t* offsets, size_t offsetCount, const RenderNode& node, int32_t nodeIndex,
                             ReflectionProbeSlots& output)
{
    if (!NodeUsesReflectionProbes(node))
    {
        output = data.defaults;
        return;
    }
    const int32_t* range = nullptr;
    const int32_t count = NodeProbeCandidates(lists, listSize, offsets, offsetCount, nodeIndex, range);
    ComputeReflectionProbeSlots(data, visible, visibleCount, node, range, count, output);
}

void GetRenderNodeProbeSlots(const SharedRendererScene& scene, const RenderNode& node, int32_t nodeIndex, ReflectionProbeSlots& output)
{
    GetRenderNodeProbeSlots(scene.reflectionProbeData, scene.visibleReflectionProbes.data(), int32_t(scene.visibleReflectionProbes.size()),
                            scene.perObjectReflectionProbes.data(), scene.perObjectReflectionProbes.size(), scene.perObjectReflectionProbeOffsets.data(),
                            scene.perObjectReflectionProbeOffsets.size(), node, nodeIndex, output);
}

const ReflectionProbeSlots* FindRenderNodeDefaultProbeSlots(const SharedRendererScene& scene, const RenderNode& node, int32_t nodeIndex)
{
    // Without visible probes the node's own words, in a line a draw reads nowhere else, stay unread.
    if (scene.visibleReflectionProbes.empty() || !NodeUsesReflectionProbes(node))
        return &scene.reflectionProbeData.defaults;
    const int32_t* range = nullptr;
    const int32_t count = NodeProbeCandidates(scene.perObjectReflectionProbes.data(), scene.perObjectReflectionProbes.size(),
                                              scene.perObjectReflectionProbeOffsets.data(), scene.perObjectReflectionProbeOffsets.size(), nodeIndex, range);
    // Null does not promise a probe: the selection can still end in the defaults when no candidate
    // overlaps the node's box. The returned pointer refers into the snapshot and lives as long as
    // it.
    return count <= 0 ? &scene.reflectionProbeData.defaults : nullptr;
}

int GetRenderNodeProbeSHMode(uint32_t lightingContextBits, const RenderNode& node, bool snapshotFlag)
{
    // Indices 0xFFFE and 0xFFFF mean no lightmap; a real dynamic lightmap rules out probe lighting
    // before the usage is looked at.
    if (node.lightmapIndexDynamic < kNoLightmap)
        return 0;
    const uint32_t usage = (node.rendererFlags >> BaseRenderer::kLightProbeUsageShift) & 7u;
    // Tested ahead of the baked lightmap, so values supplied with the renderer apply to a
    // lightmapped node too.
    if (usage == 4)
        return 5;
    const bool available = ((usage == 1 || usage == 2) && (lightingContextBits & kProbeLightingHasTetrahedra) != 0) ||
                           (usage == 3 && (lightingContextBits & kProbeLightingHasProbes) != 0);
    // The one path on which a baked lightmap and probes combine. A lightmapped node with probes
    // available and lodMask 2 gives 3 when snapshotFlag is set; with lodMask 1 it falls through
    // and gives 0.
    if (available && snapshotFlag && node.lodMask >= 2)
        return node.lightmapIndex >= kNoLightmap ? 4 : 3;
    if (node.lightmapIndex < kNoLightmap)
        return 0;
    return available ? 4 : 1;
}
