// The trail's ring of points (recording by distance, expiry with the sliding tail, growth of a
// full ring, gaps where it did not emit), its autodestruct, the clamps of its consistency check,
// its stored form with the older record, the layout of one camera render's shared chunk, the
// render nodes that draw each trail's range of it, and the transform job that records the moves.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A trail of its own, destroyed with the test.
struct OwnTrail
{
    TrailRenderer* trail = CreateObject<TrailRenderer>();
    OwnTrail()
    {
        trail->Reset();
        trail->SetTime(1.0f);
    }
    ~OwnTrail() { DestroyObjectImmediately(trail); }
};

// One geometry job's positions and width factors for a trail whose transform is at position.
struct GatheredRibbon
{
    std::vector<Vector3f> positions;
    std::vector<float> scales;
};
GatheredRibbon GatherRibbon(TrailRenderer& trail, const Vector3f& position, float now)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Matrix4x4f world;
    world.SetTranslate(position);
    TrailRenderer::GeometryJobData job;
    trail.FillGeometryJobData(job, identity, identity, world, now);
    GatheredRibbon out;
    out.positions.resize(size_t(job.pointCount));
    out.scales.resize(size_t(job.pointCount));
    if (job.pointCount > 0)
        TrailRenderer::GatherPositions(job, out.positions.data(), out.scales.data());
    TrailRenderer::RunGeometryJob(job, nullptr); // gives back the job's references
    return out;
}

// Trails on game objects at the origin with a recording device and a clock of their own, all gone
// with the test.
struct TrailObjects
{
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
    TimeManager* clock = CreateObject<TimeManager>();
    GameManager* engineClock = GetManagerFromTable(kTimeManagerSlot);
    std::vector<GameObject*> objects;
    std::vector<TrailRenderer*> trails;

    explicit TrailObjects(int count)
    {
        SetManagerInTable(kTimeManagerSlot, clock);
        for (int t = 0; t < count; ++t)
        {
            objects.push_back(CreateGameObject("trail", true, "Transform", "TrailRenderer", nullptr));
            trails.push_back(objects.back()->QueryComponent<TrailRenderer>());
            trails.back()->Reset();
            trails.back()->SetMinVertexDistance(0.0f);
        }
    }
    ~TrailObjects()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        SetManagerInTable(kTimeManagerSlot, engineClock);
        DestroyObjectImmediately(clock);
    }
};

// A trail record of the layout before the shape existed (after the renderer's fields).
struct LegacyTrail
{
    float time = 2.0f;
    float minVertexDistance = 0.25f;
    bool autodestruct = true;
    bool emitting = true;
    float startWidth = 0.5f, endWidth = 0.1f;
    TrailRenderer::DeprecatedColors colors{{ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 204), ColorRGBA32(0, 0, 255, 153),
                                            ColorRGBA32(255, 255, 0, 102), ColorRGBA32(0, 255, 255, 0)}};
    TrailRenderer* renderer = nullptr;

    template<class T>
    void Transfer(T& t)
    {
        renderer->Renderer::Transfer(t);
        t.SetVersion(1);
        t.Transfer(time, "m_Time");
        t.Transfer(minVertexDistance, "m_MinVertexDistance");
        t.Transfer(autodestruct, "m_Autodestruct");
        t.Transfer(emitting, "m_Emitting");
        t.Align();
        t.Transfer(startWidth, "m_StartWidth");
        t.Transfer(endWidth, "m_EndWidth");
        t.Transfer(colors, "m_Colors");
    }
    static const char* GetTypeString() { return "TrailRenderer"; }
};
} // namespace

TEST(TrailRenderer, RecordsOnlyMovesBeyondTheMinimumDistance)
{
    OwnTrail f;
    f.trail->SetMinVertexDistance(0.5f);
    f.trail->RecordMovement(Vector3f(0, 0, 0), 0.0f);
    f.trail->RecordMovement(Vector3f(0.3f, 0, 0), 0.1f);
    f.trail->RecordMovement(Vector3f(0.5f, 0, 0), 0.2f); // exactly the distance: not farther
    EXPECT_EQ(f.trail->GetPointCount(), 1);
    // One live point and the transform moved on: the ribbon runs from the transform to that point.
    const GatheredRibbon g = GatherRibbon(*f.trail, Vector3f(0.4f, 0, 0), 0.3f);
    ASSERT_EQ(g.positions.size(), 2u);
    EXPECT_EQ(g.positions[0].x, 0.4f);
    EXPECT_EQ(g.positions[1].x, 0.0f);
    EXPECT_EQ(f.trail->GetGeometryVertexCount(), 4u);

    f.trail->RecordMovement(Vector3f(0.6f, 0, 0), 0.4f);
    EXPECT_EQ(f.trail->GetPointCount(), 2);
    Vector3f min, max;
    f.trail->GetPointBounds(min, max);
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(max.x, 0.6f);
}

TEST(TrailRenderer, PointsExpireAfterTheirSuccessorAndTheTailSlides)
{
    struct Case
    {
        float now;
        int32_t live;
        float tailX; // the ribbon's last position
    };
    // Points at x = 0, 1, 2 recorded at 0, 0.5 and 1; m_Time 1.
    const Case cases[] = {
        {1.2f, 3, 0.4f},  // second oldest 0.5 + 1 is not below 1.2: the tail is 0.4 of the way on
        {1.5f, 3, 1.0f},  // not below either: the tail has reached the second point
        {1.6f, 2, 1.2f},  // the oldest is gone; the tail slides from 0.5 towards 1.0
        {1.95f, 2, 1.9f}, // the newest's 1 + 1 is not below 1.95 yet
        {2.2f, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        OwnTrail f;
        f.trail->RecordMovement(Vector3f(0, 0, 0), 0.0f);
        f.trail->RecordMovement(Vector3f(1, 0, 0), 0.5f);
        f.trail->RecordMovement(Vector3f(2, 0, 0), 1.0f);
        f.trail->ExpirePoints(c.now, false);
        EXPECT_EQ(f.trail->GetPointCount(), c.live) << c.now;
        const GatheredRibbon g = GatherRibbon(*f.trail, Vector3f(3, 0, 0), c.now);
        if (c.live == 0)
        {
            EXPECT_TRUE(g.positions.empty());
            EXPECT_EQ(f.trail->GetGeometryVertexCount(), 0u);
            continue;
        }
        ASSERT_EQ(g.positions.size(), size_t(c.live + 1));
        EXPECT_EQ(g.positions[0].x, 3.0f);
        EXPECT_NEAR(g.positions.back().x, c.tailX, 1e-5f) << c.now;
    }
}

TEST(TrailRenderer, AFullRingGrowsByOneSlotKeepingItsOrder)
{
    OwnTrail f;
    f.trail->SetMinVertexDistance(0.0f);
    // Expire some first so the live points wrap around the ring's end before it grows.
    for (int i = 0; i < 4; ++i)
        f.trail->AddPoint(Vector3f(float(i), 0, 0), float(i));
    f.trail->ExpirePoints(3.5f, false); // keeps points 2 and 3
    for (int i = 4; i < 9; ++i)
        f.trail->AddPoint(Vector3f(float(i), 0, 0), float(i));
    ASSERT_EQ(f.trail->GetPointCount(), 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(f.trail->GetPoint(i).position.x, float(i + 2)) << i;

    // A job holding the ring keeps its snapshot while the trail records on.
    Matrix4x4f identity;
    identity.SetIdentity();
    TrailRenderer::GeometryJobData job;
    f.trail->FillGeometryJobData(job, identity, identity, identity, 8.0f);
    f.trail->AddPoint(Vector3f(100, 0, 0), 9.0f);
    std::vector<Vector3f> positions(size_t(job.pointCount));
    std::vector<float> scales(size_t(job.pointCount));
    TrailRenderer::GatherPositions(job, positions.data(), scales.data());
    EXPECT_EQ(positions[1].x, 8.0f);
    TrailRenderer::RunGeometryJob(job, nullptr);
    EXPECT_EQ(f.trail->GetPoint(7).position.x, 100.0f);
}

TEST(TrailRenderer, PointsRecordedWhileNotEmittingHaveNoWidth)
{
    OwnTrail f;
    f.trail->SetTime(10.0f);
    f.trail->RecordMovement(Vector3f(0, 0, 0), 0.0f);
    f.trail->SetEmitting(false);
    f.trail->RecordMovement(Vector3f(1, 0, 0), 0.1f);
    f.trail->SetEmitting(true);
    f.trail->RecordMovement(Vector3f(2, 0, 0), 0.2f);
    f.trail->SetEmitting(false);
    const GatheredRibbon g = GatherRibbon(*f.trail, Vector3f(3, 0, 0), 0.3f);
    const std::vector<float> expected = {0.0f, 1.0f, 0.0f, 1.0f}; // the head follows m_Emitting now
    EXPECT_EQ(g.scales, expected);
}

TEST(TrailRenderer, ASinglePointExpiresAndAnAutodestructingTrailGoes)
{
    // A delayed-call manager and a clock of the test's own in the manager table.
    DelayedCallManager* manager = CreateObject<DelayedCallManager>();
    TimeManager* clock = CreateObject<TimeManager>();
    GameManager* engineManager = GetManagerFromTable(kDelayedCallManagerSlot);
    GameManager* engineClock = GetManagerFromTable(kTimeManagerSlot);
    SetManagerInTable(kDelayedCallManagerSlot, manager);
    SetManagerInTable(kTimeManagerSlot, clock);
    GameObject* object = CreateGameObject("trail", true, "Transform", "TrailRenderer", nullptr);
    const InstanceID id = object->GetInstanceID();
    TrailRenderer* trail = object->QueryComponent<TrailRenderer>();
    trail->SetTime(1.0f);
    trail->SetAutodestruct(true);
    trail->RecordMovement(Vector3f(0, 0, 0), 5.0f);
    trail->ExpirePoints(6.0f, true); // 5 + 1 is not below 6
    EXPECT_EQ(trail->GetPointCount(), 1);
    trail->ExpirePoints(6.01f, false); // the transform job never destroys
    EXPECT_EQ(trail->GetPointCount(), 0);
    manager->ClearAll(); // runs what was scheduled
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    trail->ExpirePoints(6.02f, true); // the next camera render
    manager->ClearAll(); // runs what was scheduled
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    if (Object::IDToPointer(id) != nullptr)
        DestroyObjectImmediately(object);
    SetManagerInTable(kDelayedCallManagerSlot, engineManager);
    SetManagerInTable(kTimeManagerSlot, engineClock);
    DestroyObjectImmediately(manager);
    DestroyObjectImmediately(clock);
}

TEST(TrailRenderer, ConsistencyClampsTheShape)
{
    struct Case
    {
        float multiplier;
        int32_t corners, caps;
        float expectedMultiplier;
        int32_t expectedCorners, expectedCaps;
    };
    const Case cases[] = {{-1.0f, 5, 200, 0.0f, 5, 90}, {2.0f, -3, 90, 2.0f, 0, 90}, {0.0f, 91, 0, 0.0f, 90, 0}};
    for (const Case& c : cases)
    {
        OwnTrail f;
        LineParameters& p = f.trail->GetWritableParameters();
        p.widthMultiplier = c.multiplier;
        p.numCornerVertices = c.corners;
        p.numCapVertices = c.caps;
        f.trail->CheckConsistency();
        EXPECT_EQ(f.trail->GetParameters().widthMultiplier, c.expectedMultiplier);
        EXPECT_EQ(f.trail->GetParameters().numCornerVertices, c.expectedCorners);
        EXPECT_EQ(f.trail->GetParameters().numCapVertices, c.expectedCaps);
    }
}

TEST(TrailRenderer, StoredFormRoundTripsAndTheOlderRecordConverts)
{
    OwnTrail source;
    source.trail->SetTime(0.75f);
    source.trail->SetMinVertexDistance(0.05f);
    source.trail->SetEmitting(false);
    source.trail->GetWritableParameters().numCapVertices = 4;
    StoredData stored = StoreObject(*source.trail);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    const char* const fields[] = {"m_Time", "m_Parameters", "m_MinVertexDistance", "m_Autodestruct", "m_Emitting"};
    const char* const types[] = {"float", "LineParameters", "float", "bool", "bool"};
    for (int i = 0; i < 5; ++i)
    {
        TypeTreeCursor node = stored.tree.Root().FindChildByPath(fields[i]);
        ASSERT_FALSE(node.IsNull()) << fields[i];
        EXPECT_STREQ(node.Type(), types[i]);
    }
    OwnTrail loaded;
    ASSERT_TRUE(ReadObjectTolerantly(*loaded.trail, stored));
    EXPECT_EQ(loaded.trail->GetTime(), 0.75f);
    EXPECT_EQ(loaded.trail->GetMinVertexDistance(), 0.05f);
    EXPECT_FALSE(loaded.trail->GetEmitting());
    EXPECT_EQ(loaded.trail->GetParameters().numCapVertices, 4);

    OwnTrail old;
    LegacyTrail legacy;
    legacy.renderer = old.trail;
    StoredData legacyStored;
    {
        TypeTreeTransfer types(0, legacyStored.tree, &legacy, int32_t(sizeof(legacy)));
        types.BeginTransfer("Base", "TrailRenderer", &legacy, 0);
        legacy.Transfer(types);
        types.EndTransfer();
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer writer(0);
        writer.GetCache().Init(sink);
        legacy.Transfer(writer);
        writer.GetCache().End();
        legacyStored.bytes.resize(size_t(sink.GetFileLength()));
        MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
        ReadCacheRange(reader, legacyStored.bytes.data(), 0, legacyStored.bytes.size());
    }
    ASSERT_TRUE(ReadObjectTolerantly(*old.trail, legacyStored));
    const LineParameters& p = old.trail->GetParameters();
    EXPECT_EQ(old.trail->GetTime(), 2.0f);
    EXPECT_TRUE(old.trail->GetAutodestruct());
    EXPECT_EQ(p.widthMultiplier, 1.0f);
    ASSERT_EQ(p.widthCurve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(p.widthCurve.GetKey(0).value, 0.5f);
    EXPECT_FLOAT_EQ(p.widthCurve.GetKey(1).value, 0.1f);
    ASSERT_EQ(p.colorGradient.m_NumColorKeys, 5);
    ASSERT_EQ(p.colorGradient.m_NumAlphaKeys, 5);
    const uint16_t times[5] = {0, 16384, 32768, 49151, 65535};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(p.colorGradient.ctime[i], times[i], 1) << i;
        EXPECT_NEAR(p.colorGradient.atime[i], times[i], 1) << i;
        EXPECT_EQ(p.colorGradient.keys[i].r, legacy.colors.colors[i].r / 255.0f) << i;
        EXPECT_EQ(p.colorGradient.keys[i].a, legacy.colors.colors[i].a / 255.0f) << i;
    }
}

TEST(TrailRenderer, OneChunkHoldsEachTrailAtItsStride)
{
    // A lit trail of 10 vertices (5 ribbon points) and a plain one of 6 (3 points).
    OwnTrail lit, plain;
    lit.trail->GetWritableParameters().generateLightingData = true;
    lit.trail->SetMinVertexDistance(0.0f);
    plain.trail->SetMinVertexDistance(0.0f);
    for (int i = 0; i < 4; ++i)
        lit.trail->AddPoint(Vector3f(float(i), 0, 0), 0.0f);
    for (int i = 0; i < 2; ++i)
        plain.trail->AddPoint(Vector3f(float(i), 0, 0), 0.0f);
    TrailRenderer* trails[2] = {lit.trail, plain.trail};
    DynamicVBOGeometryJob records[2];
    const uint64_t total = TrailRenderer::LayOutGeometry(trails, 2, records);
    EXPECT_EQ(records[0].vertexCount, 10u);
    EXPECT_EQ(records[0].vertexStride, 52u);
    EXPECT_EQ(records[1].vertexCount, 6u);
    EXPECT_EQ(records[1].vertexStride, 24u);
    EXPECT_EQ(records[1].indexCount, 0u);
    EXPECT_EQ(records[1].indexStride, 2u);
    EXPECT_EQ(lit.trail->GetGeometry().vertexOffset, 0);
    EXPECT_EQ(plain.trail->GetGeometry().vertexOffset, 528); // 520 rounded up to a multiple of 24
    EXPECT_EQ(lit.trail->GetGeometry().lit, 1);
    EXPECT_EQ(total, 528u + 6 * 24);
}

TEST(TrailRenderer, ACameraRenderSchedulesOneJobSetThatBuildsEveryVisibleRibbon)
{
    // A lit trail, one without points and a plain one, on objects at the origin.
    TrailObjects scene(3);
    RecordingGfxDevice& device = scene.device;
    TrailRenderer** trails = scene.trails.data();
    trails[0]->GetWritableParameters().generateLightingData = true;
    for (int i = 1; i <= 3; ++i)
        trails[0]->AddPoint(Vector3f(0, float(i), -5), 0.0f);
    trails[2]->AddPoint(Vector3f(1, 0, -5), 0.0f);
    trails[2]->AddPoint(Vector3f(2, 0, -5), 0.0f);

    Matrix4x4f camera;
    camera.SetIdentity();
    device.ClearCalls();
    TrailRenderer::PrepareGeometry(trails, 3, camera);
    EXPECT_EQ(device.CountCalls("DynamicVBO::AcquireChunk"), 1);
    EXPECT_EQ(trails[1]->GetGeometry().vertexCount, 0u);
    ASSERT_EQ(trails[0]->GetGeometry().vertexCount, 8u);
    ASSERT_EQ(trails[2]->GetGeometry().vertexCount, 6u);
    EXPECT_EQ(trails[2]->GetGeometry().vertexOffset, 432); // 8 × 52 = 416 rounded up to a multiple of 24
    const DynamicVBOChunkHandle chunk = trails[0]->GetGeometry().chunk;
    ASSERT_NE(chunk.vertexPointer, nullptr);
    EXPECT_EQ(trails[2]->GetGeometry().chunk.sequenceIndex, chunk.sequenceIndex);
    device.CompleteAllGeometryJobs();

    // What the builder makes of the current position and the points, newest first.
    for (int t : {0, 2})
    {
        const Matrix4x4f cameraToWorld = Matrix4x4f::InverseAffineOrIdentity(camera);
        TrailRenderer::GeometryJobData job;
        trails[t]->FillGeometryJobData(job, camera, cameraToWorld, trails[t]->GetWorldMatrix(), 0.0f);
        std::vector<Vector3f> positions(size_t(job.pointCount));
        std::vector<float> scales(size_t(job.pointCount));
        TrailRenderer::GatherPositions(job, positions.data(), scales.data());
        const size_t bytes = trails[t]->GetGeometry().vertexCount * LineBuilder::GetVertexSize(trails[t]->GetParameters());
        std::vector<uint8_t> expected(bytes);
        uint8_t* cursor = expected.data();
        LineBuilder::Build(cursor, trails[t]->GetParameters(), camera, cameraToWorld, positions.data(), scales.data(), positions.size());
        TrailRenderer::RunGeometryJob(job, nullptr);
        const uint8_t* written = static_cast<const uint8_t*>(chunk.vertexPointer) + trails[t]->GetGeometry().vertexOffset;
        EXPECT_EQ(std::vector<uint8_t>(written, written + bytes), expected) << "trail " << t;
    }

}

TEST(TrailRenderer, EachTrailWithVerticesGetsANodeThatDrawsItsRangeOfTheSharedChunk)
{
    // A lit trail, one without points and two plain ones.
    TrailObjects scene(4);
    RecordingGfxDevice& device = scene.device;
    TrailRenderer** trails = scene.trails.data();
    trails[0]->GetWritableParameters().generateLightingData = true;
    for (int i = 1; i <= 3; ++i)
        trails[0]->AddPoint(Vector3f(0, float(i), -5), 0.0f);
    for (int t : {2, 3})
    {
        trails[t]->AddPoint(Vector3f(1, 0, -5), 0.0f);
        trails[t]->AddPoint(Vector3f(2, float(t), -5), 0.0f);
    }

    RenderNodeQueue queue;
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererTrail);
    auto fill = [&](TrailRenderer& trail, bool strict) {
        queue.ReserveNodes(1);
        const int index = queue.GetSize();
        RenderNodePrepareCallbacks::Callback prepare = strict ? callbacks.prepareStrict : callbacks.prepare;
        if (!prepare(trail, queue.GetNodes(), index, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
            return -1;
        queue.SetSize(index + 1);
        return index;
    };
    // Before a camera render built anything no trail has a node.
    Renderer::FillParameters parameters;
    parameters.allocator = &queue.GetAllocator();
    queue.ReserveNodes(1);
    EXPECT_EQ(trails[0]->FillRenderNode(queue.GetNodes(), parameters), -1);
    EXPECT_EQ(fill(*trails[0], false), -1);

    // The camera render hands the visible trails to the type's callback with its view.
    CameraViewData view;
    view.worldToCamera.SetIdentity();
    device.ClearCalls();
    // As the camera render does: the renderers' renderer-side bases.
    BaseRenderer* bases[4] = {trails[0], trails[1], trails[2], trails[3]};
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTrail].Invoke(bases, 4, &view);
    EXPECT_EQ(device.CountCalls("DynamicVBO::AcquireChunk"), 1);
    ASSERT_EQ(trails[2]->GetGeometry().vertexOffset, 432); // 8 × 52 rounded up to a multiple of 24
    ASSERT_EQ(trails[3]->GetGeometry().vertexOffset, 432 + 6 * 24);

    EXPECT_EQ(trails[1]->FillRenderNode(queue.GetNodes(), parameters), -1);
    EXPECT_EQ(fill(*trails[1], true), -1);
    const int nodeOf[4] = {fill(*trails[0], false), -1, fill(*trails[2], false), fill(*trails[3], false)};
    for (int t : {0, 2, 3})
    {
        ASSERT_GE(nodeOf[t], 0) << t;
        const RenderNode& node = queue.GetNode(nodeOf[t]);
        const LineRenderNodeGeometry* copy = static_cast<const LineRenderNodeGeometry*>(node.customData);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, &trails[t]->GetGeometry()) << "the node holds a copy of its own";
        EXPECT_EQ(copy->vertexOffset, trails[t]->GetGeometry().vertexOffset) << t;
        EXPECT_EQ(copy->vertexCount, trails[t]->GetGeometry().vertexCount) << t;
        EXPECT_EQ(copy->chunk.sequenceIndex, trails[0]->GetGeometry().chunk.sequenceIndex) << t;
        EXPECT_EQ(node.typeFlags[0], t == 0 ? 0xDu : 0xCu) << t;
        EXPECT_EQ(node.subMeshCount, 1) << t;
        EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawLineRenderNode));
        EXPECT_EQ(node.batchDrawCallback, reinterpret_cast<void*>(&DrawLineRenderNodes));
    }

    // The vertices are in world space: whatever world matrix was set, the draw uses the identity.
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(3, 4, 5));
    device.SetWorldMatrixAndType(moved, 0);
    device.ClearCalls();
    DrawLineRenderNode(queue.GetNodes(), nodeOf[0], 0, 0);
    ASSERT_EQ(device.GetDynamicDraws().size(), 1u);
    EXPECT_TRUE(CompareApproximately(device.GetWorldMatrix(), Matrix4x4f::identity, 0.0f));
    const RecordingGfxDevice::DynamicDraw& lit = device.GetDynamicDraws()[0];
    ASSERT_EQ(lit.ranges.size(), 1u);
    EXPECT_EQ(lit.rangeStride, 52u);
    EXPECT_EQ(lit.topology, int(kDynamicVBOTriangleStrip));
    EXPECT_EQ(lit.ranges[0].firstVertex, 0u);
    EXPECT_EQ(lit.ranges[0].vertexCount, 8u);

    // A batch of the two plain trails: one submit, a range each, at its own first vertex.
    BatchItem items[2];
    items[0].nodeIndex = uint32_t(nodeOf[2]);
    items[1].nodeIndex = uint32_t(nodeOf[3]);
    BatchDescription batch;
    batch.items = items;
    batch.count = 2;
    device.ClearCalls();
    DrawLineRenderNodes(queue, batch, 0);
    EXPECT_EQ(device.CountCalls("DynamicVBO::SubmitChunk"), 1);
    ASSERT_EQ(device.GetDynamicDraws().size(), 2u);
    const RecordingGfxDevice::DynamicDraw& plain = device.GetDynamicDraws()[1];
    ASSERT_EQ(plain.ranges.size(), 2u);
    EXPECT_EQ(plain.rangeStride, 24u);
    EXPECT_EQ(plain.ranges[0].firstVertex, 432u / 24);
    EXPECT_EQ(plain.ranges[1].firstVertex, 432u / 24 + 6);
    EXPECT_EQ(plain.ranges[0].vertexCount, 6u);
    EXPECT_EQ(plain.ranges[1].vertexCount, 6u);

    queue.Clear(false);
}

TEST(TrailRenderer, TheTransformJobRecordsTheMovesAndKeepsTheBoundsAndThePreviousMatrix)
{
    TrailObjects scene(1);
    TrailRenderer& trail = *scene.trails[0];
    trail.SetTime(10.0f);
    trail.GetWritableParameters().widthMultiplier = 0.5f;
    Transform& transform = *scene.objects[0]->GetTransformPtr();
    RendererTypeRegistry& registry = GetRendererTypeRegistry();
    ASSERT_TRUE(registry.IsRegistered(kRendererTrail));
    ASSERT_GE(TrailRenderer::GetAddPointSystem(), 0);
    ASSERT_TRUE(trail.IsInScene());
    auto frame = [&](double time) {
        scene.clock->SetFrameTime(time);
        registry.AdvanceFrame();
        RenderManager::UpdateAllRenderers();
    };

    // Joining the scene computes the transform data, but a transform that never moved records
    // nothing.
    transform.SetLocalPosition(Vector3f(1, 0, 0));
    frame(1.0);
    EXPECT_EQ(trail.GetTransformUpdateStamp(), registry.GetCurrentFrame());
    EXPECT_EQ(trail.GetPointCount(), 1) << "the move before the first update";
    frame(1.5);
    EXPECT_EQ(trail.GetPointCount(), 1);

    // The first move records the new position, stamped with the frame's time.
    transform.SetLocalPosition(Vector3f(3, 0, 0));
    frame(2.0);
    ASSERT_EQ(trail.GetPointCount(), 2);
    EXPECT_EQ(trail.GetPoint(1).position.x, 3.0f);
    EXPECT_EQ(trail.GetPoint(1).time, 2.0f);
    // Bounds: the points and the position, widened by half the width multiplier.
    const AABB& bounds = trail.GetCachedWorldAABB();
    EXPECT_FLOAT_EQ(bounds.GetMin().x, 1.0f - 0.25f);
    EXPECT_FLOAT_EQ(bounds.GetMax().x, 3.0f + 0.25f);
    EXPECT_FLOAT_EQ(bounds.GetMin().y, -0.25f);
    EXPECT_EQ(trail.GetCachedWorldMatrix().GetPosition().x, 3.0f);
    EXPECT_EQ(trail.GetPreviousWorldMatrix().GetPosition().x, 1.0f);
    // The local box is the world box seen from the transform.
    EXPECT_FLOAT_EQ(trail.GetCachedLocalAABB().m_Center.x, 2.0f - 3.0f);
    EXPECT_FLOAT_EQ(trail.GetCachedLocalAABB().m_Extent.x, 1.25f);

    // Standing still: the previous matrix catches up, no point is added.
    frame(2.5);
    EXPECT_EQ(trail.GetPointCount(), 2);
    EXPECT_EQ(trail.GetPreviousWorldMatrix().GetPosition().x, 3.0f);

    // Out of the scene no move records a point; back in, moves record again.
    trail.SetEnabled(false);
    ASSERT_FALSE(trail.IsInScene());
    transform.SetLocalPosition(Vector3f(5, 0, 0));
    frame(3.0);
    EXPECT_EQ(trail.GetPointCount(), 2);
    trail.SetEnabled(true);
    transform.SetLocalPosition(Vector3f(6, 0, 0));
    frame(3.5);
    ASSERT_EQ(trail.GetPointCount(), 3);
    EXPECT_EQ(trail.GetPoint(2).position.x, 6.0f);
}
