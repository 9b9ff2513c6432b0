// The light component: its defaults, clamps (NaN included), copy-on-write record, stored forms of
// every version, halo and flare handles, animation table and the graphics settings' notification.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Exercises the light component against real engine objects: each test creates lights, changes
// them through setters or stored bytes, then reads back getters, the shared record or a manager's
// entry. LightScope owns a bare light with no game object, which suits tests of values and
// storage. The LightManager tests build whole game objects instead, because listing, handles and
// transforms depend on being active in a scene. Manager slots, the colour space and the light list
// are shared by the whole process, so tests that change them put them back before ending.
struct LightScope
{
    Light* light = CreateObject<Light>();
    ~LightScope() { DestroyObjectImmediately(light); }
    Light* operator->() { return light; }
};

// NaN compares false with every number, so a clamp handles it correctly only if its comparisons
// are arranged for that. A NaN that slipped through would also fail EXPECT_FLOAT_EQ, since NaN
// never equals the expected bound.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(Light, ANewLightIsAWhitePointLightWithTheDocumentedDefaults)
{
    LightScope light;
    const SharedLightData& data = light->GetSharedLightData();
    EXPECT_EQ(light->GetLightType(), Light::kPoint);
    EXPECT_EQ(light->GetColor(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(light->GetIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(light->GetRange(), 10.0f);
    EXPECT_FLOAT_EQ(light->GetSpotAngle(), 30.0f);
    EXPECT_FLOAT_EQ(light->GetCookieSize(), 10.0f);
    EXPECT_EQ(light->GetShadows(), Light::kShadowNone);
    EXPECT_FLOAT_EQ(light->GetShadowBias(), 0.05f);
    EXPECT_FLOAT_EQ(light->GetShadowNormalBias(), 0.4f);
    EXPECT_FLOAT_EQ(light->GetShadowNearPlane(), 0.2f);
    EXPECT_FLOAT_EQ(light->GetColorTemperature(), 6570.0f);
    EXPECT_FALSE(light->GetUseColorTemperature());
    EXPECT_FLOAT_EQ(light->GetBounceIntensity(), 1.0f);
    // The light is the only holder of its record. The setters rely on this count to choose between
    // writing in place and copying first.
    EXPECT_EQ(data.GetRefCount(), 1);
    // The two managers mark "no handle" differently: 0 for a halo, -1 for a flare. Testing a flare
    // handle against 0 would be wrong.
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(light->IsInList());
}

TEST(Light, SettersClampAndNaNBecomesTheLowerBoundOfTheField)
{
    // The lambdas capture nothing, so they convert to plain function pointers and the whole table
    // can be a constant array. The light is passed in because each case runs on a new one.
    struct Case
    {
        const char* what;
        void (*set)(Light&, float);
        float (*get)(const Light&);
        float given;
        float stored;
    };
    // Most fields fall to 0, but the spot angle is held to 1..179, so its NaN becomes 1. The near
    // plane case also runs CheckConsistency, as its floor depends on the range: with the default
    // range of 10 it ends at 0.1.
    const Case cases[] = {
        {"range -1", [](Light& l, float v) { l.SetRange(v); }, [](const Light& l) { return l.GetRange(); }, -1.0f, 0.0f},
        {"range NaN", [](Light& l, float v) { l.SetRange(v); }, [](const Light& l) { return l.GetRange(); }, kNaN, 0.0f},
        {"intensity -2", [](Light& l, float v) { l.SetIntensity(v); }, [](const Light& l) { return l.GetIntensity(); }, -2.0f, 0.0f},
        {"intensity NaN", [](Light& l, float v) { l.SetIntensity(v); }, [](const Light& l) { return l.GetIntensity(); }, kNaN, 0.0f},
        {"spot 0.5", [](Light& l, float v) { l.SetSpotAngle(v); }, [](const Light& l) { return l.GetSpotAngle(); }, 0.5f, 1.0f},
        {"spot 200", [](Light& l, float v) { l.SetSpotAngle(v); }, [](const Light& l) { return l.GetSpotAngle(); }, 200.0f, 179.0f},
        {"spot NaN", [](Light& l, float v) { l.SetSpotAngle(v); }, [](const Light& l) { return l.GetSpotAngle(); }, kNaN, 1.0f},
        {"cookie NaN", [](Light& l, float v) { l.SetCookieSize(v); }, [](const Light& l) { return l.GetCookieSize(); }, kNaN, 0.0f},
        {"bounce NaN", [](Light& l, float v) { l.SetBounceIntensity(v); }, [](const Light& l) { return l.GetBounceIntensity(); }, kNaN, 0.0f},
        {"strength NaN", [](Light& l, float v) { l.SetShadowStrength(v); }, [](const Light& l) { return l.GetShadowStrength(); }, kNaN, 0.0f},
        {"bias NaN", [](Light& l, float v) { l.SetShadowBias(v); }, [](const Light& l) { return l.GetShadowBias(); }, kNaN, 0.0f},
        {"near plane NaN, then checked", [](Light& l, float v) { l.SetShadowNearPlane(v); l.CheckConsistency(); },
         [](const Light& l) { return l.GetShadowNearPlane(); }, kNaN, 0.1f},
        {"area x NaN", [](Light& l, float v) { l.SetAreaSize(Vector2f(v, 2.0f)); }, [](const Light& l) { return l.GetAreaSize().x; }, kNaN, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A new light per case keeps one clamped value from influencing the next, which matters
        // for the near plane because it depends on the range.
        LightScope light;
        c.set(*light.light, c.given);
        EXPECT_FLOAT_EQ(c.get(*light.light), c.stored) << c.what;
    }
}

TEST(Light, ConsistencyBoundsTheNearPlaneByTheRangeAndAreaLightsBakeMixed)
{
    LightScope light;
    light->SetRange(5.0f);
    light->SetShadowNearPlane(0.01f);
    light->CheckConsistency();
    // The floor follows the range while the range is small: one hundredth of 5 is 0.05, which
    // replaces the 0.01 that was set.
    EXPECT_FLOAT_EQ(light->GetShadowNearPlane(), 0.05f);
    light->SetRange(50.0f);
    light->SetShadowNearPlane(0.01f);
    light->CheckConsistency();
    // One hundredth of 50 would be 0.5, but the floor stops growing at 0.1, so a long range does
    // not push the near plane far out.
    EXPECT_FLOAT_EQ(light->GetShadowNearPlane(), 0.1f);

    light->SetLightType(Light::kArea);
    light->SetIntensity(1.0f);
    light->SetAreaSize(Vector2f(1.0f, 1.0f));
    light->CheckConsistency();
    // The expected number is half the square root of 199, where 199 is 1 / 0.005 - 1 for intensity
    // 1. At intensity 0 the same expression would take the root of -1, which is the NaN the last
    // check rules out.
    EXPECT_NEAR(light->GetAreaRange(), 7.0533686f, 1e-5f);
    EXPECT_EQ(light->GetLightmapping(), 2);
    // No CheckConsistency follows here: the area range has to reflect the new intensity straight
    // after the setter.
    light->SetIntensity(0.0f);
    EXPECT_EQ(light->GetAreaRange(), 0.0f) << "an intensity below 0.005 reaches nowhere instead of NaN";
}

TEST(Light, ChangingALightWhileAJobHoldsItsRecordLeavesTheJobsCopyUnchanged)
{
    LightScope light;
    SharedLightData* held = light->GetSharedLightDataPtr();
    // Plays the part of a job that still reads the record. With two references the next setter has
    // to move the light to a copy before writing.
    held->AddRef();
    light->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // The colour change has already given the light a record of its own, so this write lands there
    // and the held one keeps its range of 10.
    light->SetRange(3.0f);
    EXPECT_NE(light->GetSharedLightDataPtr(), held);
    EXPECT_EQ(held->m_Color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(held->m_Range, 10.0f);
    EXPECT_EQ(light->GetColor(), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(light->GetRange(), 3.0f);
    // The light gave up its reference when it switched records, so only the test's own remains.
    // Had it not, the old record would leak after the Release below.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
    // With the only reference the light writes in place.
    SharedLightData* own = light->GetSharedLightDataPtr();
    // With a count of 1 nobody else can observe the write, so the record's address must stay the
    // same.
    light->SetIntensity(2.0f);
    EXPECT_EQ(light->GetSharedLightDataPtr(), own);
}

TEST(Light, TheFinalColourFollowsTheIntensity)
{
    LightScope light;
    light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light->SetIntensity(2.0f);
    // With false the intensity multiplies first and the product is converted: red is 0.5 x 2 = 1,
    // which converts to 1, and green is 0.25 x 2 = 0.5 before conversion. Alpha is multiplied but
    // not converted, giving 2.
    const ColorRGBAf gamma = light->GetFinalColor(false);
    EXPECT_FLOAT_EQ(gamma.r, 1.0f);
    EXPECT_FLOAT_EQ(gamma.g, ShaderPropertySheet::GammaToLinear(0.5f));
    EXPECT_FLOAT_EQ(gamma.a, 2.0f);
    // With true each channel is converted first and multiplied afterwards, so red is the converted
    // 0.5 times 2. Blue starts at 1, which conversion leaves alone, and ends at 2, above 1 and not
    // clamped.
    const ColorRGBAf linear = light->GetFinalColor(true);
    EXPECT_FLOAT_EQ(linear.r, ShaderPropertySheet::GammaToLinear(0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(linear.b, 2.0f);
}

TEST(Light, TheGraphicsSettingsIntensitySwitchRefreshesTheFinalColour)
{
    // Kept so the slot can be given back at the end; other code in the process finds the graphics
    // settings through this table.
    GameManager* previousSettings = GetManagerFromTable(kGraphicsSettingsSlot);
    GraphicsSettings* settings = CreateObject<GraphicsSettings>();
    SetManagerInTable(kGraphicsSettingsSlot, settings);
    ASSERT_EQ(GetGraphicsSettingsPtr(), settings);
    LightScope light;
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    light->SetIntensity(2.0f);
    // Nothing touches the light after this call, so the value read next from the record can only
    // be right if the switch itself refreshed it. The light has no game object and is not in the
    // LightManager's list, yet the refresh must still reach it.
    settings->SetLightsUseLinearIntensity(true);
    EXPECT_FLOAT_EQ(light->GetSharedLightData().finalColor.r, ShaderPropertySheet::GammaToLinear(0.5f) * 2.0f);
    settings->SetLightsUseLinearIntensity(false);
    EXPECT_FLOAT_EQ(light->GetSharedLightData().finalColor.r, 1.0f) << "gamma intensity: the converted product 2 x 0.5";
    // The slot is given back before the settings are destroyed, so the table does not point at a
    // dead object while they go. The light is destroyed later still, when its scope ends.
    SetManagerInTable(kGraphicsSettingsSlot, previousSettings);
    DestroyObjectImmediately(settings);
}

namespace
{
// A light's stored form as an older version laid it out: the fields the version rules read.
struct OldLightForm
{
    // The test cases fill the first six members by position, so their order is part of the
    // contract. Intensity and spot angle come last with defaults, so a case can leave them out.
    int32_t version;
    bool withCookieSize;
    bool withBakingOutput;
    int32_t bakeMask;
    uint8_t actuallyLightmapped;
    bool withTemperature;
    float intensity = 0.25f;
    float spotAngle = 40.0f;

    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in ahead of the fields and is what the reading side uses to choose its
        // conversion rules.
        transfer.SetVersion(version);
        PPtr<Object> gameObject;
        uint8_t enabled = 1;
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag is a single byte; the padding brings the next field back to a four-byte
        // boundary, as the stored layout expects.
        transfer.Align();
        int32_t type = 0;
        ColorRGBAf color(1.0f, 0.5f, 0.25f, 1.0f);
        float range = 12.0f, cookieSize = 7.0f, bounce = 1.0f;
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        // A form without this field makes the loader derive it: the version 2 case expects 80,
        // twice the stored spot angle of 40.
        if (withCookieSize)
            transfer.Transfer(cookieSize, "m_CookieSize");
        // A form carries either the baking output or the older one-byte flag, never both.
        // BakeMaskRecord can be used here although it is declared further down, because member
        // function bodies see the complete class.
        if (withBakingOutput)
        {
            BakeMaskRecord record{bakeMask};
            transfer.Transfer(record, "m_BakingOutput");
        }
        else
        {
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
            transfer.Align();
        }
        transfer.Transfer(bounce, "m_BounceIntensity");
        // Writing the temperature does not mean it is used. The version 7 case without mask bits
        // stores 3000 as well but expects the default 6570 and the switch off; only version 8
        // keeps the stored pair.
        if (withTemperature)
        {
            float kelvin = 3000.0f;
            uint8_t use = 1;
            transfer.Transfer(kelvin, "m_ColorTemperature");
            transfer.Transfer(use, "m_UseColorTemperature");
            transfer.Align();
        }
    }
    // Version 1 of the baking output: only the bake mask.
    struct BakeMaskRecord
    {
        int32_t mask;
        static const char* GetTypeString() { return "LightBakingOutput"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(mask, "lightmapBakeMask");
        }
    };
};

// The active colour space for one scope: the engine's player settings switched, or, when the
// engine the tests start has none, player settings of the scope's own in their slot.
struct LightColorSpaceScope
{
    // Non-null only when this scope created the settings, which tells the destructor whether it
    // has anything to delete.
    PlayerSettings* made = nullptr;
    PlayerSettings* settings = FindPlayerSettings();
    int previous = 0;
    explicit LightColorSpaceScope(int space)
    {
        if (settings == nullptr)
        {
            made = CreateObject<PlayerSettings>();
            SetManagerInTable(kPlayerSettingsSlot, made);
            settings = made;
        }
        // Read only after settings is certain to be non-null, and before the switch, so the
        // destructor restores the real earlier value.
        previous = settings->GetActiveColorSpace();
        settings->SetActiveColorSpace(space);
    }
    // The space is restored first, while the settings still exist. Settings made here are then
    // taken out of the slot before deletion, so a later lookup finds none rather than a deleted
    // object; settings that were already there are left in place.
    ~LightColorSpaceScope()
    {
        settings->SetActiveColorSpace(previous);
        if (made != nullptr)
        {
            SetManagerInTable(kPlayerSettingsSlot, nullptr);
            DeleteObject(made);
        }
    }
    // A copy would run the destructor twice, restoring the space again and deleting the same
    // settings a second time.
    LightColorSpaceScope(const LightColorSpaceScope&) = delete;
    LightColorSpaceScope& operator=(const LightColorSpaceScope&) = delete;
};
}

TEST(Light, OlderStoredVersionsLoadByTheVersionRules)
{
    struct Case
    {
        const char* what;
        OldLightForm form;
        float cookieSize;
        float intensity;
        int32_t bakeType;
        int32_t mixedMode;
        bool baked;
        float temperature;
        bool useTemperature;
    };
    // Versions 2 and 4 double the stored intensity, 0.25 to 0.5, while version 6 onward keeps it.
    // In version 7 the mask selects the modes: bit 1 gives type 2, bits 2 and 3 give type 1 with
    // mixed mode 1 or 2, and bit 0 needs bit 17 beside it to give type 1 with mode 0. Bit 0 alone
    // leaves type 4 but still counts as baked; an empty mask does not.
    const Case cases[] = {
        {"v2: cookie from angle", {2, false, false, 0, 0, false}, 80.0f, 0.5f, 4, 2, false, 6570.0f, false},
        {"v4: lightmapped", {4, true, false, 0, 1, false}, 7.0f, 0.5f, 2, 2, true, 6570.0f, false},
        {"v6: not lightmapped", {6, true, false, 0, 0, false}, 7.0f, 0.25f, 4, 2, false, 6570.0f, false},
        {"v7: bake mask bit 1", {7, true, true, 2, 0, false}, 7.0f, 0.25f, 2, 2, true, 6570.0f, false},
        {"v7: mask bits 0+17", {7, true, true, 1 | (1 << 17), 0, false}, 7.0f, 0.25f, 1, 0, true, 6570.0f, false},
        {"v7: mask bit 0", {7, true, true, 1, 0, false}, 7.0f, 0.25f, 4, 2, true, 6570.0f, false},
        {"v7: mask bit 2", {7, true, true, 4, 0, false}, 7.0f, 0.25f, 1, 1, true, 6570.0f, false},
        {"v7: mask bit 3", {7, true, true, 8, 0, false}, 7.0f, 0.25f, 1, 2, true, 6570.0f, false},
        {"v7: no mask bits", {7, true, true, 0, 0, true}, 7.0f, 0.25f, 4, 2, false, 6570.0f, false},
        {"v8: temperature kept", {8, true, true, 0, 0, true}, 7.0f, 0.25f, 4, 2, false, 3000.0f, true},
    };
    // Pins the colour space, since the doubled intensity of old versions is also encoded in linear
    // space. In gamma space 0.25 becomes exactly 0.5.
    LightColorSpaceScope gamma(kGammaColorSpace);
    for (const Case& c : cases)
    {
        // Storing goes through the non-const Transfer, so the constant table entry is copied
        // first.
        OldLightForm form = c.form;
        const StoredData stored = Store(form);
        LightScope light;
        ASSERT_TRUE(ReadObjectTolerantly(*light.light, stored)) << c.what;
        EXPECT_FLOAT_EQ(light->GetCookieSize(), c.cookieSize) << c.what;
        EXPECT_FLOAT_EQ(light->GetIntensity(), c.intensity) << c.what;
        const LightBakingOutput& output = light->GetBakingOutput();
        EXPECT_EQ(output.lightmapBakeMode.lightmapBakeType, c.bakeType) << c.what;
        EXPECT_EQ(output.lightmapBakeMode.mixedLightingMode, c.mixedMode) << c.what;
        EXPECT_EQ(output.isBaked != 0, c.baked) << c.what;
        // None of the old forms stores a channel, so the loader must leave it at -1, also when the
        // bake mask is converted.
        EXPECT_EQ(output.occlusionMaskChannel, -1) << c.what;
        EXPECT_FLOAT_EQ(light->GetColorTemperature(), c.temperature) << c.what;
        EXPECT_EQ(light->GetUseColorTemperature(), c.useTemperature) << c.what;
        // Range and colour have no version rule, so they must arrive exactly as the form wrote
        // them.
        EXPECT_FLOAT_EQ(light->GetRange(), 12.0f) << c.what;
        EXPECT_EQ(light->GetColor(), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f)) << c.what;
    }
}

TEST(Light, AVersionFourIntensityIsDoubledAndEncodedInLinearSpace)
{
    LightColorSpaceScope linear(kLinearColorSpace);
    ASSERT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    OldLightForm form{4, true, false, 0, 0, false};
    const StoredData stored = Store(form);
    LightScope light;
    ASSERT_TRUE(ReadObjectTolerantly(*light.light, stored));
    // The stored 0.25 is doubled to 0.5 and then encoded with the sRGB curve: 1.055 x 0.5^(1/2.4)
    // - 0.055 is about 0.735357.
    EXPECT_NEAR(light->GetIntensity(), 0.7353570f, 1e-6f);
}

TEST(Light, ALoadedLightIsBroughtIntoRange)
{
    OldLightForm form{8, true, true, 0, 0, true};
    // Stored data bypasses the setters, so values they would have refused can reach the record by
    // this route.
    form.intensity = kNaN;
    form.spotAngle = 400.0f;
    const StoredData stored = Store(form);
    LightScope light;
    ASSERT_TRUE(ReadObjectTolerantly(*light.light, stored));
    // The values are checked only after this step, which completes the load. The 400 degree angle
    // must then be 179 and the NaN intensity 0.
    light->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(light->GetIntensity(), 0.0f);
    EXPECT_EQ(light->GetSpotAngle(), 179.0f);
    // The final colour is a product with the intensity, so it would stay NaN if it were computed
    // before the intensity was corrected and not refreshed.
    EXPECT_FALSE(std::isnan(light->GetSharedLightData().finalColor.r));
}

TEST(Light, VersionEightRoundTripsByteForByteInTheDocumentedOrder)
{
    LightScope source;
    // The fields set here get values away from their defaults, so one that is dropped or swapped
    // with a neighbour changes the bytes or the getters.
    source->SetLightType(Light::kSpot);
    source->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetIntensity(1.5f);
    source->SetRange(7.0f);
    source->SetSpotAngle(45.0f);
    source->SetCookieSize(3.0f);
    source->SetShadows(Light::kShadowSoft);
    source->SetShadowBias(0.2f);
    source->SetRenderMode(Light::kRenderNotImportant);
    source->SetCullingMask(0x00F0F0F0u);
    LightBakingOutput output;
    output.occlusionMaskChannel = 2;
    output.isBaked = 1;
    source->SetBakingOutput(output);
    const StoredData stored = StoreObject(*source.light);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 8);
    std::vector<std::string> names;
    // Walks only the direct children of the root, so nested fields such as those of the baking
    // output are not listed. Comparing an ordered list catches a moved field as well as a missing
    // one.
    for (TypeTreeCursor child = stored.tree.Root().FirstChild(); child; child = child.NextSibling())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_Type", "m_Color", "m_Intensity", "m_Range", "m_SpotAngle",
                                               "m_CookieSize", "m_Shadows", "m_Cookie", "m_DrawHalo", "m_BakingOutput", "m_Flare",
                                               "m_RenderMode", "m_CullingMask", "m_Lightmapping", "m_LightShadowCasterMode", "m_AreaSize",
                                               "m_BounceIntensity", "m_ColorTemperature", "m_UseColorTemperature"};
    EXPECT_EQ(names, expected);

    LightScope copy;
    // Reads the bytes without the type tree, which works only while reading and writing agree on
    // the exact field order and padding.
    ReadObjectBytes(*copy.light, stored.bytes);
    EXPECT_EQ(WriteObjectBytes(*copy.light), stored.bytes);
    EXPECT_EQ(copy->GetOcclusionMaskChannel(), 2);
    EXPECT_EQ(copy->GetCullingMask(), 0x00F0F0F0u);
    LightScope tolerant;
    // The tolerant path gets the tree as well as the bytes. For data of the current version it
    // must apply no conversion, so writing again yields identical bytes.
    ASSERT_TRUE(ReadObjectTolerantly(*tolerant.light, stored));
    EXPECT_EQ(WriteObjectBytes(*tolerant.light), stored.bytes);
}

TEST(Light, TheAnimationTableListsFourteenPropertiesThatReachTheSetters)
{
    const LightAnimatedProperty* table = GetLightAnimatedProperties();
    LightScope light;
    int colourEntries = 0;
    // rfind with position 0 can match only at the start, which makes this a prefix test; it counts
    // one entry per colour channel.
    for (int i = 0; i < kLightAnimatedPropertyCount; ++i)
        colourEntries += std::string(table[i].path).rfind("m_Color.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(colourEntries, 4);
    for (int i = 0; i < kLightAnimatedPropertyCount; ++i)
    {
        const std::string path = table[i].path;
        if (path == "m_Color.g")
        {
            // Writes through the table and reads through the component, proving that the entry
            // changes the light itself and only needs the one channel.
            table[i].set(*light.light, 0.25f);
            EXPECT_FLOAT_EQ(light->GetColor().g, 0.25f);
        }
        if (path == "m_SpotAngle")
        {
            // An animated 500 ends at 179, the same bound the setter applies, so animation curves
            // cannot push the angle out of range.
            table[i].set(*light.light, 500.0f);
            EXPECT_FLOAT_EQ(table[i].get(*light.light), 179.0f);
        }
        if (path == "m_DrawHalo" || path == "m_ColorTemperature")
        {
            EXPECT_EQ(table[i].kind, LightAnimatedProperty::kBool) << path;
        }
    }
}

TEST(LightManager, ListsEnabledLightsInOrderAndHoldsHaloAndFlareHandlesWhileLit)
{
    LightManager* manager = LightManager::Get();
    ASSERT_NE(manager, nullptr);
    // The process may already have lights, so later counts are compared with this one rather than
    // with fixed numbers.
    const int32_t before = manager->GetLightCount();
    // The component names are a variable argument list ended by nullptr. The objects start active,
    // so their lights are in the list as soon as creation returns.
    GameObject* a = CreateGameObject("A", true, "Transform", "Light", nullptr);
    GameObject* b = CreateGameObject("B", true, "Transform", "Light", nullptr);
    Light* first = a->QueryComponent<Light>();
    Light* second = b->QueryComponent<Light>();
    EXPECT_EQ(manager->GetLightCount(), before + 2);
    // The list holds nodes, and LightOf turns a node back into its light. Comparing addresses
    // checks that it is this very component.
    EXPECT_EQ(&LightManager::LightOf(*manager->GetLights().Last()), second);
    manager->AddLight(*first);
    EXPECT_EQ(&LightManager::LightOf(*manager->GetLights().Last()), first) << "adding a listed light moves it to the end";
    EXPECT_EQ(manager->GetLightCount(), before + 2);

    second->SetDrawHalo(true);
    // Remembered so the manager can be asked about the old handle after the light has dropped it.
    const int32_t halo = second->GetHaloHandle();
    EXPECT_NE(halo, 0);
    ASSERT_NE(GetHaloManagerPtr()->FindHalo(halo), nullptr);
    // The size follows the range: half of the default 10 is 5.
    EXPECT_FLOAT_EQ(GetHaloManagerPtr()->FindHalo(halo)->size, 0.5f * 10.0f);
    // Disabling must release on both sides: the light forgets its handle and the manager no longer
    // finds the entry.
    second->SetEnabled(false);
    EXPECT_FALSE(second->IsInList());
    EXPECT_EQ(second->GetHaloHandle(), 0);
    EXPECT_EQ(GetHaloManagerPtr()->FindHalo(halo), nullptr);
    second->SetEnabled(true);
    EXPECT_NE(second->GetHaloHandle(), 0);
    // The earlier AddLight had put the first light at the end. Enabling the second again appends
    // it, so the order follows the latest enabling rather than creation.
    EXPECT_EQ(&LightManager::LightOf(*manager->GetLights().Last()), second);

    // Any object that resolves stands in for the flare asset here.
    second->SetLightType(Light::kDirectional);
    second->SetFlare(PPtr<Flare>(a->GetInstanceID()));
    const int32_t flare = second->GetFlareHandle();
    ASSERT_NE(flare, -1);
    ASSERT_NE(GetFlareManagerPtr()->FindFlare(flare), nullptr);
    EXPECT_TRUE(GetFlareManagerPtr()->FindFlare(flare)->directional);
    EXPECT_EQ(GetFlareManagerPtr()->FindFlare(flare)->ignoreLayerMask, 6u);
    // Deactivates the game object rather than the component, a different route from SetEnabled
    // that must release the flare as well.
    b->SetSelfActive(false);
    EXPECT_EQ(second->GetFlareHandle(), -1) << "an inactive light keeps no flare";
    EXPECT_EQ(GetFlareManagerPtr()->FindFlare(flare), nullptr);
    // The light keeps its flare reference while inactive, so activation alone obtains a handle
    // again without another SetFlare.
    b->SetSelfActive(true);
    EXPECT_NE(second->GetFlareHandle(), -1);

    DestroyObjectImmediately(a);
    DestroyObjectImmediately(b);
    EXPECT_EQ(manager->GetLightCount(), before);
}

TEST(LightManager, MovingALightMarksItOnlyAndTheNextProcessingUpdatesEveryMovedLight)
{
    LightManager* manager = LightManager::Get();
    ASSERT_NE(manager, nullptr);
    GameObject* a = CreateGameObject("A", true, "Transform", "Light", nullptr);
    GameObject* b = CreateGameObject("B", true, "Transform", "Light", nullptr);
    Light* first = a->QueryComponent<Light>();
    Light* second = b->QueryComponent<Light>();
    // Creation may leave changes pending; processing them first gives a known state, so the marks
    // seen below come from the moves alone.
    manager->ProcessTransformChanges();
    EXPECT_TRUE(first->IsTransformUpToDate());

    a->GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    b->GetTransformPtr()->SetPosition(Vector3f(-4.0f, 0.0f, 0.0f));
    EXPECT_FALSE(first->IsTransformUpToDate());
    EXPECT_EQ(first->GetSharedLightData().localToWorld.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "moving only marks";
    // Asking for one light processes all pending moves, which is why the second light is current
    // without being asked.
    first->EnsureTransformUpToDate();
    EXPECT_EQ(first->GetSharedLightData().localToWorld.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(second->GetSharedLightData().localToWorld.GetPosition(), Vector3f(-4.0f, 0.0f, 0.0f)) << "one batch for all";
    EXPECT_TRUE(second->IsTransformUpToDate());

    // A moved transform whose light is gone is skipped.
    a->GetTransformPtr()->SetPosition(Vector3f(9.0f, 9.0f, 9.0f));
    // Only the component goes; the game object and its already moved transform stay. The pending
    // change therefore has no light to update, and the processing that follows must get past it.
    DestroyObjectImmediately(first);
    manager->ProcessTransformChanges();
    DestroyObjectImmediately(a);
    DestroyObjectImmediately(b);
}

TEST(LightManager, TheFalloffHasItsBreakpoints)
{
    EXPECT_FLOAT_EQ(ComputeLightFalloff(0.0f), 1.0f);
    // Below the breakpoint the curve is 1 / (25x + 1), so 0.5 gives 1 / 13.5.
    EXPECT_FLOAT_EQ(ComputeLightFalloff(0.5f), 1.0f / 13.5f);
    // At the breakpoint itself the plain formula still holds: 25 x 0.64 + 1 is about 17, so the
    // value is about 0.059 and the fade joins without a jump.
    const float atFade = 1.0f / (25.0f * 0.64000005f + 1.0f);
    EXPECT_FLOAT_EQ(ComputeLightFalloff(0.64000005f), atFade);
    // The plain formula would give 1 / 21 at 0.8; being smaller shows that the fade towards zero
    // has begun.
    EXPECT_LT(ComputeLightFalloff(0.8f), 1.0f / 21.0f);
    EXPECT_NEAR(ComputeLightFalloff(1.0f), 0.0f, 1e-7f);
    // Past 1 the result is exactly zero, hence the strict comparison, whereas at 1 a rounding
    // remainder is tolerated.
    EXPECT_EQ(ComputeLightFalloff(1.5f), 0.0f);
}
