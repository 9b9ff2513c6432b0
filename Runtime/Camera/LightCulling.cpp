#include "Runtime/Camera/LightCulling.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/GeometryUtility.h"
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

void CullLightRange(void* userData, unsigned rangeIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    const LightCullingParameters& parameters = *data.parameters;
    const JobRange& range = data.ranges[rangeIndex];
    const size_t lightCount = data.lights.size();
    int32_t visibleCount = 0;
    int32_t fadingCount = 0;
    const int64_t end = range.startIndex + range.rangeSize;
    for (int64_t i = range.startIndex; i < end; ++i)
    {
        if (size_t(i) + kLightsAhead < lightCount)
            __builtin_prefetch(data.lights[size_t(i) + kLightsAhead]);
        const SharedLightData& light = *data.lights[size_t(i)];
        const Vector4f& sphere = data.spheres[size_t(i)];
        const float radius = sphere.w;
        const float distance = CalculateDistanceOutsidePlanes(parameters.cullingPlanes, parameters.cullingPlaneCount,
                                                              Vector3f(sphere.x, sphere.y, sphere.z));
        data.lightTypes[size_t(i)] = uint8_t(light.m_Type);
        data.eyeMasks[size_t(i)] = 0;
        if (distance < radius)
        {
            data.rangeVisible[size_t(range.startIndex + visibleCount++)] = int32_t(i);
            ComputeLightScreenRect(parameters, light, &data.screenRects[size_t(i) * 2], data.eyeMasks[size_t(i)]);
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
            }
        }
    }
    data.rangeVisibleCounts[rangeIndex] = visibleCount;
    data.rangeFadingCounts[rangeIndex] = fadingCount;
}

// The spot and point records in their final order: per type the shown visible lights and the
// extra records, then per type the fading lights, a visible light whose rects are all empty among
// them at full strength. Sets the target's local counts.
void PlanLocalRecords(LightCullingJobData& data, ActiveLights& out)
{
    typedef LightCullingJobData::PlannedRecord PlannedRecord;
    const int32_t lightCount = int32_t(data.lights.size());
    dynamic_array<PlannedRecord>& plan = data.plannedRecords;
    plan.clear();
    plan.reserve(size_t(lightCount) + data.extraRecords[0].size() + data.extraRecords[1].size());
    const int32_t lightTypes[2] = {0, 2};
    for (int t = 0; t < 2; ++t)
    {
        const size_t first = plan.size();
        for (int32_t index : data.visibleIndices)
        {
            if (index >= lightCount || data.lightTypes[size_t(index)] != lightTypes[t])
                continue;
            if (data.eyeMasks[size_t(index)] == 0)
            {
                data.fadingIndices.push_back(index);
                data.fadeValues.push_back(1.0f);
                continue;
            }
            plan.push_back(PlannedRecord{index, 1.0f, true});
        }
        const int32_t extraBase = lightCount + (t == 1 ? int32_t(data.extraRecords[0].size()) : 0);
        for (size_t k = 0; k < data.extraRecords[t].size(); ++k)
            plan.push_back(PlannedRecord{extraBase + int32_t(k), 1.0f, true});
        (t == 0 ? out.numSpotLights : out.numPointLights) = plan.size() - first;
    }
    for (int t = 0; t < 2; ++t)
    {
        const size_t first = plan.size();
        for (size_t k = 0; k < data.fadingIndices.size(); ++k)
        {
            const int32_t index = data.fadingIndices[k];
            if (data.lightTypes[size_t(index)] == lightTypes[t])
                plan.push_back(PlannedRecord{index, data.fadeValues[k], false});
        }
        (t == 0 ? out.numOffscreenSpotLights : out.numOffscreenPointLights) = plan.size() - first;
    }
}

// Fills planned records [begin, end) in their room of the target list; true when one of them is a shown collected light of
// bake type 1 and mixed mode 2 (the callbacks' records do not count).
bool FillPlannedRecords(LightCullingJobData& data, ActiveLights& out, size_t begin, size_t end)
{
    const int32_t lightCount = int32_t(data.lights.size());
    const bool stereo = data.parameters->eyeCount > 1;
    const dynamic_array<LightCullingJobData::PlannedRecord>& plan = data.plannedRecords;
    bool mixedMode2 = false;
    for (size_t k = begin; k < end; ++k)
    {
        if (k + kLightsAhead < end && plan[k + kLightsAhead].index < lightCount)
            __builtin_prefetch(data.lights[size_t(plan[k + kLightsAhead].index)], 1);
        const LightCullingJobData::PlannedRecord& entry = plan[k];
        ActiveLight& record = out.lights[data.plannedBase + k];
        if (entry.index >= lightCount)
        {
            const size_t extra = size_t(entry.index - lightCount);
            const size_t spotExtras = data.extraRecords[0].size();
            record = extra < spotExtras ? data.extraRecords[0][extra] : data.extraRecords[1][extra - spotExtras];
            if (record.lightData != nullptr)
                record.lightData->AddRef();
            continue;
        }
        const size_t index = size_t(entry.index);
        FillLocalActiveLight(data.cameraPlane, *data.parameters, data.spheres[index], entry.visible ? &data.screenRects[index * 2] : nullptr, stereo,
                             entry.visible, *data.lights[index], record, entry.fade);
        if (entry.visible && IsMixedMode2(record))
            mixedMode2 = true;
    }
    return mixedMode2;
}

// Fill slice i of fillSliceCount: an even share of the planned records, known only once planned.
void FillRecordSlice(void* userData, unsigned slice)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    const size_t count = data.plannedRecords.size();
    const size_t slices = size_t(data.fillSliceCount);
    // The room made before the culling holds every record the plan can have.
    Assert(data.plannedBase + count <= data.buildTarget->lights.size());
    data.sliceMixedMode2[slice] = FillPlannedRecords(data, *data.buildTarget, count * slice / slices, count * (slice + 1) / slices);
}

// After the last fill slice: the target list loses the room no record took (nothing to destroy).
void FinishRecordSlices(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    bool mixedMode2 = false;
    for (int32_t slice = 0; slice < data.fillSliceCount; ++slice)
        mixedMode2 = mixedMode2 || data.sliceMixedMode2[slice] != 0;
    ActiveLights& out = *data.buildTarget;
    out.isLocalLightMixedMode2 = mixedMode2;
    out.lights.resize_uninitialized(data.plannedBase + data.plannedRecords.size());
}

void CombineLightRanges(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    for (int32_t r = 0; r < data.rangeCount; ++r)
    {
        const size_t start = size_t(data.ranges[r].startIndex);
        for (int32_t k = 0; k < data.rangeVisibleCounts[r]; ++k)
            data.visibleIndices.push_back(data.rangeVisible[start + size_t(k)]);
        for (int32_t k = 0; k < data.rangeFadingCounts[r]; ++k)
        {
            data.fadingIndices.push_back(data.rangeFading[start + size_t(k)]);
            data.fadeValues.push_back(data.rangeFades[start + size_t(k)]);
        }
    }
    for (int32_t index : data.extraVisibleIndices)
        data.visibleIndices.push_back(index);
    data.rangeVisible.clear_dealloc();
    data.rangeFading.clear_dealloc();
    data.rangeFades.clear_dealloc();
    if (data.buildTarget != nullptr)
        PlanLocalRecords(data, *data.buildTarget);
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
    out = ActiveLight();
    light.AddRef();
    out.lightData = &light;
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
    const int64_t count = int64_t(jobData.lights.size());
    if (count == 0)
        return;
    // Written by the jobs for every light before anything reads them.
    jobData.screenRects.resize_uninitialized(size_t(count) * 2);
    jobData.eyeMasks.resize_uninitialized(size_t(count));
    jobData.lightTypes.resize_uninitialized(size_t(count));
    jobData.rangeVisible.resize_uninitialized(size_t(count));
    jobData.rangeFading.resize_uninitialized(size_t(count));
    jobData.rangeFades.resize_uninitialized(size_t(count));
    // The combine and the record building append without growing.
    jobData.visibleIndices.reserve(size_t(count) + jobData.extraVisibleIndices.size());
    jobData.fadingIndices.reserve(size_t(count));
    jobData.fadeValues.reserve(size_t(count));
    jobData.rangeCount = CalculateAndConfigureRanges(jobData.ranges, count, LightCullingJobData::kLightsPerRange);
    ScheduleJobForEachDepends(fence, CullLightRange, &jobData, jobData.rangeCount, CombineLightRanges, dependency);
}

void BuildLocalActiveLights(LightCullingJobData& jobData, ActiveLights& out)
{
    PlanLocalRecords(jobData, out);
    jobData.plannedBase = out.lights.size();
    out.lights.resize_uninitialized(jobData.plannedBase + jobData.plannedRecords.size());
    out.isLocalLightMixedMode2 = FillPlannedRecords(jobData, out, 0, jobData.plannedRecords.size());
}

void ReleaseLightCullingJobData(LightCullingJobData& jobData)
{
    for (SharedLightData* light : jobData.lights)
        light->Release();
    jobData.lights.clear();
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
    // The combine plans the records (it touches only the target's counts); the fill slices then
    // write each record where it stays, so nothing is copied after the workers made it. The room
    // for every possible record is made here while the culling runs.
    jobData.buildTarget = &out;
    jobData.plannedBase = out.lights.size();
    const size_t mostRecords = jobData.lights.size() + jobData.extraRecords[0].size() + jobData.extraRecords[1].size();
    jobData.plannedRecords.reserve(mostRecords);
    JobFence culling;
    ScheduleLightCullingJobs(culling, JobFence(), jobData);
    out.lights.resize_uninitialized(jobData.plannedBase + mostRecords);
    jobData.fillSliceCount = CalculateJobCountForItems(int64_t(jobData.lights.size()), LightCullingJobData::kLightsPerRange);
    ScheduleJobForEachDepends(fence, FillRecordSlice, &jobData, jobData.fillSliceCount, FinishRecordSlices, culling);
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
