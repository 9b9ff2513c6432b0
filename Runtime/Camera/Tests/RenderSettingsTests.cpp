// The render settings: the final ambient probe of each ambient mode (checked against what a
// uniform or two-sided sky must give, not against the projection code), a damaged ambient colour,
// fog vectors and keywords, the reflection resolution rounding, older stored versions, an empty
// slot 24, the managers the class start makes, and the final ambient probe as the render loops'
// ambient state hands it to probe-lit objects.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CustomRenderTextureManager.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/CubeFaceSphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
// Installs the recording device for the scope (and restores the previous one).
class DeviceScope
{
public:
    DeviceScope() : m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr) { SetGfxDevice(&m_Device); }
    // The destructor body runs before the members are destroyed, so the global pointer is already
    // back on the previous device, or null if there was none, when the recording device goes away.
    ~DeviceScope() { SetGfxDevice(m_Previous); }

private:
    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous;
};

// Owns one settings object for a test. In tests that also hold a DeviceScope, declare this one
// after it: destruction runs in reverse, so the settings are destroyed while the recording device
// is still installed.
struct SettingsScope
{
    RenderSettings* settings = CreateObject<RenderSettings>();
    ~SettingsScope() { DestroyObjectImmediately(settings); }
    RenderSettings* operator->() { return settings; }
};

// Puts the settings in slot 24 for the scope.
struct SlotScope
{
    // The member initializer runs before the constructor body, so it reads the slot's old manager
    // before the new one replaces it. Scopes in separate blocks therefore each give the slot back
    // as they found it.
    GameManager* previous = GetManagerFromTable(kRenderSettingsSlot);
    explicit SlotScope(RenderSettings* settings) { SetManagerInTable(kRenderSettingsSlot, settings); }
    ~SlotScope() { SetManagerInTable(kRenderSettingsSlot, previous); }
};

// Reads back what the settings wrote to the installed device. An unknown name fails the
// expectation with that name but does not stop the test; the value returned is then the one at
// index 0.
Vector4f BuiltinVector(const char* name)
{
    int index = 0;
    EXPECT_TRUE(FindBuiltinVector(name, index)) << name;
    return GetGfxDevice().GetBuiltinParamValues().vectors[index];
}

// The value a colour channel has after a trip through an 8-bit face: clamped to 0..1, then rounded
// half up to a step of 1/255. For 0.5 that is 127.5 + 0.5 = 128, so 128/255, about 0.50196.
float Quantized(float c)
{
    return float(int(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f;
}

// Indices into the global shader keyword set. In the fog test, modes 1, 2 and 3 switch on these
// three in this order.
constexpr int kFogLinear = 17, kFogExp = 18, kFogExp2 = 19;
}

TEST(CubeFaceSphericalHarmonics, AWhiteTexelAddsTheConstantTermAndOtherFormatsAddNothing)
{
    // One texel in the order alpha, red, green, blue. Alpha is 0 while the colour is white, so
    // reading the channels in the wrong order would change the red result below.
    const float white[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    SphericalHarmonicsL2 sh;
    // The projection adds to what the probe already holds, so it has to start from zero.
    sh.Clear();
    // A face one texel wide whose row is 16 bytes long, which is the four floats above.
    AddCubeFaceToSphericalHarmonics(sh, CubeFaceImage{kCubeFaceFormatARGBFloat, 1, 16, reinterpret_cast<const uint8_t*>(white)},
                                    kCubeFaceBases[0], false);
    // The squared constant is about 0.0795775, and times 12.566371 that is 1, so the expected
    // value is about 0.16667: one white face gives a sixth of what six white faces would.
    EXPECT_NEAR(sh.sh[0], 0.2820948f * 0.2820948f * 12.566371f / 6.0f, 1e-6f);
    // Nine coefficients are stored per channel, so index 9 is the constant term of the second
    // channel, which equals the first for a white texel.
    EXPECT_NEAR(sh.sh[9], sh.sh[0], 1e-7f);
    SphericalHarmonicsL2 other;
    other.Clear();
    // The same bytes under a format number the projection does not take: the cleared probe must
    // stay exactly zero rather than receive misread floats.
    AddCubeFaceToSphericalHarmonics(other, CubeFaceImage{4, 1, 16, reinterpret_cast<const uint8_t*>(white)}, kCubeFaceBases[0], false);
    for (float c : other.sh)
        EXPECT_EQ(c, 0.0f);
}

TEST(RenderSettings, TheFinalAmbientProbeOfEachMode)
{
    SettingsScope settings;
    // The sky is brighter than the equator and the equator brighter than the ground in red, which
    // the trilight checks further down rely on. The flat and sky cases compare with the sky colour
    // alone.
    const ColorRGBAf sky(0.8f, 0.6f, 0.4f, 1.0f), equator(0.3f, 0.3f, 0.3f, 1.0f), ground(0.1f, 0.05f, 0.0f, 1.0f);
    settings->SetAmbientColors(sky, equator, ground);

    // Flat and sky without a material: a uniform sky, so only the constant term (the radiance
    // itself, quantized to the 8-bit faces) is left. The radiance is the sky colour in the space
    // the project renders in: as stored in gamma space, its linear value in linear space.
    const struct
    {
        int colorSpace;
        float skyR;
    } spaces[] = {{kGammaColorSpace, sky.r}, {kLinearColorSpace, ShaderPropertySheet::GammaToLinear(sky.r)}};
    for (const auto& space : spaces)
    {
        // The colour space is global state, so it is set for one pass of the loop and the probes
        // are computed again under it.
        ColorSpaceScope active(space.colorSpace);
        for (int mode : {int(RenderSettings::kAmbientFlat), int(RenderSettings::kAmbientSkybox)})
        {
            settings->SetAmbientMode(mode);
            settings->SetUseRadianceAmbientProbe(false);
            // The probe is read only after an explicit compute, which has to follow the setters
            // for the new mode and form to count.
            settings->ComputeFinalAmbientProbe();
            const SphericalHarmonicsL2& probe = settings->GetFinalAmbientProbe();
            // The tolerance is about half of an 8-bit step (1/255 is about 0.0039), so a face
            // colour that is one step off fails. The higher terms get a small tolerance because
            // they are sums over texels that cancel out.
            EXPECT_NEAR(probe.sh[0], Quantized(space.skyR), 2e-3f) << "space " << space.colorSpace << ", mode " << mode;
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(probe.GetCoefficient(0, k), 0.0f, 1e-4f) << "space " << space.colorSpace << ", mode " << mode << " coefficient " << k;
            // The radiance form does not pass through 8-bit faces, so the constant is compared
            // with the unquantized colour and the other terms must be exactly zero.
            settings->SetUseRadianceAmbientProbe(true);
            settings->ComputeFinalAmbientProbe();
            EXPECT_FLOAT_EQ(settings->GetFinalAmbientProbe().sh[0], space.skyR) << "space " << space.colorSpace << ", mode " << mode;
            for (int k = 1; k < 9; ++k)
                EXPECT_EQ(settings->GetFinalAmbientProbe().GetCoefficient(1, k), 0.0f) << "space " << space.colorSpace << ", mode " << mode;
        }
    }

    // Trilight: brighter above than below gives a vertical term; the radiance form builds the
    // same constant from the equator.
    settings->SetAmbientMode(RenderSettings::kAmbientTrilight);
    settings->SetUseRadianceAmbientProbe(false);
    settings->ComputeFinalAmbientProbe();
    const SphericalHarmonicsL2 cube = settings->GetFinalAmbientProbe();
    EXPECT_GT(cube.GetCoefficient(0, 1), 0.05f) << "the y term of a sky brighter than the ground";
    settings->SetUseRadianceAmbientProbe(true);
    settings->ComputeFinalAmbientProbe();
    EXPECT_GT(settings->GetFinalAmbientProbe().GetCoefficient(0, 1), 0.05f);

    // Custom: the stored probe as it is.
    SphericalHarmonicsL2 custom;
    // The values pass 1 from index 3 on (3 * 0.5 = 1.5), so clamping or quantizing the stored
    // probe on its way to the final one would show.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        custom.sh[i] = float(i) * 0.5f;
    settings->SetAmbientProbe(custom);
    settings->SetAmbientMode(RenderSettings::kAmbientCustom);
    settings->ComputeFinalAmbientProbe();
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(settings->GetFinalAmbientProbe().sh[i], custom.sh[i]);
}

// A colour a damaged scene holds (NaN or an infinity in a channel) goes into the 8-bit faces as
// the channel's lower bound: the probe is the one of a black channel, never a converted NaN.
TEST(RenderSettings, ANonFiniteAmbientChannelLightsTheCubeFacesAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    SettingsScope settings;
    settings->SetAmbientMode(RenderSettings::kAmbientTrilight);
    settings->SetUseRadianceAmbientProbe(false);
    const ColorRGBAf equator(0.3f, 0.3f, 0.3f, 1.0f), ground(0.1f, 0.05f, 0.0f, 1.0f);
    // The reference has a sky whose red is 0 and is otherwise the same as the damaged skies below.
    settings->SetAmbientColors(ColorRGBAf(0.0f, 0.6f, 0.4f, 1.0f), equator, ground);
    settings->ComputeFinalAmbientProbe();
    // Held by value, because the loop computes the final probe again for each damaged colour.
    const SphericalHarmonicsL2 black = settings->GetFinalAmbientProbe();
    // Positive infinity belongs here too: it must end up as 0 like the others, not as a full
    // channel. The bytes of the faces are then identical, which is why the coefficients are
    // compared exactly.
    for (float damaged : {nan, inf, -inf})
    {
        settings->SetAmbientColors(ColorRGBAf(damaged, 0.6f, 0.4f, 1.0f), equator, ground);
        settings->ComputeFinalAmbientProbe();
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_EQ(settings->GetFinalAmbientProbe().sh[i], black.sh[i]) << "channel " << damaged << ", coefficient " << i;
    }
}

// While no scene holds light probes every object is lit by the ambient probe: the render loop's
// state carries the final ambient probe, and a probe-lit object gets its seven vectors.
TEST(RenderSettings, ObjectsOfASceneWithoutLightProbesTakeTheFinalAmbientProbe)
{
    SettingsScope settings;
    SphericalHarmonicsL2 custom;
    // Every coefficient is different and none is zero, so swapped or dropped ones change the
    // shader vectors.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        custom.sh[i] = 0.1f + float(i) * 0.01f;
    settings->SetAmbientProbe(custom);
    settings->SetAmbientMode(RenderSettings::kAmbientCustom);
    settings->ComputeFinalAmbientProbe();
    AmbientAndLightmapState state;
    CopyAmbientAndLightmapState(settings.settings, state);
    // No flag may be set here, since the state has no scene light probes or lightmaps to announce.
    EXPECT_EQ(state.flags, 0u);
    Vector4f expected[SphericalHarmonicsL2::kShaderConstantCount];
    custom.GetShaderConstants(expected);
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        EXPECT_EQ(state.ambientShaderConstants[i], expected[i]) << i;

    RenderNode node;
    // Puts the value 1 in the light probe usage bits, which asks for blended probes. With no
    // probes in the state, the mode must fall back to the ambient probe.
    node.rendererFlags = 1u << BaseRenderer::kLightProbeUsageShift;
    const int32_t mode = GetObjectProbeMode(state, node, false);
    EXPECT_EQ(mode, kProbeModeAmbient) << "blending probes that do not exist";
    DynamicPropertySheet sheet;
    ObjectLightProbeTarget target;
    target.batchProperties = &sheet;
    ObjectLightProbeSetter setter;
    ASSERT_TRUE(setter.SetObjectCoefficients(state, node, mode, false, nullptr, target));
    // The sheet is flushed before it is searched, so that the vectors just set can be found by
    // name.
    sheet.Flush();
    const int shc = sheet.FindVectorIndex(MakeBuiltinVectorName(kShaderVecSHC));
    ASSERT_GE(shc, 0);
    // The last of the seven vectors stands for the whole set: it reaches the object's sheet
    // unchanged from the custom probe.
    EXPECT_EQ(sheet.GetVector(shc), expected[6]);
}

TEST(RenderSettings, FogWritesItsVectorsAndOneKeywordPerMode)
{
    DeviceScope device;
    SettingsScope settings;
    // This set is shared by the whole process, so the test ends by switching fog off and leaves no
    // fog keyword on for later tests.
    ShaderKeywordSet& keywords = GetGlobalShaderContext().m_Keywords;
    struct Case
    {
        bool fog;
        int32_t mode;
        int keyword;
    };
    // Mode 0 with fog on and a valid mode with fog off must both look like no fog: no keyword, and
    // the fixed vectors checked below.
    const Case cases[] = {{true, 1, kFogLinear}, {true, 2, kFogExp}, {true, 3, kFogExp2}, {true, 0, -1}, {false, 2, -1}};
    settings->SetLinearFog(10.0f, 30.0f);
    settings->SetFogDensity(0.5f);
    for (const Case& c : cases)
    {
        // Nothing is called between the setters and the checks, so the setters themselves must
        // update the keywords and the device's vectors.
        settings->SetFogMode(c.mode);
        settings->SetUseFog(c.fog);
        for (int k : {kFogLinear, kFogExp, kFogExp2})
            EXPECT_EQ(keywords.IsEnabled(k), k == c.keyword) << c.mode << " keyword " << k;
        const Vector4f params = BuiltinVector("zelko_FogParams");
        if (c.keyword < 0)
        {
            EXPECT_EQ(BuiltinVector("zelko_FogStart").x, 10000.0f);
            EXPECT_EQ(BuiltinVector("zelko_FogEnd").w, 20000.0f);
            EXPECT_EQ(params, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            continue;
        }
        EXPECT_EQ(BuiltinVector("zelko_FogStart").y, 10.0f);
        EXPECT_FLOAT_EQ(params.x, 0.5f * 1.2011224f);
        EXPECT_FLOAT_EQ(params.y, 0.5f * 1.4426950f);
        // Only the linear mode fills z and w. With start 10 and end 30 they are -0.05 and 1.5, so
        // z * distance + w gives 1 at distance 10 and 0 at distance 30.
        EXPECT_FLOAT_EQ(params.z, c.mode == 1 ? -1.0f / 20.0f : 0.0f);
        EXPECT_FLOAT_EQ(params.w, c.mode == 1 ? 30.0f / 20.0f : 0.0f);
    }
    settings->SetFogMode(1);
    // Start and end are equal, so the range to divide by is 0. Both linear terms must then be 0
    // instead of an infinity or NaN.
    settings->SetLinearFog(5.0f, 5.0f);
    settings->SetUseFog(true);
    EXPECT_EQ(BuiltinVector("zelko_FogParams").z, 0.0f);
    EXPECT_EQ(BuiltinVector("zelko_FogParams").w, 0.0f);
    settings->SetUseFog(false);
}

TEST(RenderSettings, TheReflectionResolutionIsClampedBeforeItIsRounded)
{
    // Results are powers of two from 16 to 2048. 80 is nearer to 64 than to 128 and goes down,
    // while 96 lies halfway and goes up. INT_MIN and INT_MAX show that extreme input meets the
    // clamp before any rounding arithmetic.
    const std::pair<int32_t, int32_t> cases[] = {{0, 16},     {3, 16},       {-5, 16},  {INT_MIN, 16}, {80, 64},
                                                 {96, 128},   {100, 128},    {128, 128}, {3000, 2048}, {INT_MAX, 2048}};
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(RoundReflectionResolution(given), expected) << given;
    SettingsScope settings;
    settings->SetDefaultReflectionResolution(-1);
    settings->CheckConsistency();
    EXPECT_EQ(settings->GetDefaultReflectionResolution(), 16);
}

namespace
{
// The settings' stored form of an older version: the old ambient colour and mixed shadow colour.
struct OldRenderSettingsForm
{
    // Has no default, so each test names it first in the braces and the remaining members keep
    // their defaults. It also decides which fields are written.
    int32_t version;
    ColorRGBAf ambient{0.4f, 0.2f, 0.8f, 1.0f};
    float intensity = 0.5f;
    int32_t mode = 1;
    ColorRGBAf mixedShadow{0.1f, 0.2f, 0.3f, 1.0f};
    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // Each field is written only for versions that had it: the single ambient colour up to
        // version 1, the mixed shadow colour up to version 7.
        if (version <= 1)
            transfer.Transfer(ambient, "m_AmbientLight");
        transfer.Transfer(intensity, "m_AmbientIntensity");
        transfer.Transfer(mode, "m_AmbientMode");
        if (version <= 7)
            transfer.Transfer(mixedShadow, "m_MixedShadowColor");
        // Stored as 1 in every version, so a settings object that reads false has dropped the
        // value because of the version, not because it was missing.
        uint8_t radiance = 1;
        transfer.Transfer(radiance, "m_UseRadianceAmbientProbe");
    }
};
}

TEST(RenderSettings, OlderStoredVersionsConvert)
{
    {
        OldRenderSettingsForm form{1};
        SettingsScope settings;
        ASSERT_TRUE(ReadObjectTolerantly(*settings.settings, Store(form)));
        EXPECT_EQ(settings->GetAmbientMode(), RenderSettings::kAmbientFlat);
        // The old colour times the stored intensity of 0.5, alpha included: 0.4, 0.2, 0.8, 1
        // becomes 0.2, 0.1, 0.4, 0.5. All three ambient colours take it, and the mode becomes flat
        // although the form stores 1.
        const ColorRGBAf scaled(0.2f, 0.1f, 0.4f, 0.5f);
        EXPECT_EQ(settings->GetAmbientSkyColor(), scaled);
        EXPECT_EQ(settings->GetAmbientEquatorColor(), scaled);
        EXPECT_EQ(settings->GetAmbientGroundColor(), scaled);
        EXPECT_EQ(settings->GetSubtractiveShadowColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        EXPECT_FALSE(settings->GetUseRadianceAmbientProbe());
    }
    {
        // Version 8 keeps the stored mode, and 1 reads as trilight. It writes no mixed shadow
        // colour, so the settings keep their own, but the radiance flag is still turned off.
        OldRenderSettingsForm form{8};
        SettingsScope settings;
        ASSERT_TRUE(ReadObjectTolerantly(*settings.settings, Store(form)));
        EXPECT_EQ(settings->GetAmbientMode(), RenderSettings::kAmbientTrilight);
        EXPECT_EQ(settings->GetSubtractiveShadowColor(), ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f));
        EXPECT_FALSE(settings->GetUseRadianceAmbientProbe());
    }
    {
        // From version 9 on, the stored radiance flag is taken as it is.
        OldRenderSettingsForm form{9};
        SettingsScope settings;
        ASSERT_TRUE(ReadObjectTolerantly(*settings.settings, Store(form)));
        EXPECT_TRUE(settings->GetUseRadianceAmbientProbe());
    }
}

TEST(RenderSettings, ASceneChangeAppliesSlot24AndAnEmptySlotAppliesNothing)
{
    DeviceScope device;
    ShaderKeywordSet& keywords = GetGlobalShaderContext().m_Keywords;
    SettingsScope settings;
    settings->SetFogMode(2);
    settings->SetUseFog(true);
    settings->SetCustomReflection(PPtr<Cubemap>(1234));
    // Switching fog on has already enabled this keyword. Clearing it by hand means that it can
    // come back only if the scene change applies the settings again.
    keywords.Disable(kFogExp);
    {
        SlotScope slot(nullptr);
        GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr, nullptr);
        EXPECT_FALSE(keywords.IsEnabled(kFogExp)) << "no settings in slot 24: nothing applied";
    }
    {
        SlotScope slot(settings.settings);
        GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr, nullptr);
        EXPECT_TRUE(keywords.IsEnabled(kFogExp));
        ASSERT_NE(ReflectionProbes::Get(), nullptr);
        EXPECT_EQ(ReflectionProbes::Get()->GetDefaultReflection(), 0) << "mode 0 hands the generated reflection over";
    }
    // Clears the global keyword that the scene change switched on, so it does not leak into later
    // tests.
    settings->SetUseFog(false);
    EXPECT_FALSE(keywords.IsEnabled(kFogExp));
}

// The managers the render settings' class start makes exist while the engine runs; the ones
// that were made on first use before are made and destroyed by their class callbacks only, and
// nothing makes one when asked in between.
TEST(RenderSettings, TheClassStartMakesItsManagersAndNothingMakesThemOnFirstUse)
{
    struct Manager
    {
        const char* name;
        const void* (*get)();
    };
    // The order matters: the check after the cleanup picks entries 1, 3 and 4 by index.
    const Manager managers[] = {
        {"reflection probes", [] { return static_cast<const void*>(ReflectionProbes::Get()); }},
        {"probe anchors", [] { return static_cast<const void*>(GetReflectionProbeAnchorManagerPtr()); }},
        {"proxy volumes", [] { return static_cast<const void*>(LightProbeProxyVolumeManager::Get()); }},
        {"custom render textures", [] { return static_cast<const void*>(CustomRenderTextureManager::Get()); }},
        {"asynchronous uploads", [] { return static_cast<const void*>(AsyncUploadManager::Get()); }},
    };
    for (const Manager& manager : managers)
        EXPECT_NE(manager.get(), nullptr) << manager.name << " while the engine runs";
    // Leaves something behind in the old manager, so the last check can tell a fresh manager from
    // one that kept its contents.
    GetReflectionProbeAnchorManager().RegisterAnchor(12345);

    // These two calls take down three managers, since the asynchronous uploads go as well. The
    // checks up to the restart are non-fatal, so a failure still lets the managers be made again
    // for later tests.
    ReflectionProbeAnchorManager::CleanupClass();
    CleanupCustomRenderTextureManager();
    for (const Manager& manager : {managers[1], managers[3], managers[4]})
        EXPECT_EQ(manager.get(), nullptr) << manager.name << " after the cleanup";
    // The loop above has already asked once, so a getter that made its manager on demand would
    // return it here.
    EXPECT_EQ(GetReflectionProbeAnchorManagerPtr(), nullptr) << "asking makes none";

    // Started in the reverse order of the cleanup.
    InitializeCustomRenderTextureManager();
    ReflectionProbeAnchorManager::InitializeClass();
    for (const Manager& manager : managers)
        EXPECT_NE(manager.get(), nullptr) << manager.name << " after a new start";
    EXPECT_EQ(GetReflectionProbeAnchorManager().GetRendererCount(12345), 0) << "a new start begins with no anchor";
}
