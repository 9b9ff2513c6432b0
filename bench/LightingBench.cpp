// Light culling and the forward path's per-object light packing against plain code doing the
// same work.
//
// LightCulling: 512 spot and point lights (half each) on a grid around an orthographic view, a
// third inside it, a third just outside and fading, the rest dropped; culled through
// ScheduleActiveLightsBuild (the sphere tests on the scheduling thread, then one job per culling
// range that computes its lights' rects and writes their records in place) on 1, 2 and 4 workers
// (the argument) and waited for. The anchor calls the same
// culling functions (distance outside the planes, the screen rects, FillLocalActiveLight) in one
// loop on the main thread over the same collected lights into the same kind of record list. Both
// collect the lights and release them in the timed loop.
// PackForwardObjectLights: one object lit by eight point lights (two per pixel), its list sorted by
// importance with std::sort, packed by PackForwardObjectLights into a reused buffer; the anchor is
// a plain function doing the same steps (sort, main-light choice, pixel lights, four vertex lights
// with the boundary fade, the rest into the SH through AddDirectionalLight) into a plain struct of
// the block's size. The "allocations" counter counts the C-heap calls of the packing itself.
// PerObjectLightLists: 2,000 objects on a grid under 16 lights (one directional, eleven point and
// four spot lights, one point light important and one not important), listed by
// BuildPerObjectLightLists on 1 and 4 workers (the argument) and waited for. The anchor does the
// same per object in one plain loop on the main thread with the same geometry tests: the lights
// its layer and bounds take, their scores, a std::sort of the object's list by score, into one
// std::vector of pairs with one offset per object.
// LightProbeWalk: 1,080 cells (a 6 x 6 x 5 grid of probe cubes, six tetrahedra each around the
// cube's diagonal) and 10,000 points along a closed curve through them; each point is located by
// LightProbes::GetTetrahedronWeights from the previous point's cell. The anchor finds each point's
// cell by testing every cell's barycentric weights in order (the same matrices) until one holds it.
// ReflectionProbeSlots: 10,000 renderer boxes each overlapping eight visible probes, their two
// probes and blend factor chosen by ComputeReflectionProbeSlots; the anchor does the same weights,
// a std::sort by the same keys and the first two slots in a plain loop (see the pair below).
#include "AllocationCounter.h"
#include "JobWorkers.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ReflectionProbeSelection.h"
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/GeometryUtility.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <vector>

namespace
{
// The bands of i % 3 split these into 171 lights inside the view, 171 in the fading zone and 170
// beyond it, so a full pass is expected to keep 342 records.
constexpr int kCulledLights = 512;
constexpr int kPackedLights = 8;

// Builds a light by hand in the state both sides of a pair read. The type numbers used here are 0
// for spot, 1 for directional and 2 for point. UpdateDerivedValues runs last so that whatever it
// derives sees the final type, range and matrices; setting a field after it would leave the light
// half updated.
SharedLightData* MakeLight(int32_t type, const Vector3f& position, float range)
{
    SharedLightData* light = ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow);
    light->m_Type = type;
    light->m_Range = range;
    light->localToWorld.SetPositionAndBasis(position, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    // PlainSpotTest takes points into the light's space through worldToLocal, so the inverse has
    // to follow any change of localToWorld.
    Matrix4x4f::InvertAffine(light->localToWorld, light->worldToLocal);
    light->UpdateDerivedValues();
    return light;
}

// The camera and lights both culling benchmarks share. LightCullingJobData keeps only a pointer to
// the parameters, so this object has to stay at one address while a pass runs.
struct CullingScene
{
    LightCullingParameters parameters;
    std::vector<SharedLightData*> lights;

    CullingScene()
    {
        Matrix4x4f projection;
        projection.SetOrtho(-10.0f, 10.0f, -10.0f, 10.0f, 0.3f, 100.0f);
        Matrix4x4f view;
        // The lights lie at positive z and cameraForward is +z, while the projection looks down
        // negative z; the flip joins the two. A light at world z 5 becomes view z -5, between the
        // near distance 0.3 and the far distance 100.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(projection, view, parameters.viewProjection[0]);
        // The same box as the orthographic projection above, as planes whose value is positive
        // inside: for (-1, 0, 0, 10) a point at x 13 gives -3, three units outside. The numbers
        // are written twice, so a change to the projection's extents has to be made here too.
        const Plane planes[6] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10), Plane(0, -1, 0, 10), Plane(0, 0, 1, -0.3f),
                                 Plane(0, 0, -1, 100)};
        std::copy(planes, planes + 6, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        parameters.cameraForward = Vector3f(0, 0, 1);
        parameters.shadowDistance = 40.0f;
        for (int i = 0; i < kCulledLights; ++i)
        {
            // A third inside, a third 1.5 radii beyond the right plane, a third beyond two radii.
            const float y = float(i % 16) - 8.0f;
            // Depths run from 5 to 17 and heights from -8 to 7, inside the planes on both axes, so
            // x alone decides a light's band.
            const float z = 5.0f + float(i % 13);
            const int band = i % 3;
            // With a sphere of radius 2 around the light, x 13 is 3 units beyond the right plane,
            // which lies between one and two radii and fades to 1 - (3 - 2) / 2 = 0.5. At x 16 the
            // distance is 6, past two radii, and the light is dropped.
            const float x = band == 0 ? float(i % 9) - 4.0f : (band == 1 ? 13.0f : 16.0f);
            // The type follows i % 2 and the band i % 3, so the pattern repeats every six lights
            // and each band holds both types.
            lights.push_back(MakeLight(i % 2 == 0 ? 0 : 2, Vector3f(x, y, z), 2.0f));
        }
    }
};

// Made once and never destroyed: its records would outlive the engine's memory at exit.
CullingScene& GetCullingScene()
{
    static CullingScene* scene = new CullingScene();
    return *scene;
}

// The end of one culling pass on either side: the collected references go back.
size_t FinishPass(LightCullingJobData& data, const ActiveLights& active)
{
    // The jobs read the collected lights through data, so a caller must have waited for them
    // before it comes here. The release is part of the timed loop on both sides, which keeps the
    // pair comparable.
    ReleaseLightCullingJobData(data);
    benchmark::DoNotOptimize(active.lights.data());
    return active.lights.size();
}

void ReportCulling(benchmark::State& state, size_t records)
{
    // The limit of 256 lies between one band's 171 records and the 342 of two bands, so a culling
    // that loses the whole visible or the whole fading band is reported as an error instead of as
    // a fast result.
    if (records < size_t(kCulledLights) / 2)
        state.SkipWithError("fewer than two thirds of the lights kept");
    // Counts the lights offered per pass, not those kept, so the items per second of both sides
    // refer to the same input.
    state.SetItemsProcessed(state.iterations() * kCulledLights);
}

void BM_LightCulling_Ours(benchmark::State& state)
{
    // The worker count is set before the timed loop, so the cost of restarting the job system
    // isn't measured.
    RestartJobSystem(int(state.range(0)));
    CullingScene& scene = GetCullingScene();
    size_t records = 0;
    for (auto _ : state)
    {
        LightCullingJobData data;
        data.parameters = &scene.parameters;
        // Stays empty, since the scene has no light of type 1; it is there because collecting and
        // scheduling both take the list.
        dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
        for (SharedLightData* light : scene.lights)
            AddCollectedLight(*light, directional, data);
        ActiveLights active;
        JobFence fence;
        ScheduleActiveLightsBuild(fence, data, directional, active, nullptr);
        // The jobs work on data and write into active, both of which live only for this iteration.
        // The wait has to come before the record count is read and before either goes out of
        // scope.
        SyncFence(fence);
        records = FinishPass(data, active);
    }
    ReportCulling(state, records);
}

// Runs on the calling thread and doesn't read its argument, so its rows for 1, 2 and 4 repeat the
// same work.
void BM_LightCulling_Anchor(benchmark::State& state)
{
    CullingScene& scene = GetCullingScene();
    const LightCullingParameters& parameters = scene.parameters;
    size_t records = 0;
    for (auto _ : state)
    {
        LightCullingJobData data;
        data.parameters = &parameters;
        dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
        for (SharedLightData* light : scene.lights)
            AddCollectedLight(*light, directional, data);
        Plane cameraPlane;
        FillLightCullingPlane(parameters, cameraPlane);
        const size_t count = data.lights.size();
        std::vector<int32_t> visible, fading;
        std::vector<float> fades;
        // Two vectors per light, those of light i at i * 2 and i * 2 + 1. They are indexed by the
        // light's place in data.lights rather than by its place in visible, and the same holds for
        // masks.
        std::vector<Vector4f> rects(count * 2);
        std::vector<uint8_t> masks(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector4f& sphere = data.spheres[i];
            const float d = CalculateDistanceOutsidePlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, Vector3f(sphere.x, sphere.y, sphere.z));
            // Three outcomes by distance against the radius w: below w the light is visible, from
            // w up to but not including 2w it fades, and from 2w on it is left out. The fade falls
            // from 1 at the first limit towards 0 at the second, so with w 2 a distance of 2.5
            // gives 0.75.
            if (d < sphere.w)
            {
                ComputeLightScreenRect(parameters, *data.lights[i], &rects[i * 2], masks[i]);
                visible.push_back(int32_t(i));
            }
            else if (d < 2.0f * sphere.w)
            {
                fading.push_back(int32_t(i));
                fades.push_back(1.0f - (d - sphere.w) / sphere.w);
            }
        }
        ActiveLights active;
        // Going through the types outside and the indices inside groups the records: visible
        // spots, then visible points, with the fading ones after them in the same order. A visible
        // light whose mask came out as 0 gets no record.
        for (int32_t type : {0, 2})
            for (int32_t i : visible)
                if (data.lights[size_t(i)]->m_Type == type && masks[size_t(i)] != 0)
                    FillLocalActiveLight(cameraPlane, parameters, data.spheres[size_t(i)], &rects[size_t(i) * 2], false, true, *data.lights[size_t(i)],
                                         active.lights.emplace_back(), 1.0f);
        // fading and fades are filled together, so k addresses a light and its fade in both. Rects
        // are computed for visible lights only, which is why a fading one passes a null pointer.
        for (int32_t type : {0, 2})
            for (size_t k = 0; k < fading.size(); ++k)
                if (data.lights[size_t(fading[k])]->m_Type == type)
                    FillLocalActiveLight(cameraPlane, parameters, data.spheres[size_t(fading[k])], nullptr, false, false,
                                         *data.lights[size_t(fading[k])], active.lights.emplace_back(), fades[k]);
        records = FinishPass(data, active);
    }
    ReportCulling(state, records);
}
// ratio-target: LightCulling/1/real_time <= 1.15
// ratio-target: LightCulling/4/real_time <= 0.6
BENCHMARK(BM_LightCulling_Ours)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Carries the same arguments as the other side so that each of its rows has a counterpart of the
// same name to be divided by.
BENCHMARK(BM_LightCulling_Anchor)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One object and its eight lights for both packing benchmarks. The entries of input refer to the
// records in active by index, so the order of active must not change once input is filled.
struct PackingScene
{
    std::vector<SharedLightData*> lights;
    ActiveLights active;
    std::vector<ForwardLightInput> input;
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)};
    ForwardLightSettings settings;

    PackingScene()
    {
        for (int i = 0; i < kPackedLights; ++i)
        {
            SharedLightData* light = MakeLight(2, Vector3f(float(i) - 3.5f, 1.0f + float(i % 3), 2.0f), 8.0f);
            lights.push_back(light);
            // Takes a further reference for the pointer the record keeps, besides the one kept in
            // lights.
            light->AddRef();
            ActiveLight& record = active.lights.emplace_back();
            record.lightData = light;
            record.type = 2;
            record.position = light->localToWorld.GetPosition();
            record.range = 8.0f;
            record.brightness = 1.0f;
        }
        settings.maxPixelLights = 2;
        settings.ambientSH.Clear();
        settings.ambientSH.AddAmbient(ColorRGBAf(0.2f, 0.2f, 0.25f, 1.0f));
        // Importances from the distances, in reverse order so the sort has work to do.
        for (int i = kPackedLights - 1; i >= 0; --i)
        {
            // The same falloff PackPlain uses for its SH lights, with 64 the square of the range
            // 8. Light 3 sits at (-0.5, 1, 2), squared distance 5.25, and scores 1 / (25 * 5.25 /
            // 64 + 1), about 0.33; light 4 at 8.25 scores about 0.24. If the lights' range
            // changes, the 64 has to change with it.
            const Vector3f d = active.lights[size_t(i)].position - bounds.m_Center;
            input.push_back({i, 1.0f / (25.0f * SqrMagnitude(d) / 64.0f + 1.0f)});
        }
    }
};

PackingScene& GetPackingScene()
{
    static PackingScene* scene = new PackingScene();
    return *scene;
}

// Orders from high to low. The comparison has to stay strict, as std::sort requires: lights 2 and
// 5 of the packing scene have the same importance, and each must compare as not before the other.
// Their order after sorting is unspecified.
bool ByImportance(const ForwardLightInput& a, const ForwardLightInput& b)
{
    return a.importance > b.importance;
}

void BM_PackForwardObjectLights_Ours(benchmark::State& state)
{
    PackingScene& scene = GetPackingScene();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Reserved before the loop so that growing the buffer isn't part of the packing's time as long
    // as a block fits in 4096 bytes.
    buffer.reserve(4096);
    ForwardLightInput list[kPackedLights];
    ForwardObjectData object;
    object.worldBounds = &scene.bounds;
    for (auto _ : state)
    {
        // Sorting reorders the list in place, so each iteration starts again from the unsorted
        // input; without the copy the later iterations would sort a sorted list. The anchor makes
        // the same copy in its loop.
        std::copy(scene.input.begin(), scene.input.end(), list);
        buffer.clear();
        std::sort(list, list + kPackedLights, ByImportance);
        const size_t offset = PackForwardObjectLights(buffer, list, kPackedLights, scene.active, object, nullptr, false, scene.settings, 0.0f, nullptr).offset;
        benchmark::DoNotOptimize(ForwardLightsBlock::At(buffer, offset).vertexLightCount);
    }
    // The buffer is cleared before each packing, so the last block begins at offset 0.
    if (ForwardLightsBlock::At(buffer, 0).vertexLightCount != 4)
        state.SkipWithError("not four vertex lights");
    // Counted outside the timing: one more packing of the same object.
    std::copy(scene.input.begin(), scene.input.end(), list);
    buffer.clear();
    // Started after the copy and the clear, so that only heap calls made by the packing itself are
    // counted.
    StartCountingAllocations();
    PackForwardObjectLights(buffer, list, kPackedLights, scene.active, object, nullptr, false, scene.settings, 0.0f, nullptr);
    state.counters["allocations"] = double(StopCountingAllocations());
}

// The block's size: seven SH vectors, the header, and a pointer and an occlusion per light.
struct PlainForwardBlock
{
    Vector4f sh[7];
    int32_t probeMode;
    const ActiveLight* mainLight;
    float mainLightOcclusion;
    int32_t pixelCount;
    int32_t vertexCount;
    float lastPixelFade;
    float lastVertexFade;
    // One slot more than there are lights, because the last pixel light can be listed a second
    // time as the first vertex light. The occlusion array below runs in step with this one.
    const ActiveLight* lights[kPackedLights + 1];
    float occlusion[kPackedLights + 1];
};

// Sorts the caller's list in place, then deals the lights out by rank. In the packing scene the
// order is 3, 4, 6, 1, then 2 and 5 in either order, then 0 and 7: the first two become pixel
// lights, the next four vertex lights, and 0 and 7 go into the SH. count must not exceed
// kPackedLights, which sizes the local array and the block.
void PackPlain(ForwardLightInput* list, int count, const ActiveLights& active, const AABB& bounds, const ForwardLightSettings& settings,
               PlainForwardBlock& out)
{
    std::sort(list, list + count, ByImportance);
    // A copy, because the lights left over are added to it; adding to the settings' own SH would
    // carry over into the next packing.
    SphericalHarmonicsL2 sh = settings.ambientSH;
    out.mainLight = active.hasMainLight && !active.lights[0].hasCookie ? &active.lights[0] : nullptr;
    const ActiveLight* pixel[kPackedLights];
    const ActiveLight* vertex[5];
    int pixelCount = 0, vertexCount = 0, boundary = -1;
    for (int i = 0; i < count; ++i)
    {
        const ActiveLight& light = active.lights[size_t(list[i].lightIndex)];
        // The main light has its own field in the block, so it is skipped here to keep it from
        // also taking a pixel slot.
        if (light.fadingOnly || &light == out.mainLight)
            continue;
        if (pixelCount < settings.maxPixelLights)
        {
            pixel[pixelCount++] = &light;
            // Remembers the place in the sorted list, not in pixel, since the fade below compares
            // neighbours in the list. With maxPixelLights at 0 this is never reached and boundary
            // stays -1, which turns the fade off.
            if (pixelCount == settings.maxPixelLights)
                boundary = i;
        }
        else if (vertexCount < 4)
        {
            vertex[vertexCount++] = &light;
        }
        else
        {
            const SharedLightData& data = *light.lightData;
            const Vector3f toLight = data.localToWorld.GetPosition() - bounds.m_Center;
            const float d2 = SqrMagnitude(toLight);
            const float r2 = data.m_Range * data.m_Range;
            const float e2 = SqrMagnitude(bounds.m_Extent);
            // Taking the larger of the two squares stops the light from growing stronger once its
            // centre is nearer than the length of the object's extents. A light whose range is
            // shorter than that length is weakened further by r2 / e2. In the packing scene r2 is
            // 64 and e2 is 0.75, so light 0 at squared distance 17.25 has attenuation of about
            // 0.13 and no further weakening.
            const float attenuation = 1.0f / (25.0f * std::max(d2, e2) / r2 + 1.0f);
            sh.AddDirectionalLight(toLight / std::sqrt(d2), data.finalColor * (attenuation * (r2 < e2 ? r2 / e2 : 1.0f)));
        }
    }
    out.lastPixelFade = 1.0f;
    // The fade reads the entries on both sides of the boundary, so it needs one before and one
    // after it; the outer tests keep the indices inside the list.
    if (boundary > 0 && boundary < count - 1)
    {
        // Nears 0 as the next light becomes as important as the last pixel light, the point where
        // the two would change places, and nears 1 as the last one catches up with the one before
        // it. The added 0.001 keeps the divisor above zero when the three are equal. For
        // importances 0.33, 0.24 and 0.19 the result is about 0.36.
        const float f = (list[boundary].importance - list[boundary + 1].importance) / (list[boundary - 1].importance - list[boundary + 1].importance + 0.001f);
        out.lastPixelFade = std::min(std::max(f, 0.0f), 1.0f);
        // Makes room at the front, going from the back so that no entry is overwritten before it
        // has been moved. The boundary light then stands in both lists, and the count stays capped
        // at four.
        for (int v = std::min(vertexCount, 3); v > 0; --v)
            vertex[v] = vertex[v - 1];
        vertex[0] = &active.lights[size_t(list[boundary].lightIndex)];
        vertexCount = std::min(vertexCount + 1, 4);
    }
    out.lastVertexFade = 1.0f;
    const int last = pixelCount + vertexCount - 1;
    // Here too both neighbours must exist. With two pixel and four vertex lights last is 5, and
    // the fade compares the entries at places 4, 5 and 6 of the eight.
    if (vertexCount > 0 && last > 0 && last < count - 1)
    {
        const float f = (list[last].importance - list[last + 1].importance) / (list[last - 1].importance - list[last + 1].importance + 0.001f);
        out.lastVertexFade = std::min(std::max(f, 0.0f), 1.0f);
    }
    sh.GetShaderConstants(out.sh);
    out.probeMode = 0;
    out.mainLightOcclusion = 1.0f;
    out.pixelCount = pixelCount;
    out.vertexCount = vertexCount;
    // Pixel lights come first and vertex lights follow directly, so a reader finds the first
    // vertex light at index pixelCount.
    for (int i = 0; i < pixelCount; ++i)
        out.lights[i] = pixel[i];
    for (int i = 0; i < vertexCount; ++i)
        out.lights[pixelCount + i] = vertex[i];
    for (int i = 0; i < pixelCount + vertexCount; ++i)
        out.occlusion[i] = 1.0f;
}

void BM_PackForwardObjectLights_Anchor(benchmark::State& state)
{
    PackingScene& scene = GetPackingScene();
    ForwardLightInput list[kPackedLights];
    PlainForwardBlock block;
    for (auto _ : state)
    {
        std::copy(scene.input.begin(), scene.input.end(), list);
        PackPlain(list, kPackedLights, scene.active, scene.bounds, scene.settings, block);
        benchmark::DoNotOptimize(block.vertexCount);
        benchmark::ClobberMemory();
    }
    // The same expectation as on the other side, so a change that makes the two pack different
    // numbers of vertex lights shows up as an error.
    if (block.vertexCount != 4)
        state.SkipWithError("not four vertex lights");
}
// ratio-target: PackForwardObjectLights <= 1.5
BENCHMARK(BM_PackForwardObjectLights_Ours);
BENCHMARK(BM_PackForwardObjectLights_Anchor);

constexpr int kListedObjects = 2000;
constexpr int kListedLights = 16;

// The objects and lights for both listing benchmarks, with visibleLights and renderNodes filled by
// hand. The per-object lists are written into the same scene, so the anchor reads exactly the
// nodes and lights the jobs read.
struct ListingScene
{
    std::vector<SharedLightData*> lights;
    SharedRendererScene* scene = nullptr;

    ListingScene()
    {
        // Allocated and constructed in two steps so that the memory has the alignment the type
        // asks for.
        void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), alignof(SharedRendererScene));
        scene = new (memory) SharedRendererScene(kMemTempJobAlloc);
        ActiveLights& active = scene->visibleLights;
        auto add = [&](int32_t type, const Vector3f& position, float range, int32_t renderMode) {
            SharedLightData* light = MakeLight(type, position, range);
            lights.push_back(light);
            light->AddRef();
            ActiveLight& record = active.lights.emplace_back();
            record.lightData = light;
            record.type = type;
            record.position = position;
            record.range = range;
            // The light is already in the vector when its size is read, so the first light gets
            // 1.1 and the sixteenth 2.6. The differing values keep two lights at equal distance
            // from scoring the same.
            record.brightness = 1.0f + 0.1f * float(lights.size());
            record.renderMode = renderMode;
            record.boundingSphere = Vector4f(position.x, position.y, position.z, range);
            record.bounds = AABB(position, Vector3f(range, range, range));
        };
        add(1, Vector3f(0, 20, 0), 10.0f, 0);
        for (int i = 0; i < 4; ++i)
            add(0, Vector3f(10.0f + 20.0f * float(i), 4.0f, 5.0f), 12.0f, 0);
        // Spreads the points over the objects' area: light 3 lands at (27, 1, 15) and light 10
        // wraps round to (10, 1, 0). Light 3 has render mode 1 and light 7 mode 2, the two modes
        // PlainScore moves to the front and the back.
        for (int i = 0; i < 11; ++i)
            add(2, Vector3f(float(i * 9 % 80), 1.0f, float(i * 5 % 25)), 8.0f, i == 3 ? 1 : (i == 7 ? 2 : 0));
        // These counts must agree with the calls above in number and in order: the one directional
        // light, then the spots, then the points.
        active.numDirLights = 1;
        active.numSpotLights = 4;
        active.numPointLights = 11;
        for (int i = 0; i < kListedObjects; ++i)
        {
            RenderNode node;
            // Rows of 80 in x, two layers in y, then steps of 2 in z. Object 1000 has x 1000 % 80
            // = 40, y 12 % 2 = 0 and z 6 * 2 = 12.
            const Vector3f center(float(i % 80), float(i / 80 % 2), float(i / 160) * 2.0f);
            node.worldMatrix.SetPositionAndBasis(center, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            node.layer = i % 3;
            scene->renderNodes.AppendNode(node);
        }
    }
};

// Made once and never destroyed, like the culling scene.
ListingScene& GetListingScene()
{
    static ListingScene* scene = new ListingScene();
    return *scene;
}

void ReportListing(benchmark::State& state, size_t entries)
{
    // Every object is lit by the directional light at least.
    if (entries < size_t(kListedObjects))
        state.SkipWithError("an object lost its lights");
    state.SetItemsProcessed(state.iterations() * kListedObjects);
}

void BM_PerObjectLightLists_Ours(benchmark::State& state)
{
    RestartJobSystem(int(state.range(0)));
    SharedRendererScene& scene = *GetListingScene().scene;
    for (auto _ : state)
    {
        BuildPerObjectLightLists(1, scene.renderNodes, scene.visibleLights, scene);
        // The build leaves its fence in the scene. Waiting here keeps the lists from being read
        // while they are written, and keeps the next iteration from rebuilding them under running
        // jobs.
        SyncFence(scene.perObjectLightsFence);
        benchmark::DoNotOptimize(scene.perObjectLights.data());
    }
    ReportListing(state, scene.perObjectLights.size());
}

// Brightness scaled by distance, or by shadows for a directional light, plus a shift for the
// render mode. A point light of range 8 at distance 4 has the factor 1 / (1 + 25 * 16 / 64), about
// 0.14; a range of 0 scores 0 instead of dividing by it.
float PlainScore(const ActiveLight& light, const Vector3f& center)
{
    float score = light.brightness;
    if (light.type == 1)
        score *= light.lightData->m_Shadows.m_Type != 0 ? 16.0f : 1.0f;
    else
        score *= light.range > 0.0f ? 1.0f / (1.0f + 25.0f * SqrMagnitude(center - light.position) / (light.range * light.range)) : 0.0f;
    // Without the shift the listing scene's scores stay below 18 (1.1 * 16 for the directional
    // light with shadows, at most 2.6 for the others), so 1000 either way always decides the
    // order.
    return score + (light.renderMode == 1 ? 1000.0f : (light.renderMode == 2 ? -1000.0f : 0.0f));
}

// Rejects by the world boxes first, which is cheap, and builds the light's frustum only for pairs
// that pass.
bool PlainSpotTest(const ActiveLight& light, const RenderNode& node)
{
    if (!IntersectAABBAABB(node.worldAABB, light.bounds))
        return false;
    const float nearPlane = std::max(1e-5f * light.range, 1e-4f);
    Matrix4x4f projection, objectToLight, objectToClip;
    // The far distance must lie beyond the near one; for a range so short that the near distance
    // reaches it, a small step is added instead. For the scene's range of 12 the near distance is
    // 0.00012 and the far one 12.
    projection.SetPerspectiveCotan(light.lightData->spotCotangent, nearPlane, nearPlane >= light.range ? nearPlane + 1e-4f : light.range);
    projection.ScaleColumns(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(light.lightData->worldToLocal, node.worldMatrix, objectToLight);
    // The product goes from the object's own space to the light's clip space, so the planes taken
    // from it lie in object space and the local box can be tested as it is, without widening it to
    // a world box.
    MultiplyMatrices4x4(projection, objectToLight, objectToClip);
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(objectToClip, planes);
    return IntersectAABBPlanes(node.localAABB, planes, kPlaneFrustumNum);
}

void BM_PerObjectLightLists_Anchor(benchmark::State& state)
{
    const SharedRendererScene& scene = *GetListingScene().scene;
    const ActiveLights& active = scene.visibleLights;
    std::vector<ForwardLightInput> entries;
    std::vector<int32_t> offsets;
    for (auto _ : state)
    {
        entries.clear();
        offsets.clear();
        for (int32_t n = 0; n < scene.renderNodes.GetSize(); ++n)
        {
            const RenderNode& node = scene.renderNodes.GetNode(n);
            // An index and not an iterator, because adding entries can move the vector's storage.
            const size_t first = entries.size();
            offsets.push_back(int32_t(first));
            const Vector3f center = node.worldAABB.m_Center;
            const uint32_t layer = 1u << uint32_t(node.layer);
            // -1 means not yet worked out. The scale is classified at most once per object, at the
            // first point light whose sphere touches the world box, and reused for the later ones.
            int scaleKind = -1;
            for (int32_t i = 0; i < int32_t(active.lights.size()); ++i)
            {
                const ActiveLight& light = active.lights[size_t(i)];
                if ((light.cullingMask & layer) == 0 || (node.lightmapIndex <= 0xFFFD && light.isBaked != 0))
                    continue;
                bool taken = true;
                // A directional light matches neither branch and stays taken, since it has no
                // bounds to miss.
                if (light.type == 0)
                    taken = PlainSpotTest(light, node);
                else if (light.type == 2)
                {
                    const Sphere sphere(Vector3f(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z), light.boundingSphere.w);
                    taken = IntersectAABBSphere(node.worldAABB, sphere);
                    if (taken)
                    {
                        if (scaleKind < 0)
                            scaleKind = node.worldMatrix.ClassifyScale(1e-5f);
                        taken = IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, scaleKind, sphere);
                    }
                }
                if (taken)
                    entries.push_back(ForwardLightInput{i, PlainScore(light, center)});
            }
            // Sorts only what this object added, so the lists of earlier objects keep their order
            // and their offsets.
            std::sort(entries.begin() + ptrdiff_t(first), entries.end(),
                      [](const ForwardLightInput& a, const ForwardLightInput& b) { return a.importance > b.importance; });
        }
        // A closing offset, so the lights of object n run from offsets[n] up to offsets[n + 1] for
        // the last object too.
        offsets.push_back(int32_t(entries.size()));
        benchmark::DoNotOptimize(entries.data());
    }
    ReportListing(state, entries.size());
}
// ratio-target: PerObjectLightLists/1/real_time <= 1.15
// ratio-target: PerObjectLightLists/4/real_time <= 0.6
BENCHMARK(BM_PerObjectLightLists_Ours)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PerObjectLightLists_Anchor)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- LightProbeWalk ----

struct ProbeWalkScene
{
    LightProbeData data;
    std::vector<Vector3f> path;
};

const ProbeWalkScene& GetProbeWalkScene()
{
    static ProbeWalkScene* scene = [] {
        ProbeWalkScene* s = new ProbeWalkScene();
        const int nx = 7, ny = 7, nz = 6;
        // Must match the order in which the positions are pushed below, with x running fastest:
        // probe (1, 2, 3) is (3 * 7 + 2) * 7 + 1 = 162.
        auto probe = [&](int x, int y, int z) { return int32_t((z * ny + y) * nx + x); };
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    s->data.m_Positions.push_back(Vector3f(float(x), float(y), float(z) * 1.5f));
        // The six orders of the three axes. Each cell walks from a cube's low corner to its high
        // corner one axis at a time, so {1, 0, 2} in the first cube gives (0,0,0), (0,1,0),
        // (1,1,0), (1,1,1). Because the diagonal runs the same way in each cube, the triangles on
        // touching cube sides coincide, which the neighbour search below relies on.
        const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        dynamic_array<Tetrahedron>& cells = s->data.m_Tetrahedralization.m_Tetrahedra;
        for (int z = 0; z + 1 < nz; ++z)
            for (int y = 0; y + 1 < ny; ++y)
                for (int x = 0; x + 1 < nx; ++x)
                    for (const auto& axes : kAxes)
                    {
                        int corner[3] = {x, y, z};
                        Tetrahedron cell;
                        cell.indices[0] = probe(corner[0], corner[1], corner[2]);
                        for (int k = 0; k < 3; ++k)
                        {
                            ++corner[axes[k]];
                            cell.indices[k + 1] = probe(corner[0], corner[1], corner[2]);
                        }
                        const Vector3f* p = s->data.m_Positions.data();
                        ComputeTetrahedronMatrix(p[cell.indices[0]], p[cell.indices[1]], p[cell.indices[2]], p[cell.indices[3]], cell.matrix);
                        cells.push_back(cell);
                    }
        // Neighbours across shared faces; a hull face leads back to its own cell.
        std::map<std::vector<int32_t>, std::pair<int32_t, int>> faces;
        for (int32_t c = 0; c < int32_t(cells.size()); ++c)
            for (int k = 0; k < 4; ++k)
            {
                std::vector<int32_t> face;
                for (int i = 0; i < 4; ++i)
                    if (i != k)
                        face.push_back(cells[size_t(c)].indices[i]);
                // Sorted so that two cells naming the same three probes in different orders
                // produce the same key.
                std::sort(face.begin(), face.end());
                cells[size_t(c)].neighbors[k] = c;
                auto found = faces.find(face);
                if (found == faces.end())
                    faces.emplace(face, std::make_pair(c, k));
                else
                {
                    // The second cell to meet a face links both ways. neighbors[k] is the cell
                    // across the face without vertex k: cells 0 and 2 of the first cube share
                    // (0,0,0), (1,1,0) and (1,1,1), so each has the other as neighbors[1].
                    cells[size_t(c)].neighbors[k] = found->second.first;
                    cells[size_t(found->second.first)].neighbors[found->second.second] = c;
                }
            }
        s->data.m_Tetrahedralization.m_HullRays.resize_initialized(s->data.m_Positions.size(), Vector3f(0, 0, 0));
        for (int i = 0; i < 10000; ++i)
        {
            const float a = 6.2831853f * float(i) / 10000.0f;
            // The curve stays inside the grid: x and y run from 0.3 to 5.7 within 0 to 6, and z
            // from 0.25 to 7.25 within 0 to 7.5, so no point needs a cell beyond the hull.
            // Neighbouring points are less than 0.02 apart against cubes one unit wide, which
            // keeps the step from one cell to the next short.
            s->path.push_back(Vector3f(3.0f + 2.7f * std::sin(3.0f * a), 3.0f + 2.7f * std::cos(2.0f * a), 3.75f + 3.5f * std::sin(5.0f * a)));
        }
        return s;
    }();
    return *scene;
}

void BM_LightProbeWalk_Ours(benchmark::State& state)
{
    const ProbeWalkScene& scene = GetProbeWalkScene();
    for (auto _ : state)
    {
        // Back to cell 0 for each iteration so that all iterations do the same work. The first
        // point is (3, 5.7, 3.75), so each one begins with a longer walk from the grid's corner.
        int32_t cell = 0;
        float sum = 0.0f;
        for (const Vector3f& p : scene.path)
        {
            float weights[4];
            LightProbes::GetTetrahedronWeights(scene.data, p, cell, weights);
            sum += weights[0];
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(cell);
    }
}

void BM_LightProbeWalk_Anchor(benchmark::State& state)
{
    const ProbeWalkScene& scene = GetProbeWalkScene();
    const dynamic_array<Tetrahedron>& cells = scene.data.m_Tetrahedralization.m_Tetrahedra;
    const Vector3f* positions = scene.data.m_Positions.data();
    for (auto _ : state)
    {
        int32_t found = 0;
        float sum = 0.0f;
        for (const Vector3f& p : scene.path)
        {
            for (int32_t c = 0; c < int32_t(cells.size()); ++c)
            {
                const Tetrahedron& cell = cells[size_t(c)];
                const Vector3f d = p - positions[cell.indices[3]];
                const Matrix3x4f& m = cell.matrix;
                const float w0 = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
                const float w1 = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
                const float w2 = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
                // The four weights add up to 1, so the fourth needs no matrix row. The matrix is
                // relative to the cell's fourth vertex, which is why that position is subtracted
                // first.
                const float w3 = ((1.0f - w0) - w1) - w2;
                // Four weights of zero or more mean the point is in the cell. A point on a shared
                // face belongs to the first such cell in order, and a point that rounding leaves
                // out of all of them adds nothing to the sum.
                if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f && w3 >= 0.0f)
                {
                    found = c;
                    sum += w0;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(found);
    }
}

// ratio-target: LightProbeWalk <= 0.05
BENCHMARK(BM_LightProbeWalk_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightProbeWalk_Anchor)->Unit(benchmark::kMicrosecond);
}

// ---- ReflectionProbeSlots: the two probes and blend factor of a drawn renderer -----------------
//
// 10,000 renderer boxes inside the region eight probe boxes of three importances all cover, each
// selecting from the eight (overlap weights, the order by importance, weight and nearness, the
// blend factor of the first two). The anchor computes the same weights and importances in a plain
// loop, orders them with std::sort by the same keys and blends the first two slots.
struct ProbeSlotsScene
{
    ReflectionProbesData data{kMemDefault};
    std::vector<VisibleReflectionProbe> visible;
    std::vector<RenderNode> nodes;
    int32_t candidates[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

const ProbeSlotsScene& GetProbeSlotsScene()
{
    static const ProbeSlotsScene* scene = [] {
        ProbeSlotsScene* s = new ProbeSlotsScene();
        for (int p = 0; p < 8; ++p)
        {
            VisibleReflectionProbe probe;
            // Half sizes grow from (6, 5, 7) to 4.5 times that. The renderer boxes below reach at
            // most 5.2, 4.2 and 5.2 from the origin, so they lie wholly inside all eight probes.
            const float grow = 1.0f + 0.5f * float(p);
            probe.bounds = AABB(Vector3f(0.3f * float(p % 3), 0.2f * float(p % 2), -0.25f * float(p % 4)), Vector3f(6.0f * grow, 5.0f * grow, 7.0f * grow));
            probe.probeIndex = p;
            probe.data.textureID = 100 + p;
            // Importances 0, 1, 2 repeat, so probes 2 and 5 share the highest. As each probe
            // covers a whole box, their overlap weights are equal in the anchor, and nearness
            // decides which of the two comes first.
            probe.data.importance = p % 3;
            probe.data.boxProjection = uint8_t(p % 2);
            probe.data.probeMatrix.SetTranslate(probe.bounds.m_Center);
            s->visible.push_back(probe);
        }
        s->nodes.resize(10000);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result is at
            // least 0 and below 1. The fixed seed gives the same boxes on each run.
            return float(seed >> 8) / float(1u << 24);
        };
        for (RenderNode& node : s->nodes)
        {
            node.probeSamplingBounds = AABB(Vector3f(8.0f * next() - 4.0f, 6.0f * next() - 3.0f, 8.0f * next() - 4.0f),
                                            Vector3f(0.2f + next(), 0.2f + next(), 0.2f + next()));
            node.rendererFlags = (1u + (seed & 1u)) << BaseRenderer::kReflectionProbeUsageShift;
        }
        return s;
    }();
    return *scene;
}

void BM_ReflectionProbeSlots_Ours(benchmark::State& state)
{
    const ProbeSlotsScene& scene = GetProbeSlotsScene();
    // Counts over the whole timed loop, so the reported number is a total for all iterations and
    // not a figure per box.
    StartCountingAllocations();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const RenderNode& node : scene.nodes)
        {
            ReflectionProbeSlots slots;
            ComputeReflectionProbeSlots(scene.data, scene.visible.data(), 8, node, scene.candidates, 8, slots);
            sum += slots.blendFactor + float(slots.slots[0].textureID);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocations"] = double(StopCountingAllocations());
}

void BM_ReflectionProbeSlots_Anchor(benchmark::State& state)
{
    const ProbeSlotsScene& scene = GetProbeSlotsScene();
    struct Candidate
    {
        int index;
        float weight;
        int importance;
    };
    std::vector<Candidate> candidates;
    // No box can have more than eight candidates, so the vector doesn't grow inside the timed
    // loop.
    candidates.reserve(8);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const RenderNode& node : scene.nodes)
        {
            const AABB& box = node.probeSamplingBounds;
            candidates.clear();
            for (int p = 0; p < 8; ++p)
            {
                const AABB& probe = scene.visible[size_t(p)].bounds;
                float volume = 1.0f;
                for (int axis = 0; axis < 3 && volume >= 0.0f; ++axis)
                {
                    const float low = std::max(box.m_Center[axis] - box.m_Extent[axis], probe.m_Center[axis] - probe.m_Extent[axis]);
                    const float high = std::min(box.m_Center[axis] + box.m_Extent[axis], probe.m_Center[axis] + probe.m_Extent[axis]);
                    // An axis without overlap sets the volume to -1, which ends the loop and
                    // leaves the probe out. Boxes that only touch give 0, which still counts as
                    // overlap and is raised to the smallest weight below.
                    volume = high >= low ? volume * (high - low) : -1.0f;
                }
                if (volume >= 0.0f)
                    candidates.push_back(Candidate{p, std::max(volume, 0.00001f), scene.visible[size_t(p)].data.importance});
            }
            const int count = int(candidates.size());
            const Vector3f centre = box.m_Center;
            // Importance first, then overlap weight, then the nearer centre. Each key is compared
            // only when the ones before it are equal, and full equality returns false, as
            // std::sort requires.
            std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
                if (a.importance != b.importance)
                    return a.importance > b.importance;
                if (a.weight != b.weight)
                    return a.weight > b.weight;
                return SqrMagnitude(scene.visible[size_t(a.index)].bounds.m_Center - centre) <
                       SqrMagnitude(scene.visible[size_t(b.index)].bounds.m_Center - centre);
            });
            // Starting from the defaults leaves a slot with valid contents when fewer than two
            // probes overlap.
            ReflectionProbeSlots slots = scene.data.defaults;
            for (int s = 0; s < 2 && s < count; ++s)
            {
                const VisibleReflectionProbe& probe = scene.visible[size_t(candidates[s].index)];
                slots.slots[s].center = probe.bounds.m_Center;
                slots.slots[s].extents = probe.bounds.m_Extent;
                slots.slots[s].textureID = probe.data.textureID;
                slots.slots[s].decode = probe.data.decode;
                slots.slots[s].boxProjection = float(probe.data.boxProjection);
            }
            const float volume = std::max(8.0f * box.m_Extent.x * box.m_Extent.y * box.m_Extent.z, 0.00001f);
            // With two or more candidates the factor is the first one's share of the two weights,
            // 0.5 for this scene's equal weights. With one it is the part of the box's volume the
            // probe covers, at most 1. It needs at least one candidate, which the scene's boxes
            // provide.
            slots.blendFactor = count > 1 ? candidates[0].weight / (candidates[0].weight + candidates[1].weight) : std::min(candidates[0].weight / volume, 1.0f);
            sum += slots.blendFactor + float(slots.slots[0].textureID);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// ratio-target: ReflectionProbeSlots <= 1.5
BENCHMARK(BM_ReflectionProbeSlots_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReflectionProbeSlots_Anchor)->Unit(benchmark::kMicrosecond);
