/*
 * Finds, for a shadowed light, the renderers whose shadows can fall into the camera's view, and
 * sorts a directional light's casters into cascades. SetupShadowCullData condenses the camera into
 * one ShadowCullData record, which the later steps read. AppendShadowCasterCullingRecords then
 * adds the light records, and ScheduleShadowCasterCulling builds a record's planes and starts its
 * jobs: blocks of nodes culled in parallel, one combine per renderer kind, one merge of the
 * bounds. The jobs keep pointers into the record, so it must stay in place until its fence
 * completes. AssignCastersToCascades works on caster data supplied by its caller and uses the same
 * plane builder for the slices of the view.
 */
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Memory/MemoryManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// World distance on either side of a volume plane within which a point or spot light counts as
// lying on that plane.
constexpr float kLightPlaneTolerance = 0.01f;
// Sizes the per-block arrays of ShadowCasterKindJob, so a job's blockCount must not exceed it.
constexpr int kMaxCasterBlocks = 16;
constexpr int64_t kMinNodesPerCasterBlock = 4096;

// The far corner of each of the four frustum edges should lie on the ray from the camera through
// its near corner, at far / near times the distance: a frustum that does not (an oblique or
// shifted projection) gets a regular perspective for its shadows.
bool IsRegularPerspectiveFrustum(const Matrix4x4f& clipToWorld, const Vector3f& position, float projectionNear, float projectionFar)
{
    // The negated comparison also turns away a NaN near distance, and it keeps the division below
    // from a zero divisor.
    if (!(projectionNear > 0.0f))
        return false;
    // With near 0.3 and far 1000 the scale is about 3333, so a near corner 0.5 from the camera
    // should have its far corner about 1667 away.
    const float scale = projectionFar / projectionNear;
    for (int corner = 0; corner < 4; ++corner)
    {
        // Bit 0 of the corner number picks the x side and bit 1 the y side, which covers the four
        // corners of the clip square.
        const float x = (corner & 1) != 0 ? 1.0f : -1.0f;
        const float y = (corner & 2) != 0 ? 1.0f : -1.0f;
        // Clip depth runs from -1 at the near plane to 1 at the far plane.
        const Vector4f nearH = clipToWorld.MultiplyVector4(Vector4f(x, y, -1.0f, 1.0f));
        const Vector4f farH = clipToWorld.MultiplyVector4(Vector4f(x, y, 1.0f, 1.0f));
        if (nearH.w == 0.0f || farH.w == 0.0f)
            return false;
        const Vector3f nearPoint = Vector3f(nearH.x, nearH.y, nearH.z) / nearH.w;
        const Vector3f farPoint = Vector3f(farH.x, farH.y, farH.z) / farH.w;
        const Vector3f expected = position + (nearPoint - position) * scale;
        // The error allowed is a tenth of the length of this frustum edge, so it grows with the
        // frustum. The negated form rejects NaN corners too.
        if (!(Magnitude(farPoint - expected) <= 0.1f * Magnitude(farPoint - nearPoint)))
            return false;
    }
    return true;
}

// The edge between volume planes a and b (its ends given by the third plane), as a plane through
// the edge and along the light that faces into the volume like a and b. Nothing when the edge
// lies along the light.
void AddShadowCasterEdgePlane(const Plane volumePlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, bool orthographic, int32_t lightType,
    const Vector3f& lightVector, float nearFraction, float farFraction, int a, int b, int third, ShadowCasterPlanes& out)
{
    // Clip-space direction of each frustum plane, indexed by plane number: left, right, bottom,
    // top, near, far. The sum of three mutually perpendicular entries is a corner of the clip
    // cube.
    static const Vector3f kDirections[6] = {
        Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
        Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    // For left, bottom and third far, the ends are (-1, -1, -1) and (-1, -1, 1): the edge runs
    // from the near to the far corner. The third plane must be perpendicular to both others, or
    // the sums are not corners.
    const Vector3f ends[2] = {kDirections[a] + kDirections[b] - kDirections[third], kDirections[a] + kDirections[b] + kDirections[third]};
    Vector3f points[2];
    for (int k = 0; k < 2; ++k)
    {
        const Vector4f h = clipToWorld.MultiplyVector4(Vector4f(ends[k].x, ends[k].y, ends[k].z, 1.0f));
        points[k] = std::fabs(h.w) <= 1e-7f ? Vector3f(0.0f, 0.0f, 0.0f) : Vector3f(h.x, h.y, h.z) / h.w;
        if (!orthographic)
        {
            // Scaling from the camera position slides the corner along its own frustum ray. With a
            // far fraction of 0.15 a corner 1000 away moves to 150 away, while a near fraction of
            // 1 leaves the near corners where they are.
            const float fraction = ends[k].z < 0.0f ? nearFraction : farFraction;
            points[k] = cameraPosition + (points[k] - cameraPosition) * fraction;
        }
    }
    Vector3f edge = points[1] - points[0];
    Vector3f normal;
    if (lightType == 1)
    {
        // With the edge at unit length, its cross product with a unit light direction has the sine
        // of the angle between them as its length, so the threshold below is an angle and does not
        // depend on the edge's size.
        const float length = Magnitude(edge);
        edge = length <= 1e-5f ? Vector3f(0.0f, 0.0f, 0.0f) : edge / length;
        normal = Cross(edge, lightVector);
        if (Magnitude(normal) < 0.001f)
            return;
    }
    else
    {
        // The light's rays fan out from a position here, so the plane is spanned by the edge and
        // the line from its first end to the light. The product vanishes when the light lies on
        // the line of the edge.
        normal = Cross(edge, lightVector - points[0]);
        if (Magnitude(normal) < 1e-5f)
            return;
    }
    normal = Normalize(normal);
    // The sum of the two inward normals points from the edge into the volume, so it settles which
    // of the two possible directions is inward.
    if (Dot(normal, volumePlanes[a].normal + volumePlanes[b].normal) < 0.0f)
        normal = -normal;
    // There is no capacity test here: the caller must stop once count reaches kMaxPlanes.
    out.planes[out.count++] = Plane(normal, -Dot(normal, points[0]));
}

// True when the whole box lies on the negative side; a box that touches the plane is not behind
// it. With normal (0.6, 0.8, 0) and extent (1, 2, 1) the reach is 0.6 + 1.6 = 2.2, so a centre 2
// units behind the plane is kept and one 3 units behind is not. The normal need not be of unit
// length, since both sides scale alike.
bool IsBoxBehindPlane(const Plane& plane, const Vector3f& centre, const Vector3f& extent)
{
    const Vector3f& n = plane.normal;
    const float reach = std::fabs(n.x) * extent.x + std::fabs(n.y) * extent.y + std::fabs(n.z) * extent.z;
    return Dot(n, centre) + plane.distance + reach < 0.0f;
}

// One light's culling of one renderer kind: written by the scheduling thread before the jobs run;
// each block job then writes only its own block's slice, count and bound, and the combine job,
// which runs after all of them, moves the slices together, merges the bounds and frees the
// record.
struct ShadowCasterKindJob
{
    ShadowCasterCullingContext context;
    RendererCullData nodes;
    // The record's list for this kind. The blocks share its index buffer, and its size is set
    // once, by the combine job.
    IndexList* output;
    // Points at this kind's slot in the ShadowCasterBoundsJob, which therefore has to outlive the
    // combine job.
    MinMaxAABB* kindBounds;
    MinMaxAABB blockBounds[kMaxCasterBlocks];
    JobRange blocks[kMaxCasterBlocks];
    int32_t blockCounts[kMaxCasterBlocks];
    int32_t blockCount;
};

// The five kind bounds of one light and where their union goes.
struct ShadowCasterBoundsJob
{
    // A kind without nodes gets no job and its slot keeps the default value, so a default
    // MinMaxAABB has to be an empty box that leaves a union unchanged.
    MinMaxAABB kinds[kVisibleListCount];
    MinMaxAABB* out;
};

void MergeBounds(MinMaxAABB& into, const MinMaxAABB& other)
{
    into.min = Min(into.min, other.min);
    into.max = Max(into.max, other.max);
}

// Tests the cheap world box first and the turned local box only for what is left. Both tests
// reject a box only when it is wholly behind a single plane, so a box near a frustum corner can be
// kept although it lies outside.
bool IsSpotCaster(const ShadowCasterCullingContext& context, const SceneNode& node, const AABB& bounds)
{
    for (const Plane& plane : context.spotPlanes)
        if (IsBoxBehindPlane(plane, bounds.m_Center, bounds.m_Extent))
            return false;
    // The renderer's own box turned by its world matrix is tighter than the world box for a
    // rotated renderer.
    const Matrix4x4f& world = node.renderer->GetCachedWorldMatrix();
    const AABB& local = node.renderer->GetCachedLocalAABB();
    const Vector3f centre = world.MultiplyPoint3(local.m_Center);
    for (const Plane& plane : context.spotPlanes)
    {
        // Each local half extent is taken along its world axis and projected on the plane normal.
        // The absolute values add up to the corner that reaches farthest inward.
        float reach = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            reach += std::fabs(Dot(plane.normal, world.GetAxis(axis))) * local.m_Extent[axis];
        if (Dot(plane.normal, centre) + plane.distance + reach < 0.0f)
            return false;
    }
    return true;
}

// Compares the light's range with the distance from its centre to the nearest point of the box. A
// box that just touches the sphere is not a caster.
bool IsPointCaster(const ShadowCasterCullingContext& context, const AABB& bounds)
{
    const Vector3f position(context.lightSphere.x, context.lightSphere.y, context.lightSphere.z);
    float distanceSquared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // How far the light lies outside the box along this axis, 0 when within it. A light at the
        // origin and a box with centre (5, 4, 0) and extent 1 give 4, 3 and 0, so 25 squared: kept
        // at range 6, dropped at range 5.
        const float d = std::max(std::fabs(bounds.m_Center[axis] - position[axis]) - bounds.m_Extent[axis], 0.0f);
        distanceSquared += d * d;
    }
    return distanceSquared < context.lightSphere.w * context.lightSphere.w;
}

// Culls one block into its own part of the shared index buffer and measures the bounds of what is
// left. The stored indices count from the start of the kind's nodes, not of the block, so the
// combine job can move them unchanged.
void CullShadowCastersBlockJob(void* userData, unsigned blockIndex)
{
    ShadowCasterKindJob& job = *static_cast<ShadowCasterKindJob*>(userData);
    const JobRange& block = job.blocks[blockIndex];
    const int32_t first = int32_t(block.startIndex);
    // The slice starts at the block's first node and has room for as many indices as the block has
    // nodes. Slices of different blocks therefore do not overlap, and the block jobs need no lock.
    IndexList list(job.output->indices + first, 0, int32_t(block.rangeSize));
    CullShadowCastersBlock(list, job.context, job.nodes, first, first + int32_t(block.rangeSize));
    // Measured after the culling callback has run, so the bounds match the final list.
    MinMaxAABB bounds;
    for (int32_t i = 0; i < list.size; ++i)
        MergeBounds(bounds, MinMaxAABB(job.nodes.bounds[list.indices[i]]));
    job.blockBounds[blockIndex] = bounds;
    job.blockCounts[blockIndex] = list.size;
}

// Closes the gaps between the block slices. With blocks starting at 0, 5000 and 10000 that kept
// 3000, 0 and 200 indices, the last slice moves to 3000 and the list ends at 3200.
void CombineCasterBlocksJob(void* userData)
{
    ShadowCasterKindJob* job = static_cast<ShadowCasterKindJob*>(userData);
    int32_t* indices = job->output->indices;
    // Block 0 already sits at the start of the buffer. It exists because a kind without nodes is
    // not scheduled.
    int32_t total = job->blockCounts[0];
    MinMaxAABB bounds = job->blockBounds[0];
    for (int32_t i = 1; i < job->blockCount; ++i)
    {
        const int32_t start = int32_t(job->blocks[i].startIndex);
        const int32_t count = job->blockCounts[i];
        // Source and target can overlap, which memmove allows and memcpy does not. Since no block
        // keeps more than its size, total is at most start: slices move only toward the front and
        // do not overwrite one still to be moved.
        if (count > 0 && start != total)
            std::memmove(indices + total, indices + start, size_t(count) * sizeof(int32_t));
        total += count;
        MergeBounds(bounds, job->blockBounds[i]);
    }
    job->output->size = total;
    *job->kindBounds = bounds;
    // The record was built by placement new in job memory, so its destructor is called by hand
    // before the memory is freed. Nothing may read the job after this.
    job->~ShadowCasterKindJob();
    ZELKO_FREE(kMemTempJobAlloc, job);
}

// Last job of a light: it unites the kind bounds into the record's casterBounds and frees its own
// record. The combine jobs write into that record, so they must all have finished.
void MergeCasterBoundsJob(void* userData)
{
    ShadowCasterBoundsJob* job = static_cast<ShadowCasterBoundsJob*>(userData);
    MinMaxAABB bounds;
    for (const MinMaxAABB& kind : job->kinds)
        MergeBounds(bounds, kind);
    *job->out = bounds;
    job->~ShadowCasterBoundsJob();
    ZELKO_FREE(kMemTempJobAlloc, job);
}

// The spot's frustum (near 0.01, far its range) as six planes of unit normals.
void CalculateSpotLightPlanes(const SharedLightData& light, Plane out[6])
{
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.spotCotangent, 0.01f, light.m_Range);
    // The projection looks down the negative z axis, as the camera does in SetupShadowCullData,
    // while the light shines along its positive z. Negating z between the two brings the lit side
    // in front.
    Matrix4x4f flip = Matrix4x4f::identity;
    flip.Get(2, 2) = -1.0f;
    Matrix4x4f worldToClip = projection;
    // The factors apply to a point from right to left: world to light space, then the flip, then
    // the projection.
    worldToClip *= flip;
    worldToClip *= light.worldToLocal;
    ExtractFrustumPlanes(worldToClip, out);
}

// The light's own layer distances bound the camera's: the smaller of two limits, 0 meaning none.
void CombineLayerDistances(const float* camera, const float* light, float* out)
{
    for (int layer = 0; layer < SceneCullingParameters::kLayerCount; ++layer)
    {
        // The zeros are handled before the minimum, which would otherwise pick 0 and lift the
        // other limit. Camera 50 with light 30 gives 30, 0 with 30 gives 30, and 50 with 0 gives
        // 50.
        if (light == nullptr || light[layer] == 0.0f)
            out[layer] = camera[layer];
        else if (camera[layer] == 0.0f)
            out[layer] = light[layer];
        else
            out[layer] = std::min(camera[layer], light[layer]);
    }
}

// Reserves one index per node, the most a kind can keep, so the jobs do not have to grow a list. A
// kind without nodes gets a null buffer of size 0.
void AllocateCasterLists(LightShadowCasterCulling& record, const CameraCullingContext& context)
{
    for (int kind = 0; kind < kVisibleListCount; ++kind)
    {
        const int32_t count = context.renderers[kind].rendererCount;
        IndexList& list = record.casterLists[kind];
        list.size = 0;
        list.reservedSize = std::max(count, 0);
        list.indices = count > 0 ? static_cast<int32_t*>(ZELKO_MALLOC(kMemTempJobAlloc, size_t(count) * sizeof(int32_t))) : nullptr;
    }
}

// Builds the job chain of one light: blocks of each kind, a combine per kind, then the merge of
// the bounds, whose fence becomes the record's. The culling parameters and lists must be complete
// before the first job is scheduled, because the jobs reach them through pointers into the record.
void ScheduleLightCasterCulling(LightShadowCasterCulling& record, const ActiveLight& activeLight, const SceneCullingParameters& scene, CullResults& results,
    const JobFence& dependsOn, JobBatchDispatcher& dispatcher)
{
    const SharedLightData& light = *activeLight.lightData;
    const ShadowCullData& shadow = *results.shadowCullData;
    const CameraCullingContext& context = results.cullingContext;
    SetupLightShadowCasterCulling(record, scene, shadow, light);
    AllocateCasterLists(record, context);
    bool anyNodes = false;
    for (const RendererCullData& kind : context.renderers)
        anyNodes = anyNodes || kind.rendererCount > 0;
    if (!anyNodes)
    {
        // Without jobs the record takes over the incoming fence, so waiting on it still waits for
        // the earlier work. The lists stay empty and casterBounds is not written.
        record.fence = dependsOn;
        return;
    }
    void* boundsMemory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterBoundsJob), 16);
    ShadowCasterBoundsJob* boundsJob = new (boundsMemory) ShadowCasterBoundsJob();
    boundsJob->out = &record.casterBounds;

    // Filled without gaps: kinds with no nodes are skipped, and just the first fenceCount entries
    // are combined.
    JobFence kindFences[kVisibleListCount];
    int fenceCount = 0;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
    {
        const RendererCullData& nodes = context.renderers[kind];
        if (nodes.rendererCount <= 0)
            continue;
        void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterKindJob), 16);
        ShadowCasterKindJob* job = new (memory) ShadowCasterKindJob();
        // Each kind gets its own copy of the context, because each kind's combine job frees the
        // record that holds it.
        SetupShadowCasterCullingContext(job->context, record, shadow, light, activeLight.boundingSphere, context, scene.useShadowMask);
        job->nodes = nodes;
        job->output = &record.casterLists[kind];
        job->kindBounds = &boundsJob->kinds[kind];
        job->blockCount = CalculateAndConfigureRanges(job->blocks, nodes.rendererCount, kMinNodesPerCasterBlock);
        // The fence has to cover the combine job as well as the blocks, since the merge reads the
        // kind bounds that the combine job writes.
        dispatcher.ScheduleJobForEachDepends(kindFences[fenceCount++], &CullShadowCastersBlockJob, job, job->blockCount, &CombineCasterBlocksJob, dependsOn);
    }
    JobFence combined;
    dispatcher.CombineDependencies(combined, kindFences, fenceCount);
    // Waiting on record.fence thus covers the lists, their sizes and casterBounds together.
    dispatcher.ScheduleJobDepends(record.fence, &MergeCasterBoundsJob, boundsJob, combined);
}
}

void SetupLightShadowCasterCulling(LightShadowCasterCulling& record, const SceneCullingParameters& scene, const ShadowCullData& shadow, const SharedLightData& light)
{
    // The copy comes first and the lines below replace single values, so a parameter not named
    // here keeps the camera's setting.
    record.cullingParameters = scene;
    SceneCullingParameters& parameters = record.cullingParameters;
    // The plane builder reads this as a direction for type 1 and as a position for the other
    // types.
    const Vector3f lightVector = light.m_Type == 1 ? light.localToWorld.GetAxisZ() : light.localToWorld.GetPosition();
    ShadowCasterPlanes planes;
    const uint8_t noMask[6] = {0, 0, 0, 0, 0, 0};
    // No plane is masked. The near corners stay on the projection's near plane and the far corners
    // come in to the shadow distance.
    CalculateShadowCasterCullingPlanes(shadow.orthographic != 0, shadow.shadowCullPlanes, shadow.clipToWorld, shadow.position, light.m_Type, lightVector, planes,
        noMask, 1.0f, shadow.shadowRangeFraction);
    // The level-of-detail values describe the camera, so a caster is measured from the viewer and
    // not from the light.
    parameters.lodIsOrthographic = shadow.orthographic != 0;
    parameters.lodPosition = shadow.position;
    parameters.lodFieldOfView = shadow.fieldOfView;
    parameters.lodOrthoSize = shadow.orthographicSize;
    parameters.lodCameraPixelHeight = int32_t(shadow.pixelHeight);
    // The copy fits because kMaxPlanes is defined as the capacity of the culling parameters' plane
    // array.
    std::copy(planes.planes, planes.planes + planes.count, parameters.cullingPlanes);
    parameters.cullingPlaneCount = planes.count;
    parameters.cullingMask = shadow.cullingMask;
    parameters.sceneMask = SceneNode::kDefaultSceneCullingMask;
    parameters.layerCullMode = kLayerCullNone;
    parameters.cullingMatrix = shadow.cullingMatrix;
    parameters.position = shadow.position;
}

// Stores pointers to the record's parameters, the light and the shadow record, which must outlive
// the jobs. The candidate's layerDistances pointer is left for CullShadowCastersBlock to set.
void SetupShadowCasterCullingContext(ShadowCasterCullingContext& out, const LightShadowCasterCulling& record, const ShadowCullData& shadow,
    const SharedLightData& light, const Vector4f& lightSphere, const CameraCullingContext& cullingContext, bool shadowMaskFlag)
{
    out.cullingParameters = &record.cullingParameters;
    out.light = &light;
    out.lightSphere = lightSphere;
    out.candidate.shadowCullData = &shadow;
    out.candidate.excludeLightmapped = ExcludesLightmappedCasters(light, shadowMaskFlag);
    // A layer must be enabled both in the light's mask and in the camera's.
    out.candidate.mask = light.m_CullingMask & shadow.cullingMask;
    if (light.m_Type == 1)
        CombineLayerDistances(shadow.layerShadowCullDistances, light.GetLayerShadowCullDistances(), out.layerDistances);
    else
        std::copy(shadow.layerShadowCullDistances, shadow.layerShadowCullDistances + SceneCullingParameters::kLayerCount, out.layerDistances);
    // Left at their defaults for other light types, for which the spot test is not run.
    if (light.m_Type == 0)
        CalculateSpotLightPlanes(light, out.spotPlanes);
    out.cullingCallback = light.m_Type == 1 ? cullingContext.cullingCallback : nullptr;
    out.cullingCallbackUserData = cullingContext.cullingCallbackUserData;
}

// Narrows the list in steps: the light's caster planes, the tests common to the light types, the
// point or spot shape, then the callback if there is one.
void CullShadowCastersBlock(IndexList& output, const ShadowCasterCullingContext& context, const RendererCullData& nodes, int32_t first, int32_t end)
{
    CullNodesByPlanes(output, *context.cullingParameters, nodes.nodes, nodes.bounds, first, end);
    // A local copy, so the context stays read-only while several blocks share it. The pointer is
    // set to the array inside this very context, which remains right even if the context was
    // copied after its setup.
    ShadowCasterCandidateContext candidate = context.candidate;
    candidate.layerDistances = context.layerDistances;
    const int32_t lightType = context.light->m_Type;
    // Compacts the list in place. The write position cannot pass the read position: from 4, 7, 9
    // with 7 rejected, 9 moves to the second place and the size becomes 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < output.size; ++i)
    {
        const int32_t index = output.indices[i];
        const SceneNode& node = nodes.nodes[index];
        const AABB& bounds = nodes.bounds[index];
        if (!IsShadowCasterCandidate(candidate, node, bounds))
            continue;
        if (lightType == 2 && !IsPointCaster(context, bounds))
            continue;
        if (lightType == 0 && !IsSpotCaster(context, node, bounds))
            continue;
        output.indices[kept++] = index;
    }
    output.size = kept;
    // Runs inside the block job, once per block and on that block's list alone, so calls for
    // different blocks may overlap in time.
    if (context.cullingCallback != nullptr)
        context.cullingCallback(nodes, nodes.nodes, output, context.cullingCallbackUserData);
}

// The steps depend on each other: clipToWorld is needed by the frustum test, and baseFarDistance
// by both far planes.
void SetupShadowCullData(const CameraCullingParameters& camera, const ReplacementShaderInfo& replacement, SceneCullingParameters* sceneCullingParameters,
    int32_t shadowProjection, ShadowCullData& shadow, float shadowDistance)
{
    shadow.cameraToWorld = camera.cameraToWorld;
    shadow.worldToClip = camera.worldToClip;
    Matrix4x4f::Invert(camera.worldToClip, shadow.clipToWorld);
    shadow.implicitProjection.SetPerspective(camera.fieldOfView, camera.aspect, camera.projectionNear, camera.projectionFar);
    shadow.cullWorldToClip = camera.worldToClip;
    // An orthographic frustum does not widen from the camera position, so the test does not apply
    // to it and the camera's own matrix stays.
    if (!camera.orthographic && !IsRegularPerspectiveFrustum(shadow.clipToWorld, camera.position, camera.projectionNear, camera.projectionFar))
    {
        shadow.cullWorldToClip = shadow.implicitProjection;
        shadow.cullWorldToClip *= camera.worldToCamera;
    }
    if (camera.stereoCulling)
    {
        shadow.stereoWorldToClip[0] = camera.stereoWorldToClip[0];
        shadow.stereoWorldToClip[1] = camera.stereoWorldToClip[1];
    }
    shadow.cullingMatrix = camera.cullingMatrix;
    shadow.cullingMask = camera.cullingMask;
    shadow.position = camera.position;
    // The camera looks along the negative z axis of its matrix.
    const Vector3f forward = -camera.cameraToWorld.GetAxisZ();
    // A forward axis of almost no length cannot be normalized, so a fixed direction stands in.
    shadow.viewDirection = Magnitude(forward) > 1e-5f ? Normalize(forward) : Vector3f(0.0f, 0.0f, 1.0f);
    shadow.velocity = camera.velocity;
    shadow.screenWidth = camera.screenWidth;
    shadow.screenHeight = camera.screenHeight;
    shadow.stereoCulling = camera.stereoCulling ? 1 : 0;
    shadow.orthographic = camera.orthographic ? 1 : 0;
    shadow.orthographicSize = camera.orthographicSize;
    shadow.pixelHeight = float(camera.pixelHeight);
    shadow.baseFarDistance = Dot(shadow.position, shadow.viewDirection);
    std::copy(camera.cameraPlanes, camera.cameraPlanes + 6, shadow.cameraCullPlanes);
    std::copy(camera.cameraPlanes, camera.cameraPlanes + 6, shadow.shadowCullPlanes);
    // The far normal faces back to the camera, so a point on the plane has a view depth equal to
    // the plane's distance. With the camera at depth 10 and a far distance of 100 that is 110. The
    // normal itself is not touched.
    shadow.cameraCullPlanes[kPlaneFrustumFar].distance = shadow.baseFarDistance + camera.farClip;
    shadow.shadowCullPlanes[kPlaneFrustumFar].distance = shadow.baseFarDistance + shadowDistance;
    shadow.shadowDistance = shadowDistance;
    shadow.projectionNear = camera.projectionNear;
    shadow.projectionFar = camera.projectionFar;
    shadow.nearClip = camera.nearClip;
    shadow.farClip = camera.farClip;
    shadow.fieldOfView = camera.fieldOfView;
    shadow.aspect = camera.aspect;
    // A shadow distance of 150 with a projection far of 1000 gives 0.15, the factor that pulls the
    // far frustum corners in to the shadow distance.
    shadow.shadowRangeFraction = camera.projectionFar != 0.0f ? shadowDistance / camera.projectionFar : 0.0f;
    shadow.farPlaneWorldLength = camera.farPlaneWorldLength;
    // The limits start as the camera's layer distances; a directional light can tighten them later
    // in its culling context.
    std::copy(camera.layerCullDistances, camera.layerCullDistances + SceneCullingParameters::kLayerCount, shadow.layerShadowCullDistances);
    shadow.layerCullSpherical = camera.layerCullSpherical ? 1 : 0;
    shadow.replacementShader = replacement.shader;
    shadow.replacementTag = replacement.tag;
    shadow.sceneCullingParameters = sceneCullingParameters;

    if (shadowProjection != 0)
    {
        // A stable fit keeps one sphere around the near part of the view; a wider field of view
        // pulls it toward the camera.
        const float fade = camera.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - camera.fieldOfView / 180.0f, 0.0f, 1.0f);
        // At a 60 degree field of view and distance 150 the fade is about 0.267, so the centre
        // lies 40 ahead with radius 110. With a forward axis of unit length, offset and radius add
        // up to the shadow distance, so the sphere ends where the shadows do.
        shadow.cullSphereCenter = shadow.position + forward * (fade * shadowDistance);
        shadow.cullSphereRadius = (1.0f - fade) * shadowDistance;
        shadow.useCullSphere = 1;
    }
    else
    {
        shadow.cullSphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
        // Large enough to enclose the scene, while its square, 1e30, still fits a float.
        shadow.cullSphereRadius = 1e15f;
        shadow.useCullSphere = 0;
    }
    shadow.cullSphereRadiusSquared = shadow.cullSphereRadius * shadow.cullSphereRadius;
}

// Writing fewer planes only loosens the result, so returning early when the array is full keeps
// extra casters but loses none.
void CalculateShadowCasterCullingPlanes(bool orthographic, const Plane volumePlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
    int32_t lightType, const Vector3f& lightVector, ShadowCasterPlanes& out, const uint8_t planeMask[6], float nearFraction, float farFraction)
{
    out.count = 0;
    bool facing[6];
    bool valid[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = volumePlanes[i];
        bool add;
        valid[i] = true;
        if (lightType == 1)
        {
            const float s = Dot(plane.normal, lightVector);
            // The normals face inwards, so a negative product means the light leaves the volume
            // through this plane. What lies beyond it is past the volume and cannot shadow it.
            // Planes the light enters by are left out, because casters may stand in front of them.
            facing[i] = s < 0.0f;
            add = facing[i];
        }
        else
        {
            // A light just behind a plane still lights through it: the plane moves back to pass
            // through the light, but its edges are too close to the light to bound anything.
            const float s = Dot(plane.normal, lightVector) + plane.distance;
            facing[i] = false;
            // A light at signed distance -0.02 drops the plane. At -0.005 the plane is kept, moved
            // outward by 0.005 and barred from edges; at 0.005 it is kept in place but still
            // barred; at 0.5 it is used in full.
            add = s > -kLightPlaneTolerance;
            if (add)
            {
                facing[i] = true;
                if (s < kLightPlaneTolerance)
                    valid[i] = false;
                if (s < 0.0f)
                    plane.distance -= s;
            }
        }
        // The mask stops only the writing: facing and valid are set for a masked plane too, since
        // the edges of its neighbours depend on them.
        if (add && planeMask[i] == 0)
        {
            out.planes[out.count++] = plane;
            if (out.count == ShadowCasterPlanes::kMaxPlanes)
                return;
        }
    }
    // The sides in order around the frustum, so that neighbours in the array share an edge. In
    // plane number order left would be paired with right, which it does not meet.
    static const int kSides[4] = {kPlaneFrustumLeft, kPlaneFrustumBottom, kPlaneFrustumRight, kPlaneFrustumTop};
    auto addEdge = [&](int a, int b, int third) {
        AddShadowCasterEdgePlane(volumePlanes, clipToWorld, cameraPosition, orthographic, lightType, lightVector, nearFraction, farFraction, a, b, third, out);
        return out.count == ShadowCasterPlanes::kMaxPlanes;
    };
    for (int j = 0; j < 4; ++j)
    {
        const int a = kSides[j];
        const int b = kSides[(j + 1) % 4];
        // An edge belongs to the silhouette when just one of its two planes faces the light. The
        // far plane as third gives the edge its near and far ends.
        if (planeMask[a] == 0 && facing[a] != facing[b] && valid[a] && valid[b] && addEdge(a, b, kPlaneFrustumFar))
            return;
    }
    // The near and far planes each meet all four sides. The next side around the ring is
    // perpendicular to both planes, so it supplies the two ends of the edge.
    for (int c = kPlaneFrustumNear; c <= kPlaneFrustumFar; ++c)
    {
        if (planeMask[c] != 0)
            continue;
        for (int j = 0; j < 4; ++j)
        {
            const int b = kSides[j];
            if (facing[c] != facing[b] && valid[c] && valid[b] && addEdge(c, b, kSides[(j + 1) % 4]))
                return;
        }
    }
}

bool ExcludesLightmappedCasters(const SharedLightData& light, bool shadowMaskFlag)
{
    const LightmapBakeMode mode = light.GetBakeMode();
    if (mode.lightmapBakeType == 2 || (mode.lightmapBakeType == 1 && mode.mixedLightingMode == 1))
        return true;
    // With no occlusion mask channel the caster mode has no say, and lightmapped casters stay in.
    if (light.m_BakingOutput.occlusionMaskChannel == -1)
        return false;
    switch (light.m_LightShadowCasterMode)
    {
    case 0:
        return shadowMaskFlag;
    case 1:
        return true;
    default:
        return false;
    }
}

bool IsShadowCasterCandidate(const ShadowCasterCandidateContext& context, const SceneNode& node, const AABB& bounds)
{
    if (node.GetCastShadows() == 0)
        return false;
    // A lightmap index of 0xFFFF marks a renderer without a lightmap; any other value counts as
    // lightmapped.
    if (context.excludeLightmapped && node.renderer != nullptr && node.renderer->GetLightmapIndex() != 0xFFFFu)
        return false;
    // Keeping the low five bits holds the shift below 32, beyond which it would be undefined, and
    // the index inside the layer array.
    const uint32_t layer = uint32_t(node.layer) & 31u;
    if ((context.mask & (1u << layer)) == 0)
        return false;
    const float distance = context.layerDistances[layer];
    if (distance == 0.0f)
        return true;
    const ShadowCullData& shadow = *context.shadowCullData;
    // The spherical limit looks at the box centre alone, while the plane limit below counts the
    // box's size. At distance 50, a box straight ahead with its centre at 52 and a half depth of 3
    // passes the plane test but not this one.
    if (shadow.layerCullSpherical != 0)
        return SqrMagnitude(bounds.m_Center - shadow.position) <= distance * distance;
    const Plane far(shadow.shadowCullPlanes[kPlaneFrustumFar].normal, distance + shadow.baseFarDistance);
    return !IsBoxBehindPlane(far, bounds.m_Center, bounds.m_Extent);
}

// Expects a light direction and plane normals of unit length, and planes that face inwards.
float CalculateShadowExtrusionLength(const Vector3f& lightDirection, const AABB& bounds, const Plane planes[6], float radius)
{
    const Vector3f& origin = bounds.m_Center;
    float nearest = 0.0f;
    int hit = -1;
    for (int k = 0; k < 6; ++k)
    {
        const float slope = Dot(lightDirection, planes[k].normal);
        // Passes over planes the ray enters by or runs along, and the negated form also skips a
        // NaN slope.
        if (!(slope < 0.0f) || std::fabs(slope) <= 1e-6f)
            continue;
        const float t = (-Dot(planes[k].normal, origin) - planes[k].distance) / slope;
        // A negative t means the centre is already outside this plane, so the ray does not leave
        // through it.
        if (t > 0.0f && (hit < 0 || t < nearest))
        {
            nearest = t;
            hit = k;
        }
    }
    if (hit < 0)
        return 0.0f;
    // Perpendicular distance over ray length is the cosine of the angle between the light and the
    // plane normal. The small addend avoids dividing by zero.
    const float c = std::fabs(planes[hit].GetDistanceToPoint(origin)) / (nearest + 0.0001f);
    // The addition is close to the radius times the tangent of that angle. A centre 10 from the
    // plane with a ray of 20 has cosine 0.5, so a radius of 1 adds about 1.73; a ray that meets
    // the plane head on adds next to nothing.
    return nearest + radius / (c / std::sqrt(std::max(1.0f - c * c, 0.0f)) + 0.0001f);
}

// Two passes put the type 1 records in one run ahead of the others, so a caller can schedule them
// as one range. Visible point, directional and spot lights that pass the tests get records 1, 0
// and 2, and the result is 1.
int32_t AppendShadowCasterCullingRecords(CullResults& results)
{
    dynamic_array<ActiveLight>& lights = results.visibleLights.lights;
    int32_t directional = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i = 0; i < lights.size(); ++i)
        {
            ActiveLight& light = lights[i];
            if ((light.type == 1) != (pass == 0) || !light.visible || !light.castsShadows || light.lightData == nullptr ||
                light.lightData->m_Shadows.m_Type == 0)
                continue;
            // Read before the record is appended, so the old size is the new record's index.
            light.shadowIndex = int32_t(results.shadowCasterCullings.size());
            LightShadowCasterCulling& record = results.shadowCasterCullings.emplace_back();
            record.lightIndex = int32_t(i);
            directional += pass == 0 ? 1 : 0;
        }
    }
    return directional;
}

void ScheduleShadowCasterCulling(int32_t firstRecord, int32_t lightCount, const SceneCullingParameters& sceneCullingParameters, CullResults& results,
    const JobFence& dependsOn)
{
    // Returning here leaves the fences and lists of the records as they were.
    if (lightCount <= 0 || sceneCullingParameters.renderingPath == 0 || results.shadowCullData == nullptr)
        return;
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    for (int32_t r = firstRecord; r < firstRecord + lightCount; ++r)
    {
        LightShadowCasterCulling& record = results.shadowCasterCullings[size_t(r)];
        ScheduleLightCasterCulling(record, results.visibleLights.lights[size_t(record.lightIndex)], sceneCullingParameters, results, dependsOn, dispatcher);
    }
}

void AssignCastersToCascades(ShadowCasterData* casters, int32_t casterCount, const ShadowCascadeInfo* cascades, int32_t cascadeCount,
    const Matrix4x4f& lightRotation, const Vector3f& lightDirection, const ShadowCullData& shadowCullData, bool stableFit)
{
    // Returns before any write, so the caller's cascade masks are left alone.
    if (cascadeCount <= 0 || (cascadeCount == 1 && !stableFit))
        return;
    // The local arrays hold kMaxShadowCascades entries, so a larger count is cut before they are
    // indexed.
    cascadeCount = std::min(cascadeCount, int32_t(kMaxShadowCascades));
    const Vector3f right = lightRotation.GetAxisX();
    const Vector3f up = lightRotation.GetAxisY();
    const Vector3f direction = lightRotation.GetAxisZ();
    // Rotates into the light's axes without moving the origin, so results are meaningful only when
    // compared with each other.
    auto toLight = [&](const Vector3f& p) { return Vector3f(Dot(p, right), Dot(p, up), Dot(p, direction)); };
    Vector3f lightSpheres[kMaxShadowCascades];
    ShadowCasterPlanes planes[kMaxShadowCascades];
    for (int32_t j = 0; j < cascadeCount; ++j)
    {
        const ShadowCascadeInfo& cascade = cascades[j];
        if (cascade.valid == 0)
            continue;
        if (stableFit)
            lightSpheres[j] = toLight(cascade.cullSphereCenter);
        if (cascadeCount > 1)
        {
            // The far plane moves to the cascade's far distance; the near plane moves by the
            // cascade's near distance less the near clip.
            Plane volume[6];
            // Works on a copy, because the shadow record is shared and read-only.
            std::copy(shadowCullData.shadowCullPlanes, shadowCullData.shadowCullPlanes + 6, volume);
            volume[kPlaneFrustumNear].distance += cascade.splitNear - shadowCullData.nearClip;
            volume[kPlaneFrustumFar].distance += cascade.splitFar - shadowCullData.shadowDistance;
            // Masks the planes that the slice shares with the whole view, which the light's own
            // node culling already uses. Of three cascades the first can add its far plane, the
            // middle one near and far, the last its near plane. Edges between a side and an
            // unmasked near or far plane are still added.
            const uint8_t mask[6] = {1, 1, 1, 1, uint8_t(j == 0 ? 1 : 0), uint8_t(j == cascadeCount - 1 ? 1 : 0)};
            // Moves the projection's corners to the slice: a split near of 15 over a projection
            // near of 0.3 scales the near corners by 50. A zero projection distance leaves them in
            // place.
            const float nearFraction = shadowCullData.projectionNear != 0.0f ? cascade.splitNear / shadowCullData.projectionNear : 1.0f;
            const float farFraction = shadowCullData.projectionFar != 0.0f ? cascade.splitFar / shadowCullData.projectionFar : 1.0f;
            CalculateShadowCasterCullingPlanes(shadowCullData.orthographic != 0, volume, shadowCullData.clipToWorld, shadowCullData.position, 1, lightDirection,
                planes[j], mask, nearFraction, farFraction);
        }
    }
    // One bit per cascade: four cascades give binary 1111.
    const uint32_t allCascades = (1u << uint32_t(cascadeCount)) - 1u;
    for (int32_t i = 0; i < casterCount; ++i)
    {
        ShadowCasterData& caster = casters[i];
        const AABB& bounds = *caster.worldAABB;
        uint32_t mask = allCascades;
        if (stableFit)
        {
            // The stable fit starts from no cascade and adds those whose sphere is hit. Without it
            // the mask starts full and the planes below only take bits away.
            mask = 0;
            // Radius of the sphere around the caster's box; an extent of (1, 2, 2) gives 3.
            const float radius = Magnitude(bounds.m_Extent);
            const float length = CalculateShadowExtrusionLength(lightDirection, bounds, shadowCullData.shadowCullPlanes, radius);
            const Vector3f start = bounds.m_Center;
            const Vector3f end = start + lightDirection * length;
            const Vector3f c = toLight(start);
            for (int32_t j = 0; j < cascadeCount; ++j)
            {
                const ShadowCascadeInfo& cascade = cascades[j];
                if (cascade.valid == 0)
                    continue;
                const float dx = c.x - lightSpheres[j].x;
                const float dy = c.y - lightSpheres[j].y;
                const float reach = (radius + cascade.cullSphereRadius) * (radius + cascade.cullSphereRadius);
                const float across = dx * dx + dy * dy;
                // Tests a sphere swept along the light against the cascade's sphere. With radii 1
                // and 4, a sideways offset of 3 and the cascade centre at depth 10, reach is 25
                // and across 9, so the caster may lie as deep as 14. There is no lower limit,
                // since a caster nearer the light still throws its shadow this way. The first
                // comparison keeps the root's argument from going negative.
                if (across <= reach && c.z <= lightSpheres[j].z + std::sqrt(reach - across))
                    mask |= 1u << uint32_t(j);
                // A capsule wholly inside this cascade's sphere needs no later cascade.
                const float sphereRadiusSquared = cascade.cullSphereRadius * cascade.cullSphereRadius;
                const float radiusSquared = radius * radius;
                // Leaving the loop keeps the bits set so far, so an earlier cascade the caster
                // also touches is not lost.
                if (sphereRadiusSquared > radiusSquared + SqrMagnitude(start - cascade.cullSphereCenter) &&
                    sphereRadiusSquared > radiusSquared + SqrMagnitude(end - cascade.cullSphereCenter))
                    break;
            }
        }
        if (cascadeCount > 1)
        {
            for (int32_t j = 0; j < cascadeCount; ++j)
            {
                if ((mask & (1u << uint32_t(j))) == 0)
                    continue;
                for (int32_t k = 0; k < planes[j].count; ++k)
                {
                    // One plane with the box wholly behind it is enough to rule this cascade out.
                    if (IsBoxBehindPlane(planes[j].planes[k], bounds.m_Center, bounds.m_Extent))
                    {
                        mask &= ~(1u << uint32_t(j));
                        break;
                    }
                }
            }
        }
        // Can be 0, for a caster that reaches none of the cascades.
        caster.cascadeMask = mask;
    }
}
