/*
 * Records timed world positions of a moving transform and builds a triangle strip through them for
 * a camera render. A transform update calls UpdateTransforms, which adds and expires points in a
 * ring and writes the bounds. Before a camera draws, PrepareGeometryForCamera expires points
 * again, lays out vertex ranges and schedules one geometry job per drawable trail. Node filling
 * comes afterwards and copies the resulting Geometry into the render node; a vertex count of zero
 * means no node. Jobs read the ring and the line parameters through counted references, so the
 * renderer must unshare either before changing it.
 */
#include "Runtime/Graphics/TrailRenderer.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"

RTTI TrailRenderer::s_TypeRecord;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Below this many bytes a job's scratch arrays live on its stack.
constexpr size_t kStackScratchBytes = 2000;

// One camera render's job input: the records the device fills and the trails' job data, one block.
struct GeometryBatch
{
    DynamicVBOGeometryJob* records;
    TrailRenderer::GeometryJobData* jobs;
};

void GeometryJob(void* userData, unsigned index)
{
    // The same index selects a trail's input and its device record, so both arrays must be filled
    // in the same order.
    GeometryBatch& batch = *static_cast<GeometryBatch*>(userData);
    TrailRenderer::RunGeometryJob(batch.jobs[index], batch.records[index].vertexData);
}

// One free is enough: the batch, the records and the job data share a single block.
void FreeGeometryJobData(void* userData)
{
    ZELKO_FREE(kMemTempJobAlloc, userData);
}

// Node flags of a trail: the lit-layout flag with the two bits of dynamically built geometry.
constexpr uint32_t kTrailNodeFlags = 0xC;

bool TrailPrepareNode(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator, uintptr_t,
                      uintptr_t)
{
    return static_cast<TrailRenderer&>(renderer).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator, false);
}

bool TrailPrepareNodeStrict(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator,
                            uintptr_t, uintptr_t)
{
    return static_cast<TrailRenderer&>(renderer).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator, true);
}

// The inverse of an affine matrix whose axes may be degenerate: the identity when none exists.
Matrix4x4f InverseOrIdentity(const Matrix4x4f& m)
{
    return Matrix4x4f::InverseAffineOrIdentity(m);
}

// The transform-change system whose changes record points: translation, rotation and scale.
constexpr uint32_t kAddPointKinds = 7;
// -1 stands for no registered system; it is tested before being used as a shift count or passed to
// the dispatch.
TransformChangeSystemHandle s_AddPointSystem = -1;

// The trail type's transform job data: the shared header, the add-point system's bit and the
// clock read once on the main thread for every trail of the update.
struct TrailJobData
{
    // Must stay the first member: UpdateTransforms casts a pointer to it back to TrailJobData, and
    // the free function releases the block through it.
    RendererJobDataHeader header;
    uint64_t addPointBit;
    float now;
};

RendererJobDataHeader* CreateTrailJobData(RendererScene& scene, int)
{
    TrailJobData* data = static_cast<TrailJobData*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(TrailJobData), 16));
    InitializeRendererJobDataHeader(data->header, scene);
    // Without a system the bit is 0, so the mask test in UpdateTransforms fails and no points are
    // recorded.
    data->addPointBit = s_AddPointSystem >= 0 ? uint64_t(1) << s_AddPointSystem : 0;
    const TimeManager* clock = GetTimeManagerPtr();
    data->now = clock != nullptr ? float(clock->GetCurTime()) : 0.0f;
    return &data->header;
}

RendererJobDataHeader* CreateTrailSingleJobData(RendererScene& scene, Renderer&, int flag)
{
    return CreateTrailJobData(scene, flag);
}

void FreeTrailJobData(RendererJobDataHeader* data, int)
{
    ZELKO_FREE(kMemTempJobAlloc, data);
}
} // namespace

// The point box starts inverted, from plus to minus infinity, so the first min and max take over a
// point unchanged and min > max marks it as empty.
TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererTrail, label, mode), m_Points(ZELKO_NEW_ALIGNED(TrailPoints, label, 16)(label)),
      m_PointBoundsMin(kInfinity, kInfinity, kInfinity), m_PointBoundsMax(-kInfinity, -kInfinity, -kInfinity),
      m_Parameters(LineParameters::Create(label))
{
    SetFlagBits(kLightProbeUsageShift, 3, 0);
    SetFlagBits(kReflectionProbeUsageShift, 2, 0);
}

TrailRenderer::~TrailRenderer()
{
    // Released, not deleted, since a scheduled geometry job may still hold a reference.
    m_Parameters->Release();
    m_Points->Release();
}

LineParameters& TrailRenderer::GetWritableParameters()
{
    // Unshare may return another object, so the member has to be assigned before it is written
    // through.
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Time, "m_Time");
    // Loading writes into the parameters, which a running geometry job may share; saving leaves
    // them alone.
    if constexpr (TransferFunction::kIsReading)
        m_Parameters = LineParameters::Unshare(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Transfer(m_Emitting, "m_Emitting");
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Version 1 records carry two end widths and five colours, converted here to the current
        // width and gradient.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // What a record lacking a legacy field reads as: width 1, white.
            float startWidth = 1.0f, endWidth = 1.0f;
            DeprecatedColors colors;
            transfer.Transfer(startWidth, "m_StartWidth");
            transfer.Transfer(endWidth, "m_EndWidth");
            transfer.Transfer(colors, "m_Colors");
            m_Parameters->SetWidthFromEnds(startWidth, endWidth);
            GradientColorKey colorKeys[5];
            GradientAlphaKey alphaKeys[5];
            for (int i = 0; i < 5; ++i)
            {
                const ColorRGBA32 c = colors.colors[i];
                // Five keys at 0, 0.25, 0.5, 0.75 and 1. A byte of 51 becomes 0.2; alpha has its
                // own keys, so the colour key's alpha is a plain 1.
                colorKeys[i] = {ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f), float(i) * 0.25f};
                alphaKeys[i] = {c.a / 255.0f, float(i) * 0.25f};
            }
            m_Parameters->colorGradient.SetColorKeys(colorKeys, 5);
            m_Parameters->colorGradient.SetAlphaKeys(alphaKeys, 5);
        }
    }
    if constexpr (TransferFunction::kIsReading)
    {
        if (!m_Autodestruct)
            m_HadPoints = false;
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(TrailRenderer)

void TrailRenderer::CheckConsistency()
{
    LineParameters& p = GetWritableParameters();
    // Negated so that NaN, for which the comparison is false, also becomes 0.
    if (!(p.widthMultiplier > 0.0f))
        p.widthMultiplier = 0.0f;
    p.numCornerVertices = std::clamp(p.numCornerVertices, 0, kMaxExtraVertices);
    p.numCapVertices = std::clamp(p.numCapVertices, 0, kMaxExtraVertices);
}

void TrailRenderer::Reset()
{
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    GetWritableParameters().Reset();
    ClearPoints();
}

void TrailRenderer::RegisterProbeAnchor()
{
    Super::RegisterProbeAnchor();
    SetAddPointInterest(true);
}

void TrailRenderer::UnregisterProbeAnchor()
{
    Super::UnregisterProbeAnchor();
    SetAddPointInterest(false);
}

void TrailRenderer::SetAddPointInterest(bool on)
{
    Transform* transform = GetTransform();
    if (s_AddPointSystem < 0 || transform == nullptr || GetTransformChangeDispatchPtr() == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, s_AddPointSystem, on);
}

void TrailRenderer::ClearPoints()
{
    // A running job may still be reading the ring, so the trail detaches before freeing its
    // points.
    UnsharePoints();
    m_Points->points.clear_dealloc();
    m_NewestIndex = m_OldestIndex = m_PointCount = 0;
    m_PointBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_PointBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

void TrailRenderer::UnsharePoints()
{
    if (m_Points->GetRefCount() == 1)
        return;
    TrailPoints* copy = ZELKO_NEW_ALIGNED(TrailPoints, m_Points->GetMemoryLabel(), 16)(m_Points->points.get_memory_label());
    // Copies the slots in storage order, not age order, so m_OldestIndex and m_NewestIndex remain
    // valid for the new ring.
    copy->points.assign(m_Points->points.begin(), m_Points->points.end());
    m_Points->Release();
    m_Points = copy;
}

const TrailRenderer::TrailPoint& TrailRenderer::GetPoint(int32_t i) const
{
    // Counts from the oldest point and wraps: with 4 slots and the oldest in slot 3, i = 2 is slot
    // 1. The ring must not be empty, or the modulo divides by zero.
    return m_Points->points[size_t((m_OldestIndex + i) % int32_t(m_Points->points.size()))];
}

void TrailRenderer::GetPointBounds(Vector3f& min, Vector3f& max) const
{
    min = m_PointBoundsMin;
    max = m_PointBoundsMax;
}

void TrailRenderer::AddPoint(const Vector3f& position, float now)
{
    UnsharePoints();
    dynamic_array<TrailPoint>& ring = m_Points->points;
    // An empty ring counts as full (0 == 0), so the first point also grows it.
    if (size_t(m_PointCount) == ring.size())
    {
        // Full: unroll oldest first, then grow by one slot at the end.
        const size_t bytes = size_t(m_PointCount) * sizeof(TrailPoint);
        TrailPoint stackBuffer[kStackScratchBytes / sizeof(TrailPoint)];
        TrailPoint* ordered = bytes < kStackScratchBytes ? stackBuffer : static_cast<TrailPoint*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 4));
        // The copy comes first because push_back changes the size GetPoint wraps by and the
        // write-back overwrites slots still to be read. Slots D, B, C with the oldest at 1 become
        // B, C, D and a free slot 3 for the new point.
        for (int32_t i = 0; i < m_PointCount; ++i)
            ordered[i] = GetPoint(i);
        ring.push_back(TrailPoint{Vector3f(0, 0, 0), 0.0f, 0});
        for (int32_t i = 0; i < m_PointCount; ++i)
            ring[size_t(i)] = ordered[i];
        if (ordered != stackBuffer)
            ZELKO_FREE(kMemTempAlloc, ordered);
        m_OldestIndex = 0;
        m_NewestIndex = m_PointCount;
    }
    else
        m_NewestIndex = (m_NewestIndex + 1) % int32_t(ring.size());
    ++m_PointCount;
    ring[size_t(m_NewestIndex)] = TrailPoint{position, now, uint8_t(m_Emitting ? 1 : 0)};
}

void TrailRenderer::AddPointIfMoved(const Vector3f& position, float now)
{
    if (m_PointCount > 0)
    {
        // Measured from the last stored point, not from the last call, so slow movement adds up
        // until it passes the limit. Squares avoid a root; a distance equal to the limit adds
        // nothing.
        const Vector3f offset = m_Points->points[size_t(m_NewestIndex)].position - position;
        if (!(Dot(offset, offset) > m_MinVertexDistance * m_MinVertexDistance))
            return;
    }
    AddPoint(position, now);
}

void TrailRenderer::ExpirePoints(float now, bool allowDestroy)
{
    while (m_PointCount > 0)
    {
        // The oldest stays until its successor expires: the ribbon's tail slides between them.
        const float stamp = m_PointCount == 1 ? GetPoint(0).time : GetPoint(1).time;
        // With m_Time 5 and stamps 1, 3 and 6, at time 8.5 the first point goes because 3 + 5 <
        // 8.5, and the second stays because 6 + 5 is later. A lone point is judged by its own
        // stamp.
        if (!(stamp + m_Time < now))
            break;
        // When the last point goes, the oldest index ends one past the newest, which is the slot
        // AddPoint fills next.
        m_OldestIndex = (m_OldestIndex + 1) % int32_t(m_Points->points.size());
        --m_PointCount;
        // Removal can shrink the box, which growing it cannot undo; the rebuild waits for
        // RecordMovement.
        m_BoundsDirty = true;
    }
    if (m_PointCount > 0)
    {
        m_HadPoints = true;
        return;
    }
    // A trail that has not yet held points is not destroyed. RecordMovement passes false, so
    // destruction is left to the camera preparation; it is delayed because the caller goes on
    // using the trail.
    if (allowDestroy && m_Autodestruct && m_HadPoints && IsGamePlaying())
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            DestroyObjectDelayed(gameObject, -100.0f);
    }
}

void TrailRenderer::RecordMovement(const Vector3f& position, float now)
{
    AddPointIfMoved(position, now);
    ExpirePoints(now, false);
    auto grow = [this](const Vector3f& p) {
        m_PointBoundsMin = Vector3f(std::min(m_PointBoundsMin.x, p.x), std::min(m_PointBoundsMin.y, p.y), std::min(m_PointBoundsMin.z, p.z));
        m_PointBoundsMax = Vector3f(std::max(m_PointBoundsMax.x, p.x), std::max(m_PointBoundsMax.y, p.y), std::max(m_PointBoundsMax.z, p.z));
    };
    // Camera preparation can also leave this flag set; the old box still covers the remaining
    // points until the rebuild.
    if (m_BoundsDirty)
    {
        // The box of the live points alone, or of the position when none is left.
        m_PointBoundsMin = m_PointBoundsMax = m_PointCount > 0 ? GetPoint(0).position : position;
        for (int32_t i = 1; i < m_PointCount; ++i)
            grow(GetPoint(i).position);
        m_BoundsDirty = false;
    }
    else if (m_PointCount > 0)
        grow(m_Points->points[size_t(m_NewestIndex)].position);
}

void TrailRenderer::UpdateTransformInfo(const Matrix4x4f& world, uint32_t scaleKind, int32_t frame, AABB* sceneBounds, int32_t* sceneStamps)
{
    const Vector3f position = world.GetPosition();
    // An empty point box counts as the box at the origin.
    const bool empty = m_PointBoundsMin.x > m_PointBoundsMax.x || m_PointBoundsMin.y > m_PointBoundsMax.y ||
                       m_PointBoundsMin.z > m_PointBoundsMax.z;
    const Vector3f pointMin = empty ? Vector3f(0, 0, 0) : m_PointBoundsMin;
    const Vector3f pointMax = empty ? Vector3f(0, 0, 0) : m_PointBoundsMax;
    // Includes the current position, since the ribbon's head is there and can be ahead of the
    // newest stored point.
    const Vector3f min(std::min(pointMin.x, position.x), std::min(pointMin.y, position.y), std::min(pointMin.z, position.z));
    const Vector3f max(std::max(pointMax.x, position.x), std::max(pointMax.y, position.y), std::max(pointMax.z, position.z));
    // Half the width is added on all axes because the ribbon may face any way. Points from 0 to 10
    // on x with width 2 give centre 5 and extent 6.
    const float halfWidth = m_Parameters->widthMultiplier * 0.5f;
    const AABB worldBounds((min + max) * 0.5f, (max - min) * 0.5f + Vector3f(halfWidth, halfWidth, halfWidth));
    // The inverse's rows applied to the centre's offset and, made absolute, to the extents.
    AABB localBounds;
    TransformAABB(worldBounds, InverseOrIdentity(world), localBounds);
    WriteTransformData(frame, world, worldBounds, localBounds, scaleKind);
    if (IsInScene())
    {
        if (sceneBounds != nullptr)
            sceneBounds[GetSceneHandle()] = worldBounds;
        if (sceneStamps != nullptr)
            sceneStamps[GetSceneHandle()] = frame;
    }
}

void TrailRenderer::UpdateTransforms(RendererJobDataHeader* header, int, const TransformAccess* accesses, const uint64_t* masks, int count)
{
    const TrailJobData& data = *reinterpret_cast<const TrailJobData*>(header);
    for (int i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        TrailRenderer* trail = gameObject != nullptr ? gameObject->QueryComponent<TrailRenderer>() : nullptr;
        if (trail == nullptr)
            continue;
        Matrix4x4f world;
        CalculateLocalToWorldMatrix(*access.hierarchy, int32_t(access.index), world);
        // Recording comes before UpdateTransformInfo for two reasons: the cached matrix still
        // holds the previous position, which starts an empty trail, and the bounds then include
        // the point just added. A stamp of -1 means there is no previous matrix.
        if ((masks[i] & data.addPointBit) != 0)
        {
            // A trail that starts moving begins where the transform was.
            if (trail->m_PointCount == 0 && trail->GetTransformUpdateStamp() != -1)
                trail->AddPoint(trail->GetCachedWorldMatrix().GetPosition(), data.now);
            trail->RecordMovement(world.GetPosition(), data.now);
        }
        // The two bits are tested apart, as a change may concern the points, the transform data or
        // both.
        if ((masks[i] & header->systemBit) != 0)
            trail->UpdateTransformInfo(world, TransformHierarchy::GetCombinedScaleKind(*access.hierarchy, access.index), header->frame,
                                       header->sceneBounds, header->sceneStamps);
    }
}

int32_t TrailRenderer::GetAddPointSystem()
{
    return s_AddPointSystem;
}

size_t TrailRenderer::GetGeometryVertexCount() const
{
    const int32_t n = GetGeometryPointCount();
    if (n == 0)
        return 0;
    return LineBuilder::GetVertexCount(std::max(m_Parameters->numCornerVertices, 0), m_Parameters->numCapVertices, size_t(n));
}

void TrailRenderer::FillGeometryJobData(GeometryJobData& job, const Matrix4x4f& worldToCamera, const Matrix4x4f& cameraToWorld,
                                        const Matrix4x4f& worldMatrix, float now)
{
    // The job gets copies of the plain values and pointers to the counted objects, so it runs
    // without touching the renderer.
    job.parameters = m_Parameters;
    job.points = m_Points;
    job.pointCount = GetGeometryPointCount();
    job.oldestIndex = m_OldestIndex;
    job.position = worldMatrix.GetPosition();
    job.now = now;
    job.time = m_Time;
    job.emitting = m_Emitting ? 1 : 0;
    if (m_Parameters->alignment == LineParameters::kAlignView)
    {
        job.worldToBuild = worldToCamera;
        job.buildToWorld = cameraToWorld;
    }
    else
    {
        // The transform's axes, moved along its Z axis past the points' box.
        float reach = 0.0f;
        // An empty box is inverted and would give infinite values, so the reach stays 0. Half
        // sizes 3, 1 and 2 give reach 3 and an origin of z * 4.
        if (m_PointBoundsMin.x <= m_PointBoundsMax.x)
        {
            const Vector3f half = (m_PointBoundsMax - m_PointBoundsMin) * 0.5f;
            reach = std::max(half.x, std::max(half.y, half.z));
        }
        const Vector3f z = worldMatrix.GetAxisZ();
        job.buildToWorld.SetPositionAndBasis(z * (1.0f + reach), worldMatrix.GetAxisX(), worldMatrix.GetAxisY(), z);
        job.worldToBuild = InverseOrIdentity(job.buildToWorld);
    }
    // These references belong to the job and are dropped at the end of RunGeometryJob; without
    // them the trail could change or free the data while the job reads it.
    m_Parameters->AddRef();
    m_Points->AddRef();
}

void TrailRenderer::GatherPositions(const GeometryJobData& job, Vector3f* positions, float* widthScales)
{
    const int32_t n = job.pointCount;
    const dynamic_array<TrailPoint>& ring = job.points->points;
    const int32_t size = int32_t(ring.size());
    // Entry 0 is the live head at the transform's position, not a stored point.
    positions[0] = job.position;
    widthScales[0] = job.emitting ? 1.0f : 0.0f;
    // n − 1 live points, the newest at oldest + n − 2.
    for (int32_t k = 1; k < n; ++k)
    {
        // Runs from newest to oldest. With 4 slots, the oldest in slot 3 and n = 4, k = 1 reads
        // slot (3 + 2) % 4 = 1 and k = 3 reads slot 3.
        const TrailPoint& point = ring[size_t((job.oldestIndex + (n - 1 - k)) % size)];
        positions[k] = point.position;
        widthScales[k] = point.emitting ? 1.0f : 0.0f;
    }
    if (n >= 3)
    {
        const TrailPoint& oldest = ring[size_t(job.oldestIndex % size)];
        const TrailPoint& second = ring[size_t((job.oldestIndex + 1) % size)];
        // The share of the oldest segment that has outlived m_Time. With time 5, stamps 1 and 3
        // and now 7 it is (7 - 5 - 1) / 2 = 0.5, halfway. The minimum of 1e-9 covers equal stamps.
        const float x = std::clamp((job.now - job.time - oldest.time) / std::max(second.time - oldest.time, 1e-9f), 0.0f, 1.0f);
        positions[n - 1] = oldest.position + (second.position - oldest.position) * x;
    }
}

void TrailRenderer::RunGeometryJob(GeometryJobData& job, void* vertices)
{
    // No vertex memory skips the build but not the releases below.
    if (vertices != nullptr)
    {
        const size_t n = size_t(job.pointCount);
        const size_t bytes = n * (sizeof(Vector3f) + sizeof(float));
        uint8_t stackBuffer[2 * kStackScratchBytes];
        // At 16 bytes a point, up to 249 points use the stack buffer and longer trails use a
        // temporary allocation.
        uint8_t* scratch = bytes < 2 * kStackScratchBytes ? stackBuffer : static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 4));
        Vector3f* positions = reinterpret_cast<Vector3f*>(scratch);
        float* scales = reinterpret_cast<float*>(scratch + n * sizeof(Vector3f));
        GatherPositions(job, positions, scales);
        uint8_t* cursor = static_cast<uint8_t*>(vertices);
        LineBuilder::Build(cursor, *job.parameters, job.worldToBuild, job.buildToWorld, positions, scales, n);
        if (scratch != stackBuffer)
            ZELKO_FREE(kMemTempAlloc, scratch);
    }
    job.points->Release();
    job.parameters->Release();
}

uint64_t TrailRenderer::LayOutGeometry(TrailRenderer* const* trails, size_t count, DynamicVBOGeometryJob* records)
{
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        TrailRenderer& trail = *trails[i];
        const uint32_t stride = uint32_t(LineBuilder::GetVertexSize(*trail.m_Parameters));
        const size_t vertexCount = trail.GetGeometryVertexCount();
        DynamicVBOGeometryJob& record = records[i];
        record = DynamicVBOGeometryJob();
        record.vertexCount = uint32_t(vertexCount);
        record.vertexStride = stride;
        record.indexStride = 2;
        // Trails with different strides share one vertex range, so an offset is rounded up to a
        // whole number of its own vertices: 100 bytes taken and stride 24 give 120.
        const uint64_t offset = (total + stride - 1) / stride * stride;
        total = offset + uint64_t(vertexCount) * stride;
        // Counted in bytes, not vertices, from the start of the range the trails share.
        trail.m_Geometry.vertexOffset = int32_t(offset);
        trail.m_Geometry.lit = trail.m_Parameters->generateLightingData ? 1 : 0;
        trail.m_Geometry.vertexCount = vertexCount;
    }
    return total;
}

void TrailRenderer::PrepareGeometry(TrailRenderer* const* trails, size_t count, const Matrix4x4f& worldToCamera)
{
    const Matrix4x4f cameraToWorld = Matrix4x4f::InverseAffineOrIdentity(worldToCamera);
    const float now = float(GetTimeManager().GetCurTime());
    // One block holds the batch, the records from byte 16 and the job data behind them, so a
    // single callback can free everything.
    const size_t bytes = sizeof(GeometryBatch) + count * (sizeof(DynamicVBOGeometryJob) + sizeof(GeometryJobData)) + 16;
    uint8_t* block = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    GeometryBatch* batch = reinterpret_cast<GeometryBatch*>(block);
    batch->records = reinterpret_cast<DynamicVBOGeometryJob*>(block + 16);
    batch->jobs = reinterpret_cast<GeometryJobData*>(block + 16 + count * sizeof(DynamicVBOGeometryJob));
    TrailRenderer** scheduled = static_cast<TrailRenderer**>(ZELKO_MALLOC(kMemTempAlloc, sizeof(TrailRenderer*) * (count + 1)));
    size_t jobCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        TrailRenderer& trail = *trails[i];
        // Cleared before any test so that a trail skipped here keeps no geometry from an earlier
        // camera.
        trail.m_Geometry.vertexCount = 0;
        trail.ExpirePoints(now, true);
        if (trail.GetGeometryPointCount() == 0)
            continue;
        trail.FillGeometryJobData(batch->jobs[jobCount], worldToCamera, cameraToWorld, trail.GetWorldMatrix(), now);
        // Skipped trails leave no holes: the same index means the same trail in the jobs, in this
        // array and in the records.
        scheduled[jobCount++] = &trail;
    }
    LayOutGeometry(scheduled, jobCount, batch->records);
    // Nothing gets scheduled, so the device will not run the free callback and the block is freed
    // here.
    if (jobCount == 0)
    {
        FreeGeometryJobData(block);
        ZELKO_FREE(kMemTempAlloc, scheduled);
        return;
    }
    GeometryJobChunk chunk;
    GetGfxDevice().ScheduleDynamicVBOGeometryJobs(&GeometryJob, &FreeGeometryJobData, nullptr, block, batch->records, uint32_t(jobCount),
                                                  kDynamicVBOTriangleStrip, &chunk);
    for (size_t i = 0; i < jobCount; ++i)
        scheduled[i]->m_Geometry.chunk = chunk.chunk;
    ZELKO_FREE(kMemTempAlloc, scheduled);
}

bool TrailRenderer::AttachGeometry(RenderNode& node, PagedLinearAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(Geometry));
    if (memory == nullptr)
        return false;
    // A copy, because the next camera's PrepareGeometry overwrites m_Geometry while this node may
    // still be waiting to draw.
    node.customData = new (memory) Geometry(m_Geometry);
    node.subMeshCount = 1;
    node.typeFlags[0] = uint32_t(m_Geometry.lit) | kTrailNodeFlags;
    node.singleDrawCallback = reinterpret_cast<void*>(&DrawLineRenderNode);
    node.batchDrawCallback = reinterpret_cast<void*>(&DrawLineRenderNodes);
    return true;
}

int TrailRenderer::FillRenderNode(RenderNode* nodes, const FillParameters& parameters)
{
    if (m_Geometry.vertexCount == 0 || parameters.allocator == nullptr)
        return -1;
    const int index = Renderer::FillRenderNode(nodes, parameters);
    if (index < 0)
        return index;
    if (!AttachGeometry(nodes[index], *parameters.allocator))
    {
        // The base class has already filled the node, so it must be released before it is given
        // up.
        ReleaseRenderNode(nodes[index]);
        return -1;
    }
    return index;
}

bool TrailRenderer::PrepareRenderNode(RenderNode& node, float lodFade, PagedLinearAllocator& allocator, bool materialsMustBeReady)
{
    if (m_Geometry.vertexCount == 0)
        return false;
    // The same steps as FillRenderNode for a node the caller has already chosen; a node that fails
    // after being filled is released.
    if (!FillRenderNodeFields(node, lodFade, &allocator, nullptr, materialsMustBeReady))
        return false;
    if (!AttachGeometry(node, allocator))
    {
        ReleaseRenderNode(node);
        return false;
    }
    return true;
}

void TrailRenderer::PrepareGeometryForCamera(const void* renderers, int count, void* view)
{
    if (count <= 0 || view == nullptr)
        return;
    // The camera render hands the visible renderers of this type only, as their renderer-side
    // base, which sits after the component in a renderer: each is cast back, not reinterpreted.
    BaseRenderer* const* bases = static_cast<BaseRenderer* const*>(renderers);
    dynamic_array<TrailRenderer*> trails(kMemTempAlloc);
    trails.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        trails.push_back(static_cast<TrailRenderer*>(static_cast<Renderer*>(bases[i])));
    PrepareGeometry(trails.data(), trails.size(), static_cast<const CameraViewData*>(view)->worldToCamera);
}

void TrailRenderer::InitializeClass()
{
    // The system must exist before the type is registered, because its bit is part of the
    // registered mask.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        s_AddPointSystem = dispatch->RegisterSystem("gTrailRendererAddPointSystem", kAddPointKinds);
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->Register(kRendererTrail, s_AddPointSystem >= 0 ? uint64_t(1) << s_AddPointSystem : 0, &TrailRenderer::UpdateTransforms,
                           &CreateTrailJobData, &CreateTrailSingleJobData, &FreeTrailJobData);
    RegisterRenderNodePrepareCallbacks(kRendererTrail, &TrailPrepareNode, &TrailPrepareNodeStrict, 0, 0);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTrail].Register(&TrailRenderer::PrepareGeometryForCamera);
}

void TrailRenderer::CleanupClass()
{
    // Undoes InitializeClass in reverse, so callbacks and jobs stop using the system before it is
    // removed.
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTrail].Unregister(&TrailRenderer::PrepareGeometryForCamera);
    UnregisterRenderNodePrepareCallbacks(kRendererTrail);
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->Unregister(kRendererTrail);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_AddPointSystem >= 0)
        dispatch->UnregisterSystem(s_AddPointSystem);
    s_AddPointSystem = -1;
}

void TrailRenderer::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Registering the class just hands over these two functions; systems and callbacks appear when
    // InitializeClass runs.
    callbacks.initialize = &TrailRenderer::InitializeClass;
    callbacks.cleanup = &TrailRenderer::CleanupClass;
    RegisterObjectClassOf<TrailRenderer>("TrailRenderer", "", "Core", 96, kClassFlagNone, callbacks);
}
