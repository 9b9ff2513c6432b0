// Shadow-map values that follow from camera, light and settings: sizes within the device's
// limits (saturating for any extent), cascade splits, the fade toward the shadow distance, and
// the cascades each caster of a directional light is drawn into.
// First: it declares the GL functions the Mesa test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/SubShaderReplacement.h"
#include "Runtime/Camera/Tests/MesaTestMeshes.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The record of a camera at the origin looking along -z.
ShadowCullData MakeShadow(float width, float height, float shadowDistance = 40.0f, bool stableFit = true, bool orthographic = false)
{
    // Both matrices are the bare projection with no view part, which is what puts the camera at
    // the origin. The aspect stays 1 whatever width and height are given, so the screen size does
    // not change the frustum: at depth 10 the perspective view is about 5.77 to each side.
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

// Each row sets the video memory, builds a camera record of the given screen and asks for one
// size. A custom size of -1 leaves the result to the screen, extent and shift; a positive one
// replaces them: 300 gives 512, the next power of two up, not the nearer 256.
TEST(ShadowMapSize, SizesFollowTheScreenTheShiftAndTheDeviceLimitsForAnyExtent)
{
    GraphicsCapsScope caps;
    // Both limits start well above the table's largest result, 4096, so the rows show the
    // function's own bounds; the device's limits come into play after the loop.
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
    // Rows differ in one input where they can: from 512 to 256 MB a directional map falls from
    // 4096 to 2048, and a shift of 1 halves it the same way. The infinite extents show the
    // ceilings: 2048 for the spot at 512 MB and 512 for the point at 256 MB.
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
    // The render texture limit no longer binds, yet 30000, which rounds up to 32768, comes out as
    // 16384: the function has a ceiling of its own. The cube limit is still 256 and leaves a spot
    // light alone.
    caps.Caps().maxRenderTextureSize = 100000;
    EXPECT_EQ(CalculateShadowMapSize(MakeShadow(1024, 768), 0, Vector2f(0, 0), 0, 30000), 16384);
}

// An expected -1 means no usable format. Native shadow maps settle a spot light at once, while a
// point light first needs cube render textures, then takes native cubes, then the encoded format,
// then the float formats.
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
    // Two rows pin what does not happen. Without cube render textures, renderable float formats do
    // not help, and a device that prefers encoded depth gets -1 when format 8 is not renderable,
    // rather than falling through to 49, 50 or 45.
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
        // Clears the four formats the table speaks of, so that a row does not inherit what the row
        // before made renderable.
        for (int32_t format : {8, 45, 49, 50})
            g.formatUsage[format] = 0;
        for (int32_t format : c.renderable)
            g.formatUsage[format] = 1u << 3;
        EXPECT_EQ(ChooseShadowMapFormat(c.type), c.expected);
    }
}

// The tier switch, an orthographic camera or a light that is not directional each force a single
// cascade, whatever the quality level asks for. Otherwise the quality's two-way or four-way split
// values become the inner fractions.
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
        // The inner split fractions alone, without the leading 0 and the closing 1; entry k - 1
        // here is checked against fractions[k].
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
            // 39.7 is the range between the near plane at 0.3 and the shadow distance of 40, so a
            // fraction of 0.25 puts the split at 10.225. With one cascade the loop has nothing to
            // check.
            EXPECT_FLOAT_EQ(splits.distances[k], 0.3f + 39.7f * c.fractions[k - 1]) << k;
        }
        // Unused entries keep growing by one percent, so the distances stay in ascending order
        // past the last cascade: with two cascades, 40 is followed by 40.4 and 40.804. The bound
        // is inclusive, as the arrays hold one boundary more than there can be cascades.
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
    // x is one minus the 0.75 passed in, and y is 100 over the shadow distance. z and w serve as
    // distance * z + w, which is 0 where the fade starts and 1 where it ends: for the close fit 32
    // / 8 - 4 = 0 and 40 / 8 - 4 = 1. The width 8 is a fifth of the shadow distance, also where
    // the fade ends earlier, at 29.33 for the stable fit.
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
        // z and w must be finite even where y is not, so that the rows without a fade give
        // distance * 0 + 1 = 1 at every finite distance.
        EXPECT_TRUE(std::isfinite(values.z) && std::isfinite(values.w));
    }

    // For the stable fit at field of view 60 the centre moves ahead by 0.4 * (1 - 60 / 180) of the
    // distance, 10.667 of 40, and the fade radius shrinks by the same amount to 29.333; together
    // they still reach 40 straight ahead. centre.w is 1 for this fit and 0 for the close one,
    // where the fade runs the full 40.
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
    // Bit i stands for cascade i, so 1 is the first, 2 the second, and 0 means that the caster is
    // drawn into none.
    uint32_t expectedMask;
};

// Turns the cases into casters of half-extent 0.2, lets AssignCastersToCascades set their masks
// and compares these. The light's z axis is its direction, and its x and y axes are the world's x
// and z.
void ExpectMasks(const CascadeCase* cases, size_t count, const ShadowCascadeInfo* cascades, int32_t cascadeCount, const ShadowCullData& shadow, bool stableFit)
{
    Matrix4x4f rotation = Matrix4x4f::identity;
    rotation.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    ASSERT_EQ(rotation.GetAxisZ().y, -1.0f);
    std::vector<AABB> boxes;
    std::vector<ShadowCasterData> casters(count);
    for (size_t i = 0; i < count; ++i)
        boxes.push_back(AABB(cases[i].centre, Vector3f(0.2f, 0.2f, 0.2f)));
    // A second loop, because push_back may move the boxes while the vector grows; pointers taken
    // in the first one would dangle.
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
        // Height does not change the answer here: boxes 50 above and 100 below still get the mask
        // that fits their depth of 5. The box at depth 60 goes to the second cascade although that
        // one's split ends at 40.
        ExpectMasks(cases, std::size(cases), two, 2, shadow, false);
    }
    {
        SCOPED_TRACE("one cascade, close fit: every caster keeps its mask");
        const CascadeCase cases[] = {{"far below the view", Vector3f(0, -100, -5), 1u}};
        // The count of 1 leaves the second entry of the array out. The expected 1 is the mask a
        // caster starts with, left as it is.
        ExpectMasks(cases, std::size(cases), two, 1, shadow, false);
    }
    const ShadowCullData stable = MakeShadow(640, 480, 40.0f, true);
    {
        SCOPED_TRACE("one cascade, stable fit: by the swept capsule against the sphere");
        // The capsule is the box swept along the light, straight down. From y = 30 it passes
        // through this sphere of radius 12, from y = -30 it leads further away, and at x = 50 it
        // runs past some 38 outside the surface.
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
        // The first sphere spans z = 1 to -11 and lies within the second, which spans 1 to -31. A
        // box at -5 is in both and goes to the first alone; one at -20 is 9 past the first and
        // goes to the second.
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

    // cascadeCount must be 1 to 4, as it picks the row of kFractions directly.
    FitScene(int32_t cascadeCount, bool stableFit, float shadowDistance = 40.0f)
    {
        fit.shadowCullData = MakeShadow(640, 480, shadowDistance, stableFit);
        // The fit holds the addresses of this scene's own members, here and for the caster box
        // below. So the scene must outlive the fit's use and must not be copied or moved, while a
        // later change of receivers reaches the fit by itself.
        fit.receiverBounds = &receivers;
        fit.shadowProjection = stableFit ? 1 : 0;
        fit.stableProjection = fit.shadowCullData.implicitProjection;
        fit.width = 1024;
        // Two cascades lie side by side, so half the height gives square tiles of 512; the other
        // counts use a square map.
        fit.height = cascadeCount == 2 ? 512 : 1024;
        fit.cascadeCount = cascadeCount;
        // Row n - 1 holds the n + 1 boundaries of n cascades, and shorter rows are filled up with
        // zeros, so five entries can be copied from any row. Entries e and e + 1 bound cascade e:
        // of four, the third covers 0.25 to 0.5.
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
    // The divide by w matters for the perspective matrices of spots and cube faces. A
    // worldToShadow matrix gives 0 to 1 across the map, a bare projection -1 to 1. The point must
    // be one whose w is not 0.
    const Vector4f h = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    return Vector3f(h.x, h.y, h.z) / h.w;
}

void ExpectResetMatrix(const Matrix4x4f& m)
{
    // Entry 15 alone is 1 in a reset matrix, so ToShadow takes any point to (0, 0, 0). This fits
    // unreversed depth; with reversed depth entry (2, 3) is 1 as well.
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
            // Cascade 3 of 4 sits in column 1, row 1, so its centre is expected at (0.75, 0.75);
            // cascade 1 of 2 at (0.75, 0.5). The tolerance is half a tile texel plus 0.001, as the
            // snap to whole texels keeps the centre from landing exactly.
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
        // The sphere's diameter is what a tile has to cover. With two cascades the tile has 512
        // texels and the covered side grows by ten plain texels, so a texel becomes 522 / 512,
        // about 1.0195 times, its plain size.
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
            // A position on a whole texel may come out a hair above or below it: the remainder is
            // then near 0 or near a full texel, and both count.
            const double rest = std::fabs(std::fmod(along[k], texels[k]));
            EXPECT_TRUE(rest < 1e-4 * texels[k] + 1e-5 || texels[k] - rest < 1e-4 * texels[k] + 1e-5) << k << ": " << rest;
        }
    }
    {
        SCOPED_TRACE("a shadow distance no farther than the near plane");
        // 0.3 is also the camera's near plane, so the range to split is empty: the fit marks the
        // cascades invalid and leaves reset matrices.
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
        // A marker: elsewhere in these tests valid is 0 or 1 after a fit, so finding 7 again shows
        // that the fit stopped before it reached the cascades.
        scene.fit.cascades[0].valid = 7;
        FitShadowMap(scene.fit);
        EXPECT_EQ(scene.fit.cascades[0].valid, 7) << "the cascades are not touched";
        EXPECT_EQ(scene.fit.worldToShadow[0].Get(2, 3), 1.0f);
    }
    {
        SCOPED_TRACE("close fit: receivers above the view leave nothing to shadow");
        FitScene scene(1, false);
        // The fit sees this through its pointer. At 60 degrees the view rises to about 57.7 at its
        // far plane of 100, so receivers at y = 500 are out of it.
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

// The cull sphere sits m of the shadow distance ahead of the camera and has (1 - m) of it as
// radius. The scale a is the depth, as a share of the same distance, at which the frustum's corner
// ray meets that sphere.
TEST(ShadowMapFitting, TheStableSliceEndsWhereTheCornerRayLeavesTheCullSphere)
{
    for (float fieldOfView : {60.0f, 200.0f})
    {
        SCOPED_TRACE(fieldOfView);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // For 60 degrees m is 0.2667 and a about 0.713, so of 40 the slice ends near depth 28.5.
        // For 200 degrees the clamp makes m 0, the sphere is centred on the camera and a is about
        // 0.775. The projection itself stays at 60 in both rounds.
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
    // The near plane is the light's own value but at least a hundredth of the range: 0.05 becomes
    // 0.1 for a range of 10 and stays for a range of 2, where the bound is 0.02.
    EXPECT_FLOAT_EQ(CalculateLocalShadowNearPlane(0.05f, 10.0f), 0.1f);
    EXPECT_FLOAT_EQ(CalculateLocalShadowNearPlane(0.05f, 2.0f), 0.05f);
    EXPECT_FLOAT_EQ(CalculateLocalShadowNearPlane(0.2f, 10.0f), 0.2f);

    TestLightRecord point(2, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 10.0f);
    point->m_Shadows.m_NearPlane = 0.05f;
    ShadowMapFit fit;
    CopyShadowLightValues(*point, fit);
    // One caster record is enough, even without bounds; with none the fit would stop after its
    // reset and leave the face matrices unmade.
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
        // The near plane of 0.05 was raised to 0.1 for the range of 10, and the far plane lies at
        // the range plus the near plane, 10.1; they map to -1 and 1.
        EXPECT_NEAR(ToShadow(fit.cubeFaceProjections[i], Vector3f(0, 0, -0.1f)).z, -1.0f, 1e-4f);
        EXPECT_NEAR(ToShadow(fit.cubeFaceProjections[i], Vector3f(0, 0, -10.1f)).z, 1.0f, 1e-4f);
    }
    // Compares each pair once. Two different cube axes have a dot product of 0 or -1, while a
    // repeated one gives 1.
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

// ---- Caster collection ----

namespace collection
{
// A shader of one pass per entry of lightModes in one sub-shader per entry of renderTypes (its
// "RenderType" tag, "" none).
Shader* MakeTaggedShader(const char* name, const std::vector<const char*>& renderTypes, const std::vector<const char*>& lightModes)
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName(name);
    SerializedShader& form = *shader->GetParsedForm();
    FillShaderFormWithPasses(form, name, 1, {});
    // A copy, not a reference: the clear below destroys the sub-shader it comes from. It is the
    // template for the passes made in the loop.
    const SerializedPass plain = form.m_SubShaders[0].m_Passes[0];
    form.m_SubShaders.clear();
    for (const char* renderType : renderTypes)
    {
        SerializedSubShader sub;
        // An empty string writes no tag at all, so a lookup of the tag finds nothing.
        if (renderType[0] != 0)
            sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(renderType);
        for (const char* lightMode : lightModes)
        {
            SerializedPass pass = plain;
            pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID(lightMode);
            sub.m_Passes.push_back(pass);
        }
        form.m_SubShaders.push_back(sub);
    }
    BuildRuntimeModel(*shader);
    return shader;
}

// Owns what the nodes point at: shaders, materials and slot lists. Teardown goes from user to
// used: the queue first, which drops the nodes' references to the materials, then the fixture's
// own references, then the shaders the materials point at.
class ShadowCasterCollectionTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_Queue.Clear(false);
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        for (Shader* shader : m_Shaders)
            DeleteObject(shader);
    }
    Shader* Keep(Shader* shader)
    {
        m_Shaders.push_back(shader);
        return shader;
    }
    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
        m_Materials.push_back(material);
        return material;
    }
    // A node of the materials at x, statically batched from first sub-mesh first when count is not 0.
    void AddNode(std::vector<SharedMaterialData*> materials, float x, uint16_t first = 0, uint16_t count = 0)
    {
        m_Slots.emplace_back();
        for (SharedMaterialData* material : materials)
        {
            // The queue's release drops one reference a slot: the node holds its own.
            if (material != nullptr)
                material->AddRef();
            m_Slots.back().push_back(RenderNodeMaterial{material, -1});
        }
        RenderNode node;
        node.worldAABB = AABB(Vector3f(x, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        // The node keeps a bare pointer into the slot list, so it is taken once the list is full,
        // since push_back may move the contents, and the list must stay until the queue is
        // cleared.
        node.materials = m_Slots.back().data();
        node.materialCount = int32_t(materials.size());
        node.firstSubMesh = first;
        node.subMeshCount = count;
        m_Queue.AppendNode(node);
    }
    // "node:subMesh:subShader" of every part, caster by caster.
    static std::vector<std::string> Parts(const ShadowMapFit& fit)
    {
        std::vector<std::string> out;
        // The parts of all casters share one array; a caster owns the half-open range from
        // partsStart to partsEnd.
        for (const ShadowCasterData& caster : fit.casters)
            for (uint64_t p = caster.partsStart; p < caster.partsEnd; ++p)
                out.push_back(std::to_string(caster.nodeIndex) + ":" + std::to_string(fit.casterParts[p].subMeshIndex) + ":" +
                              std::to_string(fit.casterParts[p].subShaderIndex));
        return out;
    }

    RenderNodeQueue m_Queue;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    std::deque<std::vector<RenderNodeMaterial>> m_Slots;
};

// Slots without a material or a caster pass give no part and a node without parts no caster; a
// statically batched node's slots map into its batch, the last one for slots beyond it.
TEST_F(ShadowCasterCollectionTest, PartsComeFromTheSlotsWhoseShaderCastsShadows)
{
    SharedMaterialData* casting = MakeMaterial(Keep(MakeTaggedShader("Test/Casts", {""}, {"FORWARDBASE", "SHADOWCASTER"})));
    SharedMaterialData* notCasting = MakeMaterial(Keep(MakeTaggedShader("Test/Does not cast", {""}, {"FORWARDBASE"})));
    AddNode({casting, notCasting, casting}, 0.0f);
    AddNode({notCasting}, 1.0f);
    // The batch covers sub-meshes 5, 6 and 7. Slot 0 maps to 5, slot 1 has no material, slot 2
    // maps to 7, and slot 3 lies beyond the batch and takes 7 again, so 7 is listed twice.
    AddNode({casting, nullptr, casting, casting}, 2.0f, 5, 3);
    ShadowMapFit fit;
    fit.lightType = 0;
    CollectShadowCasters(fit, m_Queue);
    EXPECT_EQ(Parts(fit), (std::vector<std::string>{"0:0:0", "0:2:0", "2:5:0", "2:7:0", "2:7:0"}));
    ASSERT_EQ(fit.casters.size(), 2u);
    EXPECT_EQ(fit.casters[1].worldAABB, &m_Queue.GetNode(2).worldAABB);
    EXPECT_EQ(fit.casters[1].cascadeMask, 1u);
    // Node 0 starts at 0 - 0.5 and node 2 ends at 2 + 0.5, so the bounds reach from the first
    // caster to the last.
    EXPECT_EQ(fit.casterBounds.min.x, -0.5f) << "a local light's bounds take every caster";
    EXPECT_EQ(fit.casterBounds.max.x, 2.5f);
}

// Under a replacement shader a part draws the replacement's sub-shader of the same tag value,
// none without the value; a tag of 0 takes sub-shader 0 and no replacement the active one.
TEST_F(ShadowCasterCollectionTest, AReplacementShaderChoosesTheSubShaderByTheTagValue)
{
    Shader* opaque = Keep(MakeTaggedShader("Test/Opaque", {"Opaque"}, {"SHADOWCASTER"}));
    Shader* untagged = Keep(MakeTaggedShader("Test/Untagged", {""}, {"SHADOWCASTER"}));
    // Opaque is the second sub-shader here, so a match gives 1 and cannot be mistaken for the
    // default 0.
    Shader* replacement = Keep(MakeTaggedShader("Test/Replacement", {"Transparent", "Opaque"}, {"SHADOWCASTER"}));
    const int32_t renderType = GetShaderTagID("RenderType").id;
    struct Case
    {
        const char* what;
        Shader* shader;
        Shader* replacement;
        int32_t tag;
        int expected;
    };
    // The last row swaps the roles: the shader with two sub-shaders is now the material's, its
    // active one is tagged Transparent, and the replacement knows Opaque alone.
    const Case cases[] = {
        {"no replacement", opaque, nullptr, renderType, 0},
        {"the value's sub-shader", opaque, replacement, renderType, 1},
        {"no value", untagged, replacement, renderType, -1},
        {"no tag", untagged, replacement, 0, 0},
        {"a value the replacement lacks", replacement, opaque, renderType, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSubShaderForReplacement(c.shader, c.replacement, c.tag), c.expected) << c.what;

    AddNode({MakeMaterial(opaque)}, 0.0f);
    AddNode({MakeMaterial(untagged)}, 1.0f);
    ShadowMapFit fit;
    fit.lightType = 2;
    fit.shadowCullData.replacementShader = replacement;
    fit.shadowCullData.replacementTag = renderType;
    CollectShadowCasters(fit, m_Queue);
    // The untagged node finds no sub-shader, so it gives no part and no caster. The opaque one
    // gives node 0, sub-mesh 0, sub-shader 1.
    EXPECT_EQ(Parts(fit), (std::vector<std::string>{"0:0:1"}));
    ASSERT_EQ(fit.casterParts.size(), 1u);
    EXPECT_EQ(fit.casterParts[0].shader, replacement);
}

// A directional light's caster bounds are those of the casters in the camera frustum, or of all
// when none is.
TEST_F(ShadowCasterCollectionTest, DirectionalBoundsKeepToTheCastersInTheFrustum)
{
    SharedMaterialData* casting = MakeMaterial(Keep(MakeTaggedShader("Test/Casts", {""}, {"SHADOWCASTER"})));
    AddNode({casting}, 0.0f);
    AddNode({casting}, 100.0f);
    ShadowMapFit fit;
    fit.lightType = 1;
    // The frustum: the box -10..10 on each axis.
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
        fit.shadowCullData.cameraCullPlanes[i] = Plane(normals[i], 10.0f);
    CollectShadowCasters(fit, m_Queue);
    // The node at x = 100 is still a caster, as something outside the view may shadow into it; it
    // is just left out of the bounds, which end at 0 + 0.5.
    EXPECT_EQ(fit.casters.size(), 2u);
    EXPECT_EQ(fit.casterBounds.max.x, 0.5f);

    // Now both nodes lie outside the box, at 50 and 100, so the bounds fall back to all casters:
    // 49.5 to 100.5.
    m_Queue.GetNode(0).worldAABB = AABB(Vector3f(50.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowMapFit outside;
    outside.lightType = 1;
    std::copy(std::begin(fit.shadowCullData.cameraCullPlanes), std::end(fit.shadowCullData.cameraCullPlanes),
              std::begin(outside.shadowCullData.cameraCullPlanes));
    CollectShadowCasters(outside, m_Queue);
    EXPECT_EQ(outside.casterBounds.min.x, 49.5f);
    EXPECT_EQ(outside.casterBounds.max.x, 100.5f);
}
}

// ---- Drawing a map ----

namespace drawing
{
// The draw callback is a plain function with no place for a test's own pointer, so the device and
// the list reach it through two globals. They are set from SetUp to TearDown, and LogMapDraw must
// not run outside that time.
RecordingGfxDevice* s_Device = nullptr;
// Per draw: the node, the viewport, the shadow bias and whether back faces were flipped.
struct MapDraw
{
    int node;
    GfxDisplayRect viewport;
    Vector4f bias;
    bool backfaceFlip;
};
std::vector<MapDraw>* s_Draws = nullptr;

void LogMapDraw(const RenderNode*, int nodeIndex, uint32_t, int)
{
    // The bias is found by its name and read together with the viewport and the flip while the
    // draw runs. The next cascade or face sets its own values, so these are copied now.
    int bias = -1;
    FindBuiltinVector("zelko_LightShadowBias", bias);
    s_Draws->push_back(MapDraw{nodeIndex, s_Device->GetViewport(), s_Device->GetBuiltinParamValues().vectors[bias], s_Device->GetUserBackfaceFlip()});
}

// Runs the whole path on a recording device: AddNode puts nodes into the job header,
// CollectShadowCasters and FitShadowMap fill its fit, and RenderShadowMap draws. The nodes call
// LogMapDraw instead of drawing a mesh, so a test reads the state at each draw from m_Draws, and
// the clears and scissors from the device's records.
class ShadowMapDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        m_Caps.Caps().hasNativeShadowMaps = true;
        m_Caps.Caps().hasRenderToCubemap = true;
        m_Caps.Caps().hasDepthCubemapRenderTexture = true;
        // A back buffer to go back to once the maps are drawn.
        RenderSurfaceBase color = {};
        color.isColor = 1;
        color.samples = 1;
        color.width = 64;
        color.height = 64;
        RenderSurfaceBase depth = color;
        depth.isColor = 0;
        m_Device.SetBackBufferSurfaces(&color, &depth);
        m_Device.SetCreatesRecordedPrograms(true);
        s_Device = &m_Device;
        s_Draws = &m_Draws;
        m_Shader = collection::MakeTaggedShader("Test/Map caster", {""}, {"SHADOWCASTER"});
        m_Material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        m_Material->shader = m_Shader;
        m_Header = ZELKO_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    }
    void TearDown() override
    {
        if (m_Texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(m_Texture);
        m_Header->Release();
        // The map stays the active target after its drawing; the pool's textures go after it.
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        m_Material->Release();
        DeleteObject(m_Shader);
        s_Device = nullptr;
        s_Draws = nullptr;
    }
    // The sun of FitScene over one caster node, fitted with cascadeCount cascades.
    void FitSun(int32_t cascadeCount)
    {
        m_Scene = std::make_unique<FitScene>(cascadeCount, true);
        ShadowMapFit& fit = m_Header->fit;
        const ShadowMapFit& source = m_Scene->fit;
        // Copied field by field and without the casters, which come from the header's own queue
        // below. receiverBounds still points into the scene, which is why m_Scene is a member and
        // stays alive.
        fit.shadowCullData = source.shadowCullData;
        fit.receiverBounds = source.receiverBounds;
        fit.shadowProjection = source.shadowProjection;
        fit.stableProjection = source.stableProjection;
        fit.width = source.width;
        fit.height = source.height;
        fit.cascadeCount = source.cascadeCount;
        std::copy(std::begin(source.splitFractions), std::end(source.splitFractions), std::begin(fit.splitFractions));
        fit.lightType = 1;
        fit.lightToWorld = source.lightToWorld;
        fit.lightDirection = source.lightDirection;
        fit.shadowBias = 0.05f;
        fit.shadowNormalBias = 0.4f;
        fit.shadowType = 1;
        // The order matters: the node has to be in the queue before the collection, and the
        // casters collected before the fit, which does no more than its reset when there are none.
        AddNode(m_Scene->casterBox);
        CollectShadowCasters(fit, m_Header->renderNodes);
        FitShadowMap(fit);
        m_Header->format = ChooseShadowMapFormat(1);
    }
    void AddNode(const AABB& box)
    {
        RenderNode node;
        node.worldMatrix.SetIdentity();
        node.worldAABB = box;
        node.singleDrawCallback = reinterpret_cast<void*>(&LogMapDraw);
        node.typeFlags[0] = 1;
        // The slot needs a reference of its own, as the queue drops one for each slot when it
        // releases the node.
        m_Material->AddRef();
        // One allocation per slot keeps its address fixed while m_Slots grows; the node stores
        // that address.
        m_Slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{m_Material, -1}));
        node.materials = m_Slots.back().get();
        node.materialCount = 1;
        m_Header->renderNodes.AppendNode(node);
    }
    std::vector<std::string> Calls(const char* name) const
    {
        std::vector<std::string> out;
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls(name))
            out.push_back(call.args);
        return out;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ShaderContext m_Context;
    Shader* m_Shader = nullptr;
    SharedMaterialData* m_Material = nullptr;
    ShadowMapJobHeader* m_Header = nullptr;
    std::unique_ptr<FitScene> m_Scene;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
    std::vector<MapDraw> m_Draws;
    RenderTexture* m_Texture = nullptr;
};

// Two cascades: one "Shadowmap" of W x W/2 in the native shadow format cleared once to white,
// each cascade drawn in its own tile with the cascade's bias (its normal term by its texel size),
// no scissor; one cascade is scissored one pixel inside its tile.
TEST_F(ShadowMapDrawingTest, CascadesDrawInTheirTilesOfOnePooledAtlas)
{
    FitSun(2);
    m_Texture = RenderShadowMap(*m_Header, m_Context);
    ASSERT_NE(m_Texture, nullptr);
    EXPECT_EQ(m_Texture->GetName(), std::string("Shadowmap"));
    EXPECT_EQ(m_Texture->GetWidth(), 1024);
    EXPECT_EQ(m_Texture->GetHeight(), 512);
    EXPECT_EQ(m_Texture->GetColorFormat(), 3);
    // A single entry, so the atlas is cleared once and not per tile. The arguments are the flags,
    // the four colour channels, the depth 1 and the stencil 0.
    EXPECT_EQ(Calls("Clear"), (std::vector<std::string>{"7, 1, 1, 1, 1, 1, 0"}));
    EXPECT_EQ(m_Device.CountCalls("SetScissorRect"), 0);
    const ShadowMapFit& fit = m_Header->fit;
    // One draw for each cascade the caster was assigned to, counted from the two low bits of its
    // mask: a mask of 3 means two draws.
    ASSERT_EQ(m_Draws.size(), size_t(std::popcount(fit.casters[0].cascadeMask & 3u)));
    EXPECT_GE(m_Draws.size(), 1u);
    for (const MapDraw& draw : m_Draws)
    {
        EXPECT_EQ(draw.viewport.width, 512);
        EXPECT_EQ(draw.viewport.height, 512);
        const int cascade = draw.viewport.x / 512;
        EXPECT_EQ(draw.bias.y, 1.0f);
        // The normal bias of 0.4 is scaled by the larger side of this cascade's own texel, so a
        // cascade with coarser texels gets a larger offset.
        EXPECT_FLOAT_EQ(draw.bias.z, 0.4f * std::max(fit.cascades[cascade].texelSize.x, fit.cascades[cascade].texelSize.y));
        EXPECT_GT(draw.bias.x, 0.0f) << "the depth bias against the projection's depth scale";
        EXPECT_FALSE(draw.backfaceFlip);
    }

    GetRenderBufferManager().ReleaseTempBuffer(m_Texture);
    m_Texture = nullptr;
    // The second map needs a fresh header with an empty queue. The old one goes before m_Slots is
    // cleared, since its nodes point into the slots.
    m_Header->Release();
    m_Header = ZELKO_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    m_Slots.clear();
    m_Draws.clear();
    m_Device.ClearRecords();
    FitSun(1);
    m_Texture = RenderShadowMap(*m_Header, m_Context);
    ASSERT_NE(m_Texture, nullptr);
    EXPECT_EQ(m_Texture->GetHeight(), 1024);
    EXPECT_EQ(m_Draws.size(), 1u);
    const std::vector<RecordingGfxDevice::Call> scissors = m_Device.FindCalls("SetScissorRect");
    ASSERT_EQ(scissors.size(), 1u);
    // The tile is the whole 1024 map; one pixel off each side leaves 1022, starting at (1, 1).
    EXPECT_NE(scissors[0].args.find("1, 1, 1022, 1022"), std::string::npos) << scissors[0].args;
}

// A point light's cube: each face cleared and drawn with back faces flipped, a caster only in the
// faces whose side planes it is not behind; the flip is undone afterwards.
TEST_F(ShadowMapDrawingTest, APointLightDrawsEachCubeFaceWithItsOwnCasters)
{
    ShadowMapFit& fit = m_Header->fit;
    fit.lightType = 2;
    fit.range = 10.0f;
    fit.shadowNearPlane = 0.2f;
    fit.shadowBias = 0.05f;
    fit.lightPosition = Vector3f(0.0f, 0.0f, 0.0f);
    fit.width = fit.height = 256;
    // The box spans x = 2.5 to 3.5 and just 0.5 to each side in y and z. A cube face sees what
    // lies within 45 degrees of its axis, so to reach a neighbouring face the box would need a y
    // or z as large as its x.
    AddNode(AABB(Vector3f(3.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)));
    CollectShadowCasters(fit, m_Header->renderNodes);
    FitShadowMap(fit);
    m_Header->isPointLight = 1;
    m_Header->format = 1;
    m_Texture = RenderShadowMap(*m_Header, m_Context);
    ASSERT_NE(m_Texture, nullptr);
    EXPECT_EQ(m_Texture->GetDimension(), kTexDimCUBE);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 6);
    ASSERT_EQ(m_Draws.size(), 1u) << "the +X face alone";
    EXPECT_TRUE(m_Draws[0].backfaceFlip);
    EXPECT_FLOAT_EQ(m_Draws[0].bias.x, 0.05f);
    EXPECT_FALSE(m_Device.GetUserBackfaceFlip());
}
}

// ---- Real maps on Mesa ----

namespace mesa
{
// Reads a depth texture (comparison off while it reads) into an RGBA8 target: red the depth in
// 255ths rounded down, green what is left in 255ths of that, blue and alpha 1. cube: the -Y face,
// s along +x and t along -z as the face is addressed.
const char kReadVertex[] = R"(#version 300 es
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Two 8-bit channels resolve a depth to about 1 / 65025. Red alone would have steps of 1 / 255,
// about 0.0039, which is coarser than the 0.002 that ExpectDepthAt allows.
const char kReadFragment[] = R"(#version 300 es
precision highp float;
uniform highp sampler2D plane;
uniform highp samplerCube cube;
uniform int isCube;
uniform vec2 size;
out vec4 color;
void main()
{
    vec2 st = gl_FragCoord.xy / size;
    float d = isCube != 0 ? texture(cube, vec3(st.x * 2.0 - 1.0, -1.0, 1.0 - st.y * 2.0)).r : texture(plane, st).r;
    float high = floor(d * 255.0) / 255.0;
    color = vec4(high, (d - high) * 255.0, 1.0, 1.0);
}
)";

float DecodeDepth(const std::vector<int>& pixel)
{
    // Undoes the shader's split: a depth of 0.5 is 127.5 steps, stored as red 127 and green near
    // 128, and reads back as (127 + 128 / 255) / 255, about 0.50001.
    return (float(pixel[0]) + float(pixel[1]) / 255.0f) / 255.0f;
}

// The shadow maps of a sun (two cascades over the camera of FitScene), a spot and a point light
// over a plate with a box on it, drawn by the OpenGL ES device on Mesa with the data's caster
// program of "Standard", no bias.
class ShadowMapsOnMesa : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_Shader = collection::MakeTaggedShader("Test/Mesa caster", {""}, {"SHADOWCASTER"});
        Tessik::Pass& pass = *m_Shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        pass.GetState().GetValues().zTest = Tessik::ShaderFloatValue(4.0f);
        pass.GetState().GetValues().zWrite = Tessik::ShaderFloatValue(1.0f);
        std::ifstream file(std::string(ZELKO_ASSETS_FOLDER) + "/Content/Shaders/StandardShadowCaster.glsl");
        const std::string program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as an empty string, so a wrong assets folder stops
        // the test here and not later as a shader that does not compile.
        ASSERT_FALSE(program.empty());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
        // The stand-in programs the shader was made with are of no device's type: their messages
        // are not the maps'.
        device.log.Clear();
        m_Material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        m_Material->shader = m_Shader;
        // The plate covers x = -6 to 6 and y = -1 to 0, and the box stands on it from y = 0 to 2,
        // both centred 8 ahead. The box matches the caster box of FitScene.
        Upload(MakeBox(Vector3f(6.0f, 0.5f, 6.0f)), Vector3f(0.0f, -0.5f, -8.0f));
        Upload(MakeBox(1.0f), Vector3f(0.0f, 1.0f, -8.0f));
    }
    void TearDown() override
    {
        // Goes from user to used: no map stays bound, then the pool's textures go, then the
        // headers, whose nodes point at the mesh records, then the records, and after them the
        // material, the meshes with the read-back targets, and the shader. The registry comes
        // last, as textures are still deleted before it.
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        for (ShadowMapJobHeader* header : m_Headers)
            header->Release();
        for (std::unique_ptr<MeshRenderingData>& record : m_Data)
            record->Release();
        m_Material->Release();
        for (Object* object : m_Objects)
            DeleteObject(object);
        DeleteObject(m_Shader);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    void Upload(Mesh* mesh, const Vector3f& at)
    {
        m_Objects.push_back(mesh);
        MeshBuffers uploaded;
        EXPECT_TRUE(mesh->GetMeshBuffers(uploaded, kMesaTestMeshChannels, nullptr, 0));
        // Held by pointer, so that the address kept in m_Meshes, and later in the nodes'
        // customData, stays right as m_Data grows.
        m_Data.push_back(std::make_unique<MeshRenderingData>());
        MeshRenderingData::Init(*m_Data.back(), *mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
        m_Meshes.push_back({mesh, m_Data.back().get(), at});
    }
    // A header of the light type over both meshes' nodes, its casters collected.
    ShadowMapJobHeader& MakeHeader(int32_t lightType)
    {
        // Released in TearDown through m_Headers. The map size, the light's values, the collection
        // of the casters and the fit are left to the test, which must do them before it draws.
        ShadowMapJobHeader* header = ZELKO_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
        m_Headers.push_back(header);
        for (const PlacedMesh& placed : m_Meshes)
        {
            RenderNode node;
            node.worldMatrix.SetTranslate(placed.at);
            Matrix4x4f::Invert(node.worldMatrix, node.worldInverse);
            node.hasWorldInverse = 1;
            // Moving the centre is enough for the world bounds as long as the node's matrix is a
            // pure translation.
            node.worldAABB = AABB(placed.mesh->GetLocalAABB().m_Center + placed.at, placed.mesh->GetLocalAABB().m_Extent);
            node.rendererType = 1;
            node.typeFlags[0] = 3;
            node.customData = placed.data;
            node.meshIdentity = placed.mesh->GetInstanceID();
            node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
            node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
            m_Material->AddRef();
            m_Slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{m_Material, -1}));
            node.materials = m_Slots.back().get();
            node.materialCount = 1;
            header->renderNodes.AppendNode(node);
        }
        header->fit.lightType = lightType;
        header->format = ChooseShadowMapFormat(lightType);
        header->isPointLight = lightType == 2 ? 1 : 0;
        return *header;
    }
    // The map read back through kReadFragment into a width x height image, bottom row first.
    std::vector<uint8_t> ReadDepth(RenderTexture& map, int width, int height, bool cube)
    {
        const GLuint program = BuildTestProgram(kReadVertex, kReadFragment);
        EXPECT_NE(program, 0u);
        GLuint vertexArray = 0;
        glGenVertexArrays(1, &vertexArray);
        RenderTexture* target = CreateObject<RenderTexture>();
        m_Objects.push_back(target);
        RenderTextureDescriptor d;
        d.width = width;
        d.height = height;
        d.colorFormat = kRTFormatARGB32;
        d.depthFormat = 0;
        d.antiAliasing = 1;
        target->SetRenderTextureDesc(d);
        target->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EXPECT_TRUE(RenderTexture::SetActive(target));
        // A pixel the quad did not reach would read as red 1 and green 0, which decodes to a depth
        // of 1.
        device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        const TextureRecordGLES* source = GetTextureRecordGLES(map.GetDepthSurface()->textureID);
        EXPECT_NE(source, nullptr);
        const GLenum kind = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // Set through GL itself: what the caster drawing left, such as a depth test, culling or a
        // colour mask, could otherwise drop the quad or its colour.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, width, height);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glActiveTexture(GL_TEXTURE0);
        // A sampler object bound to the unit would override the texture's own parameters, and with
        // them the three set below.
        glBindSampler(0, 0);
        glBindTexture(kind, source != nullptr ? source->name : 0);
        // A plain sampler gives defined results on a depth texture just with comparison off, and
        // OpenGL ES then wants nearest filtering, or the texture counts as incomplete.
        glTexParameteri(kind, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glTexParameteri(kind, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(kind, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(program, cube ? "cube" : "plane"), 0);
        // Samplers of different types must not share a texture unit in one draw, so the unused one
        // is moved to unit 1.
        glUniform1i(glGetUniformLocation(program, cube ? "plane" : "cube"), 1);
        glUniform1i(glGetUniformLocation(program, "isCube"), cube ? 1 : 0);
        glUniform2f(glGetUniformLocation(program, "size"), float(width), float(height));
        // No vertex data is bound: the shader makes the corners from gl_VertexID, and 0 to 3 give
        // (0, 0), (1, 0), (0, 1) and (1, 1), a strip over the whole target.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindTexture(kind, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        RenderTexture::SetBackBufferActive();
        const TextureRecordGLES* targetRecord = GetTextureRecordGLES(target->GetColorSurface()->textureID);
        std::vector<uint8_t> frame = ReadTextureLevel(device->GetApi(), targetRecord->name, GL_TEXTURE_2D, 0, 0, width, height);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
        return frame;
    }
    // The map's depth at the shadow-texture position of p, against p's own depth there.
    static void ExpectDepthAt(const std::vector<uint8_t>& frame, int width, int height, const Vector3f& shadowPosition)
    {
        // A position from 0 to 1 becomes the texel that holds it; exactly 1.0 would give the width
        // itself and is held to the last texel. y needs no flip, as the frame starts with the
        // bottom row.
        const int x = std::clamp(int(shadowPosition.x * float(width)), 0, width - 1);
        const int y = std::clamp(int(shadowPosition.y * float(height)), 0, height - 1);
        EXPECT_NEAR(DecodeDepth(PixelAt(frame, width, x, y)), shadowPosition.z, 2e-3f) << "texel " << x << ", " << y;
    }

    struct PlacedMesh
    {
        Mesh* mesh;
        MeshRenderingData* data;
        Vector3f at;
    };
    Shader* m_Shader = nullptr;
    SharedMaterialData* m_Material = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<std::unique_ptr<MeshRenderingData>> m_Data;
    std::vector<PlacedMesh> m_Meshes;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
    std::vector<ShadowMapJobHeader*> m_Headers;
    bool m_HadRegistry = false;
};

// The box's top centre, where every light's computed depth is checked.
const Vector3f kBoxTop(0.0f, 2.0f, -8.0f);

// The window depth the device stores for p drawn with the view and projection: the projection
// made the device's own, as the device makes it when it is set.
float StoredDepth(const GfxDevice& device, Matrix4x4f projection, const Matrix4x4f& view, const Vector3f& p)
{
    // Changes the copy taken by value, so the fit keeps its unconverted projection.
    device.CalculateDeviceProjection(projection, GraphicsCaps::Instance().clipDepthMinusOneToOne, false);
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(projection, view, worldToClip);
    return ToShadow(worldToClip, p).z * 0.5f + 0.5f;
}

// Each map is drawn before any is read back: the read-back draws behind the device's back.
TEST_F(ShadowMapsOnMesa, TheSunTheSpotAndThePointLightDrawTheirDepthMaps)
{
    ShaderContext context;
    struct Drawn
    {
        const char* name;
        RenderTexture* map;
        int width, height;
        bool cube;
        // Where the box's top lands in the read-back image and its depth there.
        Vector2f at;
        float depth;
    };
    std::vector<Drawn> drawn;

    // Lends the sun its camera record, splits and receivers, and has to live until the fit is
    // done, as receiverBounds points into it. Its own caster box plays no part: the casters come
    // from the header's nodes.
    FitScene scene(2, true);
    ShadowMapJobHeader& sun = MakeHeader(1);
    ShadowMapFit& sunFit = sun.fit;
    sunFit.shadowCullData = scene.fit.shadowCullData;
    sunFit.receiverBounds = &scene.receivers;
    sunFit.shadowProjection = 1;
    sunFit.stableProjection = scene.fit.stableProjection;
    sunFit.width = 512;
    sunFit.height = 256;
    sunFit.cascadeCount = 2;
    std::copy(std::begin(scene.fit.splitFractions), std::end(scene.fit.splitFractions), std::begin(sunFit.splitFractions));
    sunFit.lightToWorld = scene.fit.lightToWorld;
    sunFit.lightDirection = scene.fit.lightDirection;
    CollectShadowCasters(sunFit, sun.renderNodes);
    FitShadowMap(sunFit);
    // The box's top is looked up in cascade 0: at a depth of 8 it lies in the first quarter of the
    // 40, so this is the cascade that must be valid.
    ASSERT_EQ(sunFit.cascades[0].valid, 1);
    const Vector3f sunAt = ToShadow(sunFit.worldToShadow[0], kBoxTop);
    drawn.push_back({"ShadowMapSun.png", RenderShadowMap(sun, context), 512, 256, false, Vector2f(sunAt.x, sunAt.y),
                     StoredDepth(*device, sunFit.cascades[0].projection, sunFit.cascades[0].view, kBoxTop)});

    std::vector<std::unique_ptr<TestLightRecord>> lights;
    for (int32_t type : {0, 2})
    {
        // Nearly straight down: a light turned exactly along the up axis has no basis.
        lights.push_back(std::make_unique<TestLightRecord>(type, Vector3f(0.0f, 5.0f, -8.0f), Normalize(Vector3f(0.0f, -1.0f, 0.05f)), 20.0f));
        ShadowMapJobHeader& header = MakeHeader(type);
        ShadowMapFit& fit = header.fit;
        CopyShadowLightValues(**lights.back(), fit);
        // Replaces the bias copied from the light, so that the stored depth is the plain projected
        // one that StoredDepth works out.
        fit.shadowBias = 0.0f;
        fit.shadowNormalBias = 0.0f;
        const int side = type == 0 ? 256 : 128;
        fit.width = fit.height = side;
        CollectShadowCasters(fit, header.renderNodes);
        FitShadowMap(fit);
        if (type == 0)
        {
            const Vector3f at = ToShadow(fit.worldToShadow[0], kBoxTop);
            drawn.push_back({"ShadowMapSpot.png", RenderShadowMap(header, context), side, side, false, Vector2f(at.x, at.y),
                             StoredDepth(*device, fit.spotProjection, fit.spotView, kBoxTop)});
        }
        else
        {
            // Below the light: the middle of the -Y face.
            drawn.push_back({"ShadowMapPoint.png", RenderShadowMap(header, context), side, side, true, Vector2f(0.5f, 0.5f),
                             StoredDepth(*device, fit.cubeFaceProjections[3], fit.cubeFaceViews[3], kBoxTop)});
        }
    }

    for (const Drawn& d : drawn)
    {
        SCOPED_TRACE(d.name);
        ASSERT_NE(d.map, nullptr) << device.log.Text();
        EXPECT_EQ(d.map->GetName(), std::string("Shadowmap"));
        const std::vector<uint8_t> frame = ReadDepth(*d.map, d.width, d.height, d.cube);
        // One texel is held against the computed depth first, which catches a wrong projection;
        // the whole image is then held against the reference, which catches missing or misplaced
        // geometry elsewhere.
        ExpectDepthAt(frame, d.width, d.height, Vector3f(d.at.x, d.at.y, d.depth));
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(d.width, d.height, frame.data()),
                                     std::string(ZELKO_CAMERA_REFERENCES_FOLDER "/") + d.name));
        GetRenderBufferManager().ReleaseTempBuffer(d.map);
    }
    EXPECT_TRUE(EndedCleanly(device));
}
}
}
