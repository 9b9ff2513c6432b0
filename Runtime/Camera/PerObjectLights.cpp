#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderingPath.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/TransformedBoxSphereTest.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderReplacement.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Utilities/IntroSort.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr int kMaxListBlocks = 16;
constexpr int64_t kLightPairsPerUnit = 500;
constexpr int64_t kProbePairsPerUnit = 2000;
constexpr uint16_t kLastLitLightmapIndex = 0xFFFD;
constexpr uint16_t kLightmapIndexRealtimeOnly = 0xFFFE;
constexpr uint16_t kNoLightmap = 0xFFFF;
constexpr int32_t kLastOpaqueLitQueue = 2500;
constexpr float kDirectionalShadowBoost = 16.0f;
constexpr float kRenderModeBias = 1000.0f;
constexpr float kMinimumProbeOverlap = 1e-5f;
constexpr int kPassTypePrePassBase = 6;
constexpr int kPassTypeDeferred = 10;
constexpr int kLightTypeDirectional = 1;

// One block of nodes: its entries, and its slice of the shared offsets (block-relative values
// until the combine job rebases them).
struct ListBlock
{
    int32_t firstNode = 0;
    int32_t nodeCount = 0;
    dynamic_array<ForwardLightInput> lightEntries{kMemTempJobAlloc};
    dynamic_array<int32_t> probeEntries{kMemTempJobAlloc};
    int32_t* offsets = nullptr;
    // Where the block's entries start in the combined list (set when every block is done).
    uint32_t entryBase = 0;
};

// What the node loop reads of one visible light, gathered once a build on the scheduling thread
// in the visible lights' order: its reach test and what its score needs, one short record.
struct ListedLight
{
    // Point lights: the bounding sphere their reach is tested with.
    Sphere sphere;
    // Local lights: where the distance of the score is measured from, and the range squared.
    Vector3f position;
    float rangeSqr = 0.0f;
    float brightness = 0.0f;
    float bias = 0.0f;
    // Directional lights: the whole score, the same for every node.
    float fixedScore = 0.0f;
    uint32_t cullingMask = 0;
    int32_t index = 0;
    // Spot lights: their projection's place in the header's spotProjections.
    int32_t spotSlot = -1;
    uint8_t reach = 0;
    // 1 when lightmapped nodes drop it (a baked light).
    uint8_t baked = 0;
    uint8_t directional = 0;
    // 1 for a light of the outside-the-view ranges.
    uint8_t outside = 0;
};

enum ListedLightReach : uint8_t
{
    kReachEveryNode,
    kReachSpotCone,
    kReachPointSphere
};

typedef TransformedBoxSphereTest::Lanes Lanes;
typedef TransformedBoxSphereTest::LaneMask LaneMask;

// Four point lights of one range lane by lane, as the node loop tests and scores them at once. A
// lane past the range's last light has culling mask 0: no node takes it.
struct PointLightPack
{
    float sphereX[4], sphereY[4], sphereZ[4], sphereRadius[4];
    float positionX[4], positionY[4], positionZ[4], rangeSqr[4], brightness[4], bias[4];
    int32_t cullingMask[4];
    // All ones for a baked light (lightmapped nodes drop it).
    int32_t baked[4];
    int32_t index[4];
};
// The entries past the kept ones a pack may write (its lanes are written whether taken or not).
constexpr size_t kPackSpillRoom = 4;

// A run of the listed lights the node loop takes in one way: one by one (directional and spot
// lights, whose tests differ light by light), or four at a time (a range of point lights, whose
// packs are header.pointPacks[firstPack, firstPack + packCount)).
struct ListedRun
{
    int32_t begin = 0;
    int32_t end = 0;
    int32_t firstPack = 0;
    int32_t packCount = 0;
    uint8_t points = 0;
    // 1 for a run of the outside-the-view ranges.
    uint8_t outside = 0;
};
constexpr int kMaxListedRuns = 5;

// Everything one builder's jobs read and write; freed by its combine job.
struct ListJobHeader
{
    // One byte per node: 1 when it needs a light list; empty when every node does.
    dynamic_array<uint8_t> needsList{kMemTempJobAlloc};
    int32_t renderingPath = kRenderingPathForward;
    const RenderNode* nodes = nullptr;
    const ActiveLights* lights = nullptr;
    dynamic_array<ListedLight> listed{kMemTempJobAlloc};
    ListedRun runs[kMaxListedRuns];
    int32_t runCount = 0;
    dynamic_array<PointLightPack> pointPacks{kMemTempJobAlloc};
    // Per spot light its projection × scale(1, 1, -1), which the cone test puts before the light's
    // world-to-local and the node's matrix.
    dynamic_array<Matrix4x4f> spotProjections{kMemTempJobAlloc};
    const VisibleReflectionProbe* probes = nullptr;
    int32_t probeCount = 0;
    int32_t nodeCount = 0;
    SharedRendererScene* output = nullptr;
    int32_t blockCount = 0;
    ListBlock blocks[kMaxListBlocks];
    dynamic_array<int32_t> offsets{kMemTempJobAlloc};
};

// Cuts the nodes into at most 16 blocks of about pairsPerUnit node-item pairs each.
void ConfigureListBlocks(ListJobHeader& header, int64_t itemCount, int64_t pairsPerUnit)
{
    const int64_t n = header.nodeCount;
    const int64_t units = (n * itemCount + pairsPerUnit - 1) / pairsPerUnit;
    const int64_t perBlock = std::max<int64_t>(1, n / std::max<int64_t>(1, units));
    const int64_t wanted = std::min<int64_t>(kMaxListBlocks, (n + perBlock - 1) / perBlock);
    JobRange ranges[kMaxListBlocks];
    header.blockCount = ConfigureBlockRanges(ranges, n, int(wanted));
    header.offsets.resize_uninitialized(size_t(n));
    for (int b = 0; b < header.blockCount; ++b)
    {
        ListBlock& block = header.blocks[b];
        block.firstNode = int32_t(ranges[b].startIndex);
        block.nodeCount = int32_t(ranges[b].rangeSize);
        block.offsets = header.offsets.data() + block.firstNode;
    }
}

bool ShaderHasPassForPath(const Shader* shader, int32_t renderingPath)
{
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return false;
    const Tessik::SubShader* subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    if (subShader == nullptr)
        return false;
    const int passType = renderingPath == kRenderingPathDeferredLighting ? kPassTypePrePassBase : kPassTypeDeferred;
    return subShader->FindPassWithLightMode(PassLightModeTagIDs[passType]) >= 0;
}

// Whether a node of a deferred path still needs its lights listed (the forward fallback draws it,
// or its lightmaps, probes or transparency take lights).
bool DeferredNodeNeedsLightList(const RenderNode& node, int32_t renderingPath, const ActiveLights& lights, int maxRenderTargets)
{
    if (maxRenderTargets <= 4 && node.lightmapIndex != kNoLightmap)
        return true;
    if (lights.hasMainLight && !lights.lights.empty() && lights.lights[0].isBaked == 1 && node.lightmapIndex < kLightmapIndexRealtimeOnly)
        return true;
    if (((node.rendererFlags >> BaseRenderer::kLightProbeUsageShift) & 7u) != 0)
        return true;
    for (int i = 0; i < node.materialCount; ++i)
    {
        const SharedMaterialData* material = node.materials[i].sharedData;
        if (material == nullptr)
            continue;
        const Shader* shader = material->shader;
        int32_t queue = node.materials[i].renderQueue;
        if (queue == -1)
            queue = shader != nullptr ? GetSubShaderRenderQueue(*shader, shader->GetActiveSubShaderIndex()) : 2000;
        if (queue > kLastOpaqueLitQueue || !ShaderHasPassForPath(shader, renderingPath))
            return true;
    }
    return false;
}

float RenderModeBias(int32_t renderMode)
{
    if (renderMode == 1)
        return kRenderModeBias;
    if (renderMode == 2)
        return -kRenderModeBias;
    return 0.0f;
}

// The score of a light that is not directional: its brightness over 1 + 25 d² / r², d the distance
// from the node's centre. A light without reach lights nothing: 0/0 at its own position would give
// NaN, which breaks the descending order of the whole list.
inline float LocalLightScore(const ListedLight& light, const Vector3f& objectCenter)
{
    float score = light.brightness;
    const float rangeSqr = light.rangeSqr;
    const float attenuation = rangeSqr > 0.0f ? 1.0f / (1.0f + 25.0f * SqrMagnitude(objectCenter - light.position) / rangeSqr) : 0.0f;
    score *= attenuation;
    return score + light.bias;
}

void FillListedLight(const ActiveLight& light, int32_t index, uint8_t reach, bool outside, ListedLight& out)
{
    out.sphere = Sphere(Vector3f(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z), light.boundingSphere.w);
    out.position = light.position;
    out.rangeSqr = light.range * light.range;
    out.brightness = light.brightness;
    out.bias = RenderModeBias(light.renderMode);
    out.directional = light.type == kLightTypeDirectional ? 1 : 0;
    if (out.directional != 0)
    {
        float score = light.brightness;
        if (light.lightData != nullptr && light.lightData->m_Shadows.m_Type != 0)
            score *= kDirectionalShadowBoost;
        out.fixedScore = score + out.bias;
    }
    out.cullingMask = light.cullingMask;
    out.index = index;
    out.reach = reach;
    out.baked = light.isBaked != 0 ? 1 : 0;
    out.outside = outside ? 1 : 0;
}

// The spot light's projection as its cone test uses it, node after node.
void MakeSpotProjection(const ActiveLight& light, Matrix4x4f& projection)
{
    const float range = light.range;
    const float nearPlane = std::max(1e-5f * range, 1e-4f);
    const float farPlane = nearPlane >= range ? nearPlane + 1e-4f : range;
    projection.SetPerspectiveCotan(light.lightData->spotCotangent, nearPlane, farPlane);
    projection.ScaleColumns(Vector3f(1.0f, 1.0f, -1.0f));
}

// Puts the listed lights [begin, end) into the header's runs: the point lights' into packs of
// four, the others as they are (joined to the run before them when that one is taken one by one
// too).
void AddListedRun(ListJobHeader& header, int32_t begin, int32_t end, bool points, bool outside)
{
    if (begin >= end)
        return;
    if (!points && header.runCount > 0)
    {
        ListedRun& last = header.runs[header.runCount - 1];
        if (last.points == 0 && last.outside == (outside ? 1 : 0) && last.end == begin)
        {
            last.end = end;
            return;
        }
    }
    Assert(header.runCount < kMaxListedRuns);
    ListedRun& run = header.runs[header.runCount++];
    run.begin = begin;
    run.end = end;
    run.points = points ? 1 : 0;
    run.outside = outside ? 1 : 0;
    if (!points)
        return;
    run.firstPack = int32_t(header.pointPacks.size());
    run.packCount = (end - begin + 3) / 4;
    // The lanes past the run's last light: no layer takes them.
    ListedLight unused;
    unused.cullingMask = 0;
    unused.index = -1;
    for (int32_t p = 0; p < run.packCount; ++p)
    {
        PointLightPack& pack = header.pointPacks.emplace_back();
        for (int lane = 0; lane < 4; ++lane)
        {
            const int32_t i = begin + 4 * p + lane;
            const ListedLight& light = i < end ? header.listed[size_t(i)] : unused;
            pack.sphereX[lane] = light.sphere.center.x;
            pack.sphereY[lane] = light.sphere.center.y;
            pack.sphereZ[lane] = light.sphere.center.z;
            pack.sphereRadius[lane] = light.sphere.radius;
            pack.positionX[lane] = light.position.x;
            pack.positionY[lane] = light.position.y;
            pack.positionZ[lane] = light.position.z;
            pack.rangeSqr[lane] = light.rangeSqr;
            pack.brightness[lane] = light.brightness;
            pack.bias[lane] = light.bias;
            pack.cullingMask[lane] = int32_t(light.cullingMask);
            pack.baked[lane] = light.baked != 0 ? -1 : 0;
            pack.index[lane] = light.index;
        }
    }
}

// The visible lights the lists take, in their order: directional, spot, point, then the spot and
// point lights outside the view.
void PrepareListedLights(const ActiveLights& visible, ListJobHeader& header)
{
    const ActiveLight* lights = visible.lights.data();
    const int32_t total = int32_t(visible.lights.size());
    const int32_t dirEnd = std::min<int32_t>(total, int32_t(visible.numDirLights));
    const int32_t spotEnd = std::min<int32_t>(total, dirEnd + int32_t(visible.numSpotLights));
    const int32_t pointEnd = std::min<int32_t>(total, spotEnd + int32_t(visible.numPointLights));
    const int32_t outsideSpotEnd = std::min<int32_t>(total, pointEnd + int32_t(visible.numOffscreenSpotLights));
    const int32_t outsidePointEnd = std::min<int32_t>(total, outsideSpotEnd + int32_t(visible.numOffscreenPointLights));
    header.listed.resize_uninitialized(size_t(outsidePointEnd));
    for (int32_t i = 0; i < outsidePointEnd; ++i)
    {
        const bool spot = (i >= dirEnd && i < spotEnd) || (i >= pointEnd && i < outsideSpotEnd);
        const uint8_t reach = i < dirEnd ? kReachEveryNode : (spot ? kReachSpotCone : kReachPointSphere);
        ListedLight& listed = header.listed[size_t(i)];
        listed = ListedLight();
        FillListedLight(lights[i], i, reach, i >= pointEnd, listed);
        if (spot && lights[i].lightData != nullptr)
        {
            listed.spotSlot = int32_t(header.spotProjections.size());
            MakeSpotProjection(lights[i], header.spotProjections.emplace_back());
        }
    }
    AddListedRun(header, 0, spotEnd, false, false);
    AddListedRun(header, spotEnd, pointEnd, true, false);
    AddListedRun(header, pointEnd, outsideSpotEnd, false, true);
    AddListedRun(header, outsideSpotEnd, outsidePointEnd, true, true);
}

// A spot light's cone (its projection given, null for a light without data) against the node's
// box under its matrix, after the two world boxes.
bool SpotLightReachesNode(const ActiveLight& light, const Matrix4x4f* projection, const RenderNode& node)
{
    if (!IntersectAABBAABB(node.worldAABB, light.bounds))
        return false;
    if (projection == nullptr)
        return true;
    // projection × scale(1, 1, -1) × world-to-light × object-to-world.
    Matrix4x4f objectToLight;
    MultiplyMatrices4x4(light.lightData->worldToLocal, node.worldMatrix, objectToLight);
    Matrix4x4f objectToClip;
    MultiplyMatrices4x4(*projection, objectToLight, objectToClip);
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(objectToClip, planes);
    return IntersectAABBPlanes(node.localAABB, planes, kPlaneFrustumNum);
}

// A node's TransformedBoxSphereTest, prepared at its first use; left unset until then (a node
// whose lights all miss its world box never pays for more than its scale's measure). The scale
// is measured when the node's list starts: its roots and divisions then run beside the node's
// first tests instead of holding up the first point light that reaches it.
class LazyBoxSphereTest
{
public:
    explicit LazyBoxSphereTest(const RenderNode& node) : m_Scale(TransformedBoxSphereTest::MeasureScale(node.worldMatrix)) {}
    // Always inline, as the preparation is: made in the node loop, the test's fields need not
    // wait for a call to store them and its caller to load them back.
    // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
    [[gnu::always_inline]] const TransformedBoxSphereTest& Get(const RenderNode& node)
    {
        if (!m_Ready)
        {
            new (&m_Test) TransformedBoxSphereTest(node.localAABB, node.worldMatrix, m_Scale);
            m_Ready = true;
        }
        return m_Test;
    }

private:
    static_assert(std::is_trivially_destructible_v<TransformedBoxSphereTest>);
    TransformedBoxSphereTest::MeasuredScale m_Scale;
    union
    {
        TransformedBoxSphereTest m_Test;
    };
    bool m_Ready = false;
};

inline Lanes LoadLanes(const float* values)
{
    Lanes lanes;
    memcpy(&lanes, values, sizeof(lanes));
    return lanes;
}

inline LaneMask LoadLaneMask(const int32_t* values)
{
    LaneMask lanes;
    memcpy(&lanes, values, sizeof(lanes));
    return lanes;
}

// Bit i set when lane i is all ones (every lane is all ones or all zeros).
inline uint32_t LaneBits(LaneMask mask)
{
#if defined(__SSE2__)
    // The lanes' sign bits in one instruction, where taking the lanes out one by one costs a dozen.
    return uint32_t(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return uint32_t(mask[0] & 1) | uint32_t(mask[1] & 2) | uint32_t(mask[2] & 4) | uint32_t(mask[3] & 8);
#endif
}

// Writes lane i's light (index and score) at out and moves past it when bit i of taken is set,
// lane after lane: every lane is written, so out needs room for four entries.
inline ForwardLightInput* WriteTakenLanes(const int32_t* indices, Lanes scores, uint32_t taken, ForwardLightInput* out)
{
    static_assert(sizeof(ForwardLightInput) == 8 && offsetof(ForwardLightInput, importance) == 4, "an entry is an index and a score");
#if defined(__SSE2__)
    // Each lane's index and score side by side in one register, stored as one 8-byte entry.
    const __m128 index = _mm_loadu_ps(reinterpret_cast<const float*>(indices));
    const __m128 score = reinterpret_cast<__m128>(scores);
    const __m128 low = _mm_unpacklo_ps(index, score);
    const __m128 high = _mm_unpackhi_ps(index, score);
    _mm_storel_pi(reinterpret_cast<__m64*>(out), low);
    out += taken & 1u;
    _mm_storeh_pi(reinterpret_cast<__m64*>(out), low);
    out += (taken >> 1) & 1u;
    _mm_storel_pi(reinterpret_cast<__m64*>(out), high);
    out += (taken >> 2) & 1u;
    _mm_storeh_pi(reinterpret_cast<__m64*>(out), high);
    out += (taken >> 3) & 1u;
#else
    for (int lane = 0; lane < 4; ++lane)
    {
        out->lightIndex = indices[lane];
        out->importance = scores[lane];
        out += (taken >> lane) & 1u;
    }
#endif
    return out;
}

// What decides, light by light, whether the node takes a point light before its reach is tested,
// in all four lanes: the node's layer bit, and all ones when it is lightmapped (drops baked lights).
struct NodeLightFilter
{
    LaneMask layerBit;
    LaneMask dropsBaked;
};

// The point lights of one run against the node, four at a time: the lights whose sphere reaches
// both its world box and its box under its matrix, in run order at out, scored as
// LocalLightScore scores them (each lane takes the scalar steps on the same operands). Writes
// every lane and moves past the taken ones only, so out needs room for four entries more than it
// keeps. Returns the new end; taken is set when a light was taken.
ForwardLightInput* TakePointLights(const PointLightPack* packs, int32_t packCount, const RenderNode& node, const NodeLightFilter& filter,
                                   LazyBoxSphereTest& boxTest, ForwardLightInput* out, bool& taken)
{
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const LaneMask none = {0, 0, 0, 0};
    const Vector3f& center = node.worldAABB.m_Center;
    for (int32_t p = 0; p < packCount; ++p)
    {
        const PointLightPack& pack = packs[p];
        const Lanes sphereX = LoadLanes(pack.sphereX);
        const Lanes sphereY = LoadLanes(pack.sphereY);
        const Lanes sphereZ = LoadLanes(pack.sphereZ);
        const Lanes radius = LoadLanes(pack.sphereRadius);
        const LaneMask eligible = ((LoadLaneMask(pack.cullingMask) & filter.layerBit) != none) & ~(LoadLaneMask(pack.baked) & filter.dropsBaked);
        LaneMask reach = eligible & (radius * radius > TransformedBoxSphereTest::SqrDistanceOutside(sphereX, sphereY, sphereZ, node.worldAABB));
        if (LaneBits(reach) == 0)
            continue;
        reach &= boxTest.Get(node).IntersectsFour(sphereX, sphereY, sphereZ, radius);
        const uint32_t bits = LaneBits(reach);
        const Lanes toX = center.x - LoadLanes(pack.positionX);
        const Lanes toY = center.y - LoadLanes(pack.positionY);
        const Lanes toZ = center.z - LoadLanes(pack.positionZ);
        const Lanes rangeSqr = LoadLanes(pack.rangeSqr);
        const Lanes attenuation = 1.0f / (1.0f + 25.0f * (toX * toX + toY * toY + toZ * toZ) / rangeSqr);
        const Lanes score = LoadLanes(pack.brightness) * (rangeSqr > zero ? attenuation : zero) + LoadLanes(pack.bias);
        out = WriteTakenLanes(pack.index, score, bits, out);
        taken |= bits != 0;
    }
    return out;
}

void BuildNodeLightList(const ListJobHeader& header, int32_t nodeIndex, const ListBlock& block, dynamic_array<ForwardLightInput>& entries)
{
    const int32_t c0 = int32_t(entries.size());
    int32_t& offset = block.offsets[nodeIndex - block.firstNode];
    offset = c0;
    if (!header.needsList.empty() && header.needsList[size_t(nodeIndex)] == 0)
        return;

    const RenderNode& node = header.nodes[nodeIndex];
    // The node's box under its matrix, made ready at the first point light whose sphere reaches
    // the node's world bounds and reused for its later point lights.
    LazyBoxSphereTest boxTest(node);
    const ActiveLight* lights = header.lights->lights.data();
    const ListedLight* listed = header.listed.data();
    const int32_t listedCount = int32_t(header.listed.size());
    const Vector3f center = node.worldAABB.m_Center;
    const uint32_t layerBit = 1u << (uint32_t(node.layer) & 31u);
    const uint8_t dropsBaked = node.lightmapIndex <= kLastLitLightmapIndex ? 1 : 0;
    const int32_t dropsBakedLanes = dropsBaked != 0 ? -1 : 0;
    const NodeLightFilter filter = {LaneMask{int32_t(layerBit), int32_t(layerBit), int32_t(layerBit), int32_t(layerBit)},
                                    LaneMask{dropsBakedLanes, dropsBakedLanes, dropsBakedLanes, dropsBakedLanes}};
    // Room for every light and a pack's unkept lanes; the list is cut to the lights taken.
    ForwardLightInput* const first = entries.grow_uninitialized(size_t(listedCount) + kPackSpillRoom);
    ForwardLightInput* out = first;
    uint8_t outside = 0;
    for (int32_t r = 0; r < header.runCount; ++r)
    {
        const ListedRun& run = header.runs[r];
        if (run.points != 0)
        {
            bool taken = false;
            out = TakePointLights(header.pointPacks.data() + run.firstPack, run.packCount, node, filter, boxTest, out, taken);
            outside |= taken ? run.outside : 0;
            continue;
        }
        for (int32_t k = run.begin; k < run.end; ++k)
        {
            const ListedLight& light = listed[k];
            if ((light.cullingMask & layerBit) == 0 || (light.baked & dropsBaked) != 0)
                continue;
            if (light.reach == kReachSpotCone &&
                !SpotLightReachesNode(lights[light.index], light.spotSlot >= 0 ? &header.spotProjections[size_t(light.spotSlot)] : nullptr, node))
                continue;
            out->lightIndex = light.index;
            out->importance = light.directional != 0 ? light.fixedScore : LocalLightScore(light, center);
            ++out;
            outside |= light.outside;
        }
    }
    const int32_t count = int32_t(out - first);
    entries.resize_uninitialized(size_t(c0 + count));
    if (count > 1)
        IntroSort(first, out, [](const ForwardLightInput& a, const ForwardLightInput& b) { return a.importance > b.importance; });
    if (outside != 0)
        offset = int32_t(uint32_t(c0) | kPerObjectLightsOutsideViewBit);
}

// The blocks lie side by side in the header: a block's list grows in an array of the job's own
// and joins its block once, so no two workers write the same cache line entry after entry.
void LightListBlockJob(void* userData, unsigned blockIndex)
{
    ListJobHeader& header = *static_cast<ListJobHeader*>(userData);
    ListBlock& block = header.blocks[blockIndex];
    dynamic_array<ForwardLightInput> entries(kMemTempJobAlloc);
    // Five lights a node, and the room the last node's point lights are written into beyond
    // what it keeps.
    entries.reserve(size_t(block.nodeCount) * 5 + kPackSpillRoom);
    for (int32_t i = 0; i < block.nodeCount; ++i)
        BuildNodeLightList(header, block.firstNode + i, block, entries);
    block.lightEntries.swap(entries);
}

// The combine in two steps, so that the blocks' entries can be moved by several threads: the
// places of each block's entries in out (block order) and out's room, with the offsets ended by
// the total; then one block's entries moved to their place and its offsets rebased by the
// entries before it (keeping the flag bits given).
template<class Entry>
void PlaceBlocks(ListJobHeader& header, dynamic_array<Entry> ListBlock::*entries, dynamic_array<Entry>& out,
                 dynamic_array<int32_t>& outOffsets)
{
    uint32_t total = 0;
    for (int b = 0; b < header.blockCount; ++b)
    {
        header.blocks[b].entryBase = total;
        total += uint32_t((header.blocks[b].*entries).size());
    }
    out.resize_uninitialized(total);
    outOffsets.resize_uninitialized(size_t(header.nodeCount) + 1);
    outOffsets[size_t(header.nodeCount)] = int32_t(total);
}

template<class Entry>
void MoveBlock(const ListBlock& block, const dynamic_array<Entry>& blockEntries, dynamic_array<Entry>& out,
               dynamic_array<int32_t>& outOffsets, uint32_t keptBits)
{
    const uint32_t base = block.entryBase;
    for (int32_t i = 0; i < block.nodeCount; ++i)
    {
        const uint32_t value = uint32_t(block.offsets[i]);
        outOffsets[size_t(block.firstNode + i)] = int32_t((base + (value & ~keptBits)) | (value & keptBits));
    }
    if (!blockEntries.empty())
        std::memcpy(static_cast<void*>(out.data() + base), blockEntries.data(), blockEntries.size() * sizeof(Entry));
}

// Both steps on one thread: the blocks' entries appended to out in block order.
template<class Entry>
void CombineBlocks(ListJobHeader& header, dynamic_array<Entry> ListBlock::*entries,
                   dynamic_array<Entry>& out, dynamic_array<int32_t>& outOffsets, uint32_t keptBits)
{
    PlaceBlocks(header, entries, out, outOffsets);
    for (int b = 0; b < header.blockCount; ++b)
        MoveBlock(header.blocks[b], header.blocks[b].*entries, out, outOffsets, keptBits);
}

// The light lists' combine as jobs: the places once the last block is done, then the blocks moved
// by whichever threads are free (on one thread the moves of every block lie on the frame's
// critical path while the others wait), then the header freed.
void PlaceLightListBlocksJob(void* userData)
{
    ListJobHeader& header = *static_cast<ListJobHeader*>(userData);
    PlaceBlocks(header, &ListBlock::lightEntries, header.output->perObjectLights, header.output->perObjectLightOffsets);
}

void MoveLightListBlockJob(void* userData, unsigned blockIndex)
{
    ListJobHeader& header = *static_cast<ListJobHeader*>(userData);
    const ListBlock& block = header.blocks[blockIndex];
    MoveBlock(block, block.lightEntries, header.output->perObjectLights, header.output->perObjectLightOffsets, kPerObjectLightsOutsideViewBit);
}

void FreeListJobHeaderJob(void* userData)
{
    ListJobHeader* header = static_cast<ListJobHeader*>(userData);
    ZELKO_DELETE(header, kMemTempJobAlloc);
}

bool ProbeOverlapsNode(const AABB& probeBounds, const AABB& sampling)
{
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = std::max(probeBounds.m_Center[axis] - probeBounds.m_Extent[axis], sampling.m_Center[axis] - sampling.m_Extent[axis]);
        const float high = std::min(probeBounds.m_Center[axis] + probeBounds.m_Extent[axis], sampling.m_Center[axis] + sampling.m_Extent[axis]);
        if (!(high >= low))
            return false;
        volume *= high - low;
    }
    return std::max(volume, kMinimumProbeOverlap) > 0.0f;
}

void ReflectionProbeBlockJob(void* userData, unsigned blockIndex)
{
    ListJobHeader& header = *static_cast<ListJobHeader*>(userData);
    ListBlock& block = header.blocks[blockIndex];
    // Grown apart from the block, as the light lists are.
    dynamic_array<int32_t> probeEntries(kMemTempJobAlloc);
    probeEntries.reserve(size_t(block.nodeCount) * 2);
    for (int32_t i = 0; i < block.nodeCount; ++i)
    {
        block.offsets[i] = int32_t(probeEntries.size());
        const RenderNode& node = header.nodes[block.firstNode + i];
        if (((node.rendererFlags >> BaseRenderer::kReflectionProbeUsageShift) & 3u) == 0)
            continue;
        if (header.probeCount > 0 && node.anchorReflectionProbe != -1)
        {
            int32_t found = -1;
            for (int32_t p = 0; p < header.probeCount && found < 0; ++p)
                if (header.probes[p].probeIndex == node.anchorReflectionProbe)
                    found = p;
            if (found >= 0)
            {
                probeEntries.push_back(found);
                continue;
            }
        }
        for (int32_t p = 0; p < header.probeCount; ++p)
            if (ProbeOverlapsNode(header.probes[p].bounds, node.probeSamplingBounds))
                probeEntries.push_back(p);
    }
    block.probeEntries.swap(probeEntries);
}

void ReflectionProbeCombineJob(void* userData)
{
    ListJobHeader* header = static_cast<ListJobHeader*>(userData);
    SharedRendererScene& output = *header->output;
    CombineBlocks(*header, &ListBlock::probeEntries, output.perObjectReflectionProbes, output.perObjectReflectionProbeOffsets, 0u);
    ZELKO_DELETE(header, kMemTempJobAlloc);
}
}

void BuildPerObjectLightLists(int32_t renderingPath, const RenderNodeQueue& nodes, const ActiveLights& visibleLights,
                              SharedRendererScene& output)
{
    const int32_t nodeCount = nodes.GetSize();
    if (nodeCount <= 0 || visibleLights.lights.empty())
        return;
    // A list is rebuilt only after its previous jobs are done with the output.
    SyncFence(output.perObjectLightsFence);

    ListJobHeader* header = ZELKO_NEW(ListJobHeader, kMemTempJobAlloc)();
    header->renderingPath = renderingPath;
    header->nodes = nodes.GetNodes();
    header->lights = &visibleLights;
    header->nodeCount = nodeCount;
    header->output = &output;
    if (renderingPath == kRenderingPathDeferredLighting || renderingPath == kRenderingPathDeferredShading)
    {
        // Materials and shaders are objects of the main thread: decide here which nodes need a
        // list, and hand the jobs only the answers.
        const int maxRenderTargets = GraphicsCaps::Instance().maxRenderTargets;
        header->needsList.resize_uninitialized(size_t(nodeCount));
        for (int32_t i = 0; i < nodeCount; ++i)
            header->needsList[size_t(i)] = DeferredNodeNeedsLightList(nodes.GetNode(i), renderingPath, visibleLights, maxRenderTargets) ? 1 : 0;
    }
    PrepareListedLights(visibleLights, *header);
    ConfigureListBlocks(*header, int64_t(visibleLights.lights.size()), kLightPairsPerUnit);
    // Everything the blocks read is ready: their jobs go straight to the ready stack, so a woken
    // worker starts a block at once instead of first handing the group out from the pending queue
    // (and waking the others a second time). The moves wait on the blocks' group and go to the
    // ready stack when it ends.
    JobFence blocksDone;
    ScheduleJobForEach(blocksDone, LightListBlockJob, header, header->blockCount, PlaceLightListBlocksJob, kScheduleJobsImmediately);
    ScheduleJobForEachDepends(output.perObjectLightsFence, MoveLightListBlockJob, header, header->blockCount, FreeListJobHeaderJob, blocksDone,
                              kScheduleJobsImmediately);
}

void BuildPerObjectReflectionProbeLists(const RenderNodeQueue& nodes, const VisibleReflectionProbe* visibleProbes,
                                        int32_t visibleProbeCount, SharedRendererScene& output)
{
    const int32_t nodeCount = nodes.GetSize();
    if (nodeCount <= 0 || visibleProbeCount <= 0 || visibleProbes == nullptr)
        return;
    SyncFence(output.perObjectReflectionProbesFence);

    ListJobHeader* header = ZELKO_NEW(ListJobHeader, kMemTempJobAlloc)();
    header->nodes = nodes.GetNodes();
    header->probes = visibleProbes;
    header->probeCount = visibleProbeCount;
    header->nodeCount = nodeCount;
    header->output = &output;
    ConfigureListBlocks(*header, visibleProbeCount, kProbePairsPerUnit);
    // Ready at once, as the light lists are.
    ScheduleJobForEach(output.perObjectReflectionProbesFence, ReflectionProbeBlockJob, header, header->blockCount,
                       ReflectionProbeCombineJob, kScheduleJobsImmediately);
}

PerObjectLighting GetPerObjectLighting(const SharedRendererScene& scene, int32_t nodeIndex)
{
    PerObjectLighting result;
    if (nodeIndex >= 0 && size_t(nodeIndex) + 1 < scene.perObjectLightOffsets.size())
    {
        const uint32_t begin = uint32_t(scene.perObjectLightOffsets[size_t(nodeIndex)]);
        const uint32_t end = uint32_t(scene.perObjectLightOffsets[size_t(nodeIndex) + 1]) & ~kPerObjectLightsOutsideViewBit;
        const uint32_t first = begin & ~kPerObjectLightsOutsideViewBit;
        if (end > first && end <= scene.perObjectLights.size())
        {
            result.lights = scene.perObjectLights.data() + first;
            result.lightCount = int32_t(end - first);
            result.hasOutsideViewLights = (begin & kPerObjectLightsOutsideViewBit) != 0;
        }
    }
    if (nodeIndex >= 0 && size_t(nodeIndex) + 1 < scene.perObjectReflectionProbeOffsets.size())
    {
        const int32_t first = scene.perObjectReflectionProbeOffsets[size_t(nodeIndex)];
        const int32_t end = scene.perObjectReflectionProbeOffsets[size_t(nodeIndex) + 1];
        if (first >= 0 && end > first && size_t(end) <= scene.perObjectReflectionProbes.size())
        {
            result.reflectionProbes = scene.perObjectReflectionProbes.data() + first;
            result.reflectionProbeCount = end - first;
        }
    }
    return result;
}

bool IntersectsCullingRegion(const CullingRegion& region, const AABB& worldBounds)
{
    const Vector4f& v = region.planeOrSphere;
    if (region.isSphere)
    {
        const Vector3f center(v.x, v.y, v.z);
        if (SqrMagnitude(worldBounds.m_Center - center) < region.innerRadiusSquared)
            return true;
        return IntersectAABBSphere(worldBounds, Sphere(center, v.w));
    }
    const Plane plane(v.x, v.y, v.z, v.w);
    return IntersectAABBPlanes(worldBounds, &plane, 1);
}
