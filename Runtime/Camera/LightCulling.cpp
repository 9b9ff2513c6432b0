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
#include "Runtime/Math/Float4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/SpinWait.h"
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

// The target list's room is sized before the records are written; the records are raw copies.
static_assert(std::is_trivially_copyable_v<ActiveLight> && std::is_trivially_destructible_v<ActiveLight>);

// What the culling made of one light (LightCullingJobData::lightKinds): in view or fading, per
// type, or dropped. A light in view whose rects all turn out empty is still kVisible* here; its
// record fades at full strength.
enum CulledLightKind : uint8_t
{
    kVisibleSpot,
    kVisiblePoint,
    kFadingSpot,
    kFadingPoint,
    kDroppedLight
};

// The mark in a light's planned record place that the record adds a reference of its own.
constexpr int32_t kPlaceAddsReference = int32_t(1) << 30;

bool IsVisibleKind(uint8_t kind)
{
    return kind == kVisibleSpot || kind == kVisiblePoint;
}

// CalculateDistanceOutsidePlanes over the quads, on one four-wide body: per plane the same
// products and sums in the same order; the largest distance below zero is the one closest to 0.
template<class Ops>
inline float DistanceOutsidePlaneQuads(const LightCullingPlaneQuads& quads, const Vector3f& point)
{
    typedef typename Ops::Type Float4;
    const Float4 x = Ops::Splat(point.x);
    const Float4 y = Ops::Splat(point.y);
    const Float4 z = Ops::Splat(point.z);
    Float4 closest = Ops::Splat(-INFINITY);
    for (int32_t q = 0; q < quads.quadCount; ++q)
    {
        const Float4 dot = Ops::Add(Ops::Add(Ops::Mul(Ops::Load(quads.normalX + q * 4), x), Ops::Mul(Ops::Load(quads.normalY + q * 4), y)),
                                    Ops::Mul(Ops::Load(quads.normalZ + q * 4), z));
        closest = Ops::Max(closest, Ops::NegativeElseMinusInfinity(Ops::Add(dot, Ops::Load(quads.distance + q * 4))));
    }
    const float nearest = Ops::MaxLane(closest);
    return nearest == -INFINITY ? 0.0f : -nearest;
}

// Steps 1 to 4 of the culling for light i: its kind, and the fade of a fading light. The rects
// of a light in view are computed apart, since they are the expensive part.
uint8_t ClassifyLight(const LightCullingJobData& data, size_t i, float& fade)
{
    const Vector4f& sphere = data.spheres[i];
    const float radius = sphere.w;
    const float distance = DistanceOutsidePlaneQuads<Float4Ops>(data.planeQuads, Vector3f(sphere.x, sphere.y, sphere.z));
    const uint8_t point = data.lightTypes[i] == 0 ? 0 : 1;
    fade = 1.0f;
    if (distance < radius)
        return uint8_t(kVisibleSpot + point);
    if (distance < 2.0f * radius)
    {
        fade = 1.0f - (distance - radius) / radius;
        return uint8_t(kFadingSpot + point);
    }
    return kDroppedLight;
}

void ClearLightRects(LightCullingJobData& data, size_t i)
{
    data.screenRects[i * 2] = kZeroRect;
    data.screenRects[i * 2 + 1] = kZeroRect;
}

// The per-light arrays of the collection grow together and start with room for a scene's worth
// of lights: grown one by one from empty, the four of them would be copied ten times each on the
// way to a few hundred lights.
constexpr size_t kFirstCollectedRoom = 64;

void ReserveCollectedLights(LightCullingJobData& data, size_t count)
{
    data.lights.reserve(count);
    data.spheres.reserve(count);
    data.fullStrengthShadows.reserve(count);
    data.lightTypes.reserve(count);
}

// The rects of light i of the given kind: computed when it is in view, else empty.
inline void ComputeCulledLightRects(LightCullingJobData& data, size_t i, uint8_t kind)
{
    if (!IsVisibleKind(kind))
    {
        ClearLightRects(data, i);
        data.eyeMasks[i] = 0;
        return;
    }
    // Built here and stored once: the masks of neighbouring ranges share cache lines.
    uint8_t eyeMask = 0;
    ComputeLightScreenRect(*data.parameters, *data.lights[i], &data.screenRects[i * 2], eyeMask);
    data.eyeMasks[i] = eyeMask;
}

// The culling of light i: its kind and fade, and its rects when it is in view.
inline void CullLight(LightCullingJobData& data, size_t i)
{
    float fade;
    const uint8_t kind = ClassifyLight(data, i, fade);
    data.lightKinds[i] = kind;
    data.lightFades[i] = fade;
    ComputeCulledLightRects(data, i, kind);
}

// The culling of one range: every light's kind and fade, the rects of the lights in view.
void CullLightRange(void* userData, unsigned rangeIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    const size_t end = size_t(range.startIndex + range.rangeSize);
    for (size_t i = size_t(range.startIndex); i < end; ++i)
        CullLight(data, i);
}

// The culling results as lists, in light order: the lights in view, then the callbacks' records
// among them; the fading lights with their fades.
void ListCulledLights(LightCullingJobData& data)
{
    data.visibleIndices.clear();
    data.fadingIndices.clear();
    data.fadeValues.clear();
    for (size_t i = 0; i < data.lights.size(); ++i)
    {
        const uint8_t kind = data.lightKinds[i];
        if (IsVisibleKind(kind))
            data.visibleIndices.push_back(int32_t(i));
        else if (kind != kDroppedLight)
        {
            data.fadingIndices.push_back(int32_t(i));
            data.fadeValues.push_back(data.lightFades[i]);
        }
    }
    for (int32_t index : data.extraVisibleIndices)
        data.visibleIndices.push_back(index);
}

void CombineLightRanges(void* userData)
{
    ListCulledLights(*static_cast<LightCullingJobData*>(userData));
}

// Where each kept light's record goes among the spot and point records, in this order: spot
// lights in view, the callbacks' spot records, point lights in view, the callbacks' point
// records, fading spot lights, fading point lights, each kind in light order. A light in view
// whose rects are all empty belongs behind the fading lights of its type (it fades at full
// strength); it keeps its place here, and FinishLocalRecords moves the records when there is
// such a light, which is rare. The kinds are known before any rect, so every record job knows
// where its records go and no job has to wait for the others' counts. The records take over the
// collection's references, marked here once for all of them: only a light whose reference a
// record of an earlier build took gets a reference of its own (kPlaceAddsReference), so the
// record jobs write no per-light mark (neighbouring ranges' marks share cache lines).
void PlanRecordPlaces(LightCullingJobData& data, const uint8_t* kinds)
{
    const size_t count = data.lights.size();
    if (data.referenceTaken.size() < count)
        data.referenceTaken.resize_initialized(count, 0);
    uint32_t kindCounts[4] = {};
    for (size_t i = 0; i < count; ++i)
        if (kinds[i] != kDroppedLight)
            ++kindCounts[kinds[i]];
    const size_t extraSpot = data.extraRecords[0].size();
    const size_t extraPoint = data.extraRecords[1].size();
    size_t starts[4];
    starts[kVisibleSpot] = 0;
    data.extraStarts[0] = kindCounts[kVisibleSpot];
    starts[kVisiblePoint] = data.extraStarts[0] + extraSpot;
    data.extraStarts[1] = starts[kVisiblePoint] + kindCounts[kVisiblePoint];
    starts[kFadingSpot] = data.extraStarts[1] + extraPoint;
    starts[kFadingPoint] = starts[kFadingSpot] + kindCounts[kFadingSpot];
    data.recordCount = starts[kFadingPoint] + kindCounts[kFadingPoint];
    for (int kind = 0; kind < 4; ++kind)
    {
        data.kindStarts[kind] = starts[kind];
        data.kindCounts[kind] = kindCounts[kind];
    }
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t kind = kinds[i];
        if (kind == kDroppedLight)
        {
            data.recordPlaces[i] = -1;
            continue;
        }
        data.recordPlaces[i] = int32_t(starts[kind]++) | (data.referenceTaken[i] != 0 ? kPlaceAddsReference : 0);
        data.referenceTaken[i] = 1;
    }
}

// Room in the target for the planned records, left unset: each is written whole at its place.
void PrepareRecordRoom(LightCullingJobData& jobData, ActiveLights& out)
{
    jobData.buildTarget = &out;
    jobData.recordBase = out.lights.size();
    out.lights.resize_uninitialized(jobData.recordBase + jobData.recordCount);
}

// The record of collected light index at its planned place. The record takes over the reference
// the collection holds, so building it writes nothing of the light (its count's line would then
// move to this thread and back for the release); only a second build from the same job data adds
// a reference of its own.
ActiveLight& FillCollectedRecord(LightCullingJobData& data, size_t index, bool visible, float fade)
{
    const int32_t planned = data.recordPlaces[index];
    ActiveLight& record = data.buildTarget->lights[data.recordBase + size_t(planned & ~kPlaceAddsReference)];
    SharedLightData& light = *data.lights[index];
    const bool stereo = data.parameters->eyeCount > 1;
    FillLocalActiveLightValues(data.cameraPlane, *data.parameters, data.spheres[index], visible ? &data.screenRects[index * 2] : nullptr, stereo,
                               visible, light, record, fade);
    if ((planned & kPlaceAddsReference) != 0)
        light.AddRef();
    return record;
}

// The callbacks' records at their places, each with a reference of its own.
void CopyExtraRecords(LightCullingJobData& data)
{
    for (int t = 0; t < 2; ++t)
    {
        const dynamic_array<ActiveLight>& extras = data.extraRecords[t];
        const size_t first = data.recordBase + data.extraStarts[t];
        for (size_t k = 0; k < extras.size(); ++k)
        {
            ActiveLight& record = data.buildTarget->lights[first + k];
            record = extras[k];
            if (record.lightData != nullptr)
                record.lightData->AddRef();
        }
    }
}

// The record of culled light i at its planned place, when it is kept; counts a light in view
// without any rect and a shown mixed-mode-2 light into result.
inline void BuildLightRecord(LightCullingJobData& data, size_t i, LightCullingJobData::RangeResult& result)
{
    const uint8_t kind = data.lightKinds[i];
    if (kind == kDroppedLight)
        return;
    if (!IsVisibleKind(kind))
    {
        FillCollectedRecord(data, i, false, data.lightFades[i]);
        return;
    }
    if (data.eyeMasks[i] == 0)
    {
        FillCollectedRecord(data, i, false, 1.0f);
        ++result.rectless[kind - kVisibleSpot];
        return;
    }
    if (IsMixedMode2(FillCollectedRecord(data, i, true, 1.0f)))
        result.mixedMode2 = true;
}

// The records of one range's kept lights (the range culled), each written at its planned place.
// Counts the range's lights in view without any rect.
void BuildRangeRecords(void* userData, unsigned rangeIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    Assert(data.recordBase + data.recordCount <= data.buildTarget->lights.size());
    const JobRange& range = data.ranges[rangeIndex];
    const size_t end = size_t(range.startIndex + range.rangeSize);
    LightCullingJobData::RangeResult result;
    for (size_t i = size_t(range.startIndex); i < end; ++i)
    {
        BuildLightRecord(data, i, result);
    }
    data.rangeResults[rangeIndex] = result;
}

// How long the scheduling thread watches for the ranges other threads are still writing: a few
// ranges' time.
constexpr uint32_t kOtherRangesWatchMicroseconds = 30;

// The smallest unit of the scheduled build's tapering ranges: fewer lights than this a range
// would cost more in hand-over than they save at the end.
constexpr int64_t kTaperedLightsPerUnit = 4;

// The states of LightCullingJobData::rangeStates.
constexpr int32_t kRangeRectsRunning = 0;
constexpr int32_t kRangeRectsDone = 1;
constexpr int32_t kRangeRecordsTaken = 2;

void FinishScheduledBuild(LightCullingJobData& data);

// One count of rangesToWrite given up (a range's records written, or the scheduling thread out
// of ranges); the thread that gives up the last one finishes the build.
void CountRangeWritten(LightCullingJobData& data)
{
    if (data.rangesToWrite.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FinishScheduledBuild(data);
}

void TakeRangeRecords(LightCullingJobData& data, unsigned rangeIndex)
{
    int32_t state = kRangeRectsDone;
    if (!data.rangeStates[rangeIndex].compare_exchange_strong(state, kRangeRecordsTaken, std::memory_order_seq_cst))
        return;
    BuildRangeRecords(&data, rangeIndex);
    CountRangeWritten(data);
}

// One range of the scheduled build: the culling of its lights, then its records when their places
// are planned (else a thread out of ranges writes them once they are). The done mark goes before
// the look at the plan and the plan's mark before the planning thread's look at the ranges (all
// sequentially consistent), so one of the two sees the other and exactly one takes the records.
void CullAndBuildRange(LightCullingJobData& data, unsigned rangeIndex)
{
    if (data.placesPlanned.load(std::memory_order_acquire) != 0)
    {
        // Planned already (the later ranges, as a rule): each light's record right after its
        // culling, while its data is in the cache. The planning thread takes only ranges marked
        // done, which this one never is.
        const JobRange& range = data.ranges[rangeIndex];
        const size_t end = size_t(range.startIndex + range.rangeSize);
        LightCullingJobData::RangeResult result;
        for (size_t i = size_t(range.startIndex); i < end; ++i)
        {
            ComputeCulledLightRects(data, i, data.lightKinds[i]);
            BuildLightRecord(data, i, result);
        }
        data.rangeResults[rangeIndex] = result;
        CountRangeWritten(data);
        return;
    }
    // Not planned yet: the range's own sphere tests decide which rects to compute; the kinds and
    // fades kept are the planning thread's (the same tests), so no job writes them.
    const JobRange& range = data.ranges[rangeIndex];
    const size_t end = size_t(range.startIndex + range.rangeSize);
    for (size_t i = size_t(range.startIndex); i < end; ++i)
    {
        float fade;
        ComputeCulledLightRects(data, i, ClassifyLight(data, i, fade));
    }
    data.rangeStates[rangeIndex].store(kRangeRectsDone, std::memory_order_seq_cst);
    if (data.placesPlanned.load(std::memory_order_seq_cst) != 0)
        TakeRangeRecords(data, rangeIndex);
}

// The ranges are taken in order by whichever thread asks next, the scheduling thread too once it
// has planned: a range costs some microseconds, so ranges bound to job indices would leave the
// last of them to one thread while the others wait, and the for-each leaves its last index to a
// scheduling thread that takes part, which arrives late here.
void CullAndBuildNextRanges(LightCullingJobData& data)
{
    for (;;)
    {
        const int32_t range = data.nextRange.fetch_add(1, std::memory_order_relaxed);
        if (range >= data.rangeCount)
            break;
        CullAndBuildRange(data, unsigned(range));
    }
    // The ranges whose rects were done before the plan wait for their records; with the plan
    // there, every thread out of ranges writes some, so they fill the tail instead of adding
    // to the planning thread's share.
    if (data.placesPlanned.load(std::memory_order_acquire) == 0)
        return;
    for (int32_t r = 0; r < data.rangeCount; ++r)
        if (data.rangeStates[r].load(std::memory_order_seq_cst) == kRangeRectsDone)
            TakeRangeRecords(data, unsigned(r));
}

bool OnlyOwnCountLeft(void* userData)
{
    return static_cast<const LightCullingJobData*>(userData)->rangesToWrite.load(std::memory_order_acquire) == 1;
}

// The scheduling thread, its ranges done: the ranges still being written on other threads end
// within a range's time of each other, some microseconds, against a kernel wake-up of several
// times that when it blocks on the fence; so it watches them a while, and when they are all
// written it finishes the build itself and finds the fence done. A thread held up longer finishes
// the build when it writes the last range.
void AwaitOtherRanges(LightCullingJobData& data)
{
    SpinUntil(kOtherRangesWatchMicroseconds, &OnlyOwnCountLeft, &data);
    CountRangeWritten(data);
}

void CullAndBuildRangesJob(void* userData, unsigned)
{
    CullAndBuildNextRanges(*static_cast<LightCullingJobData*>(userData));
}

// Moves the records of lights in view without any rect behind the fading lights of their type,
// in light order; the other records keep their order.
void MoveRectlessRecords(LightCullingJobData& data)
{
    ActiveLight* records = data.buildTarget->lights.data() + data.recordBase;
    dynamic_array<ActiveLight> planned(kMemTempJobAlloc);
    planned.assign(records, records + data.recordCount);
    size_t at = 0;
    auto takeLights = [&](uint8_t kind, bool withRects) {
        for (size_t i = 0; i < data.lights.size(); ++i)
            if (data.lightKinds[i] == kind && (data.eyeMasks[i] != 0) == withRects)
                records[at++] = planned[size_t(data.recordPlaces[i] & ~kPlaceAddsReference)];
    };
    auto takeRun = [&](size_t first, size_t count) {
        for (size_t k = 0; k < count; ++k)
            records[at++] = planned[first + k];
    };
    for (int t = 0; t < 2; ++t)
    {
        takeLights(uint8_t(kVisibleSpot + t), true);
        takeRun(data.extraStarts[t], data.extraRecords[t].size());
    }
    for (int t = 0; t < 2; ++t)
    {
        takeRun(data.kindStarts[kFadingSpot + t], data.kindCounts[kFadingSpot + t]);
        takeLights(uint8_t(kVisibleSpot + t), false);
    }
    Assert(at == data.recordCount);
}

// After the last range's records: the rect-less records in their places, the target's local
// counts and mixed flag (a shown collected light of bake type 1 and mixed mode 2; the callbacks'
// records do not count).
void FinishLocalRecords(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    size_t rectless[2] = {0, 0};
    bool mixedMode2 = false;
    for (int32_t r = 0; r < data.rangeCount; ++r)
    {
        const LightCullingJobData::RangeResult& result = data.rangeResults[r];
        rectless[0] += size_t(result.rectless[0]);
        rectless[1] += size_t(result.rectless[1]);
        mixedMode2 = mixedMode2 || result.mixedMode2;
    }
    if (rectless[0] + rectless[1] != 0)
        MoveRectlessRecords(data);
    ActiveLights& out = *data.buildTarget;
    out.numSpotLights = data.kindCounts[kVisibleSpot] - rectless[0] + data.extraRecords[0].size();
    out.numPointLights = data.kindCounts[kVisiblePoint] - rectless[1] + data.extraRecords[1].size();
    out.numOffscreenSpotLights = data.kindCounts[kFadingSpot] + rectless[0];
    out.numOffscreenPointLights = data.kindCounts[kFadingPoint] + rectless[1];
    out.isLocalLightMixedMode2 = mixedMode2;
}

// After the last range's records: the lists of the lights in view and fading (the culling jobs'
// kinds are all there now), then the counts.
void FinishScheduledBuild(LightCullingJobData& data)
{
    ListCulledLights(data);
    FinishLocalRecords(&data);
}

// The scratch arrays and ranges of the culling, sized for every collected light; the lists get
// room to append without growing.
void PrepareLightCulling(LightCullingJobData& jobData)
{
    const int64_t count = int64_t(jobData.lights.size());
    jobData.visibleIndices.reserve(size_t(count) + jobData.extraVisibleIndices.size());
    jobData.fadingIndices.reserve(size_t(count));
    jobData.fadeValues.reserve(size_t(count));
    // Written for every light before anything reads them.
    jobData.screenRects.resize_uninitialized(size_t(count) * 2);
    jobData.eyeMasks.resize_uninitialized(size_t(count));
    jobData.lightKinds.resize_uninitialized(size_t(count));
    jobData.lightFades.resize_uninitialized(size_t(count));
    jobData.recordPlaces.resize_uninitialized(size_t(count));
    jobData.rangeCount = CalculateAndConfigureRanges(jobData.ranges, count, LightCullingJobData::kLightsPerRange);
    FillLightCullingPlaneQuads(*jobData.parameters, jobData.planeQuads);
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

void FillLightCullingPlaneQuads(const LightCullingParameters& parameters, LightCullingPlaneQuads& out)
{
    const int32_t count = std::min(std::max(parameters.cullingPlaneCount, 0), int32_t(LightCullingParameters::kMaxPlanes));
    out.quadCount = (count + 3) / 4;
    for (int32_t i = 0; i < out.quadCount * 4; ++i)
    {
        // Past the planes: a zero normal one unit in front of every point.
        const Plane plane = i < count ? parameters.cullingPlanes[i] : Plane(0.0f, 0.0f, 0.0f, 1.0f);
        out.normalX[i] = plane.normal.x;
        out.normalY[i] = plane.normal.y;
        out.normalZ[i] = plane.normal.z;
        out.distance[i] = plane.distance;
    }
}

float CalculateDistanceOutsidePlaneQuads(const LightCullingPlaneQuads& quads, const Vector3f& point)
{
    return DistanceOutsidePlaneQuads<Float4Ops>(quads, point);
}

float CalculateDistanceOutsidePlaneQuadsScalar(const LightCullingPlaneQuads& quads, const Vector3f& point)
{
    return DistanceOutsidePlaneQuads<ScalarFloat4Ops>(quads, point);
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
        if (jobData.lights.size() == jobData.lights.capacity())
            ReserveCollectedLights(jobData, std::max(kFirstCollectedRoom, jobData.lights.size() * 2));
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
    if (jobData.lights.empty())
        jobData.rangeCount = 0;
    PlanRecordPlaces(jobData, jobData.lightKinds.data());
    PrepareRecordRoom(jobData, out);
    CopyExtraRecords(jobData);
    for (int32_t r = 0; r < jobData.rangeCount; ++r)
        BuildRangeRecords(&jobData, unsigned(r));
    FinishLocalRecords(&jobData);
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
        // No culling jobs: the callbacks' records are all there is.
        jobData.visibleIndices.assign(jobData.extraVisibleIndices.begin(), jobData.extraVisibleIndices.end());
        if (jobData.extraRecords[0].empty() && jobData.extraRecords[1].empty())
            return;
        BuildLocalActiveLights(jobData, out);
        return;
    }
    // One wave, started before anything else: the jobs take the ranges in turn, compute the
    // rects of the lights in view (nearly all of the work) and then write the records where they
    // stay. Meanwhile this thread tests every sphere, keeps each light's kind and fade and plans
    // the records' places from them, so the jobs wait for nothing: a range taken after the plan
    // uses its kinds, one taken before tests its own spheres only to pick the rects to compute
    // (no job writes a kind, whose bytes neighbouring ranges share lines of). A job whose rects are
    // done before the plan leaves its records behind, and once the plan is there this thread
    // takes the ranges left and then, with the jobs out of ranges, writes those records. A
    // second wave after the rects would have every thread wait for the slowest range in between.
    PrepareLightCulling(jobData);
    const size_t count = jobData.lights.size();
    jobData.placesPlanned.store(0, std::memory_order_relaxed);
    // One job fewer than the processors the process may run on: this thread takes ranges too,
    // and a job more would only take a processor from a thread in the middle of a range, which
    // everyone then waits for. The jobs take the ranges in turn, so fewer of them leave none.
    const int jobCount = std::min(jobData.rangeCount, std::max(1, GetAllowedProcessorCount() - 1));
    // Equal ranges end a whole range apart on the threads: with a few ranges a thread, the last
    // round leaves some threads idle for most of a range. Ranges that get smaller towards the end
    // let the threads run out of work together.
    const int threads = std::min(jobCount, GetJobQueueThreadCount()) + 1;
    const int tapered = ConfigureTaperedRanges(jobData.ranges, int64_t(count), threads, LightCullingJobData::kMaxRanges, kTaperedLightsPerUnit);
    if (tapered > 0)
        jobData.rangeCount = tapered;
    // One count more than the ranges: the scheduling thread's own, given up once it has no range
    // left to take.
    jobData.rangesToWrite.store(jobData.rangeCount + 1, std::memory_order_relaxed);
    for (int32_t r = 0; r < jobData.rangeCount; ++r)
        jobData.rangeStates[r].store(kRangeRectsRunning, std::memory_order_relaxed);
    jobData.nextRange.store(0, std::memory_order_relaxed);
    ScheduleJobForEach(fence, CullAndBuildRangesJob, &jobData, jobCount, nullptr);
    for (size_t i = 0; i < count; ++i)
        jobData.lightKinds[i] = ClassifyLight(jobData, i, jobData.lightFades[i]);
    PlanRecordPlaces(jobData, jobData.lightKinds.data());
    PrepareRecordRoom(jobData, out);
    CopyExtraRecords(jobData);
    jobData.placesPlanned.store(1, std::memory_order_seq_cst);
    CullAndBuildNextRanges(jobData);
    AwaitOtherRanges(jobData);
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
    if (results.shadowCullData != nullptr && results.shadowCullData->useCullSphere != 0)
    {
        const ShadowCullData& shadow = *results.shadowCullData;
        parameters.hasShadowCullingSphere = true;
        parameters.shadowCullingSphere = Vector4f(shadow.cullSphereCenter.x, shadow.cullSphereCenter.y, shadow.cullSphereCenter.z, shadow.cullSphereRadius);
    }
    culling->jobData.parameters = &parameters;

    CollectSceneLights(parameters, culling->directionalLights, culling->jobData);
    JobFence built;
    ScheduleActiveLightsBuild(built, culling->jobData, culling->directionalLights, results.visibleLights, &results);
    // The collected references go back once the records hold their own.
    ScheduleJobDepends(results.lightCullingFence, FinishCameraLightCulling, culling, built);
}
