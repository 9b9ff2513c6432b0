// Shadow culling: the per-cull shadow record and its cull sphere, the planes around a light's
// casters, the caster tests by casting mode, lightmapping and layer distance, and the per-light
// caster lists the culling jobs build, compacted over several blocks.
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/Memory/MemoryManager.h"

#include <gtest/gtest.h>
#include <cmath>
#include <new>
#include <vector>

namespace
{
// A camera at position looking along world -z (no rotation).
CameraCullingParameters MakeCamera(const Vector3f& position, float fieldOfView, bool orthographic, float nearClip = 1.0f, float farClip = 10.0f)
{
    CameraCullingParameters camera;
    camera.cameraToWorld = Matrix4x4f::identity;
    camera.cameraToWorld.SetPosition(position);
    camera.worldToCamera = Matrix4x4f::identity;
    camera.worldToCamera.SetPosition(-position);
    Matrix4x4f projection;
    if (orthographic)
        projection.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, nearClip, farClip);
    else
        projection.SetPerspective(fieldOfView, 1.0f, nearClip, farClip);
    camera.worldToClip = projection;
    camera.worldToClip *= camera.worldToCamera;
    camera.cullingMatrix = camera.worldToClip;
    ExtractProjectionPlanes(camera.worldToClip, camera.cameraPlanes);
    camera.position = position;
    camera.orthographic = orthographic;
    camera.fieldOfView = fieldOfView;
    camera.aspect = 1.0f;
    camera.nearClip = camera.projectionNear = nearClip;
    camera.farClip = camera.projectionFar = farClip;
    camera.pixelHeight = 480;
    return camera;
}

ShadowCullData MakeShadowCullData(const CameraCullingParameters& camera, int32_t projection, float shadowDistance)
{
    ShadowCullData shadow;
    SetupShadowCullData(camera, ReplacementShaderInfo{}, nullptr, projection, shadow, shadowDistance);
    return shadow;
}

TEST(ShadowCullData, TheCullSphereOfAStableFitNarrowsWithTheFieldOfViewAndACloseFitHasNone)
{
    const Vector3f position(1.0f, 2.0f, 3.0f);
    struct Case
    {
        const char* what;
        float fieldOfView;
        bool orthographic;
        int32_t projection;
        float fade;  // -1: close fit
    };
    const Case cases[] = {
        {"stable, field of view 60", 60.0f, false, 1, 0.4f * (1.0f - 60.0f / 180.0f)},
        {"stable, field of view 200 (custom projection)", 200.0f, false, 1, 0.0f},
        {"stable, orthographic", 60.0f, true, 1, 0.4f},
        {"close", 60.0f, false, 0, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float distance = 8.0f;
        const ShadowCullData shadow = MakeShadowCullData(MakeCamera(position, c.fieldOfView, c.orthographic), c.projection, distance);
        if (c.fade < 0.0f)
        {
            EXPECT_EQ(shadow.useCullSphere, 0);
            EXPECT_EQ(shadow.cullSphereRadius, 1e15f);
            EXPECT_EQ(shadow.cullSphereRadiusSquared, 1e15f * 1e15f);
            EXPECT_EQ(SqrMagnitude(shadow.cullSphereCenter), 0.0f);
            continue;
        }
        EXPECT_EQ(shadow.useCullSphere, 1);
        EXPECT_NEAR(shadow.cullSphereRadius, (1.0f - c.fade) * distance, 1e-5f);
        EXPECT_NEAR(shadow.cullSphereRadiusSquared, shadow.cullSphereRadius * shadow.cullSphereRadius, 1e-4f);
        EXPECT_NEAR(shadow.cullSphereCenter.z, position.z - c.fade * distance, 1e-5f) << "the centre lies ahead of the camera";
        EXPECT_NEAR(shadow.cullSphereCenter.x, position.x, 1e-6f);
    }
    const ShadowCullData sixty = MakeShadowCullData(MakeCamera(position, 60.0f, false), 1, 40.0f);
    EXPECT_NEAR(sixty.cullSphereRadius / 40.0f, 0.7333f, 1e-4f);
}

TEST(ShadowCullData, TheFarPlanesLieAtTheFarAndShadowDistancesAndTheRangeFractionFollows)
{
    const Vector3f position(0.0f, 0.0f, 5.0f);
    const CameraCullingParameters camera = MakeCamera(position, 60.0f, false, 1.0f, 10.0f);
    const ShadowCullData shadow = MakeShadowCullData(camera, 1, 4.0f);
    EXPECT_FLOAT_EQ(shadow.baseFarDistance, -5.0f);
    EXPECT_NEAR(shadow.cameraCullPlanes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -5.0f)), 0.0f, 1e-4f) << "ten units ahead";
    EXPECT_NEAR(shadow.shadowCullPlanes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0.0f, 0.0f, 1.0f)), 0.0f, 1e-4f) << "four units ahead";
    EXPECT_FLOAT_EQ(shadow.shadowRangeFraction, 0.4f);
    EXPECT_NEAR(shadow.viewDirection.z, -1.0f, 1e-6f);
    EXPECT_NEAR(shadow.cullWorldToClip[0], camera.worldToClip[0], 1e-6f) << "a regular frustum keeps the camera's matrix";

    // A frustum moved sideways in clip space does not widen from the camera: its shadows use a
    // regular one. (A lens shift still does and keeps the camera's matrix.)
    CameraCullingParameters shifted = camera;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    projection.Get(0, 3) = 0.8f;
    shifted.worldToClip = projection;
    shifted.worldToClip *= shifted.worldToCamera;
    const ShadowCullData regular = MakeShadowCullData(shifted, 1, 4.0f);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    expected *= shifted.worldToCamera;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(regular.cullWorldToClip[i], expected[i], 1e-5f) << i;

    CameraCullingParameters lensShift = camera;
    projection.Get(0, 3) = 0.0f;
    projection.Get(0, 2) = 0.8f;
    lensShift.worldToClip = projection;
    lensShift.worldToClip *= lensShift.worldToCamera;
    const ShadowCullData kept = MakeShadowCullData(lensShift, 1, 4.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kept.cullWorldToClip[i], lensShift.worldToClip[i]) << i;
}

// A perspective camera at the origin looking along -z with a point light placed by its signed
// distances from two of the volume's planes.
struct PointLightCase
{
    const char* what;
    float leftDistance;
    float bottomDistance;
    int32_t expectedCount;
};

TEST(ShadowCasterPlanes, PointLightsUseThePlanesTheyAreNotFarBehindAndTheEdgesBetweenValidPlanes)
{
    const CameraCullingParameters camera = MakeCamera(Vector3f(0.0f, 0.0f, 0.0f), 60.0f, false);
    const ShadowCullData shadow = MakeShadowCullData(camera, 1, 10.0f);
    const Plane& left = shadow.shadowCullPlanes[kPlaneFrustumLeft];
    const Plane& bottom = shadow.shadowCullPlanes[kPlaneFrustumBottom];
    const PointLightCase cases[] = {
        // All six facing the light, no silhouette.
        {"in front of every plane", 1.0f, 1.0f, 6},
        // Five volume planes; edges bottom-right, near-bottom and far-bottom (left's is invalid).
        {"0.005 behind the left plane, below the bottom one", -0.005f, -1.0f, 8},
        // The same with the left-bottom edge as well.
        {"0.05 in front of the left plane, below the bottom one", 0.05f, -1.0f, 9},
        // Right, top, near, far; edges bottom-right, top-left and near and far with left and bottom.
        {"0.02 behind the left plane, below the bottom one", -0.02f, -1.0f, 10},
    };
    const uint8_t noMask[6] = {};
    for (const PointLightCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The left plane holds no y, the bottom one no x: solve each at depth 5.
        const float z = -5.0f;
        const float y = (c.bottomDistance - bottom.normal.z * z - bottom.distance) / bottom.normal.y;
        const float x = (c.leftDistance - left.normal.z * z - left.distance) / left.normal.x;
        const Vector3f light(x, y, z);
        ASSERT_NEAR(left.GetDistanceToPoint(light), c.leftDistance, 1e-5f);
        ShadowCasterPlanes planes;
        CalculateShadowCasterCullingPlanes(false, shadow.shadowCullPlanes, shadow.clipToWorld, shadow.position, 2, light, planes, noMask, 1.0f,
            shadow.shadowRangeFraction);
        EXPECT_EQ(planes.count, c.expectedCount);
        for (int32_t i = 0; i < planes.count; ++i)
            EXPECT_NEAR(Magnitude(planes.planes[i].normal), 1.0f, 1e-4f) << i;
        if (c.leftDistance < 0.0f && c.leftDistance > -0.01f)
        {
            // The plane moved back to pass through the light.
            EXPECT_NEAR(planes.planes[0].normal.x, left.normal.x, 1e-6f);
            EXPECT_NEAR(planes.planes[0].GetDistanceToPoint(light), 0.0f, 1e-5f);
        }
        // Every plane keeps the light's own point (casters sit between it and the volume).
        for (int32_t i = 0; i < planes.count; ++i)
            EXPECT_GE(planes.planes[i].GetDistanceToPoint(light), -1e-3f) << i;
    }
}

// Directional lights against the clip cube itself (orthographic, identity clip-to-world), with
// volume planes facing in or away as the case says.
TEST(ShadowCasterPlanes, DirectionalLightsAddNoParallelPlaneNoDegenerateEdgeAndNeverAnEleventhPlane)
{
    const Plane cube[6] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1), Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1)};
    const uint8_t noMask[6] = {};
    struct Case
    {
        const char* what;
        Vector3f direction;
        int32_t expectedCount;
    };
    const Case cases[] = {
        // Only the near plane faces it (the sides are parallel); its four edges.
        {"along the view, parallel to every side", Vector3f(0.0f, 0.0f, -1.0f), 5},
        // Left and near face it; left-bottom, top-left, near with bottom, right and top, far-left.
        {"slanted 0.01 across the left plane", Normalize(Vector3f(-0.01f, 0.0f, -1.0f)), 8},
        // The two side edges along z lie nearly along the light and give no plane.
        {"slanted 0.0005 across the left plane", Normalize(Vector3f(-0.0005f, 0.0f, -1.0f)), 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShadowCasterPlanes planes;
        CalculateShadowCasterCullingPlanes(true, cube, Matrix4x4f::identity, Vector3f(0, 0, 0), 1, c.direction, planes, noMask, 1.0f, 1.0f);
        EXPECT_EQ(planes.count, c.expectedCount);
        ASSERT_GE(planes.count, 1);
        EXPECT_FLOAT_EQ(planes.planes[planes.count == 5 ? 0 : 1].normal.z, 1.0f) << "the near plane faces the light";
    }

    // Planes facing and averted in turn around the sides give eleven candidates; ten are written.
    const Vector3f d = Normalize(Vector3f(0.3f, 0.2f, -0.9f));
    const bool facing[6] = {true, true, false, false, true, false};
    Plane alternating[6];
    for (int i = 0; i < 6; ++i)
        alternating[i] = Plane(facing[i] ? -d : d, 0.0f);
    ShadowCasterPlanes planes;
    CalculateShadowCasterCullingPlanes(true, alternating, Matrix4x4f::identity, Vector3f(0, 0, 0), 1, d, planes, noMask, 1.0f, 1.0f);
    EXPECT_EQ(planes.count, ShadowCasterPlanes::kMaxPlanes);

    // A masked plane is not written and gives no edges of its own.
    const uint8_t maskNear[6] = {0, 0, 0, 0, 1, 0};
    CalculateShadowCasterCullingPlanes(true, cube, Matrix4x4f::identity, Vector3f(0, 0, 0), 1, Vector3f(0, 0, -1), planes, maskNear, 1.0f, 1.0f);
    EXPECT_EQ(planes.count, 0) << "the near plane is masked, and so are its edges";
}

TEST(ShadowCasterCandidates, CastingModeLightmappingMaskAndLayerDistanceDecide)
{
    const ShadowCullData shadow = MakeShadowCullData(MakeCamera(Vector3f(0, 0, 0), 60.0f, false, 1.0f, 100.0f), 1, 100.0f);
    CullingTestRenderer plain;
    CullingTestRenderer lightmapped;
    lightmapped.SetLightmapIndex(3);
    float distances[32] = {};
    distances[1] = 20.0f;
    struct Case
    {
        const char* what;
        uint32_t castMode;
        BaseRenderer* renderer;
        bool excludeLightmapped;
        int32_t layer;
        float z;
        bool spherical;
        bool expected;
    };
    const Case cases[] = {
        {"casting mode 0", 0, &plain, false, 0, -5.0f, false, false},
        {"casting mode 1", 1, &plain, false, 0, -5.0f, false, true},
        {"shadows only", 3, &plain, false, 0, -5.0f, false, true},
        {"lightmapped, excluded", 1, &lightmapped, true, 0, -5.0f, false, false},
        {"lightmapped, kept", 1, &lightmapped, false, 0, -5.0f, false, true},
        {"layer outside the mask", 1, &plain, false, 2, -5.0f, false, false},
        {"layer distance 0 never culls", 1, &plain, false, 0, -95.0f, false, true},
        {"planar, within 20", 1, &plain, false, 1, -20.4f, false, true},
        {"planar, beyond 20", 1, &plain, false, 1, -21.0f, false, false},
        {"spherical, within 20", 1, &plain, false, 1, -19.9f, true, true},
        {"spherical, beyond 20 though touching", 1, &plain, false, 1, -20.4f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShadowCullData data = shadow;
        data.layerCullSpherical = c.spherical ? 1 : 0;
        ShadowCasterCandidateContext context{&data, distances, 0x3u, c.excludeLightmapped};
        SceneNode node;
        node.renderer = c.renderer;
        node.layer = c.layer;
        node.SetCastShadows(c.castMode);
        EXPECT_EQ(IsShadowCasterCandidate(context, node, AABB(Vector3f(0, 0, c.z), Vector3f(0.5f, 0.5f, 0.5f))), c.expected);
    }
}

TEST(ShadowCasterCandidates, LightmappedCastersAreExcludedByBakeTypeAndCasterMode)
{
    struct Case
    {
        const char* what;
        int32_t type;
        uint8_t isBaked;
        int32_t bakeType;
        int32_t mixedMode;
        int32_t occlusionChannel;
        int32_t casterMode;
        bool shadowMask;
        bool expected;
    };
    const Case cases[] = {
        {"realtime, its stored bake type ignored", 2, 0, 2, 1, -1, 1, true, false},
        {"area", 3, 0, 4, 2, -1, 2, false, true},
        {"baked as 2", 2, 1, 2, 2, -1, 2, false, true},
        {"baked as 1, mixed mode 1", 2, 1, 1, 1, -1, 2, false, true},
        {"baked as 1, mixed mode 2, no occlusion channel", 2, 1, 1, 2, -1, 1, true, false},
        {"occlusion channel, caster mode 0, shadow mask", 2, 1, 1, 2, 0, 0, true, true},
        {"occlusion channel, caster mode 0, no shadow mask", 2, 1, 1, 2, 0, 0, false, false},
        {"occlusion channel, caster mode 1", 2, 1, 1, 2, 0, 1, false, true},
        {"occlusion channel, caster mode 2", 2, 1, 1, 2, 0, 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLightRecord light(c.type, Vector3f(0, 0, 0));
        light->m_BakingOutput.isBaked = c.isBaked;
        light->m_BakingOutput.lightmapBakeMode.lightmapBakeType = c.bakeType;
        light->m_BakingOutput.lightmapBakeMode.mixedLightingMode = c.mixedMode;
        light->m_BakingOutput.occlusionMaskChannel = c.occlusionChannel;
        light->m_LightShadowCasterMode = c.casterMode;
        EXPECT_EQ(ExcludesLightmappedCasters(*light, c.shadowMask), c.expected);
    }
}

TEST(ShadowCasterCandidates, TheExtrusionEndsWhereTheRayFromTheCentreLeavesThroughTheNearestPlane)
{
    const Plane floor[6] = {Plane(0, 1, 0, 0), Plane(0, 1, 0, 10), Plane(1, 0, 0, 100), Plane(-1, 0, 0, 100), Plane(0, 0, 1, 100), Plane(0, 0, -1, 100)};
    const AABB box(Vector3f(0, 3, 0), Vector3f(1, 1, 1));
    // Straight down onto the floor three units below: the ray meets it square on, so the radius
    // adds next to nothing.
    EXPECT_NEAR(CalculateShadowExtrusionLength(Vector3f(0, -1, 0), box, floor, 1.0f), 3.0f, 0.01f);
    // Along the planes' normals the ray leaves through none of them.
    const Plane upward[6] = {Plane(0, 1, 0, 0), Plane(0, 1, 0, 0), Plane(0, 1, 0, 0), Plane(0, 1, 0, 0), Plane(0, 1, 0, 0), Plane(0, 1, 0, 0)};
    EXPECT_EQ(CalculateShadowExtrusionLength(Vector3f(0, 1, 0), box, upward, 1.0f), 0.0f);
}

// A hand-built cull: the results' lists, a shadow record of the camera, and the given lights as
// the visible ones (each holding a reference).
struct CasterCullingFixture : ::testing::Test
{
    CullResults results;
    CullingTestList lists[2];

    void SetUpResults(const CameraCullingParameters& camera, float shadowDistance)
    {
        void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16);
        results.shadowCullData = new (memory) ShadowCullData();
        SetupShadowCullData(camera, ReplacementShaderInfo{}, &results.sceneCullParameters, 1, *results.shadowCullData, shadowDistance);
        results.sceneCullParameters.renderingPath = 1;
        for (int k = 0; k < 2; ++k)
            results.cullingContext.renderers[k] = lists[k].AsCullData();
    }
    void AddLight(SharedLightData& light)
    {
        ActiveLight& record = results.visibleLights.lights.emplace_back();
        record = ActiveLight();
        light.AddRef();
        record.lightData = &light;
        record.type = light.m_Type;
        record.visible = true;
        record.castsShadows = true;
        const Vector3f p = light.localToWorld.GetPosition();
        record.boundingSphere = Vector4f(p.x, p.y, p.z, light.m_Range);
    }
    void Cull()
    {
        AppendShadowCasterCullingRecords(results);
        ScheduleShadowCasterCulling(0, int32_t(results.shadowCasterCullings.size()), results.sceneCullParameters, results, JobFence());
        results.SyncFences();
    }
};

TEST_F(CasterCullingFixture, RecordsComeDirectionalFirstAndAPointLightKeepsTheCastersWithinItsRangeOverManyBlocks)
{
    JobWorkersScope workers(3);
    CullingTestRenderer renderer;
    // Kind 0: enough nodes for several blocks; every third casts shadows, all within range.
    const int32_t count = 9000;
    for (int32_t i = 0; i < count; ++i)
        lists[0].Add(&renderer, AABB(Vector3f(float(i % 7) * 0.1f, 0.0f, -3.0f), Vector3f(0.1f, 0.1f, 0.1f)), 0,
                     i % 3 == 0 ? (1u << SceneNode::kCastShadowsShift) : 0u);
    // Kind 1: one caster in range, one beyond it, one off to the side out of every plane.
    const uint32_t casts = 1u << SceneNode::kCastShadowsShift;
    lists[1].Add(&renderer, AABB(Vector3f(0, 0, -6), Vector3f(0.5f, 0.5f, 0.5f)), 0, casts);
    lists[1].Add(&renderer, AABB(Vector3f(0, 0, -9), Vector3f(0.5f, 0.5f, 0.5f)), 0, casts);
    lists[1].Add(&renderer, AABB(Vector3f(200, 0, -5), Vector3f(0.5f, 0.5f, 0.5f)), 0, casts);
    SetUpResults(MakeCamera(Vector3f(0, 0, 0), 60.0f, false, 0.3f, 50.0f), 20.0f);

    TestLightRecord point(2, Vector3f(0, 0, -2), Vector3f(0, 0, 1), 5.0f);
    point->m_Shadows.m_Type = 1;
    TestLightRecord unshadowed(2, Vector3f(0, 0, -2));
    TestLightRecord sun(1, Vector3f(0, 10, 0), Normalize(Vector3f(0.2f, -1.0f, 0.1f)));
    sun->m_Shadows.m_Type = 1;
    AddLight(*point);
    AddLight(*unshadowed);
    AddLight(*sun);
    Cull();

    ASSERT_EQ(results.shadowCasterCullings.size(), 2u);
    EXPECT_EQ(results.shadowCasterCullings[0].lightIndex, 2) << "directional lights first";
    EXPECT_EQ(results.shadowCasterCullings[1].lightIndex, 0);
    EXPECT_EQ(results.visibleLights.lights[2].shadowIndex, 0);
    EXPECT_EQ(results.visibleLights.lights[0].shadowIndex, 1);
    EXPECT_EQ(results.visibleLights.lights[1].shadowIndex, -1);

    std::vector<int32_t> everyThird;
    for (int32_t i = 0; i < count; i += 3)
        everyThird.push_back(i);
    for (const LightShadowCasterCulling& record : results.shadowCasterCullings)
        EXPECT_EQ(Visible(record.casterLists[0]), everyThird) << "compacted behind the first block, in order";
    const LightShadowCasterCulling& local = results.shadowCasterCullings[1];
    EXPECT_EQ(Visible(local.casterLists[1]), std::vector<int32_t>({0}));
    EXPECT_EQ(local.casterLists[2].size, 0) << "a kind without nodes";
    EXPECT_NEAR(local.casterBounds.min.z, -6.5f, 1e-5f);
    EXPECT_NEAR(local.casterBounds.max.z, -2.9f, 1e-5f);
    EXPECT_NEAR(local.casterBounds.max.x, 0.7f, 1e-5f);
    // The sun reaches the caster beyond the point light's range too, but not the one off to the side.
    EXPECT_EQ(Visible(results.shadowCasterCullings[0].casterLists[1]), std::vector<int32_t>({0, 1}));
}

TEST_F(CasterCullingFixture, AllKindsEmptyGiveTheIncomingFence)
{
    SetUpResults(MakeCamera(Vector3f(0, 0, 0), 60.0f, false, 0.3f, 50.0f), 20.0f);
    TestLightRecord sun(1, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun->m_Shadows.m_Type = 1;
    AddLight(*sun);
    Cull();
    ASSERT_EQ(results.shadowCasterCullings.size(), 1u);
    EXPECT_TRUE(results.shadowCasterCullings[0].fence.IsEmpty());
    EXPECT_FALSE(results.shadowCasterCullings[0].casterBounds.IsValid());
}

// No map without receivers, without a caster culling record or without casters: the light is
// lit without shadows. A light with a record tells the culled-shadow-casters callbacks its lists
// once its culling is done, casters or not.
TEST_F(CasterCullingFixture, AShadowMapNeedsReceiversARecordAndCasters)
{
    struct Heard
    {
        int calls = 0;
        const void* lists = nullptr;
        static void Hear(const void* self, const void* lists, const void*)
        {
            Heard& heard = *static_cast<Heard*>(const_cast<void*>(self));
            ++heard.calls;
            heard.lists = lists;
        }
    } heard;
    GetGlobalCallbacks().culledShadowCasters.Register(&Heard::Hear, &heard);
    SetUpResults(MakeCamera(Vector3f(0, 0, 0), 60.0f, false, 0.3f, 50.0f), 20.0f);
    TestLightRecord sun(1, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun->m_Shadows.m_Type = 1;
    TestLightRecord unshadowed(1, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    AddLight(*sun);
    AddLight(*unshadowed);
    Cull();
    const MinMaxAABB receivers(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    const MinMaxAABB nothing;
    EXPECT_EQ(SetupShadowMapJobHeader(results, results.visibleLights.lights[0], &nothing), nullptr) << "no receivers";
    EXPECT_EQ(SetupShadowMapJobHeader(results, results.visibleLights.lights[0], nullptr), nullptr);
    EXPECT_EQ(SetupShadowMapJobHeader(results, results.visibleLights.lights[1], &receivers), nullptr) << "no record";
    EXPECT_EQ(heard.calls, 0);
    EXPECT_EQ(SetupShadowMapJobHeader(results, results.visibleLights.lights[0], &receivers), nullptr) << "no casters";
    GetGlobalCallbacks().culledShadowCasters.Unregister(&Heard::Hear, &heard);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.lists, results.shadowCasterCullings[0].casterLists);
}

TEST_F(CasterCullingFixture, TheCullingCallbackMayDropDirectionalCasters)
{
    CullingTestRenderer renderer;
    const uint32_t casts = 1u << SceneNode::kCastShadowsShift;
    for (int i = 0; i < 6; ++i)
        lists[0].Add(&renderer, AABB(Vector3f(0, 0, -5.0f - float(i)), Vector3f(0.5f, 0.5f, 0.5f)), 0, casts);
    SetUpResults(MakeCamera(Vector3f(0, 0, 0), 60.0f, false, 0.3f, 50.0f), 20.0f);
    results.cullingContext.cullingCallback = [](const RendererCullData&, const SceneNode*, IndexList& list, void*) {
        int32_t kept = 0;
        for (int32_t i = 0; i < list.size; ++i)
            if (list.indices[i] % 2 == 0)
                list.indices[kept++] = list.indices[i];
        list.size = kept;
    };
    TestLightRecord sun(1, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun->m_Shadows.m_Type = 1;
    AddLight(*sun);
    Cull();
    ASSERT_EQ(results.shadowCasterCullings.size(), 1u);
    EXPECT_EQ(Visible(results.shadowCasterCullings[0].casterLists[0]), std::vector<int32_t>({0, 2, 4}));
}
}
