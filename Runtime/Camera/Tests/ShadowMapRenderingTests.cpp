// Shadow-map values that follow from camera, light and settings: sizes within the device's
// limits (saturating for any extent), cascade splits, the fade toward the shadow distance, and
// the cascades each caster of a directional light is drawn into.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The record of a camera at the origin looking along -z.
ShadowCullData MakeShadow(float width, float height, float shadowDistance = 40.0f, bool stableFit = true, bool orthographic = false)
{
    CameraCullingParameters camera;
    Matrix4x4f projection;
    if (orthographic)
        projection.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 0.3f, 100.0f);
    else
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    camera.worldToClip = projection;
    camera.cullingMatrix = projection;
    ExtractProjectionPlanes(camera.worldToClip, camera.cameraPlanes);
    camera.orthographic = orthographic;
    camera.nearClip = camera.projectionNear = 0.3f;
    camera.farClip = camera.projectionFar = 100.0f;
    camera.screenWidth = width;
    camera.screenHeight = height;
    ShadowCullData shadow;
    SetupShadowCullData(camera, ReplacementShaderInfo{}, nullptr, stableFit ? 1 : 0, shadow, shadowDistance);
    return shadow;
}

TEST(ShadowMapSize, SizesFollowTheScreenTheShiftAndTheDeviceLimitsForAnyExtent)
{
    GraphicsCapsScope caps;
    caps.Caps().maxRenderTextureSize = 16384;
    caps.Caps().maxCubemapSize = 16384;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float memory;
        float width, height;
        int32_t type;
        Vector2f extent;
        int32_t shift;
        int32_t custom;
        int32_t expected;
    };
    const Case cases[] = {
        {"directional, 2048 x 1536, shift 0, 512 MB", 512.0f, 2048, 1536, 1, Vector2f(0, 0), 0, -1, 4096},
        {"directional, 2048 x 1536, shift 0, 256 MB", 256.0f, 2048, 1536, 1, Vector2f(0, 0), 0, -1, 2048},
        {"directional, 2048 x 1536, shift 1, 512 MB", 512.0f, 2048, 1536, 1, Vector2f(0, 0), 1, -1, 2048},
        {"directional on a 4 x 4 screen: at least 32", 512.0f, 4, 4, 1, Vector2f(0, 0), 0, -1, 32},
        {"spot over the whole 1024 x 768 screen, shift 1", 512.0f, 1024, 768, 0, Vector2f(1, 1), 1, -1, 1024},
        {"spot over the whole 1024 x 768 screen, shift 0, 256 MB", 256.0f, 1024, 768, 0, Vector2f(1, 1), 0, -1, 1024},
        {"spot, custom 300 ignores the shift", 512.0f, 1024, 768, 0, Vector2f(1, 1), 3, 300, 512},
        {"point, custom 300", 512.0f, 1024, 768, 2, Vector2f(0.1f, 0.1f), 0, 300, 512},
        {"point, half the screen, 512 MB", 512.0f, 1024, 768, 2, Vector2f(0.5f, 0.5f), 0, -1, 512},
        {"point, a speck: at least 16", 512.0f, 1024, 768, 2, Vector2f(0.001f, 0.001f), 0, -1, 16},
        {"area lights have none of their own", 512.0f, 1024, 768, 3, Vector2f(1, 1), 0, -1, 128},
        // Extents a camera may give that no int holds: saturate, or 0 for NaN, before rounding.
        {"spot, extent 1e30", 512.0f, 1024, 768, 0, Vector2f(1e30f, 1.0f), 0, -1, 2048},
        {"spot, infinite extent", 512.0f, 1024, 768, 0, Vector2f(inf, inf), 0, -1, 2048},
        {"point, infinite extent", 256.0f, 1024, 768, 2, Vector2f(inf, 0.0f), 0, -1, 512},
        {"spot, NaN extent", 512.0f, 1024, 768, 0, Vector2f(nan, nan), 0, -1, 16},
        {"spot, negative extent", 512.0f, 1024, 768, 0, Vector2f(-1e30f, -1.0f), 0, -1, 16},
        {"directional, infinite screen", 512.0f, inf, 768, 1, Vector2f(0, 0), 0, -1, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        caps.Caps().videoMemoryMB = c.memory;
        EXPECT_EQ(CalculateShadowMapSize(MakeShadow(c.width, c.height), c.type, c.extent, c.shift, c.custom), c.expected);
    }
    // The custom size is bounded by the device: cube maps for point lights.
    caps.Caps().maxCubemapSize = 256;
    EXPECT_EQ(CalculateShadowMapSize(MakeShadow(1024, 768), 2, Vector2f(0, 0), 0, 300), 256);
    caps.Caps().maxRenderTextureSize = 100000;
    EXPECT_EQ(CalculateShadowMapSize(MakeShadow(1024, 768), 0, Vector2f(0, 0), 0, 30000), 16384);
}

TEST(ShadowMapFormat, NativeShadowMapsFirstThenThePointLightFallbacksInTheirOrder)
{
    GraphicsCapsScope caps;
    struct Case
    {
        const char* what;
        int32_t type;
        bool native, cubes, nativeCubes, encoded;
        std::vector<int32_t> renderable;
        int32_t expected;
    };
    const Case cases[] = {
        {"spot, native", 0, true, true, false, false, {}, 3},
        {"directional without native shadow maps: depth", 1, false, true, false, false, {}, 1},
        {"point without cube render textures", 2, true, false, true, false, {45, 49, 50}, -1},
        {"point, native cubes", 2, true, true, true, false, {}, 3},
        {"point, encoded", 2, true, true, false, true, {8}, 0},
        {"point, encoded but format 8 not renderable", 2, true, true, false, true, {45, 49, 50}, -1},
        {"point, float formats: 49 first", 2, true, true, false, false, {45, 49, 50}, 14},
        {"point, float formats: 50 next", 2, true, true, false, false, {45, 50}, 12},
        {"point, float formats: 45 last", 2, true, true, false, false, {45}, 15},
        {"point, no usable format", 2, true, true, false, false, {8}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCaps& g = caps.Caps();
        g.hasNativeShadowMaps = c.native;
        g.hasRenderToCubemap = c.cubes;
        g.hasNativeShadowMapCubes = c.nativeCubes;
        g.prefersEncodedShadowDepth = c.encoded;
        for (int32_t format : {8, 45, 49, 50})
            g.formatUsage[format] = 0;
        for (int32_t format : c.renderable)
            g.formatUsage[format] = 1u << 3;
        EXPECT_EQ(ChooseShadowMapFormat(c.type), c.expected);
    }
}

TEST(ShadowCascadeSplits, SplitsFollowTheQualityLevelAndPadTheUnusedEntries)
{
    QualitySetting quality;
    quality.shadowCascade2Split = 0.25f;
    quality.shadowCascade4Split = Vector3f(0.1f, 0.25f, 0.5f);
    struct Case
    {
        const char* what;
        int32_t cascades;
        int32_t type;
        bool tierCascades;
        bool orthographic;
        int32_t expectedCount;
        float fractions[3];
    };
    const Case cases[] = {
        {"four", 4, 1, true, false, 4, {0.1f, 0.25f, 0.5f}},
        {"two", 2, 1, true, false, 2, {0.25f, 0, 0}},
        {"three counts as two", 3, 1, true, false, 2, {0.25f, 0, 0}},
        {"the tier's cascades off", 4, 1, false, false, 1, {}},
        {"an orthographic camera", 4, 1, true, true, 1, {}},
        {"a spot light", 4, 0, true, false, 1, {}},
        {"a point light", 2, 2, true, false, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        quality.shadowCascades = c.cascades;
        ShadowCascadeSplits splits;
        CalculateShadowCascadeSplits(MakeShadow(640, 480, 40.0f, true, c.orthographic), c.type, quality, c.tierCascades, splits);
        ASSERT_EQ(splits.cascadeCount, c.expectedCount);
        const int32_t n = splits.cascadeCount;
        EXPECT_FLOAT_EQ(splits.distances[0], 0.3f);
        EXPECT_FLOAT_EQ(splits.distances[n], 40.0f);
        EXPECT_EQ(splits.fractions[0], 0.0f);
        EXPECT_EQ(splits.fractions[n], 1.0f);
        for (int32_t k = 1; k < n; ++k)
        {
            EXPECT_FLOAT_EQ(splits.fractions[k], c.fractions[k - 1]) << k;
            EXPECT_FLOAT_EQ(splits.distances[k], 0.3f + 39.7f * c.fractions[k - 1]) << k;
        }
        for (int32_t k = n + 1; k <= kMaxShadowCascades; ++k)
        {
            EXPECT_FLOAT_EQ(splits.distances[k], splits.distances[k - 1] * 1.01f) << k;
            EXPECT_FLOAT_EQ(splits.fractions[k], splits.fractions[k - 1] * 1.01f) << k;
        }
    }
}

TEST(ShadowFade, TheFadeCoversTheLastFifthAndAZeroShadowDistanceMeansNoFade)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float shadowDistance;
        float fadeDistance;
        Vector4f expected;
    };
    const Case cases[] = {
        {"stable fit at field of view 60", 40.0f, 40.0f * 0.73333335f, Vector4f(0.25f, 2.5f, 1.0f / 8.0f, -(40.0f * 0.73333335f - 8.0f) / 8.0f)},
        {"close fit", 40.0f, 40.0f, Vector4f(0.25f, 2.5f, 1.0f / 8.0f, -4.0f)},
        {"no fade distance", 40.0f, 0.0f, Vector4f(0.25f, inf, 0.0f, 1.0f)},
        {"shadow distance 0", 0.0f, 0.0f, Vector4f(0.25f, inf, 0.0f, 1.0f)},
        {"shadow distance 0 with a fade distance", 0.0f, 5.0f, Vector4f(0.25f, inf, 0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vector4f values;
        ComputeShadowFadeValues(100.0f, values, 0.75f, c.shadowDistance, c.fadeDistance);
        EXPECT_FLOAT_EQ(values.x, c.expected.x);
        EXPECT_EQ(std::isinf(values.y), std::isinf(c.expected.y));
        if (!std::isinf(c.expected.y))
        {
            EXPECT_FLOAT_EQ(values.y, c.expected.y);
        }
        EXPECT_NEAR(values.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(values.w, c.expected.w, 1e-5f);
        EXPECT_TRUE(std::isfinite(values.z) && std::isfinite(values.w));
    }

    Vector4f centre;
    float distance = 0.0f, fade = 0.0f;
    GetShadowFadeCenterAndType(MakeShadow(640, 480, 40.0f, true), centre, distance, fade);
    EXPECT_EQ(centre.w, 1.0f);
    EXPECT_FLOAT_EQ(distance, 40.0f);
    EXPECT_NEAR(fade, 40.0f * (1.0f - 0.4f * (1.0f - 60.0f / 180.0f)), 1e-4f);
    EXPECT_NEAR(centre.z, -40.0f * 0.4f * (1.0f - 60.0f / 180.0f), 1e-4f);
    GetShadowFadeCenterAndType(MakeShadow(640, 480, 40.0f, false), centre, distance, fade);
    EXPECT_EQ(centre.w, 0.0f);
    EXPECT_FLOAT_EQ(fade, 40.0f);
}

// A sun straight down over the camera's view along -z.
struct CascadeCase
{
    const char* what;
    Vector3f centre;
    uint32_t expectedMask;
};

void ExpectMasks(const CascadeCase* cases, size_t count, const ShadowCascadeInfo* cascades, int32_t cascadeCount, const ShadowCullData& shadow, bool stableFit)
{
    Matrix4x4f rotation = Matrix4x4f::identity;
    rotation.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    ASSERT_EQ(rotation.GetAxisZ().y, -1.0f);
    std::vector<AABB> boxes;
    std::vector<ShadowCasterData> casters(count);
    for (size_t i = 0; i < count; ++i)
        boxes.push_back(AABB(cases[i].centre, Vector3f(0.2f, 0.2f, 0.2f)));
    for (size_t i = 0; i < count; ++i)
        casters[i].worldAABB = &boxes[i];
    AssignCastersToCascades(casters.data(), int32_t(count), cascades, cascadeCount, rotation, Vector3f(0, -1, 0), shadow, stableFit);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(casters[i].cascadeMask, cases[i].expectedMask) << cases[i].what;
}

ShadowCascadeInfo MakeCascade(float splitNear, float splitFar, const Vector3f& centre, float radius)
{
    ShadowCascadeInfo cascade;
    cascade.valid = 1;
    cascade.splitNear = splitNear;
    cascade.splitFar = splitFar;
    cascade.cullSphereCenter = centre;
    cascade.cullSphereRadius = radius;
    return cascade;
}

TEST(ShadowCascadeMasks, CastersFallIntoTheCascadesTheirShadowsCanReach)
{
    const ShadowCullData shadow = MakeShadow(640, 480, 40.0f, false);
    const ShadowCascadeInfo two[2] = {MakeCascade(0.3f, 10.0f, Vector3f(0, 0, -5), 6.0f), MakeCascade(10.0f, 40.0f, Vector3f(0, 0, -25), 16.0f)};
    {
        SCOPED_TRACE("two cascades, close fit: by each cascade's planes");
        // The slices are bounded by the silhouette edges at their split distances; the side
        // planes (which the light's caster culling applied already) play no part.
        const CascadeCase cases[] = {
            {"in the first slice", Vector3f(0, 0, -5), 1u},
            {"in the second slice", Vector3f(0, 0, -25), 2u},
            {"far below the first slice", Vector3f(0, -100, -5), 1u},
            {"high above the first slice, shadowing into it", Vector3f(0, 50, -5), 1u},
            {"beyond the shadow distance: the last cascade has no far plane", Vector3f(0, 0, -60), 2u},
        };
        ExpectMasks(cases, std::size(cases), two, 2, shadow, false);
    }
    {
        SCOPED_TRACE("one cascade, close fit: every caster keeps its mask");
        const CascadeCase cases[] = {{"far below the view", Vector3f(0, -100, -5), 1u}};
        ExpectMasks(cases, std::size(cases), two, 1, shadow, false);
    }
    const ShadowCullData stable = MakeShadow(640, 480, 40.0f, true);
    {
        SCOPED_TRACE("one cascade, stable fit: by the swept capsule against the sphere");
        const ShadowCascadeInfo one[1] = {MakeCascade(0.3f, 40.0f, Vector3f(0, 0, -10), 12.0f)};
        const CascadeCase cases[] = {
            {"inside the sphere", Vector3f(0, 0, -10), 1u},
            {"beside it", Vector3f(50, 0, -10), 0u},
            {"above it, shadowing onto it", Vector3f(0, 30, -10), 1u},
            {"below it, shadowing away", Vector3f(0, -30, -10), 0u},
        };
        ExpectMasks(cases, std::size(cases), one, 1, stable, true);
    }
    {
        SCOPED_TRACE("two cascades, stable fit: a capsule inside the first sphere needs no second");
        const ShadowCascadeInfo nested[2] = {MakeCascade(0.3f, 10.0f, Vector3f(0, 0, -5), 6.0f), MakeCascade(10.0f, 40.0f, Vector3f(0, 0, -15), 16.0f)};
        const CascadeCase cases[] = {
            {"inside both spheres", Vector3f(0, 0, -5), 1u},
            {"in the second only", Vector3f(0, 0, -20), 2u},
        };
        ExpectMasks(cases, std::size(cases), nested, 2, stable, true);
    }
}
}

namespace
{
// A fit of a sun straight down over a camera at the origin looking along -z, with one caster box
// and receivers under the view.
struct FitScene
{
    ShadowMapFit fit;
    MinMaxAABB receivers{Vector3f(-50, -1, -60), Vector3f(50, 0, 0)};
    AABB casterBox{Vector3f(0, 1, -8), Vector3f(1, 1, 1)};

    FitScene(int32_t cascadeCount, bool stableFit, float shadowDistance = 40.0f)
    {
        fit.shadowCullData = MakeShadow(640, 480, shadowDistance, stableFit);
        fit.receiverBounds = &receivers;
        fit.shadowProjection = stableFit ? 1 : 0;
        fit.stableProjection = fit.shadowCullData.implicitProjection;
        fit.width = 1024;
        fit.height = cascadeCount == 2 ? 512 : 1024;
        fit.cascadeCount = cascadeCount;
        static const float kFractions[4][5] = {{0, 1}, {0, 0.25f, 1}, {0, 0.2f, 0.5f, 1}, {0, 0.1f, 0.25f, 0.5f, 1}};
        std::copy(kFractions[cascadeCount - 1], kFractions[cascadeCount - 1] + 5, fit.splitFractions);
        fit.lightType = 1;
        fit.lightToWorld.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
        fit.lightDirection = Vector3f(0, -1, 0);
        fit.casterBounds = MinMaxAABB(casterBox);
        ShadowCasterData& caster = fit.casters.emplace_back();
        caster = ShadowCasterData();
        caster.worldAABB = &casterBox;
    }
};

Vector3f ToShadow(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f h = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    return Vector3f(h.x, h.y, h.z) / h.w;
}

void ExpectResetMatrix(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i == 15 ? 1.0f : 0.0f) << i;
}

TEST(ShadowMapFitting, CascadesTakeTheirTilesOfTheAtlas)
{
    struct Case
    {
        int32_t cascades;
        int32_t columns, rows, tileWidth, tileHeight;
    };
    const Case cases[] = {{1, 1, 1, 1024, 1024}, {2, 2, 1, 512, 512}, {4, 2, 2, 512, 512}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cascades) + " cascades");
        FitScene scene(c.cascades, true);
        FitShadowMap(scene.fit);
        const ShadowMapFit& fit = scene.fit;
        EXPECT_EQ(fit.tileColumns, c.columns);
        EXPECT_EQ(fit.tileRows, c.rows);
        EXPECT_EQ(fit.tileWidth, c.tileWidth);
        EXPECT_EQ(fit.tileHeight, c.tileHeight);
        for (int32_t e = 0; e < c.cascades; ++e)
        {
            SCOPED_TRACE("cascade " + std::to_string(e));
            ASSERT_EQ(fit.cascades[e].valid, 1);
            // The sphere's centre lands in the middle of the cascade's own tile (row-major), at a
            // depth within the map.
            const Vector3f p = ToShadow(fit.worldToShadow[e], fit.cascades[e].cullSphereCenter);
            const float column = float(e % c.columns), row = float(e / c.columns);
            EXPECT_NEAR(p.x, (column + 0.5f) / float(c.columns), 0.5f / float(c.tileWidth) + 1e-3f);
            EXPECT_NEAR(p.y, (row + 0.5f) / float(c.rows), 0.5f / float(c.tileHeight) + 1e-3f);
            EXPECT_GT(p.z, 0.0f);
            EXPECT_LT(p.z, 1.0f);
            EXPECT_FLOAT_EQ(fit.splitSpheres[e].w, fit.cascades[e].cullSphereRadius * fit.cascades[e].cullSphereRadius);
        }
        for (int32_t e = c.cascades; e < kMaxShadowCascades; ++e)
            ExpectResetMatrix(fit.worldToShadow[e]);
    }
}

TEST(ShadowMapFitting, TheBorderTheSnapAndTheEmptyCases)
{
    // Ten texels of border around every cascade of an atlas, none around a single map.
    for (int32_t cascades : {1, 2})
    {
        SCOPED_TRACE(std::to_string(cascades) + " cascades");
        FitScene scene(cascades, true);
        FitShadowMap(scene.fit);
        const ShadowCascadeInfo& cascade = scene.fit.cascades[0];
        const float side = 2.0f * cascade.cullSphereRadius;
        const float tile = float(scene.fit.tileWidth);
        const float expected = cascades > 1 ? (side + side / tile * 10.0f) / tile : side / tile;
        EXPECT_NEAR(cascade.texelSize.x, expected, expected * 1e-4f);
        // The light camera sits on whole texels along its right and up axes.
        const Vector3f position = cascade.lightToWorld.GetPosition();
        const double texels[2] = {double(cascade.texelSize.x), double(cascade.texelSize.y)};
        const double along[2] = {double(position.x), double(position.z)};
        for (int k = 0; k < 2; ++k)
        {
            const double rest = std::fabs(std::fmod(along[k], texels[k]));
            EXPECT_TRUE(rest < 1e-4 * texels[k] + 1e-5 || texels[k] - rest < 1e-4 * texels[k] + 1e-5) << k << ": " << rest;
        }
    }
    {
        SCOPED_TRACE("a shadow distance no farther than the near plane");
        FitScene scene(2, false, 0.3f);
        FitShadowMap(scene.fit);
        for (const ShadowCascadeInfo& cascade : scene.fit.cascades)
            EXPECT_EQ(cascade.valid, 0);
        for (const Matrix4x4f& m : scene.fit.worldToShadow)
            ExpectResetMatrix(m);
    }
    {
        SCOPED_TRACE("no casters: only the reset, depth 1 when reversed");
        FitScene scene(1, true);
        scene.fit.casters.clear();
        scene.fit.reversedDepth = 1;
        scene.fit.cascades[0].valid = 7;
        FitShadowMap(scene.fit);
        EXPECT_EQ(scene.fit.cascades[0].valid, 7) << "the cascades are not touched";
        EXPECT_EQ(scene.fit.worldToShadow[0].Get(2, 3), 1.0f);
    }
    {
        SCOPED_TRACE("close fit: receivers above the view leave nothing to shadow");
        FitScene scene(1, false);
        scene.receivers = MinMaxAABB(Vector3f(-1, 500, -1), Vector3f(1, 501, 1));
        FitShadowMap(scene.fit);
        EXPECT_EQ(scene.fit.cascades[0].valid, 0);
        ExpectResetMatrix(scene.fit.worldToShadow[0]);
    }
    {
        SCOPED_TRACE("close fit: the receivers under the view are covered");
        FitScene scene(1, false);
        FitShadowMap(scene.fit);
        ASSERT_EQ(scene.fit.cascades[0].valid, 1);
        const Vector3f p = ToShadow(scene.fit.worldToShadow[0], Vector3f(0, 0, -10));
        EXPECT_GT(p.x, 0.0f);
        EXPECT_LT(p.x, 1.0f);
        EXPECT_GT(p.y, 0.0f);
        EXPECT_LT(p.y, 1.0f);
    }
}

TEST(ShadowMapFitting, TheStableSliceEndsWhereTheCornerRayLeavesTheCullSphere)
{
    for (float fieldOfView : {60.0f, 200.0f})
    {
        SCOPED_TRACE(fieldOfView);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        const float a = CalculateStableFitSliceScale(projection, 100.0f, false, fieldOfView);
        const float m = 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
        // The far corner ray of the projection (field of view 60), at depth a times the distance.
        const float t = std::tan(30.0f * 3.14159265f / 180.0f);
        const float distance = 40.0f;
        const Vector3f corner = Vector3f(t, t, -1.0f) * (a * distance);
        EXPECT_NEAR(Magnitude(corner - Vector3f(0, 0, -m * distance)), (1.0f - m) * distance, 0.005f);
    }
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.SetZero();
    EXPECT_EQ(CalculateStableFitSliceScale(flat, 100.0f, false, 60.0f), 1.0f) << "no finite corner";
}

TEST(ShadowMapFitting, LocalLightsGetTheirSpotAndCubeFaceMatrices)
{
    EXPECT_FLOAT_EQ(CalculateLocalShadowNearPlane(0.05f, 10.0f), 0.1f);
    EXPECT_FLOAT_EQ(CalculateLocalShadowNearPlane(0.05f, 2.0f), 0.05f);
    EXPECT_FLOAT_EQ(CalculateLocalShadowNearPlane(0.2f, 10.0f), 0.2f);

    TestLightRecord point(2, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 10.0f);
    point->m_Shadows.m_NearPlane = 0.05f;
    ShadowMapFit fit;
    CopyShadowLightValues(*point, fit);
    ShadowCasterData& caster = fit.casters.emplace_back();
    caster = ShadowCasterData();
    FitShadowMap(fit);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("face " + std::to_string(i));
        // The face looks along its axis: 0.1 ahead is the near plane, 10.1 the far one.
        const Vector3f axis = fit.cubeFaceAxes[i];
        EXPECT_NEAR(Magnitude(axis), 1.0f, 1e-6f);
        const Vector3f ahead = fit.cubeFaceViews[i].MultiplyPoint3(fit.lightPosition + axis);
        EXPECT_NEAR(ahead.z, -1.0f, 1e-5f);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
        EXPECT_NEAR(ToShadow(fit.cubeFaceProjections[i], Vector3f(0, 0, -0.1f)).z, -1.0f, 1e-4f);
        EXPECT_NEAR(ToShadow(fit.cubeFaceProjections[i], Vector3f(0, 0, -10.1f)).z, 1.0f, 1e-4f);
    }
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_LT(Dot(fit.cubeFaceAxes[i], fit.cubeFaceAxes[j]), 0.5f) << i << " and " << j << " look different ways";

    TestLightRecord spot(0, Vector3f(0, 5, 0), Vector3f(0, -1, 0), 10.0f);
    spot->m_Shadows.m_NearPlane = 0.2f;
    ShadowMapFit spotFit;
    CopyShadowLightValues(*spot, spotFit);
    spotFit.casters.emplace_back() = ShadowCasterData();
    FitShadowMap(spotFit);
    const Vector3f centre = ToShadow(spotFit.worldToShadow[0], Vector3f(0, 0, 0));
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f) << "the spot's axis is the map's centre";
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(centre.z, 1.0f);
}
}
