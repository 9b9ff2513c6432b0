#include "Runtime/Camera/LightCulling.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/GeometryUtility.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
const Vector4f kZeroRect(0.0f, 0.0f, 0.0f, 0.0f);
const Vector4f kFullRect(0.0f, 0.0f, 1.0f, 1.0f);

void CopyBakingOutput(const SharedLightData& light, ActiveLight& out)
{
    const LightBakingOutput& baking = light.m_BakingOutput;
    out.bakingOutput[0] = baking.probeOcclusionLightIndex;
    out.bakingOutput[1] = baking.occlusionMaskChannel;
    out.bakingOutput[2] = baking.lightmapBakeMode.lightmapBakeType;
    out.bakingOutput[3] = baking.lightmapBakeMode.mixedLightingMode;
    out.isBaked = baking.isBaked;
}

// A spot or point record's values without a reference of its own, for a record that takes over
// a reference already held. Writes nothing of the light.
void FillLocalActiveLightValues(const Plane& cameraPlane, const LightCullingParameters& parameters, const Vector4f& sphere, const Vector4f* rects,
                                bool stereo, bool visible, const SharedLightData& light, ActiveLight& out, float fade);

bool IsMixedMode2(const ActiveLight& record)
{
    return record.bakingOutput[2] == 1 && record.bakingOutput[3] == 2;
}

// The lit volume's polygons: the six faces of the point light's cube, or the spot cone's far quad
// and four sides.
int BuildLightVolumePolygons(const SharedLightData& light, Vector3f* vertices, int* counts)
{
    if (light.m_Type == 2)
    {
        const Vector3f c = light.localToWorld.GetPosition();
        const float r = light.m_Range;
        Vector3f corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = Vector3f(c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r), c.z + ((i & 4) ? r : -r));
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                vertices[f * 4 + k] = corners[kFaces[f][k]];
            counts[f] = 4;
        }
        return 6;
    }
    if (light.m_Type == 0)
    {
        Vector3f corners[kSpotLightCornerCount];
        CalculateSpotLightCorners(light.localToWorld, light.m_Range, light.spotCotangent, corners);
        int v = 0;
        for (int k = 1; k <= 4; ++k)
            vertices[v++] = corners[k];
        counts[0] = 4;
        for (int side = 0; side < 4; ++side)
        {
            vertices[v++] = corners[0];
            vertices[v++] = corners[1 + side];
            vertices[v++] = corners[1 + (side + 1) % 4];
            counts[1 + side] = 3;
        }
        return 5;
    }
    return 0;
}

// The target list's room is sized before the records are known and cut back after; cutting
// destroys nothing.
static_assert(std::is_trivially_copyable_v<ActiveLight> && std::is_trivially_destructible_v<ActiveLight>);

// How far ahead the culling and the record building touch the next lights' data: their first
// line was last written on the thread that collected them.
constexpr size_t kLightsAhead = 4;

// Where the spot and point records go, in this order: shown spot lights, the callbacks' spot
// records, shown point lights, the callbacks' point records, fading spot lights, visible spot
// lights whose rects are all empty (they fade at full strength), then the same two for point
// lights. A range's records of one kind follow the earlier ranges' records of that kind.
enum RecordKind
{
    kShownSpot,
    kExtraSpot,
    kShownPoint,
    kExtraPoint,
    kFadingSpot,
    kRectlessSpot,
    kFadingPoint,
    kRectlessPoint,
    kRecordKindCount
};

int32_t RangeRecordCount(const LightCullingJobData& data, int32_t range, int kind)
{
    const LightCullingJobData::RangeResult& result = data.rangeResults[range];
    switch (kind)
    {
    case kShownSpot: return result.shown[0];
    case kShownPoint: return result.shown[1];
    case kFadingSpot: return result.fading[0];
    case kFadingPoint: return result.fading[1];
    case kRectlessSpot: return result.rectless[0];
    case kRectlessPoint: return result.rectless[1];
    default: return 0;
    }
}

size_t ExtraRecordCount(const LightCullingJobData& data, int kind)
{
    return kind == kExtraSpot ? data.extraRecords[0].size() : (kind == kExtraPoint ? data.extraRecords[1].size() : 0);
}

// Per kind, the position (from the start of the spot and point records) of range `range`'s first
// record; with range = rangeCount, where the ranges' records of each kind end (the callbacks'
// records of a kind start at theirs). Reads only the ranges' counts, so each fill job works out
// its own places and no job has to plan them all first.
void LocateRangeRecords(const LightCullingJobData& data, int32_t range, size_t out[kRecordKindCount])
{
    size_t base = 0;
    for (int kind = 0; kind < kRecordKindCount; ++kind)
    {
        size_t total = ExtraRecordCount(data, kind);
        size_t before = 0;
        for (int32_t r = 0; r < data.rangeCount; ++r)
        {
            const size_t count = size_t(RangeRecordCount(data, r, kind));
            total += count;
            if (r < range)
                before += count;
        }
        out[kind] = base + before;
        base += total;
    }
}

void CullLightRange(void* userData, unsigned rangeIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    const LightCullingParameters& parameters = *data.parameters;
    const JobRange& range = data.ranges[rangeIndex];
    const size_t lightCount = data.lights.size();
    int32_t visibleCount = 0;
    int32_t fadingCount = 0;
    LightCullingJobData::RangeResult result;
    const int64_t end = range.startIndex + range.rangeSize;
    for (int64_t i = range.startIndex; i < end; ++i)
    {
        const Vector4f& sphere = data.spheres[size_t(i)];
        const float radius = sphere.w;
        const float distance = CalculateDistanceOutsidePlanes(parameters.cullingPlanes, parameters.cullingPlaneCount,
                                                              Vector3f(sphere.x, sphere.y, sphere.z));
        const int type = data.lightTypes[size_t(i)] == 0 ? 0 : 1;
        // Built here and stored once: the masks of neighbouring ranges share cache lines.
        uint8_t eyeMask = 0;
        if (distance < radius)
        {
            // Only a visible light's own data is read here; a dropped one is never touched.
            if (size_t(i) + kLightsAhead < lightCount)
                __builtin_prefetch(data.lights[size_t(i) + kLightsAhead]);
            data.rangeVisible[size_t(range.startIndex + visibleCount++)] = int32_t(i);
            ComputeLightScreenRect(parameters, *data.lights[size_t(i)], &data.screenRects[size_t(i) * 2], eyeMask);
            ++(eyeMask != 0 ? result.shown[type] : result.rectless[type]);
        }
        else
        {
            data.screenRects[size_t(i) * 2] = kZeroRect;
            data.screenRects[size_t(i) * 2 + 1] = kZeroRect;
            if (distance < 2.0f * radius)
            {
                const size_t slot = size_t(range.startIndex + fadingCount++);
                data.rangeFading[slot] = int32_t(i);
                data.rangeFades[slot] = 1.0f - (distance - radius) / radius;
                ++result.fading[type];
            }
        }
        data.eyeMasks[size_t(i)] = eyeMask;
    }
    result.visibleCount = visibleCount;
    result.fadingCount = fadingCount;
    data.rangeResults[rangeIndex] = result;
}

// The record of collected light index at position `at` of the spot and point records. The record
// takes over the reference the collection holds, so building it writes nothing of the light (its
// count shares a cache line with the values every culling thread reads); only a second build
// from the same job data adds a reference of its own.
ActiveLight& FillCollectedRecord(LightCullingJobData& data, size_t at, size_t index, bool visible, float fade)
{
    ActiveLight& record = data.buildTarget->lights[data.recordBase + at];
    SharedLightData& light = *data.lights[index];
    const bool stereo = data.parameters->eyeCount > 1;
    FillLocalActiveLightValues(data.cameraPlane, *data.parameters, data.spheres[index], visible ? &data.screenRects[index * 2] : nullptr, stereo,
                               visible, light, record, fade);
    uint8_t& taken = data.referenceTaken[index];
    if (taken != 0)
        light.AddRef();
    taken = 1;
    return record;
}

// The callbacks' records at their places, each with a reference of its own.
void CopyExtraRecords(LightCullingJobData& data, const size_t places[kRecordKindCount])
{
    for (int t = 0; t < 2; ++t)
    {
        const dynamic_array<ActiveLight>& extras = data.extraRecords[t];
        const size_t first = data.recordBase + places[t == 0 ? kExtraSpot : kExtraPoint];
        for (size_t k = 0; k < extras.size(); ++k)
        {
            ActiveLight& record = data.buildTarget->lights[first + k];
            record = extras[k];
            if (record.lightData != nullptr)
                record.lightData->AddRef();
        }
    }
}

// The records of one culling range, each written once where it stays in the target list: the
// visible lights (the shown ones, and the rect-less ones among the fading at full strength), then
// the fading ones. The first range also copies the callbacks' records.
void FillRangeRecords(void* userData, unsigned rangeIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    // The room made before the culling holds every record there can be.
    Assert(data.recordBase + data.lights.size() + data.extraRecords[0].size() + data.extraRecords[1].size() <= data.buildTarget->lights.size());
    size_t at[kRecordKindCount];
    LocateRangeRecords(data, int32_t(rangeIndex), at);
    if (rangeIndex == 0)
        CopyExtraRecords(data, at);
    const LightCullingJobData::RangeResult& result = data.rangeResults[rangeIndex];
    const size_t start = size_t(data.ranges[rangeIndex].startIndex);
    bool mixedMode2 = false;
    for (int32_t k = 0; k < result.visibleCount; ++k)
    {
        const size_t index = size_t(data.rangeVisible[start + size_t(k)]);
        const bool spot = data.lightTypes[index] == 0;
        if (data.eyeMasks[index] == 0)
        {
            FillCollectedRecord(data, at[spot ? kRectlessSpot : kRectlessPoint]++, index, false, 1.0f);
            continue;
        }
        const ActiveLight& record = FillCollectedRecord(data, at[spot ? kShownSpot : kShownPoint]++, index, true, 1.0f);
        if (IsMixedMode2(record))
            mixedMode2 = true;
    }
    for (int32_t k = 0; k < result.fadingCount; ++k)
    {
        const size_t index = size_t(data.rangeFading[start + size_t(k)]);
        FillCollectedRecord(data, at[data.lightTypes[index] == 0 ? kFadingSpot : kFadingPoint]++, index, false, data.rangeFades[start + size_t(k)]);
    }
    data.rangeResults[rangeIndex].mixedMode2 = mixedMode2;
}

// After the last range's records: the target's local counts and mixed flag (a shown collected
// light of bake type 1 and mixed mode 2; the callbacks' records do not count), and the target
// list loses the room no record took (nothing to destroy).
void FinishRangeRecords(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    size_t ends[kRecordKindCount];
    LocateRangeRecords(data, data.rangeCount, ends);
    ActiveLights& out = *data.buildTarget;
    const size_t pointStart = ends[kExtraSpot] + data.extraRecords[0].size();
    const size_t offscreenStart = ends[kExtraPoint] + data.extraRecords[1].size();
    out.numSpotLights = pointStart;
    out.numPointLights = offscreenStart - pointStart;
    out.numOffscreenSpotLights = ends[kRectlessSpot] - offscreenStart;
    out.numOffscreenPointLights = ends[kRectlessPoint] - ends[kRectlessSpot];
    bool mixedMode2 = false;
    for (int32_t r = 0; r < data.rangeCount; ++r)
        mixedMode2 = mixedMode2 || data.rangeResults[r].mixedMode2;
    out.isLocalLightMixedMode2 = mixedMode2;
    out.lights.resize_uninitialized(data.recordBase + ends[kRectlessPoint]);
}

// The culling results as lists: the visible and the fading lights (with their fades) in range
// order, then the callbacks' records among the visible.
void CombineLightRanges(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    for (int32_t r = 0; r < data.rangeCount; ++r)
    {
        const size_t start = size_t(data.ranges[r].startIndex);
        const LightCullingJobData::RangeResult& result = data.rangeResults[r];
        for (int32_t k = 0; k < result.visibleCount; ++k)
            data.visibleIndices.push_back(data.rangeVisible[start + size_t(k)]);
        for (int32_t k = 0; k < result.fadingCount; ++k)
        {
            data.fadingIndices.push_back(data.rangeFading[start + size_t(k)]);
            data.fadeValues.push_back(data.rangeFades[start + size_t(k)]);
        }
    }
    for (int32_t index : data.extraVisibleIndices)
        data.visibleIndices.push_back(index);
}

// The records are done: the lists of the visible and fading lights follow, then the counts.
void FinishScheduledBuild(void* userData)
{
    CombineLightRanges(userData);
    FinishRangeRecords(userData);
}

// The scratch arrays and ranges of the culling jobs, sized for every collected light; the lists
// of the combine get room to append without growing.
void PrepareLightCulling(LightCullingJobData& jobData)
{
    const int64_t count = int64_t(jobData.lights.size());
    jobData.visibleIndices.reserve(size_t(count) + jobData.extraVisibleIndices.size());
    jobData.fadingIndices.reserve(size_t(count));
    jobData.fadeValues.reserve(size_t(count));
    // Written by the jobs for every light before anything reads them.
    jobData.screenRects.resize_uninitialized(size_t(count) * 2);
    jobData.eyeMasks.resize_uninitialized(size_t(count));
    jobData.rangeVisible.resize_uninitialized(size_t(count));
    jobData.rangeFading.resize_uninitialized(size_t(count));
    jobData.rangeFades.resize_uninitialized(size_t(count));
    jobData.rangeCount = CalculateAndConfigureRanges(jobData.ranges, count, LightCullingJobData::kLightsPerRange);
}

// Room in the target for every record the culling can keep (cut back by FinishRangeRecords), and
// the per-light marks of the references the records take over.
void PrepareRecordRoom(LightCullingJobData& jobData, ActiveLights& out)
{
    jobData.buildTarget = &out;
    jobData.recordBase = out.lights.size();
    if (jobData.referenceTaken.size() < jobData.lights.size())
        jobData.referenceTaken.resize_initialized(jobData.lights.size(), 0);
    out.lights.resize_uninitialized(jobData.recordBase + jobData.lights.size() + jobData.extraRecords[0].size() + jobData.extraRecords[1].size());
}

// The culling wave of a scheduled build: index 0 makes the record room in the build target (it
// constructs every possible record, the longest serial step of the set-up, so a worker does it
// beside the culling instead of the scheduling thread before it), the others cull one range each.
// Nothing of the room is read before the record jobs, which run after the whole wave.
void CullRangeOrMakeRecordRoom(void* userData, unsigned index)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    if (index == 0)
        PrepareRecordRoom(data, *data.buildTarget);
    else
        CullLightRange(userData, index - 1);
}
}

LightCullingCallbacks& GetLightCullingCallbacks()
{
    static LightCullingCallbacks callbacks;
    return callbacks;
}

LightCullingJobData::LightCullingJobData()
{
    for (dynamic_array<ActiveLight>& records : extraRecords)
        records.set_memory_label(kMemTempJobAlloc);
}

void FillLightCullingPlane(const LightCullingParameters& parameters, Plane& out)
{
    out = Plane(parameters.cameraForward, -Dot(parameters.cameraForward, parameters.cameraPosition));
}

bool IsLightRealtimeVisible(const SharedLightData& light, uint32_t cullingMask)
{
    return GetLightmapState(light) != 2 && (light.m_CullingMask & cullingMask) != 0 && light.m_Intensity >= 0.001f && LightHasReach(light);
}

void AddCollectedLight(SharedLightData& light, dynamic_array<SharedLightData*>& directionalLights, LightCullingJobData& jobData)
{
    switch (light.m_Type)
    {
    case 1:
        directionalLights.push_back(&light);
        return;
    case 0:
    case 2:
    {
        const Vector3f position = light.localToWorld.GetPosition();
        const float radius = light.m_Type == 0 ? light.m_Range * light.spotInverseCosine : light.m_Range;
        light.AddRef();
        jobData.lights.push_back(&light);
        jobData.spheres.push_back(Vector4f(position.x, position.y, position.z, radius));
        jobData.fullStrengthShadows.push_back(uint8_t(light.m_Shadows.m_Type != 0 && light.m_Shadows.m_Strength >= 1.0f));
        jobData.lightTypes.push_back(uint8_t(light.m_Type));
        return;
    }
    default:
        ErrorStringObject("Unsupported light type", light.lightInstanceID);
        return;
    }
}

int32_t FindBrightestLight(SharedLightData* const* lights, int32_t count)
{
    int32_t best = -1;
    float bestScore = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.m_RenderMode == 2)
            continue;
        float score = GetLightBrightness(light);
        if (light.m_Shadows.m_Type != 0)
            score *= 16.0f;
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

void FillDirectionalActiveLight(SharedLightData& light, ActiveLight& out)
{
    out = ActiveLight();
    light.AddRef();
    out.lightData = &light;
    out.castsShadows = true;
    out.visible = true;
    out.shadowIndex = -1;
    out.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::infinityVec);
    out.screenRects[0] = kFullRect;
    out.screenRects[1] = kFullRect;
    CopyBakingOutput(light, out);
    out.lightmapState = GetLightmapState(light);
    out.cullingMask = light.m_CullingMask;
    out.hasCookie = LightHasCookie(light);
    out.cookieBinding = light.cookieBinding;
    out.renderMode = light.m_RenderMode;
    out.type = light.m_Type;
    out.position = light.localToWorld.GetPosition();
    out.range = GetLightReachRange(light);
    out.brightness = GetLightBrightness(light);
    out.fadingOnly = false;
    out.fade = 1.0f;
}

void SetupDirectionalActiveLights(SharedLightData* const* directionalLights, int32_t count, ActiveLights& out)
{
    out.hasDirectionalShadowLights = false;
    out.isDirectionalLightMixedMode2 = false;
    out.hasMainLight = false;
    const int32_t main = FindBrightestLight(directionalLights, count);
    auto add = [&out](SharedLightData& light) {
        ActiveLight& record = out.lights.emplace_back();
        FillDirectionalActiveLight(light, record);
        if (light.m_Shadows.m_Type != 0)
            out.hasDirectionalShadowLights = true;
        if (IsMixedMode2(record))
            out.isDirectionalLightMixedMode2 = true;
    };
    if (main >= 0)
    {
        out.hasMainLight = true;
        add(*directionalLights[main]);
    }
    for (int32_t i = 0; i < count; ++i)
        if (i != main)
            add(*directionalLights[i]);
    out.numDirLights = out.lights.size();
}

void FillLocalActiveLight(const Plane& cameraPlane, const LightCullingParameters& parameters, const Vector4f& sphere, const Vector4f* rects,
                          bool stereo, bool visible, SharedLightData& light, ActiveLight& out, float fade)
{
    FillLocalActiveLightValues(cameraPlane, parameters, sphere, rects, stereo, visible, light, out, fade);
    light.AddRef();
}

namespace
{
void FillLocalActiveLightValues(const Plane& cameraPlane, const LightCullingParameters& parameters, const Vector4f& sphere, const Vector4f* rects,
                                bool stereo, bool visible, const SharedLightData& light, ActiveLight& out, float fade)
{
    out = ActiveLight();
    out.lightData = const_cast<SharedLightData*>(&light);
    out.shadowIndex = -1;
    out.visible = visible;
    out.stereo = stereo;
    out.screenRects[0] = visible && rects != nullptr ? rects[0] : kZeroRect;
    out.screenRects[1] = visible && rects != nullptr ? rects[1] : kZeroRect;
    out.fade = fade;
    out.boundingSphere = sphere;
    out.position = light.localToWorld.GetPosition();
    out.range = GetLightReachRange(light);
    out.brightness = GetLightBrightness(light);
    out.fadingOnly = !visible;
    out.lightmapState = GetLightmapState(light);
    CopyBakingOutput(light, out);
    out.cullingMask = light.m_CullingMask;
    out.hasCookie = LightHasCookie(light);
    out.cookieBinding = light.cookieBinding;
    out.renderMode = light.m_RenderMode;
    out.type = light.m_Type;

    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    const float z = cameraPlane.GetDistanceToPoint(centre);
    float nearest = z - radius;
    if (light.m_Type == 0)
    {
        Vector3f corners[kSpotLightCornerCount];
        CalculateSpotLightCorners(light.localToWorld, light.m_Range, light.spotCotangent, corners);
        float zMin = INFINITY;
        float zMax = -INFINITY;
        MinMaxAABB box;
        for (const Vector3f& corner : corners)
        {
            const float depth = cameraPlane.GetDistanceToPoint(corner);
            zMin = std::min(zMin, depth);
            zMax = std::max(zMax, depth);
            box.Encapsulate(corner);
        }
        out.crossesNearPlane = parameters.nearPlane * 1.001f >= zMin;
        out.crossesFarPlane = parameters.farPlane * 0.999f <= zMax;
        nearest = std::max(zMin, z - radius);
        if (nearest > parameters.farPlane)
        {
            out.visible = false;
            out.screenRects[0] = kZeroRect;
            out.screenRects[1] = kZeroRect;
        }
        out.bounds = AABB(box);
    }
    else
    {
        out.crossesNearPlane = parameters.nearPlane * 1.001f >= z - 1.27f * radius;
        out.crossesFarPlane = parameters.farPlane * 0.999f <= z + 1.27f * radius;
        out.bounds = AABB(centre, Vector3f(radius, radius, radius));
    }

    out.castsShadows = false;
    if (nearest < parameters.shadowDistance && parameters.shadowDistance > parameters.nearPlane)
    {
        out.castsShadows = out.visible;
        if (out.visible && parameters.hasShadowCullingSphere)
        {
            const Vector4f& s = parameters.shadowCullingSphere;
            const float reach = s.w + radius;
            out.castsShadows = SqrMagnitude(centre - Vector3f(s.x, s.y, s.z)) <= reach * reach;
        }
    }
}

}

void ComputeLightScreenRect(const LightCullingParameters& parameters, const SharedLightData& light, Vector4f outRects[2], uint8_t& outEyeMask)
{
    outEyeMask = 0;
    outRects[0] = kZeroRect;
    outRects[1] = kZeroRect;
    Vector3f vertices[24];
    int counts[6];
    const int polygonCount = BuildLightVolumePolygons(light, vertices, counts);
    if (polygonCount == 0)
        return;
    const ConvexPolygonList polygons{vertices, counts, polygonCount};
    const int eyes = std::min(std::max(parameters.eyeCount, 1), 2);
    for (int eye = 0; eye < eyes; ++eye)
    {
        Vector2f minimum, maximum;
        if (!CalculateClippedPolygonBounds2D(polygons, parameters.viewProjection[eye], minimum, maximum))
            continue;
        outRects[eye] = Vector4f((minimum.x + 1.0f) * 0.5f, (minimum.y + 1.0f) * 0.5f, (maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f);
        outEyeMask = uint8_t(outEyeMask | (1u << eye));
    }
}

void InvokeLightCullingCallbacks(LightCullingJobData& jobData, const CullResults* cullResults)
{
    LightCullingCallbacks& callbacks = GetLightCullingCallbacks();
    const int32_t types[2] = {0, 2};
    for (int t = 0; t < 2; ++t)
    {
        dynamic_array<ActiveLight>& records = jobData.extraRecords[t];
        const size_t before = records.size();
        int32_t claimed = 0;
        callbacks.Invoke(&jobData, cullResults, &records, types[t], &claimed);
        // A callback's claim cannot add indices for records that are not there.
        const size_t appended = records.size() - before;
        const size_t added = std::min(size_t(std::max(claimed, 0)), appended);
        const int32_t base = int32_t(jobData.lights.size()) + (t == 1 ? int32_t(jobData.extraRecords[0].size()) : 0);
        for (size_t k = 0; k < added; ++k)
            jobData.extraVisibleIndices.push_back(base + int32_t(before + k));
    }
}

void ScheduleLightCullingJobs(JobFence& fence, const JobFence& dependency, LightCullingJobData& jobData)
{
    if (jobData.lights.empty())
        return;
    PrepareLightCulling(jobData);
    ScheduleJobForEachDepends(fence, CullLightRange, &jobData, jobData.rangeCount, CombineLightRanges, dependency);
}

void BuildLocalActiveLights(LightCullingJobData& jobData, ActiveLights& out)
{
    PrepareRecordRoom(jobData, out);
    for (int32_t r = 0; r < jobData.rangeCount; ++r)
        FillRangeRecords(&jobData, unsigned(r));
    if (jobData.rangeCount == 0)
    {
        size_t places[kRecordKindCount];
        LocateRangeRecords(jobData, 0, places);
        CopyExtraRecords(jobData, places);
    }
    FinishRangeRecords(&jobData);
}

void ReleaseLightCullingJobData(LightCullingJobData& jobData)
{
    const dynamic_array<uint8_t>& taken = jobData.referenceTaken;
    for (size_t i = 0; i < jobData.lights.size(); ++i)
        if (i >= taken.size() || taken[i] == 0)
            jobData.lights[i]->Release();
    jobData.lights.clear();
    jobData.referenceTaken.clear();
    for (dynamic_array<ActiveLight>& records : jobData.extraRecords)
    {
        for (ActiveLight& record : records)
            if (record.lightData != nullptr)
                record.lightData->Release();
        records.clear();
    }
}

void ScheduleActiveLightsBuild(JobFence& fence, LightCullingJobData& jobData, dynamic_array<SharedLightData*>& directionalLights,
                               ActiveLights& out, const CullResults* cullResults)
{
    SetupDirectionalActiveLights(directionalLights.data(), int32_t(directionalLights.size()), out);
    FillLightCullingPlane(*jobData.parameters, jobData.cameraPlane);
    InvokeLightCullingCallbacks(jobData, cullResults);
    if (jobData.lights.empty())
    {
        // No culling jobs, so no combine: the callbacks' records are all there is.
        jobData.visibleIndices.assign(jobData.extraVisibleIndices.begin(), jobData.extraVisibleIndices.end());
        if (jobData.extraRecords[0].empty() && jobData.extraRecords[1].empty())
            return;
        BuildLocalActiveLights(jobData, out);
        return;
    }
    // Two waves and nothing between them: the culling jobs count what each range keeps, then one
    // job per range writes its records where they stay (each works out its places from the
    // counts), so no record is copied after a worker made it and no job plans for the others. The
    // room for every possible record is made by one job of the culling wave.
    PrepareLightCulling(jobData);
    jobData.buildTarget = &out;
    // Both waves are handed to the queue in one batch, so the workers are signalled once: each
    // signal wakes the sleeping workers one system call at a time on this thread, which on a
    // virtual machine costs more than a culling range. The waiter that needs them first (this
    // thread, as a rule) takes both waves from the queue.
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    JobFence culling;
    dispatcher.ScheduleJobForEachDepends(culling, CullRangeOrMakeRecordRoom, &jobData, jobData.rangeCount + 1, nullptr, JobFence());
    dispatcher.ScheduleJobForEachDepends(fence, FillRangeRecords, &jobData, jobData.rangeCount, FinishScheduledBuild, culling);
    dispatcher.KickJobs();
}

namespace
{
// One camera's light culling, in temporary job memory until its last job has run.
struct CameraLightCulling
{
    LightCullingParameters parameters;
    LightCullingJobData jobData;
    dynamic_array<SharedLightData*> directionalLights{kMemTempJobAlloc};
};

void FinishCameraLightCulling(void* userData)
{
    CameraLightCulling* culling = static_cast<CameraLightCulling*>(userData);
    ReleaseLightCullingJobData(culling->jobData);
    culling->~CameraLightCulling();
    ZELKO_FREE(kMemTempJobAlloc, culling);
}

Vector3f CameraForwardAxis(const Camera& camera)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f axis(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float length = Magnitude(axis);
    return length > 0.00001f ? axis / length : Vector3f(0.0f, 0.0f, 1.0f);
}
}

void CollectSceneLights(const LightCullingParameters& parameters, dynamic_array<SharedLightData*>& directionalLights, LightCullingJobData& jobData)
{
    LightManager* manager = LightManager::Get();
    if (manager == nullptr)
        return;
    List& lights = manager->GetLights();
    for (ListElement* element = lights.First(); element != lights.GetHead(); element = element->GetNext())
    {
        Light& light = LightManager::LightOf(*element);
        if (light.GetGameObjectPtr() != nullptr && (light.GetGameObject().GetCullSceneMask() & parameters.sceneCullingMask) == 0)
            continue;
        light.EnsureTransformUpToDate();
        SharedLightData& data = *light.GetSharedLightDataPtr();
        if (!IsLightRealtimeVisible(data, parameters.cullingMask))
            continue;
        AddCollectedLight(data, directionalLights, jobData);
    }
}

Light* FindMainDirectionalLight(bool requireVisible)
{
    LightManager* manager = LightManager::Get();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<Light*> candidates(kMemTempAlloc);
    dynamic_array<SharedLightData*> data(kMemTempAlloc);
    List& lights = manager->GetLights();
    for (ListElement* element = lights.First(); element != lights.GetHead(); element = element->GetNext())
    {
        Light& light = LightManager::LightOf(*element);
        if (light.GetLightType() != 1)
            continue;
        if (requireVisible)
        {
            light.EnsureTransformUpToDate();
            if (!IsLightRealtimeVisible(light.GetSharedLightData(), 0xFFFFFFFFu))
                continue;
        }
        candidates.push_back(&light);
        data.push_back(light.GetSharedLightDataPtr());
    }
    const int32_t main = FindBrightestLight(data.data(), int32_t(data.size()));
    return main >= 0 ? candidates[size_t(main)] : nullptr;
}

void CullLightsForCamera(Camera& camera, CullResults& results)
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CameraLightCulling), alignof(CameraLightCulling));
    CameraLightCulling* culling = new (memory) CameraLightCulling();
    LightCullingParameters& parameters = culling->parameters;
    const SceneCullingParameters& scene = results.sceneCullParameters;
    parameters.cullingPlaneCount = std::min<int32_t>(scene.cullingPlaneCount, LightCullingParameters::kMaxPlanes);
    std::copy(scene.cullingPlanes, scene.cullingPlanes + parameters.cullingPlaneCount, parameters.cullingPlanes);
    parameters.cullingMask = scene.cullingMask;
    parameters.sceneCullingMask = scene.sceneMask;
    parameters.viewProjection[0] = camera.GetWorldToClipMatrix();
    parameters.viewProjection[1] = parameters.viewProjection[0];
    parameters.eyeCount = 1;
    if (camera.GetSinglePassStereo() != 0)
    {
        // Single-pass stereo draws both eyes at once: every light gets a rect per eye.
        for (int eye = 0; eye < 2; ++eye)
        {
            parameters.viewProjection[eye] = camera.GetStereoProjectionMatrix(eye);
            parameters.viewProjection[eye] *= camera.GetStereoViewMatrix(eye);
        }
        parameters.eyeCount = 2;
    }
    parameters.cameraPosition = scene.position;
    parameters.cameraForward = CameraForwardAxis(camera);
    parameters.nearPlane = camera.GetNear();
    parameters.farPlane = camera.GetFar();
    parameters.shadowDistance = results.shadowCullData != nullptr ? results.shadowCullData->shadowDistance : 0.0f;
    culling->jobData.parameters = &parameters;

    CollectSceneLights(parameters, culling->directionalLights, culling->jobData);
    JobFence built;
    ScheduleActiveLightsBuild(built, culling->jobData, culling->directionalLights, results.visibleLights, &results);
    // The collected references go back once the records hold their own.
    ScheduleJobDepends(results.lightCullingFence, FinishCameraLightCulling, culling, built);
}
