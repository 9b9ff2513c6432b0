// A camera's active lights: the main-light choice, the collection filters, the directional
// records, the culling of spot and point lights with fading at up to two radii and empty screen
// rects, the record order and counts, the light-culling callbacks' extra records, and the same
// results whatever the number of job workers.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/Camera/Tests/OrthographicCullingCamera.h"
#include "Runtime/Geometry/GeometryUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The orthographic camera with its eye moved along x (the culling planes stay): the eye sees
// x from -10 + dx to 10 + dx.
LightCullingParameters CameraWithEyeMovedBy(float dx)
{
    // The shift is multiplied in on the right, so a world point is moved by -dx before the old
    // view-projection sees it. With dx = -6 a light at x 5 is projected as if at 11, past the edge
    // at 10, while the untouched culling planes still keep it. Tests use this to get lights that
    // pass the planes but have no screen rect.
    LightCullingParameters camera = OrthographicCullingCamera();
    Matrix4x4f shifted;
    shifted.SetTranslate(Vector3f(-dx, 0.0f, 0.0f));
    Matrix4x4f eye;
    MultiplyMatrices4x4(camera.viewProjection[0], shifted, eye);
    camera.viewProjection[0] = eye;
    return camera;
}

// The whole culling of the lights, waited for; the job data gives its references back.
void CullLights(const LightCullingParameters& parameters, const std::vector<SharedLightData*>& lights, ActiveLights& out,
                bool* scheduled = nullptr)
{
    // The jobs work on this local data, so the function must not return or release it before the
    // fence has been waited for.
    LightCullingJobData data;
    data.parameters = &parameters;
    dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
    // AddCollectedLight sorts by type: directional lights go to the separate list, spot and point
    // lights into the job data. Both lists keep the order of the input, which the record order
    // checked by the tests depends on.
    for (SharedLightData* light : lights)
        AddCollectedLight(*light, directional, data);
    JobFence fence;
    ScheduleActiveLightsBuild(fence, data, directional, out, nullptr);
    // The fence is looked at before the wait, so the answer tells whether the build scheduled a
    // job at all and not what the wait leaves behind.
    if (scheduled != nullptr)
        *scheduled = !fence.IsEmpty();
    SyncFence(fence);
    // The references held by the job data go back here, after the wait. From then on just the
    // records in the output hold references, which is why tests can expect a count of exactly 2
    // for a light with one record.
    ReleaseLightCullingJobData(data);
}

// Returns the first record of the light, or null when the light was dropped. The pointer leads
// into the list's own storage, so it must not be used after the list changes or goes away.
const ActiveLight* FindRecord(const ActiveLights& lights, const SharedLightData* light)
{
    for (const ActiveLight& record : lights.lights)
        if (record.lightData == light)
            return &record;
    return nullptr;
}
}

// Three ways to compute the same distance are compared: the plain loop over the planes, the body
// taking four planes at a time and its scalar twin. The plain loop is the reference, and the other
// two must match it to the last bit, so a culling decision cannot depend on which body ran.
TEST(LightCulling, TheSphereTestFourPlanesAtATimeGivesThePlainDistanceOutsideThePlanes)
{
    // Perspective planes (none axis-aligned) and the orthographic ones, at 0 to 10 planes: points
    // inside, outside one or several planes, on a plane, far away and not a number.
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    Matrix4x4f view;
    view.SetTRS(Vector3f(1.0f, 2.0f, -3.0f), Quaternionf(0.12f, -0.2f, 0.05f, 0.97f), Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(perspective, view, viewProjection);
    Plane frustum[kPlaneFrustumNum];
    // The six planes come from a rotated and moved view, so their normals have several nonzero
    // components and a mix-up between components would show in the distances.
    ExtractProjectionPlanes(viewProjection, frustum);
    const LightCullingParameters orthographic = OrthographicCullingCamera();
    const Vector3f points[] = {Vector3f(0, 0, 5),     Vector3f(13, 0, 5),       Vector3f(-12, 11, 5),  Vector3f(10, 0, 5),
                               Vector3f(0, 0, -4),    Vector3f(3.3f, -7.1f, 120), Vector3f(1e30f, 0, 0), Vector3f(-2.5f, 40, 60),
                               Vector3f(0.1f, 0.2f, 0.3f), Vector3f(NAN, 0, 5)};
    for (int source = 0; source < 2; ++source)
    {
        // The count runs through values that are not multiples of four, where the last quad has
        // unused lanes. Ten planes take three quads and leave two lanes over, and zero planes
        // leave nothing to be outside of. The unused lanes must not change the result.
        for (int count = 0; count <= LightCullingParameters::kMaxPlanes; ++count)
        {
            LightCullingParameters parameters;
            // There are fewer source planes than slots, so both sources wrap around. The
            // orthographic planes repeat from the seventh on; the frustum planes are taken in the
            // order 0, 5, 4, 3, 2, 1 and then again from 0, so the two sources also fill the lanes
            // in different orders.
            for (int i = 0; i < count; ++i)
                parameters.cullingPlanes[i] = source == 0 ? orthographic.cullingPlanes[i % 6] : frustum[(i * 5) % kPlaneFrustumNum];
            parameters.cullingPlaneCount = count;
            LightCullingPlaneQuads quads;
            FillLightCullingPlaneQuads(parameters, quads);
            for (const Vector3f& point : points)
            {
                const float plain = CalculateDistanceOutsidePlanes(parameters.cullingPlanes, count, point);
                const float four = CalculateDistanceOutsidePlaneQuads(quads, point);
                const float scalar = CalculateDistanceOutsidePlaneQuadsScalar(quads, point);
                // The bits are compared instead of the values because one of the points has a NaN
                // coordinate, and a NaN never equals itself. The comparison also tells 0 from -0.
                EXPECT_EQ(std::memcmp(&four, &plain, sizeof(float)), 0) << "planes " << source << ", " << count << " at (" << point.x << ", " << point.y
                                                                      << ", " << point.z << "): " << four << " against " << plain;
                EXPECT_EQ(std::memcmp(&scalar, &plain, sizeof(float)), 0) << "the scalar body, planes " << source << ", " << count;
            }
        }
    }
    // The loops above would also pass if all three functions returned zero. This point is 3 beyond
    // the plane at x = 10, so the plain distance must be about 3.
    EXPECT_GT(CalculateDistanceOutsidePlanes(orthographic.cullingPlanes, 6, Vector3f(13, 0, 5)), 2.9f) << "a point outside has a distance";
}

// Each case is checked twice: first the index that FindBrightestLight returns, then the records
// that SetupDirectionalActiveLights makes from the same list. A new rule for the choice has to
// hold in both places.
TEST(LightCulling, TheMainLightIsTheBrightestShadowedOneAndNeverARenderMode2Light)
{
    struct Candidate
    {
        float intensity;
        int32_t shadows;
        int32_t renderMode;
    };
    // The field main is an index into lights, or -1 when no light may be the main one.
    struct Case
    {
        const char* what;
        std::vector<Candidate> lights;
        int32_t main;
    };
    // The score behind the choice is the intensity, times 16 for a light with shadows. In the
    // shadow case 0.5 x 16 = 8 beats 4. The search has to start below zero or remember that
    // nothing was found yet, since a light with score 0 still wins when it is alone.
    const Case cases[] = {
        {"the brightest", {{0.5f, 0, 0}, {2.0f, 0, 0}, {1.0f, 0, 0}}, 1},
        {"equal brightness keeps the earlier", {{1.0f, 0, 0}, {1.0f, 0, 0}}, 0},
        {"shadows count sixteen times", {{4.0f, 0, 0}, {0.5f, 1, 0}}, 1},
        {"render mode 2 never qualifies", {{5.0f, 0, 2}, {0.1f, 0, 1}}, 1},
        {"a lone render-mode-2 light leaves no main light", {{5.0f, 0, 2}}, -1},
        {"a black light still qualifies", {{0.0f, 0, 0}}, 0},
        {"no lights", {}, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<TestLightRecord>> records;
        std::vector<SharedLightData*> lights;
        for (const Candidate& candidate : c.lights)
        {
            // The records are held by pointer, so the light addresses gathered in the second
            // vector stay valid while the first one grows.
            records.push_back(std::make_unique<TestLightRecord>(1, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 10.0f, candidate.intensity));
            (*records.back())->m_Shadows.m_Type = candidate.shadows;
            (*records.back())->m_RenderMode = candidate.renderMode;
            lights.push_back(records.back()->Get());
        }
        EXPECT_EQ(FindBrightestLight(lights.data(), int32_t(lights.size())), c.main) << c.what;

        ActiveLights active;
        SetupDirectionalActiveLights(lights.data(), int32_t(lights.size()), active);
        // A light that may not be the main one still gets a record: the lone render-mode-2 light
        // gives one directional record and no main light.
        ASSERT_EQ(active.numDirLights, lights.size()) << c.what;
        EXPECT_EQ(active.hasMainLight, c.main >= 0) << c.what;
        if (c.main >= 0)
        {
            EXPECT_EQ(active.lights[0].lightData, lights[size_t(c.main)]) << c.what << ": the main light comes first";
        }
        // Directional lights are not tested against the culling planes, so their records are
        // visible at full strength with a rect that covers the whole view.
        for (const ActiveLight& record : active.lights)
        {
            EXPECT_TRUE(record.visible && record.castsShadows && !record.fadingOnly) << c.what;
            EXPECT_EQ(record.fade, 1.0f) << c.what;
            EXPECT_EQ(record.screenRects[0], Vector4f(0, 0, 1, 1)) << c.what;
            // One reference belongs to the test's own light record and one to the active record.
            // The active list is declared after the lights and so is destroyed before them.
            EXPECT_EQ(record.lightData->GetRefCount(), 2) << c.what << ": the record holds a reference";
        }
    }
}

TEST(LightCulling, DirectionalRecordsKeepListOrderAfterTheMainLightAndRaiseTheirFlags)
{
    // The three lights split the duties: one wins through its shadows, one has the highest plain
    // intensity and one raises the mixed-mode flag. Each flag checked below can thus be traced to
    // a single light.
    TestLightRecord dim(1, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 10.0f, 0.2f);
    TestLightRecord bright(1, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 10.0f, 3.0f);
    TestLightRecord mixed(1, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 10.0f, 0.1f);
    mixed->m_BakingOutput.lightmapBakeMode = LightmapBakeMode{1, 2};
    dim->m_Shadows.m_Type = 2;
    // dim scores 0.2 x 16 = 3.2 > 3.
    SharedLightData* lights[3] = {bright.Get(), dim.Get(), mixed.Get()};
    ActiveLights active;
    SetupDirectionalActiveLights(lights, 3, active);
    ASSERT_EQ(active.lights.size(), 3u);
    // The main light is taken out of its place in the array and put first; bright and mixed follow
    // in the order they were passed.
    EXPECT_EQ(active.lights[0].lightData, dim.Get());
    EXPECT_EQ(active.lights[1].lightData, bright.Get());
    EXPECT_EQ(active.lights[2].lightData, mixed.Get());
    // Both flags describe the list as a whole. The first comes from dim, the one light with
    // shadows, and the second from mixed, which is last in the list and not the main light.
    EXPECT_TRUE(active.hasDirectionalShadowLights);
    EXPECT_TRUE(active.isDirectionalLightMixedMode2);
    EXPECT_FLOAT_EQ(active.lights[1].brightness, 3.0f);
}

// The first half asks the filter IsLightRealtimeVisible about one light at a time; the second half
// sends a light of an unknown type through AddCollectedLight, which has to report it and leave it
// out.
TEST(LightCulling, CollectionSkipsFaintBakedMaskedAndReachlessLightsAndNamesUnknownTypes)
{
    struct Case
    {
        const char* what;
        int32_t type;
        float intensity;
        float spotAngle;
        uint32_t cullingMask;
        bool baked;
        bool visible;
    };
    // Each failing case differs from the plain point light in one respect that matters for its
    // type, so a failure names the broken filter. The pair 0.0005 and 0.001 brackets the intensity
    // limit: 0.001 itself is still kept.
    const Case cases[] = {
        {"a plain point light", 2, 1.0f, 30.0f, 1u, false, true},
        {"intensity 0.0005", 2, 0.0005f, 30.0f, 1u, false, false},
        {"intensity 0.001", 2, 0.001f, 30.0f, 1u, false, true},
        {"baked", 2, 1.0f, 30.0f, 1u, true, false},
        {"outside the camera's mask", 2, 1.0f, 30.0f, 2u, false, false},
        {"a spot light of angle 0.0005", 0, 1.0f, 0.0005f, 1u, false, false},
        {"an area light", 3, 1.0f, 30.0f, 1u, false, false},
    };
    for (const Case& c : cases)
    {
        TestLightRecord light(c.type, Vector3f(0, 0, 5));
        light->m_SpotAngle = c.spotAngle;
        light->m_CullingMask = c.cullingMask;
        light->m_Intensity = c.intensity;
        if (c.baked)
        {
            // The baked case sets both the flag and the bake type, so it does not tell which of
            // the two the filter reads.
            light->m_BakingOutput.isBaked = 1;
            light->m_BakingOutput.lightmapBakeMode.lightmapBakeType = 2;
        }
        // The second argument is the camera's mask. A light passes when the masks share a bit: 1
        // and 1 do, while 2 and 1 have none in common.
        EXPECT_EQ(IsLightRealtimeVisible(*light, 1u), c.visible) << c.what;
    }

    // The light is built as an ordinary point light and gets its odd type afterwards, so only the
    // type field is unusual when it is collected.
    TestLightRecord strange(2, Vector3f(0, 0, 5));
    strange->m_Type = 7;
    strange->lightInstanceID = 1234;
    LightCullingJobData data;
    dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
    // The capture has to exist before the call below, since it is the message logged during that
    // call that is checked, along with the light's instance ID.
    LogCapture log;
    AddCollectedLight(*strange, directional, data);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported light type");
    EXPECT_EQ(log.Entries()[0].instanceID, 1234);
    // Skipping must happen before a reference is taken. As the job data holds nothing here, the
    // test has no references to release at its end.
    EXPECT_TRUE(data.lights.empty());
    EXPECT_EQ(strange->GetRefCount(), 1) << "nothing holds the skipped light";
}

TEST(LightCulling, NoLightsGiveAnEmptyListWithoutJobs)
{
    const LightCullingParameters camera = OrthographicCullingCamera();
    ActiveLights active;
    // Starts out true so that the false expected below can only have been written by CullLights.
    bool scheduled = true;
    CullLights(camera, {}, active, &scheduled);
    EXPECT_FALSE(scheduled);
    EXPECT_TRUE(active.lights.empty());
    EXPECT_FALSE(active.hasMainLight);
    // The counts are unsigned, so a sum of zero stands for four zeros.
    EXPECT_EQ(active.numSpotLights + active.numPointLights + active.numOffscreenSpotLights + active.numOffscreenPointLights, 0u);
}

// The lights are placed by their distance d outside the planes, measured against their radius r.
// Below r a light is visible, from there up to 2r it fades by 1 - (d - r) / r, and from 2r on it
// gets no record. The input order is mixed on purpose with respect to type and state, so the
// output order must come from the build.
TEST(LightCulling, LightsJustOutsideTheViewFadeAndTheRecordsLieInTheirFiveRanges)
{
    const LightCullingParameters camera = OrthographicCullingCamera();
    // Radius 2 everywhere (spot radius is range x the inverse cosine of the half angle).
    TestLightRecord sun(1, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    TestLightRecord inside(2, Vector3f(2, 0, 20), Vector3f(0, 0, 1), 2.0f);
    // 1.5 radii outside the left plane (x = -10): fade 1 - (3 - 2) / 2.
    TestLightRecord halfFaded(2, Vector3f(-13, 0, 20), Vector3f(0, 0, 1), 2.0f);
    // Less than one radius outside: still visible.
    TestLightRecord touching(2, Vector3f(-11, 0, 20), Vector3f(0, 0, 1), 2.0f);
    // Two radii outside or more: dropped.
    TestLightRecord dropped(2, Vector3f(-14, 0, 20), Vector3f(0, 0, 1), 2.0f);
    TestLightRecord spot(0, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 2.0f);
    // The place given here is provisional. The spot's culling radius is larger than its range and
    // is read from the finished light record, so the final place can be set only after that.
    TestLightRecord fadingSpot(0, Vector3f(0, 13.5f, 10), Vector3f(0, 0, 1), 2.0f);
    const float spotRadius = 2.0f * spot->spotInverseCosine;
    // The spot ends up 1.25 radii above the top plane at y = 10, which gives a fade of 1 - 0.25 =
    // 0.75 whatever the spot angle is.
    fadingSpot.Place(Vector3f(0, 10.0f + 1.25f * spotRadius, 10), Vector3f(0, 0, 1));
    spot->m_BakingOutput.lightmapBakeMode = LightmapBakeMode{1, 2};

    ActiveLights active;
    // Seven lights go in and six records come out, because the dropped one leaves nothing behind,
    // not even an offscreen record.
    CullLights(camera, {fadingSpot.Get(), halfFaded.Get(), inside.Get(), sun.Get(), dropped.Get(), touching.Get(), spot.Get()}, active);
    ASSERT_EQ(active.lights.size(), 6u);
    EXPECT_EQ(active.numDirLights, 1u);
    EXPECT_EQ(active.numSpotLights, 1u);
    EXPECT_EQ(active.numPointLights, 2u);
    EXPECT_EQ(active.numOffscreenSpotLights, 1u);
    EXPECT_EQ(active.numOffscreenPointLights, 1u);
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_TRUE(active.isLocalLightMixedMode2);
    EXPECT_EQ(FindRecord(active, dropped.Get()), nullptr);

    // The five ranges follow each other: directional, visible spot, visible point, fading spot,
    // fading point. Inside a range the input order holds, which is why inside comes before
    // touching. The counts checked above are what lets a reader of the list find where a range
    // starts.
    const SharedLightData* order[6] = {sun.Get(), spot.Get(), inside.Get(), touching.Get(), fadingSpot.Get(), halfFaded.Get()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(active.lights[size_t(i)].lightData, order[i]) << "record " << i;

    const ActiveLight& faded = active.lights[5];
    EXPECT_FALSE(faded.visible);
    EXPECT_TRUE(faded.fadingOnly);
    EXPECT_FLOAT_EQ(faded.fade, 0.5f);
    // A light that only fades has no place on the screen, so its rect is all zeros.
    EXPECT_EQ(faded.screenRects[0], Vector4f(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(active.lights[4].fade, 0.75f);

    // The point light at x = 2 covers x 0..4 and y -2..2 of the -10..10 view.
    const ActiveLight& point = active.lights[2];
    EXPECT_TRUE(point.visible && !point.fadingOnly);
    EXPECT_EQ(point.fade, 1.0f);
    // The rect is x, y, width and height as fractions of the view. The view is 20 wide, so the
    // left edge is (0 + 10) / 20 = 0.5, the lower edge (-2 + 10) / 20 = 0.4 and both sizes 4 / 20
    // = 0.2.
    EXPECT_NEAR(point.screenRects[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(point.screenRects[0].y, 0.4f, 1e-5f);
    EXPECT_NEAR(point.screenRects[0].z, 0.2f, 1e-5f);
    EXPECT_NEAR(point.screenRects[0].w, 0.2f, 1e-5f);
    EXPECT_EQ(point.bounds.m_Extent, Vector3f(2, 2, 2));
    EXPECT_TRUE(point.castsShadows) << "nearer than the shadow distance";
    EXPECT_EQ(inside->GetRefCount(), 2) << "the record's reference; the job data's went back";
}

// A spot's box is built around its cone and not around a sphere at its position, so the box centre
// lies ahead of the light. The point light is there for the opposite answers on both plane flags
// and on shadows.
TEST(LightCulling, SpotRecordsTakeTheirBoundsAndPlaneCrossingsFromTheConeCorners)
{
    LightCullingParameters camera = OrthographicCullingCamera();
    // From z = 0.1 (before the near plane) facing +z: the cone reaches z = 4.1.
    TestLightRecord spot(0, Vector3f(0, 0, 0.1f), Vector3f(0, 0, 1), 4.0f);
    // The sphere spans z from 98 to 100, which reaches the far plane but is nowhere near the near
    // one.
    TestLightRecord far(2, Vector3f(0, 0, 99.0f), Vector3f(0, 0, 1), 1.0f);
    // The short distance separates the two lights: the spot starts at z 0.1, before 0.35, and the
    // point light starts at 98.
    camera.shadowDistance = 0.35f;
    ActiveLights active;
    CullLights(camera, {spot.Get(), far.Get()}, active);
    const ActiveLight* cone = FindRecord(active, spot.Get());
    ASSERT_NE(cone, nullptr);
    EXPECT_TRUE(cone->crossesNearPlane);
    EXPECT_FALSE(cone->crossesFarPlane);
    // The cotangent is that of the half angle, so range divided by it is the range times the
    // tangent, which is half the side of the cone's far end.
    const float halfSize = 4.0f / spot->spotCotangent;
    // Along z the box goes from the tip at 0.1 to the far end at 4.1, so its centre is 2.1 and its
    // half size 2.
    EXPECT_NEAR(cone->bounds.m_Center.z, 2.1f, 1e-5f);
    EXPECT_NEAR(cone->bounds.m_Extent.x, halfSize, 1e-5f);
    EXPECT_NEAR(cone->bounds.m_Extent.z, 2.0f, 1e-5f);
    EXPECT_TRUE(cone->castsShadows) << "its nearest depth is before the shadow distance";

    const ActiveLight* point = FindRecord(active, far.Get());
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->crossesFarPlane);
    EXPECT_FALSE(point->crossesNearPlane);
    EXPECT_FALSE(point->castsShadows) << "beyond the shadow distance";
}

TEST(LightCulling, AVisibleLightWhoseRectIsEmptyForEveryEyeBecomesAFullStrengthFadingRecord)
{
    // The culling volume still holds the light, but the eye looks elsewhere.
    const LightCullingParameters camera = CameraWithEyeMovedBy(-100.0f);
    TestLightRecord point(2, Vector3f(0, 0, 20), Vector3f(0, 0, 1), 2.0f);
    ActiveLights active;
    CullLights(camera, {point.Get()}, active);
    ASSERT_EQ(active.lights.size(), 1u);
    // The light is moved to the offscreen point range and no longer counted as a visible point
    // light. Its fade stays 1 because it is not outside any culling plane; only the rect is
    // missing.
    EXPECT_EQ(active.numPointLights, 0u);
    EXPECT_EQ(active.numOffscreenPointLights, 1u);
    EXPECT_TRUE(active.lights[0].fadingOnly);
    EXPECT_EQ(active.lights[0].fade, 1.0f);
}

namespace
{
// Appends one point-light record and claims more than it appended.
SharedLightData* s_ExtraLight = nullptr;
// The callback is asked once per light type and answers for point lights alone, so the spot range
// stays free of extra records. It reads the light from s_ExtraLight, which must be set before a
// culling runs with this callback registered.
void AddOneExtraPointLight(const void*, const void*, void* records, int type, int* added)
{
    if (type != 2)
        return;
    ActiveLight record;
    record.lightData = s_ExtraLight;
    record.type = 2;
    record.visible = true;
    // The record takes a reference of its own, as a record made by the culling does. It is given
    // back when the list that ends up holding the record lets go of it.
    s_ExtraLight->AddRef();
    // The untyped pointer is the array that collects the extra records of this type; the cast must
    // name exactly that array type.
    static_cast<dynamic_array<ActiveLight>*>(records)->push_back(record);
    *added += 5;
}
}

// The test spells out the steps of CullLights because it has to look at the index lists in the job
// data after the wait and before the release.
TEST(LightCulling, CallbackRecordsJoinTheirTypeAndOnlyTheAppendedOnesGetVisibleIndices)
{
    const LightCullingParameters camera = OrthographicCullingCamera();
    TestLightRecord extra(2, Vector3f(0, 0, 30), Vector3f(0, 0, 1), 1.0f);
    TestLightRecord point(2, Vector3f(1, 0, 20), Vector3f(0, 0, 1), 1.0f);
    // The light is set before the callback is registered and cleared after it is unregistered, so
    // the callback never runs with a null light.
    s_ExtraLight = extra.Get();
    GetLightCullingCallbacks().Register(AddOneExtraPointLight);
    {
        LightCullingJobData data;
        data.parameters = &camera;
        dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
        AddCollectedLight(*point, directional, data);
        ActiveLights active;
        JobFence fence;
        ScheduleActiveLightsBuild(fence, data, directional, active, nullptr);
        SyncFence(fence);
        // The claim of five must be ignored in favour of the real growth of the list. Otherwise
        // four indices would point at records that do not exist.
        EXPECT_EQ(data.extraVisibleIndices.size(), 1u) << "one record appended, five claimed";
        // The visible indices cover both kinds: one for the collected light and one for the
        // callback's record. Whoever walks them has to tell the two apart.
        EXPECT_EQ(data.visibleIndices.size(), 2u);
        ASSERT_EQ(active.lights.size(), 2u);
        EXPECT_EQ(active.numPointLights, 2u);
        // Within the point range the collected light comes first and the callback's record after
        // it.
        EXPECT_EQ(active.lights[0].lightData, point.Get());
        EXPECT_EQ(active.lights[1].lightData, extra.Get());
        ReleaseLightCullingJobData(data);
        // The reference taken in the callback has moved along with its record into the active
        // list. Releasing the job data must not give it back a second time.
        EXPECT_EQ(extra->GetRefCount(), 2) << "the active list's reference";
    }
    GetLightCullingCallbacks().Unregister(AddOneExtraPointLight);
    s_ExtraLight = nullptr;
    // The inner block has ended and destroyed the active list, so just the test's own reference is
    // left.
    EXPECT_EQ(extra->GetRefCount(), 1);
}

TEST(LightCulling, WorkersSplitTheLightsWithoutChangingTheRecords)
{
    const LightCullingParameters camera = OrthographicCullingCamera();
    std::vector<std::unique_ptr<TestLightRecord>> records;
    std::vector<SharedLightData*> lights;
    // The grid goes from x -16 to 14.4 and y -11 to 10, past the view on several sides, with
    // ranges from 1 to 2.5. Light 142, for example, is a point light at x -12.8 with range 2: it
    // is 2.8 outside, so it fades at 1 - 0.8 / 2 = 0.6.
    for (int i = 0; i < 300; ++i)
    {
        const float x = float(i % 20) * 1.6f - 16.0f;
        const float y = float(i / 20) * 1.5f - 11.0f;
        records.push_back(std::make_unique<TestLightRecord>(i % 3 == 0 ? 0 : 2, Vector3f(x, y, 10.0f + float(i % 7)), Vector3f(0, 0, 1), 1.0f + float(i % 4) * 0.5f));
        lights.push_back(records.back()->Get());
    }
    // One complete build with a given number of workers. The active list dies with the call, so
    // what is kept is the light pointers, the fades and the counts, without any references.
    auto run = [&](int workers, std::vector<std::pair<const SharedLightData*, float>>& out, uint64_t counts[4]) {
        JobWorkersScope scope(workers);
        ActiveLights active;
        CullLights(camera, lights, active);
        for (const ActiveLight& record : active.lights)
            out.emplace_back(record.lightData, record.fade);
        counts[0] = active.numSpotLights;
        counts[1] = active.numPointLights;
        counts[2] = active.numOffscreenSpotLights;
        counts[3] = active.numOffscreenPointLights;
    };
    std::vector<std::pair<const SharedLightData*, float>> single, parallel;
    uint64_t singleCounts[4], parallelCounts[4];
    run(0, single, singleCounts);
    run(3, parallel, parallelCounts);
    // The fades are compared exactly, not within a tolerance. Splitting the work may change which
    // thread handles a light, but neither the arithmetic nor the order of the records.
    EXPECT_EQ(single, parallel);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(singleCounts[i], parallelCounts[i]) << i;
    // These two checks keep the comparison meaningful: two empty or one-sided results would also
    // be equal.
    EXPECT_GT(singleCounts[2] + singleCounts[3], 0u) << "the grid reaches past the view";
    EXPECT_GT(singleCounts[0] + singleCounts[1], 100u);
    for (const auto& record : records)
        EXPECT_EQ((*record)->GetRefCount(), 1) << "every reference went back";
}

namespace
{
// What a record says, for comparing two builds of the same lights.
struct RecordSummary
{
    // Only an address for comparing, with no reference taken. The test must keep the light alive
    // for as long as summaries are compared, or another light could turn up at the same address.
    const SharedLightData* light;
    bool visible, fadingOnly, castsShadows, crossesNearPlane, crossesFarPlane;
    float fade;
    Vector4f rects[2];
    Vector3f boundsCenter, boundsExtent;

    explicit RecordSummary(const ActiveLight& r)
        : light(r.lightData), visible(r.visible), fadingOnly(r.fadingOnly), castsShadows(r.castsShadows), crossesNearPlane(r.crossesNearPlane),
          crossesFarPlane(r.crossesFarPlane), fade(r.fade), rects{r.screenRects[0], r.screenRects[1]}, boundsCenter(r.bounds.m_Center),
          boundsExtent(r.bounds.m_Extent)
    {
    }
    // The scalars are compared without a tolerance, so the smallest difference in a fade between
    // two builds makes the records unequal.
    bool operator==(const RecordSummary& o) const
    {
        return light == o.light && visible == o.visible && fadingOnly == o.fadingOnly && castsShadows == o.castsShadows &&
               crossesNearPlane == o.crossesNearPlane && crossesFarPlane == o.crossesFarPlane && fade == o.fade && rects[0] == o.rects[0] &&
               rects[1] == o.rects[1] && boundsCenter == o.boundsCenter && boundsExtent == o.boundsExtent;
    }
};

// The counts are kept in the order of the ranges in the list: directional, spot, point, offscreen
// spot, offscreen point. Tests use the index directly, so counts[3] + counts[4] is the number of
// fading and rect-less lights.
struct BuildSummary
{
    std::vector<RecordSummary> records;
    uint64_t counts[5];
    bool localMixedMode2;
};

// Copies what is needed out of the list, so that the list and its references can go while the
// summary is kept for later comparisons.
BuildSummary Summarize(const ActiveLights& active)
{
    BuildSummary summary{{}, {active.numDirLights, active.numSpotLights, active.numPointLights, active.numOffscreenSpotLights,
                              active.numOffscreenPointLights},
                         active.isLocalLightMixedMode2};
    for (const ActiveLight& record : active.lights)
        summary.records.emplace_back(record);
    return summary;
}

// The same steps as the scheduled build, but the records are built on this thread after the
// culling jobs are waited for.
void CullLightsBuildingHere(const LightCullingParameters& parameters, const std::vector<SharedLightData*>& lights, ActiveLights& out)
{
    LightCullingJobData data;
    data.parameters = &parameters;
    dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
    for (SharedLightData* light : lights)
        AddCollectedLight(*light, directional, data);
    // The directional records have to be in the list first, since the spot and point records are
    // put behind them.
    SetupDirectionalActiveLights(directional.data(), int32_t(directional.size()), out);
    FillLightCullingPlane(parameters, data.cameraPlane);
    // The callbacks run before the culling jobs are scheduled, so their records are already in the
    // job data when the culling and the build need them.
    InvokeLightCullingCallbacks(data, nullptr);
    JobFence fence;
    ScheduleLightCullingJobs(fence, JobFence(), data);
    SyncFence(fence);
    // The build reads the lists the jobs fill, so it comes after the wait; it also reads the job
    // data, so the release comes last.
    BuildLocalActiveLights(data, out);
    ReleaseLightCullingJobData(data);
}
}

TEST(LightCulling, RepeatedScheduledBuildsOnWorkersGiveTheRecordsOfOneThread)
{
    // Ranges of fading lights only (no rects: their jobs end before the places are planned, so
    // the planning thread writes their records) and a grid of lights in view (the jobs write
    // them); built again and again, whichever thread writes a range.
    const LightCullingParameters camera = OrthographicCullingCamera();
    std::vector<std::unique_ptr<TestLightRecord>> records;
    std::vector<SharedLightData*> fading, grid;
    // At x 11.5 with range 1 a point light is 1.5 radii outside the plane at 10, which gives a
    // fade of 0.5. The y values stay between -8 and 7, so no other side plane plays a part.
    for (int i = 0; i < 64; ++i)
    {
        records.push_back(std::make_unique<TestLightRecord>(i % 2 == 0 ? 0 : 2, Vector3f(11.5f, float(i % 16) - 8.0f, 5.0f + float(i % 5)), Vector3f(0, 0, 1), 1.0f));
        fading.push_back(records.back()->Get());
    }
    // The grid covers x from -10 to 9 and y from -10 to 8. All positions lie within the view or on
    // its edge, so these lights have rects and give the jobs records to write.
    for (int i = 0; i < 200; ++i)
    {
        records.push_back(std::make_unique<TestLightRecord>(i % 3 == 0 ? 0 : 2, Vector3f(float(i % 20) - 10.0f, float(i / 20) * 2.0f - 10.0f, 8.0f), Vector3f(0, 0, 1), 1.5f));
        grid.push_back(records.back()->Get());
    }
    auto build = [&](const std::vector<SharedLightData*>& lights) {
        ActiveLights active;
        CullLights(camera, lights, active);
        return Summarize(active);
    };
    for (const std::vector<SharedLightData*>* lights : {&fading, &grid})
    {
        // Declared outside the block so that the scope without workers has ended before the one
        // with three workers begins, while the result lives on as the reference.
        BuildSummary single;
        {
            JobWorkersScope scope(0);
            single = build(*lights);
        }
        ASSERT_FALSE(single.records.empty());
        JobWorkersScope scope(3);
        // One pass could hit the same order of threads as the reference by luck. Repeating the
        // build gives other orders a chance to occur, and the assertion stops at the first pass
        // that differs.
        for (int pass = 0; pass < 20; ++pass)
        {
            const BuildSummary parallel = build(*lights);
            ASSERT_TRUE(parallel.records == single.records) << "pass " << pass << " of " << lights->size() << " lights";
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ(parallel.counts[k], single.counts[k]) << "pass " << pass << ", count " << k;
        }
    }
    for (const auto& record : records)
        EXPECT_EQ((*record)->GetRefCount(), 1) << "every reference went back";
}

// The reference here comes from CullLightsBuildingHere, which writes the records on the calling
// thread, and not from a scheduled build with zero workers. The scheduled build has to match it
// with zero, one and three workers.
TEST(LightCulling, RecordsBuiltInSlicesOnTheWorkersMatchTheOnesBuiltOnOneThread)
{
    // The eye sees x -16..4 while the culling planes keep -10..10: lights between them are
    // visible but their rects are empty, so they move to the fading records.
    const LightCullingParameters camera = CameraWithEyeMovedBy(-6.0f);
    std::vector<std::unique_ptr<TestLightRecord>> owned;
    std::vector<SharedLightData*> lights;
    // Adds a light that lives until the end of the test and returns a borrowed pointer to it. The
    // order of the calls is the input order of the culling.
    auto add = [&](int32_t type, const Vector3f& position, float range) {
        owned.push_back(std::make_unique<TestLightRecord>(type, position, Vector3f(0, 0, 1), range));
        lights.push_back(owned.back()->Get());
        return owned.back()->Get();
    };
    // The directional light takes index 0, so the grid light made for i is found at lights[i + 1].
    add(1, Vector3f(0, 0, 0), 10.0f);
    for (int i = 0; i < 90; ++i)
    {
        // x from -13 to 13: inside, rect-less (x > 5) and fading beyond the planes, in both types.
        const float x = float(i % 27) - 13.0f;
        add(i % 4 == 1 ? 0 : 2, Vector3f(x, float(i % 5) * 2.0f - 4.0f, 5.0f + float(i % 11) * 8.0f), 1.0f);
    }
    // This is the grid light for i = 6, a point light at x -7. Both the planes and the shifted eye
    // include it, so the local mixed-mode flag comes from a visible light with a rect.
    lights[7]->m_BakingOutput.lightmapBakeMode = LightmapBakeMode{1, 2};
    TestLightRecord extra(2, Vector3f(0, 0, 30), Vector3f(0, 0, 1), 1.0f);
    s_ExtraLight = extra.Get();
    GetLightCullingCallbacks().Register(AddOneExtraPointLight);

    BuildSummary here;
    {
        ActiveLights active;
        // The callback is already registered, so the reference holds its record too, at the end of
        // the visible point range.
        CullLightsBuildingHere(camera, lights, active);
        here = Summarize(active);
    }
    // The checks on the reference make sure that the ranges in question are filled. A grid without
    // rect-less or fading lights would let the comparisons below pass without testing the move
    // between ranges.
    EXPECT_GT(here.counts[3] + here.counts[4], 10u) << "the grid has fading and rect-less lights";
    EXPECT_GT(here.counts[1], 0u);
    EXPECT_TRUE(here.localMixedMode2);
    EXPECT_GT(here.counts[2], 10u);
    for (int workers : {0, 1, 3})
    {
        JobWorkersScope scope(workers);
        ActiveLights active;
        CullLights(camera, lights, active);
        const BuildSummary sliced = Summarize(active);
        EXPECT_TRUE(sliced.records == here.records) << workers << " workers";
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(sliced.counts[k], here.counts[k]) << workers << " workers, count " << k;
        EXPECT_EQ(sliced.localMixedMode2, here.localMixedMode2) << workers << " workers";
        EXPECT_EQ(active.lights.size(), here.records.size());
    }
    GetLightCullingCallbacks().Unregister(AddOneExtraPointLight);
    s_ExtraLight = nullptr;
    for (const auto& light : owned)
        EXPECT_EQ((*light)->GetRefCount(), 1) << "every reference went back";
    // The lists of all four builds are gone by now, so each reference the callback took has been
    // given back.
    EXPECT_EQ(extra->GetRefCount(), 1);
}

namespace
{
// Appends one record of each light type it is asked for, all of one light, and claims them.
void AddOneExtraLightOfEachType(const void*, const void*, void* records, int type, int* added)
{
    ActiveLight record;
    record.lightData = s_ExtraLight;
    record.type = type;
    record.visible = true;
    // Both records name the same light, so the fade is what tells them apart: 0.25 must turn up
    // among the spots and 0.5 among the points.
    record.fade = type == 0 ? 0.25f : 0.5f;
    s_ExtraLight->AddRef();
    static_cast<dynamic_array<ActiveLight>*>(records)->push_back(record);
    *added += 1;
}

// A light and its fade, in record order. Comparing two of these finds a wrong place, a missing
// record and a wrong fade at once.
typedef std::vector<std::pair<const SharedLightData*, float>> LightOrder;

// The spot and point records' lights and fades as the plain rules put them, worked out from the
// culling's own lists: per type (spot, then point) the visible lights with a rect, then the
// callbacks' records of the type; then per type the fading lights, the visible ones without any
// rect moved behind them at full strength. counts: shown spot, shown point, fading spot, fading
// point (the callbacks' records among the shown).
LightOrder OrderFromCullingLists(const LightCullingParameters& parameters, const std::vector<SharedLightData*>& lights, uint64_t counts[4])
{
    // The function stops after the culling jobs and sorts their lists itself, without calling the
    // build under test. It leaves out directional records, so it can be compared with a whole
    // active list only if no directional light was passed in.
    LightCullingJobData data;
    data.parameters = &parameters;
    dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
    for (SharedLightData* light : lights)
        AddCollectedLight(*light, directional, data);
    InvokeLightCullingCallbacks(data, nullptr);
    JobFence fence;
    ScheduleLightCullingJobs(fence, JobFence(), data);
    SyncFence(fence);
    // Indices from this number on stand for the callbacks' records and not for collected lights.
    const size_t collected = data.lights.size();
    // Working copies, because the visible lights without a rect are appended to them below. The
    // two vectors run in parallel and must always grow together.
    std::vector<int32_t> fading(data.fadingIndices.begin(), data.fadingIndices.end());
    std::vector<float> fades(data.fadeValues.begin(), data.fadeValues.end());
    LightOrder order;
    for (int t = 0; t < 2; ++t)
    {
        const size_t first = order.size();
        for (int32_t index : data.visibleIndices)
        {
            // The comparison with the number of collected lights comes first, since an index of a
            // callback record would reach past the end of data.lights.
            if (size_t(index) >= collected || data.lights[size_t(index)]->m_Type != (t == 0 ? 0 : 2))
                continue;
            // A mask of zero means that no eye has a rect for the light. It then goes behind the
            // lights the culling itself found fading, at fade 1.
            if (data.eyeMasks[size_t(index)] == 0)
            {
                fading.push_back(index);
                fades.push_back(1.0f);
                continue;
            }
            order.emplace_back(data.lights[size_t(index)], 1.0f);
        }
        // The callbacks' records keep the fade they were given and count as shown whatever it is.
        for (const ActiveLight& extra : data.extraRecords[t])
            order.emplace_back(extra.lightData, extra.fade);
        counts[t] = order.size() - first;
    }
    // This needs a loop of its own, because the fading spots come after the shown points. It also
    // has to wait until the first loop has moved the rect-less lights of both types. If the
    // culling finds a fading spot A and a visible spot B has no rect, the order becomes A, B.
    for (int t = 0; t < 2; ++t)
    {
        const size_t first = order.size();
        for (size_t k = 0; k < fading.size(); ++k)
            if (data.lights[size_t(fading[k])]->m_Type == (t == 0 ? 0 : 2))
                order.emplace_back(data.lights[size_t(fading[k])], fades[k]);
        counts[2 + t] = order.size() - first;
    }
    // The release waits until the lists in the job data have been read. The pointers returned stay
    // valid because the caller owns the lights.
    ReleaseLightCullingJobData(data);
    return order;
}
}

TEST(LightCulling, EachCullingRangeWritesItsRecordsWhereThePlainOrderPutsThem)
{
    // Eye shifts against the fixed culling planes: none (no rect-less lights), and both ways (a
    // band of visible lights without a rect on one side).
    struct Case
    {
        const char* what;
        float eyeShift;
        int lightCount;
        bool extras;
    };
    // The small cases matter for the placing. In the case with one light, that light stands at x
    // -14 with range 1 and is dropped, so the callbacks' two records are all that is left. In the
    // last case there is not even a light to cull, yet the records must still come out.
    const Case cases[] = {
        {"a centred eye, many ranges", 0.0f, 200, false},
        {"the eye moved left, with the callbacks' records", -6.0f, 200, true},
        {"the eye moved right, with the callbacks' records", 7.0f, 131, true},
        {"one light, with the callbacks' records", -6.0f, 1, true},
        {"no light but the callbacks' records", 0.0f, 0, true},
    };
    TestLightRecord extra(2, Vector3f(0, 0, 30), Vector3f(0, 0, 1), 1.0f);
    s_ExtraLight = extra.Get();
    for (const Case& c : cases)
    {
        const LightCullingParameters camera = CameraWithEyeMovedBy(c.eyeShift);
        std::vector<std::unique_ptr<TestLightRecord>> owned;
        std::vector<SharedLightData*> lights;
        for (int i = 0; i < c.lightCount; ++i)
        {
            // x from -14 to 14 (inside, beyond the eye, fading and dropped); spot and point mixed
            // unevenly, so the ranges hold different mixes.
            const float x = float(i * 7 % 29) - 14.0f;
            // As 7 and 29 have no common factor, 29 lights in a row take each x from -14 to 14
            // once, in jumps: -14, -7, 0, 7, 14, -8 and so on. Neighbours in the list thus differ
            // in fate, and a range of consecutive lights holds shown, fading and dropped ones.
            owned.push_back(std::make_unique<TestLightRecord>(i % 3 == 1 ? 0 : 2, Vector3f(x, float(i % 5) * 2.0f - 4.0f, 6.0f + float(i % 9) * 7.0f),
                                                              Vector3f(0, 0, 1), 1.0f));
            lights.push_back(owned.back()->Get());
        }
        // Registered before the expected order is worked out, because that also invokes the
        // callbacks and must see the same extra records.
        if (c.extras)
            GetLightCullingCallbacks().Register(AddOneExtraLightOfEachType);
        uint64_t expectedCounts[4];
        // Worked out once per case, outside the worker scopes below, so all three worker counts
        // are held against one expectation.
        const LightOrder expected = OrderFromCullingLists(camera, lights, expectedCounts);
        for (int workers : {0, 1, 3})
        {
            JobWorkersScope scope(workers);
            ActiveLights active;
            CullLights(camera, lights, active);
            LightOrder built;
            for (const ActiveLight& record : active.lights)
                built.emplace_back(record.lightData, record.fade);
            EXPECT_TRUE(built == expected) << c.what << ", " << workers << " workers: " << built.size() << " records, " << expected.size()
                                           << " expected";
            const uint64_t counts[4] = {active.numSpotLights, active.numPointLights, active.numOffscreenSpotLights, active.numOffscreenPointLights};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(counts[k], expectedCounts[k]) << c.what << ", " << workers << " workers, count " << k;
        }
        // Taken out again at the end of the case, so that a registration does not carry over into
        // the next one.
        if (c.extras)
            GetLightCullingCallbacks().Unregister(AddOneExtraLightOfEachType);
        // Checked inside the loop because the lights of a case are destroyed when the case ends.
        for (const auto& light : owned)
            EXPECT_EQ((*light)->GetRefCount(), 1) << c.what << ": every reference went back";
    }
    s_ExtraLight = nullptr;
    EXPECT_EQ(extra->GetRefCount(), 1);
}

namespace
{
// Every field of two records the same, bit for bit (padding aside).
template<class T>
bool SameBits(const T& a, const T& b)
{
    // Comparing bytes also counts two equal NaN patterns as the same, which a plain comparison
    // would not. Padding inside T would be compared as well, so T should be a type without any.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The fields are listed by hand because comparing the whole records would include their padding,
// which may hold stale bytes. A field added to ActiveLight has to be added here too, or this check
// will not notice when it is left unwritten.
bool SameRecordFields(const ActiveLight& a, const ActiveLight& b)
{
    // The cookie binding is compared member by member for the same reason: any gaps between its
    // members stay out of the comparison.
    const TextureBindingInfo& ca = a.cookieBinding;
    const TextureBindingInfo& cb = b.cookieBinding;
    return SameBits(a.lightData, b.lightData) && SameBits(a.bakingOutput, b.bakingOutput) && SameBits(a.isBaked, b.isBaked) &&
           SameBits(a.shadowIndex, b.shadowIndex) && SameBits(a.castsShadows, b.castsShadows) && SameBits(a.visible, b.visible) &&
           SameBits(a.lightmapState, b.lightmapState) && SameBits(a.cullingMask, b.cullingMask) && SameBits(a.crossesNearPlane, b.crossesNearPlane) &&
           SameBits(a.crossesFarPlane, b.crossesFarPlane) && SameBits(a.bounds, b.bounds) && SameBits(a.screenRects, b.screenRects) &&
           SameBits(a.stereo, b.stereo) && SameBits(a.hasCookie, b.hasCookie) && SameBits(ca.textureID, cb.textureID) &&
           SameBits(ca.dimension, cb.dimension) && SameBits(ca.vrUsage, cb.vrUsage) && SameBits(ca.bindMultisampled, cb.bindMultisampled) &&
           SameBits(ca.texelSizeX, cb.texelSizeX) && SameBits(ca.texelSizeY, cb.texelSizeY) && SameBits(ca.width, cb.width) &&
           SameBits(ca.height, cb.height) && SameBits(ca.decode, cb.decode) && SameBits(a.renderMode, b.renderMode) && SameBits(a.type, b.type) &&
           SameBits(a.boundingSphere, b.boundingSphere) && SameBits(a.position, b.position) && SameBits(a.range, b.range) &&
           SameBits(a.brightness, b.brightness) && SameBits(a.fadingOnly, b.fadingOnly) && SameBits(a.fade, b.fade);
}
}

TEST(LightCulling, EveryFieldOfARecordIsWrittenWhateverTheListsRoomHeldBefore)
{
    // The room for the spot and point records is not cleared before they are written: a build
    // into a list whose storage holds stale bytes must give the records of a build into a list
    // whose storage holds other stale bytes, field for field, on one thread and on workers.
    const LightCullingParameters camera = CameraWithEyeMovedBy(-6.0f);
    std::vector<std::unique_ptr<TestLightRecord>> owned;
    std::vector<SharedLightData*> lights;
    for (int i = 0; i < 150; ++i)
    {
        const float x = float(i * 7 % 29) - 14.0f;
        owned.push_back(std::make_unique<TestLightRecord>(i % 3 == 1 ? 0 : 2, Vector3f(x, float(i % 5) * 2.0f - 4.0f, 6.0f + float(i % 9) * 7.0f),
                                                          Vector3f(0, 0, 1), 1.0f + float(i % 4) * 0.5f));
        lights.push_back(owned.back()->Get());
    }
    // A directional light is put last in the input, so the list also has a record in front of the
    // spot and point ranges.
    owned.push_back(std::make_unique<TestLightRecord>(1, Vector3f(0, 10, 0), Vector3f(0, -1, 0), 1.0f));
    lights.push_back(owned.back()->Get());
    // Fills the list's storage with one byte value, empties the list and then builds into it. The
    // list comes from the caller because it must outlive the call for the comparison.
    auto build = [&](int workers, unsigned char stale, ActiveLights& active) {
        JobWorkersScope scope(workers);
        // Storage for more records than the build writes, every byte stale; no record in it holds
        // a light, so emptying the list gives nothing back.
        for (size_t k = 0; k < lights.size() + 8; ++k)
            std::memset(static_cast<void*>(&active.lights.emplace_back()), stale, sizeof(ActiveLight));
        // The fill has also overwritten the light pointers. They are set to null before the list
        // is cleared, because clearing would otherwise try to release a light at a meaningless
        // address.
        for (ActiveLight& record : active.lights)
            record.lightData = nullptr;
        // This relies on clearing the list without giving up its storage, so that the following
        // build writes its records over the stale bytes.
        active.lights.clear();
        CullLights(camera, lights, active);
    };
    for (int workers : {0, 3})
    {
        ActiveLights zeros, ones;
        // A field the build forgets keeps its old bytes, which are 0x00 in one list and 0xFF in
        // the other, so it shows up as a difference. Using the same fill twice would hide it.
        build(workers, 0x00, zeros);
        build(workers, 0xFF, ones);
        // The sizes must agree before the loop below may index both lists with one counter.
        ASSERT_EQ(zeros.lights.size(), ones.lights.size()) << workers << " workers";
        ASSERT_GT(zeros.numOffscreenSpotLights + zeros.numOffscreenPointLights, 0u) << "fading and rect-less records among them";
        for (size_t k = 0; k < zeros.lights.size(); ++k)
            EXPECT_TRUE(SameRecordFields(zeros.lights[k], ones.lights[k])) << workers << " workers, record " << k;
    }
    for (const auto& light : owned)
        EXPECT_EQ((*light)->GetRefCount(), 1) << "every reference went back";
}

namespace
{
// Lights as game objects: type, place and facing, intensity; enabled unless asked.
struct SceneLight
{
    // The object is declared before the light because members are initialised in this order and
    // the light is looked up on the object.
    GameObject* object;
    Light* light;
    SceneLight(const char* name, int32_t type, const Vector3f& position, const Vector3f& forward, float intensity = 1.0f, bool enabled = true)
        : object(CreateGameObject(name, true, "Transform", "Light", nullptr)), light(object->QueryComponent<Light>())
    {
        light->SetLightType(type);
        light->SetIntensity(intensity);
        object->GetTransformPtr()->SetPosition(position);
        Quaternionf rotation;
        // The up direction must not be parallel to the facing, or no rotation follows from the
        // two. For a light facing (0, -1, 0) the y part is 1, so z serves as up; for (0, -1, 1) it
        // is about 0.71 and y can stay.
        const Vector3f up = std::fabs(Normalize(forward).y) > 0.99f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
        // The rotation is applied only when one could be worked out; otherwise the object keeps
        // the rotation it was created with.
        if (LookRotationToQuaternion(Normalize(forward), up, rotation))
            object->GetTransformPtr()->SetRotation(rotation);
        if (!enabled)
            light->SetEnabled(false);
    }
    // The game object owns the light component, so destroying the object ends the light as well.
    // Pointers from light and Data() must not be used after that.
    ~SceneLight() { DestroyObjectImmediately(object); }
    const SharedLightData* Data() const { return light->GetSharedLightDataPtr(); }
};
}

TEST(LightCulling, SceneLightsAreCollectedFromTheLightManagerWithTheirMovedTransforms)
{
    // Collection goes through the manager, so the test stops here when there is none.
    ASSERT_NE(LightManager::Get(), nullptr);
    SceneLight dimSun("Dim sun", Light::kDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 0.5f);
    SceneLight sun("Sun", Light::kDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 1), 2.0f);
    // The lamp starts at x 50, far outside the view. If collection used this old place, the lamp
    // would be dropped and the search for its record below would fail.
    SceneLight lamp("Lamp", Light::kPoint, Vector3f(50, 0, 0), Vector3f(0, 0, 1));
    SceneLight faint("Faint", Light::kPoint, Vector3f(0, 0, 20), Vector3f(0, 0, 1), 0.0005f);
    SceneLight off("Off", Light::kPoint, Vector3f(0, 0, 20), Vector3f(0, 0, 1), 1.0f, false);
    // The lamp moves into view: only its transform is marked until collection brings it up to date.
    lamp.object->GetTransformPtr()->SetPosition(Vector3f(1, 0, 20));

    const LightCullingParameters camera = OrthographicCullingCamera();
    LightCullingJobData data;
    data.parameters = &camera;
    dynamic_array<SharedLightData*> directional(kMemTempJobAlloc);
    // This replaces the calls to AddCollectedLight in the other tests: the scene's lights are
    // filtered and sorted into the directional list and the job data in one step.
    CollectSceneLights(camera, directional, data);
    auto holds = [](const auto& list, const SharedLightData* light) { return std::find(list.begin(), list.end(), light) != list.end(); };
    EXPECT_TRUE(holds(directional, dimSun.Data()));
    EXPECT_TRUE(holds(directional, sun.Data()));
    EXPECT_TRUE(holds(data.lights, lamp.Data()));
    EXPECT_FALSE(holds(data.lights, faint.Data())) << "too faint";
    EXPECT_FALSE(holds(data.lights, off.Data())) << "disabled";

    ActiveLights active;
    // The build goes on from the lists just checked, so the test covers the way from the scene to
    // the finished records with the same job data.
    JobFence fence;
    ScheduleActiveLightsBuild(fence, data, directional, active, nullptr);
    SyncFence(fence);
    ReleaseLightCullingJobData(data);
    ASSERT_TRUE(active.hasMainLight);
    EXPECT_EQ(active.lights[0].lightData, sun.Data()) << "the brightest directional light is main";
    const ActiveLight* record = FindRecord(active, lamp.Data());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->visible);
    // The position in the record is the moved one, which shows that the light's data was brought
    // up to date before the culling read it.
    EXPECT_EQ(record->position, Vector3f(1, 0, 20));

    EXPECT_EQ(FindMainDirectionalLight(true), sun.light);
    // The sun has four times the intensity of the dim one, 2.0 against 0.5, so the change of
    // render mode is what makes the choice fall on the dim sun.
    sun.light->SetRenderMode(Light::kRenderNotImportant);
    EXPECT_EQ(FindMainDirectionalLight(false), dimSun.light) << "a render-mode-2 light is never the sun";
}

// A camera rendering both eyes in one pass culls its lights with a rect per eye, each eye's from
// its own view: the eyes sit either side of the camera, so a light ahead is seen shifted the
// opposite way by each and the camera's own rect lies between theirs. Without stereo there is one
// rect.
TEST(LightCulling, ASinglePassStereoCameraGivesEachLightARectPerEye)
{
    // Six ahead of a camera at the origin, which looks along the world's z.
    SceneLight lamp("Lamp", Light::kPoint, Vector3f(0, 0, 6), Vector3f(0, 0, 1));
    lamp.light->SetRange(1.0f);
    GameObject* object = CreateGameObject("Eyes", true, "Transform", "Camera", nullptr);
    Camera* camera = object->QueryComponent<Camera>();
    // Runs a full camera cull and returns the lamp's record by value, because the results that
    // hold the original are destroyed when the lambda ends.
    auto cull = [&](bool stereo) {
        camera->SetStereoRendering(stereo, stereo ? 2 : 0);
        CullResults results;
        camera->Cull(results);
        // The light list may still be in the hands of the jobs until the fences have been waited
        // for, so it is read only after this.
        results.SyncFences();
        const ActiveLight* record = FindRecord(results.visibleLights, lamp.Data());
        // An ASSERT macro returns without a value and so cannot be used in a lambda that returns a
        // record. A missing record is reported here, and a default record is returned in its
        // place.
        EXPECT_NE(record, nullptr);
        return record != nullptr ? *record : ActiveLight();
    };
    const ActiveLight mono = cull(false);
    const ActiveLight eyes = cull(true);
    DestroyObjectImmediately(object);

    EXPECT_FALSE(mono.stereo);
    EXPECT_EQ(mono.screenRects[1], Vector4f(0, 0, 0, 0)) << "no second eye";
    ASSERT_TRUE(eyes.stereo);
    const Vector4f& left = eyes.screenRects[0];
    const Vector4f& right = eyes.screenRects[1];
    // A positive width shows that the eye has a real rect, since a missing one is all zeros.
    EXPECT_GT(left.z, 0.0f);
    EXPECT_GT(right.z, 0.0f);
    EXPECT_NE(left.x, right.x) << "each eye sees the light from its own place";
    // Minimum and maximum are used so that the test does not fix which index is the left eye. It
    // asks only that the camera's own rect starts strictly between the two.
    EXPECT_LT(std::min(left.x, right.x), mono.screenRects[0].x);
    EXPECT_GT(std::max(left.x, right.x), mono.screenRects[0].x);
    EXPECT_NEAR(left.y, mono.screenRects[0].y, 1e-4f) << "the eyes differ only sideways";
    EXPECT_NEAR(right.y, mono.screenRects[0].y, 1e-4f);
}
