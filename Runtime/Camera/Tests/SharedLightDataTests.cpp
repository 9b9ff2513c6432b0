// The render-side light record: its defaults and their derived values, the consistency clamps,
// the cookie rules, the area range, the final colour under both intensity conventions, the bake
// mode, copies with their own layer distances, and copy-on-write while a worker holds the old record.
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

namespace
{
// A record as a light holds it: one reference, released at the end of the scope.
struct LightRecord
{
    // A new record starts with one reference, which this struct owns. The pointer is open to
    // change: a test swaps it, and UnshareLightData takes it by reference and may point it at a
    // copy. The destructor releases whatever it holds by then.
    SharedLightData* data = ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow);
    ~LightRecord()
    {
        if (data != nullptr)
            data->Release();
    }
    SharedLightData* operator->() { return data; }
};

RenderTexture* MakeTexture(int width, int height, int dimension)
{
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.dimension = dimension;
    RenderTexture* texture = CreateObject<RenderTexture>();
    texture->SetRenderTextureDesc(desc);
    return texture;
}

// A distinct value for each layer: 1, 3, 5 and so on, up to 63 at index 31. A float holds these
// small integers exactly, so the tests may compare with == and !=. None is 0, so a cleared array
// can't pass for this one.
float Layers(int index)
{
    return float(index) * 2.0f + 1.0f;
}
}

TEST(SharedLightData, DefaultsAgreeWithTheirDerivedValuesAndResetRestoresThem)
{
    LightRecord light;
    EXPECT_EQ(light->GetRefCount(), 1);
    EXPECT_EQ(light->m_Type, 2);
    EXPECT_EQ(light->m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(light->m_Lightmapping, 4);
    EXPECT_EQ(light->m_BakingOutput.occlusionMaskChannel, -1);
    EXPECT_EQ(light->m_Shadows.m_Resolution, -1);
    EXPECT_FLOAT_EQ(light->m_Shadows.m_NearPlane, 0.2f);
    EXPECT_EQ(light->GetLayerShadowCullDistances(), nullptr);
    EXPECT_EQ(std::memcmp(&light->localToWorld, &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&light->worldToLocal, &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    // Taken before UpdateDerivedValues overwrites them; they are the reference both for the
    // derivation and for Reset.
    const float storedCotangent = light->spotCotangent, storedInverseCosine = light->spotInverseCosine, storedRange = light->areaRange;
    // Both belong to half of the default 30 degree spot angle: cot(15 degrees) = 3.7320508 and 1 /
    // cos(15 degrees) = 1.0352762.
    EXPECT_NEAR(storedCotangent, 3.7320508f, 1e-6f);
    EXPECT_NEAR(storedInverseCosine, 1.0352762f, 1e-6f);

    // The stored defaults are what the derivation gives for them.
    light->UpdateDerivedValues();
    EXPECT_NEAR(light->spotCotangent, storedCotangent, 1e-5f);
    EXPECT_NEAR(light->spotInverseCosine, storedInverseCosine, 1e-5f);
    EXPECT_NEAR(light->areaRange, storedRange, 1e-3f);

    // Everything below moves away from its default so that Reset has something to undo. The
    // owner's id and the render mode are changed too, to show that Reset leaves them.
    light->lightInstanceID = 77;
    light->m_RenderMode = 1;
    light->m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    light->m_SpotAngle = 90.0f;
    light->spotCotangent = 1.0f;
    light->m_Shadows.m_Bias = 3.0f;
    light->m_ColorTemperature = 3000.0f;
    light->m_UseColorTemperature = 1;
    light->m_Type = 0;
    const float distances[SharedLightData::kLayerCount] = {5.0f};
    light->SetLayerShadowCullDistances(distances);
    light->Reset();
    EXPECT_EQ(light->m_Color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(light->m_SpotAngle, 30.0f);
    // UpdateDerivedValues isn't called after Reset, so Reset itself has to bring back the
    // cotangent for 30 degrees. A leftover 1.0 would be the one for the 90 degrees set above.
    EXPECT_FLOAT_EQ(light->spotCotangent, storedCotangent);
    EXPECT_FLOAT_EQ(light->m_Shadows.m_Bias, 0.05f);
    EXPECT_FLOAT_EQ(light->m_ColorTemperature, 6570.0f);
    EXPECT_EQ(light->m_UseColorTemperature, 0);
    EXPECT_EQ(light->m_Type, 2);
    EXPECT_EQ(light->GetLayerShadowCullDistances(), nullptr) << "reset frees the layer distances";
    EXPECT_EQ(light->lightInstanceID, 77) << "the owner stays";
    EXPECT_EQ(light->m_RenderMode, 1) << "the render mode is not among the reset values";
}

TEST(SharedLightData, ConsistencyClampsEveryRangeAndTheNearPlaneFollowsTheRange)
{
    // One row per rule: set disturbs a default record, and holds tells whether CheckConsistency
    // repaired it. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*set)(SharedLightData&);
        bool (*holds)(const SharedLightData&);
    };
    const Case cases[] = {
        {"spot angle 0 becomes 1", [](SharedLightData& l) { l.m_SpotAngle = 0.0f; }, [](const SharedLightData& l) { return l.m_SpotAngle == 1.0f; }},
        {"spot angle 200 becomes 179", [](SharedLightData& l) { l.m_SpotAngle = 200.0f; },
         [](const SharedLightData& l) { return l.m_SpotAngle == 179.0f; }},
        {"spot angle 45 stays", [](SharedLightData& l) { l.m_SpotAngle = 45.0f; }, [](const SharedLightData& l) { return l.m_SpotAngle == 45.0f; }},
        {"near plane 0.05 at range 10 becomes 0.1",
         [](SharedLightData& l) {
             // The lower bound of the near plane moves with the range. A hundredth of 10 is 0.1,
             // so 0.05 is raised to 0.1. The row with range 1 expects 0.01, which a fixed floor of
             // 0.1 would miss.
             l.m_Range = 10.0f;
             l.m_Shadows.m_NearPlane = 0.05f;
         },
         [](const SharedLightData& l) { return std::fabs(l.m_Shadows.m_NearPlane - 0.1f) < 1e-7f; }},
        {"near plane 20 becomes 10", [](SharedLightData& l) { l.m_Shadows.m_NearPlane = 20.0f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_NearPlane == 10.0f; }},
        {"near plane 0.005 at range 1 becomes 0.01",
         [](SharedLightData& l) {
             l.m_Range = 1.0f;
             l.m_Shadows.m_NearPlane = 0.005f;
         },
         [](const SharedLightData& l) { return std::fabs(l.m_Shadows.m_NearPlane - 0.01f) < 1e-7f; }},
        {"shadow strength, bias and normal bias within their ranges",
         [](SharedLightData& l) {
             // Three values leave their ranges at once, so each clamp has to work beside the
             // others: 2 falls to 1, 11 falls to 10 and -1 rises to 0.
             l.m_Shadows.m_Strength = 2.0f;
             l.m_Shadows.m_Bias = 11.0f;
             l.m_Shadows.m_NormalBias = -1.0f;
         },
         [](const SharedLightData& l) { return l.m_Shadows.m_Strength == 1.0f && l.m_Shadows.m_Bias == 10.0f && l.m_Shadows.m_NormalBias == 0.0f; }},
        {"negative sizes, a NaN intensity and a negative bounce become 0",
         [](SharedLightData& l) {
             l.m_Range = -1.0f;
             // A comparison such as x < 0 is false for NaN, so the form of the clamp matters:
             // std::max(x, 0.0f) would hand the NaN back, while x > 0 ? x : 0 gives 0.
             l.m_Intensity = std::numeric_limits<float>::quiet_NaN();
             l.m_AreaSize = Vector2f(-2.0f, 3.0f);
             l.m_CookieSize = -4.0f;
             l.m_BounceIntensity = -0.5f;
         },
         [](const SharedLightData& l) {
             return l.m_Range == 0.0f && l.m_Intensity == 0.0f && l.m_AreaSize.x == 0.0f && l.m_AreaSize.y == 3.0f && l.m_CookieSize == 0.0f &&
                    l.m_BounceIntensity == 0.0f;
         }},
        {"type 7 becomes 3 and an area light bakes as 2", [](SharedLightData& l) { l.m_Type = 7; },
         [](const SharedLightData& l) { return l.m_Type == 3 && l.m_Lightmapping == 2; }},
        {"lightmapping 3 becomes 4", [](SharedLightData& l) { l.m_Lightmapping = 3; }, [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 1 stays", [](SharedLightData& l) { l.m_Lightmapping = 1; }, [](const SharedLightData& l) { return l.m_Lightmapping == 1; }},
    };
    for (const Case& c : cases)
    {
        // A fresh record per row keeps the rows independent and lets them lean on the defaults. In
        // the row for type 7, lightmapping starts at 4 and must end as 2.
        LightRecord light;
        c.set(*light.data);
        light->CheckConsistency();
        EXPECT_TRUE(c.holds(*light.data)) << c.what;
    }
}

TEST(SharedLightData, CookiesTheLightTypeCannotUseAreDroppedAndOnlyANonSquareSpotCookieIsAnError)
{
    RenderTexture* flat = MakeTexture(16, 16, kTexDim2D);
    RenderTexture* wide = MakeTexture(32, 16, kTexDim2D);
    RenderTexture* cube = MakeTexture(16, 16, kTexDimCUBE);
    struct Case
    {
        // Type 2 keeps only a cube, type 1 a 2D texture of either shape, and type 0 a square 2D
        // texture. A misfit is dropped silently, except the 32 x 16 one on type 0, which also logs
        // an error.
        int type;
        RenderTexture* cookie;
        bool kept;
        int errors;
    } const cases[] = {
        {2, flat, false, 0}, {2, cube, true, 0},  {1, cube, false, 0}, {1, flat, true, 0},
        {0, wide, false, 1}, {0, flat, true, 0},  {0, cube, false, 0}, {1, wide, true, 0},
    };
    for (const Case& c : cases)
    {
        LightRecord light;
        light->lightInstanceID = 4242;
        light->m_Type = c.type;
        light->m_Cookie = PPtr<Texture>(c.cookie->GetInstanceID());
        LogCapture log;
        light->CheckConsistency();
        EXPECT_EQ(light->m_Cookie.GetInstanceID() != 0, c.kept) << "type " << c.type << ", cookie " << c.cookie->GetWidth() << "x"
                                                                << c.cookie->GetHeight() << " dimension " << c.cookie->GetDimension();
        ASSERT_EQ(int(log.Entries().size()), c.errors) << log.Text();
        if (c.errors > 0)
        {
            EXPECT_EQ(log.Entries()[0].message, "Spotlight cookies must be square (width and height must be equal)");
            EXPECT_EQ(log.Entries()[0].instanceID, 4242) << "the light is the context";
        }
        // The binding follows m_Cookie, so it is updated after the consistency check: a cookie
        // dropped there must leave texture 0 in the binding.
        light->UpdateCookieBinding();
        EXPECT_EQ(light->cookieBinding.textureID, c.kept ? uint32_t(c.cookie->GetTextureID()) : 0u);
    }
    for (RenderTexture* texture : {flat, wide, cube})
        DestroyObjectImmediately(texture);
}

TEST(SharedLightData, TheAreaRangeIsZeroWhereItsRootIsNotReal)
{
    // The ordinary results fit half the longer side times sqrt(intensity / 0.005 - 1). For
    // intensity 1 the root is sqrt(199) = 14.1067, which gives 28.2135 for a 2 x 4 light and
    // 7.0533 for 1 x 1. At 0.004 the value under the root is -0.2 and at 0.005 it is 0, so both
    // give no range.
    struct Case
    {
        float intensity;
        Vector2f size;
        float range;
    } const cases[] = {
        {0.0f, {2.0f, 4.0f}, 0.0f},
        {0.004f, {2.0f, 4.0f}, 0.0f},
        {0.005f, {2.0f, 4.0f}, 0.0f},
        {1.0f, {2.0f, 4.0f}, 28.2135f},
        {1.0f, {1.0f, 1.0f}, 7.0533f},
        {std::numeric_limits<float>::quiet_NaN(), {1.0f, 1.0f}, 0.0f},
        // The quotient overflows: no extent still gives 0, any extent the largest float.
        {1.7e38f, {0.0f, 0.0f}, 0.0f},
        {std::numeric_limits<float>::infinity(), {0.0f, 0.0f}, 0.0f},
        {1.7e38f, {1.0f, 1.0f}, std::numeric_limits<float>::max()},
        {1.0f, {std::numeric_limits<float>::max(), 1.0f}, std::numeric_limits<float>::max()},
    };
    for (const Case& c : cases)
    {
        LightRecord light;
        light->m_Intensity = c.intensity;
        light->m_AreaSize = c.size;
        light->UpdateDerivedValues();
        // For the rows that expect the largest float this tolerance means equality, since
        // neighbouring floats of that size lie far more than 1e-3 apart.
        EXPECT_NEAR(light->areaRange, c.range, 1e-3f) << "intensity " << c.intensity;
        EXPECT_TRUE(std::isfinite(light->areaRange)) << "intensity " << c.intensity;
    }
}

TEST(SharedLightData, TheFinalColourFollowsTheIntensityConventionAndTheTemperatureOnlyWhenLinear)
{
    // 0.5 in the sRGB curve.
    const float half = 0.21404114f;
    const ColorRGBAf warm = ColorTemperatureToRGB(3000.0f);
    // Without linear intensity the multiplication comes before the sRGB curve: 2 x 0.5 = 1, which
    // the curve leaves at 1. With it the curve comes first: 2 x 0.21404 = 0.42808. Alpha is scaled
    // by the intensity in both cases and skips the curve.
    struct Case
    {
        bool linear;
        bool temperature;
        float intensity;
        ColorRGBAf expected;
    } const cases[] = {
        {false, false, 2.0f, ColorRGBAf(1.0f, 1.0f, 1.0f, 2.0f)},  // linear(2 x 0.5) and 2 x alpha
        {false, false, 1.0f, ColorRGBAf(half, half, half, 1.0f)},
        {false, true, 1.0f, ColorRGBAf(half, half, half, 1.0f)},  // no temperature without linear intensity
        {true, false, 2.0f, ColorRGBAf(2.0f * half, 2.0f * half, 2.0f * half, 2.0f)},
        {true, true, 2.0f, ColorRGBAf(2.0f * half * warm.r, 2.0f * half * warm.g, 2.0f * half * warm.b, 2.0f * warm.a)},
    };
    ManagerScope<GraphicsSettings> settings(kGraphicsSettingsSlot);
    for (const Case& c : cases)
    {
        LightRecord light;
        light->m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        light->m_Intensity = c.intensity;
        light->m_ColorTemperature = 3000.0f;
        light->m_UseColorTemperature = c.temperature ? 1 : 0;
        // The convention lives in the global settings and not in the record, so it has to be set
        // before UpdateDerivedValues computes finalColor.
        settings->SetLightsUseLinearIntensity(c.linear);
        light->UpdateDerivedValues();
        const ColorRGBAf& got = light->finalColor;
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << "linear " << c.linear << " temperature " << c.temperature << " intensity " << c.intensity;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f);
    }
}

TEST(SharedLightData, TheBakeModeIsMixedForAreaLightsAndRealtimeUnlessBaked)
{
    // Type 3 gives 2 whether baked or not. The other types give the stored bake type once baked,
    // here 1, and 4 otherwise.
    struct Case
    {
        int type;
        bool baked;
        int expected;
    } const cases[] = {{3, false, 2}, {3, true, 2}, {2, true, 1}, {2, false, 4}, {0, false, 4}};
    for (const Case& c : cases)
    {
        LightRecord light;
        light->m_Type = c.type;
        light->m_BakingOutput.isBaked = c.baked ? 1 : 0;
        light->m_BakingOutput.lightmapBakeMode = LightmapBakeMode{1, 0};
        const LightmapBakeMode mode = light->GetBakeMode();
        EXPECT_EQ(mode.lightmapBakeType, c.expected) << "type " << c.type << " baked " << c.baked;
        EXPECT_EQ(mode.mixedLightingMode, 0);
    }
}

TEST(SharedLightData, ACopyHasEveryValueAndLayerDistancesOfItsOwn)
{
    LightRecord source;
    source->lightInstanceID = 9;
    source->m_Intensity = 3.0f;
    source->m_Shadows.m_Type = 2;
    float distances[SharedLightData::kLayerCount];
    for (int i = 0; i < SharedLightData::kLayerCount; ++i)
        distances[i] = Layers(i);
    source->SetLayerShadowCullDistances(distances);
    // A second reference makes the source's count 2, so a copy that took the count along with the
    // other members would show 2 instead of 1.
    source->AddRef();

    LightRecord copy;
    // LightRecord made a default record of its own. Its reference is given up before the pointer
    // is replaced, and the struct's destructor later releases the copy.
    copy.data->Release();
    copy.data = ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow, *source.data);
    EXPECT_EQ(copy->GetRefCount(), 1) << "a copy starts with one reference";
    EXPECT_EQ(source->GetRefCount(), 2) << "and leaves the source's alone";
    EXPECT_EQ(copy->lightInstanceID, 9);
    EXPECT_FLOAT_EQ(copy->m_Intensity, 3.0f);
    EXPECT_EQ(copy->m_Shadows.m_Type, 2);
    ASSERT_NE(copy->GetLayerShadowCullDistances(), nullptr);
    EXPECT_NE(copy->GetLayerShadowCullDistances(), source->GetLayerShadowCullDistances()) << "an array of its own";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->GetLayerShadowCullDistances()) % 16, 0u);

    // Changes the source after the copy was made. With a shared array the copy would now read 1000
    // at index 31 instead of 63.
    distances[31] = 1000.0f;
    source->SetLayerShadowCullDistances(distances);
    EXPECT_FLOAT_EQ(copy->GetLayerShadowCullDistances()[31], Layers(31)) << "the copy keeps its values";
    source->SetLayerShadowCullDistances(nullptr);
    EXPECT_EQ(source->GetLayerShadowCullDistances(), nullptr);
    EXPECT_FLOAT_EQ(copy->GetLayerShadowCullDistances()[0], Layers(0));
    // Gives back the extra reference taken above, so that the release in the destructor is the
    // last one and frees the record.
    source->Release();

    LightRecord plain;
    SharedLightData* plainCopy = ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow, *plain.data);
    EXPECT_EQ(plainCopy->GetLayerShadowCullDistances(), nullptr) << "none copied from a record without them";
    plainCopy->Release();
}

TEST(SharedLightData, AWorkersReferenceKeepsItsRecordUnchangedWhileTheMainThreadChangesTheLight)
{
    LightRecord light;
    float distances[SharedLightData::kLayerCount];
    for (int i = 0; i < SharedLightData::kLayerCount; ++i)
        distances[i] = Layers(i);
    light->m_Intensity = 1.0f;
    light->SetLayerShadowCullDistances(distances);

    // With a count of 1 nobody else holds the record, so UnshareLightData returns it in place and
    // copies nothing.
    SharedLightData& alone = UnshareLightData(light.data);
    EXPECT_EQ(&alone, light.data) << "the only holder writes its own record";

    // A worker takes its reference as a culling job would, reads, waits for the main thread's
    // change, reads again and lets go; the last release (on the worker) frees the old record.
    SharedLightData* held = light.data;
    // Taken on this thread before the worker starts. If the worker took it itself,
    // UnshareLightData below might still see a count of 1 and hand out the very record the worker
    // is reading.
    held->AddRef();
    // Two signals fix the order without relying on timing: the worker reads, this thread changes
    // the light, the worker reads again.
    std::promise<void> changed;
    std::shared_future<void> changedSignal = changed.get_future().share();
    std::promise<void> readOnce;
    std::atomic<int> mismatches{0};
    std::thread worker([held, changedSignal, &readOnce, &mismatches] {
        auto check = [&] {
            const float* layers = held->GetLayerShadowCullDistances();
            if (held->m_Intensity != 1.0f || layers == nullptr)
                ++mismatches;
            else
                for (int i = 0; i < SharedLightData::kLayerCount; ++i)
                    if (layers[i] != Layers(i))
                        ++mismatches;
        };
        check();
        readOnce.set_value();
        changedSignal.wait();
        check();
        held->Release();
    });
    readOnce.get_future().wait();

    // The count is 2 here, so light.data is pointed at a private copy and the light gives up its
    // reference to the old record. That leaves the worker as the old record's only holder.
    SharedLightData& writable = UnshareLightData(light.data);
    EXPECT_NE(&writable, held) << "a shared record is copied before it changes";
    writable.m_Intensity = 5.0f;
    // All zeros, which differs from every value of Layers, so a write that reached the old record
    // would be counted as a mismatch on each layer.
    float changedDistances[SharedLightData::kLayerCount] = {};
    writable.SetLayerShadowCullDistances(changedDistances);
    // Sent after both writes, so the worker's second check can't run halfway through the change.
    changed.set_value();
    // Must come before mismatches is read and before the promise the worker refers to goes out of
    // scope.
    worker.join();

    EXPECT_EQ(mismatches.load(), 0) << "the worker saw the record it took";
    EXPECT_EQ(light->GetRefCount(), 1);
    EXPECT_FLOAT_EQ(light->m_Intensity, 5.0f);
    EXPECT_FLOAT_EQ(light->GetLayerShadowCullDistances()[3], 0.0f);
}
