// The realtime GI's input hashes and light selection: what changes a hash and what does not, the
// quantization at its limits, and which lights take part.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/GI/Tests/GILightObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace gi_input_hashes_tests
{
// Owns one material for the length of a test body. The destructor runs on each way out, so the
// material is destroyed after a failed check too.
struct MaterialScope
{
    Material* material = CreateObject<Material>();
    ~MaterialScope() { DestroyObjectImmediately(material); }
};

// Stands in as the settings' bake type query in the last test: false for bake type 1, true for any
// other value, so 0, 2 and 4 count as supported.
bool SupportsNothingMixed(int32_t bakeType)
{
    return bakeType != 1;
}
}
using namespace gi_input_hashes_tests;

// The table fixes the rounding as well as the limits: times 1000, plus 0.5, then cut towards zero.
// 1.2345 becomes 1234.5, then 1235; -1.2345 becomes -1234.5, then -1234; -0.0006 becomes -0.6,
// then -0.1, which cuts to 0 where rounding to nearest would give -1.
TEST(GIInputHashes, QuantizationSaturatesAndNaNGivesZero)
{
    const struct
    {
        // 2000000 scales to 2000000000, which still fits an int32_t. 3000000 scales to 3000000000,
        // past the maximum of 2147483647, so it has to clamp, as the infinities do.
        float value;
        int32_t quantized;
    } cases[] = {
        {0.0f, 0}, {1.2345f, 1235}, {-1.2345f, -1234}, {0.0004f, 0}, {-0.0006f, 0}, {2000000.0f, 2000000000},
        {3000000.0f, std::numeric_limits<int32_t>::max()}, {-3000000.0f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()}, {std::nanf(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuantizeForGIHash(c.value), c.quantized) << c.value;
}

TEST(GIInputHashes, FlatAmbientWithABlackSkyHashesOnlyTheModeAndTheConstant)
{
    ManagerScope<RenderSettings> settings(kRenderSettingsSlot);
    settings->SetAmbientMode(3);
    const ColorRGBAf black(0, 0, 0, 1);
    settings->SetAmbientColors(black, black, black);
    // The expected hash is built by hand through the same AddToGIHash, the mode first and then the
    // constant, four bytes each. Another field, width or order on the hashing side makes the
    // comparison fail.
    Hash128 expected;
    const int32_t mode = 3;
    const uint32_t constant = 0x0C02D526u;
    AddToGIHash(expected, &mode, 4);
    AddToGIHash(expected, &constant, 4);
    EXPECT_EQ(ComputeEnvironmentHash(), expected);
    // A coloured sky is part of it; a trilight's three colours too.
    settings->SetAmbientColors(ColorRGBAf(0.5f, 0.25f, 0.125f, 1), black, black);
    // The mode is still 3 here, so the difference from the expected hash comes from the first
    // colour alone.
    const Hash128 sky = ComputeEnvironmentHash();
    EXPECT_NE(sky, expected);
    settings->SetAmbientMode(1);
    // Taken after the mode change and with the sky already coloured. The next call repeats the
    // first two colours and changes the third, so a difference can come from that third colour
    // only.
    const Hash128 trilight = ComputeEnvironmentHash();
    settings->SetAmbientColors(ColorRGBAf(0.5f, 0.25f, 0.125f, 1), black, ColorRGBAf(0, 0, 0.5f, 1));
    EXPECT_NE(ComputeEnvironmentHash(), trilight);
}

TEST(GIInputHashes, AMaterialHashesItsPropertiesInAnyOrderAndNotItsTexturesIdentity)
{
    MaterialScope a, b;
    const FastPropertyName glossiness(FastPropertyName::Make("_Glossiness")), metallic(FastPropertyName::Make("_Metallic"));
    const FastPropertyName color(FastPropertyName::Make("_Color")), mainTex(FastPropertyName::Make("_MainTex"));
    ZelkoPropertySheet& first = a.material->GetSavedProperties();
    ZelkoPropertySheet& second = b.material->GetSavedProperties();
    // Both sheets are emptied first, so that the hashes cover the entries made below and nothing
    // the new materials brought along.
    first.m_Floats.clear();
    first.m_Colors.clear();
    first.m_TexEnvs.clear();
    second.m_Floats.clear();
    second.m_Colors.clear();
    second.m_TexEnvs.clear();
    first.m_Floats[glossiness] = 0.5f;
    first.m_Floats[metallic] = 0.25f;
    first.m_Colors[color] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    // The same entries made the other way round.
    second.m_Colors[color] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    second.m_Floats[metallic] = 0.25f;
    second.m_Floats[glossiness] = 0.5f;
    EXPECT_EQ(ComputeMaterialHash(a.material), ComputeMaterialHash(b.material));
    // No material is valid input and gives the same value as a default-made Hash128.
    EXPECT_EQ(ComputeMaterialHash(nullptr), Hash128());

    // Two textures of the same wrap and filter modes under one property hash alike; a scale does not.
    Texture2D* one = CreateObject<Texture2D>();
    Texture2D* other = CreateObject<Texture2D>();
    // Indexing creates the texture entry on first use. The assignment further down replaces just
    // the texture in it, so scale and the rest stay equal between the two hashes.
    first.m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(one->GetInstanceID());
    const Hash128 withOne = ComputeMaterialHash(a.material);
    first.m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(other->GetInstanceID());
    EXPECT_EQ(ComputeMaterialHash(a.material), withOne);
    first.m_TexEnvs[mainTex].m_Scale = Vector2f(2, 1);
    EXPECT_NE(ComputeMaterialHash(a.material), withOne);
    first.m_Floats[glossiness] = 0.75f;
    EXPECT_NE(ComputeMaterialHash(a.material), ComputeMaterialHash(b.material));
    DestroyObjectImmediately(one);
    DestroyObjectImmediately(other);
}

// Both lights are moved in the same way but are expected to react differently: a directional
// light's position has no part in its hash, a point light's has.
TEST(GIInputHashes, MovingADirectionalLightLeavesItsHashAPointLightsChanges)
{
    if (LightManager::Get() == nullptr)
        GTEST_SKIP() << "no light manager";
    GILightObject sun(Light::kDirectional, Vector3f(0, 5, 0));
    GILightObject lamp(Light::kPoint, Vector3f(1, 2, 3));
    const Hash128 sunBefore = ComputeLightHash(*sun.light), lampBefore = ComputeLightHash(*lamp.light);
    EXPECT_EQ(ComputeLightHash(*sun.light), sunBefore) << "a hash is repeatable";
    sun.object->GetTransformPtr()->SetPosition(Vector3f(10, -4, 2));
    // Just z changes, from 3 to 3.5, so a half unit along one axis must be enough to alter the
    // hash.
    lamp.object->GetTransformPtr()->SetPosition(Vector3f(1, 2, 3.5f));
    EXPECT_EQ(ComputeLightHash(*sun.light), sunBefore);
    EXPECT_NE(ComputeLightHash(*lamp.light), lampBefore);
    // A turn of the sun, its bounce and its colour all change it.
    sun.object->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f)));
    const Hash128 turned = ComputeLightHash(*sun.light);
    EXPECT_NE(turned, sunBefore);
    // Compared with the hash taken after the turn, not with the first one. Against the first, the
    // rotation alone would satisfy the check.
    sun.light->SetBounceIntensity(0.5f);
    EXPECT_NE(ComputeLightHash(*sun.light), turned);
}

TEST(GIInputHashes, LightsAreSelectedByBakeTypeIntensityAndActivity)
{
    if (LightManager::Get() == nullptr)
        GTEST_SKIP() << "no light manager";
    dynamic_array<Light*> lights(kMemTempAlloc);
    // Lights that exist before the test are counted first, and the expectations below are written
    // relative to that count. The list is cleared afterwards because collecting keeps what a list
    // already holds.
    const int32_t before = CollectRealtimeGILights(lights);
    lights.clear();
    GILightObject realtime(Light::kPoint, Vector3f(0, 0, 0));
    GILightObject dark(Light::kPoint, Vector3f(0, 0, 0));
    dark.light->SetIntensity(0.0f);
    GILightObject off(Light::kPoint, Vector3f(0, 0, 0));
    off.light->SetEnabled(false);
    GILightObject baked(Light::kPoint, Vector3f(0, 0, 0));
    LightBakingOutput output;
    output.isBaked = 1;
    output.lightmapBakeMode.lightmapBakeType = 2;
    baked.light->SetBakingOutput(output);

    // Of the four lights made above one qualifies: the others have zero intensity, are disabled,
    // or carry a baked output.
    EXPECT_EQ(CollectRealtimeGILights(lights), before + 1);
    EXPECT_NE(std::find(lights.begin(), lights.end(), realtime.light), lights.end());
    EXPECT_EQ(std::find(lights.begin(), lights.end(), baked.light), lights.end()) << "baked as mixed";
    EXPECT_EQ(std::find(lights.begin(), lights.end(), dark.light), lights.end());
    lights.clear();
    // Every light that is on, dark ones too when intensity is not required.
    EXPECT_EQ(CollectGILights(lights, 2, false, 0), before + 3);
    lights.clear();
    // Nothing is selected twice, and the list keeps what it held.
    Light* held = realtime.light;
    lights.push_back(held);
    // The list goes in with one light that also meets the selection. That entry has to stay at
    // index 0, since new lights are added behind it.
    CollectGILights(lights, 7, true, 0);
    EXPECT_EQ(lights[0], held);

    // The lookup takes the ID of the light component. The ID of the game object that carries it
    // finds nothing, and neither does 0.
    EXPECT_EQ(FindLightByInstanceID(realtime.light->GetInstanceID()), realtime.light);
    EXPECT_EQ(FindLightByInstanceID(realtime.object->GetInstanceID()), nullptr) << "not a light";
    EXPECT_EQ(FindLightByInstanceID(0), nullptr);
}

// Exercises GetGILightBakeMode on plain values, with no light object. The bake mode depends on the
// light's type, its lightmapping value and the installed query; the shadow mode depends on the
// request and on whether the light casts shadows.
TEST(GIInputHashes, TheBakeModeTurnsMixedIntoRealtimeWithoutSupportAndTheShadowsFollowTheRequest)
{
    SharedLightValues light;
    light.m_Type = 2;
    light.m_Lightmapping = 1;
    light.m_Shadows.m_Type = 1;
    LightmapSettings::SetBakeTypeQuery([](int32_t) { return true; });
    EXPECT_EQ(GetGILightBakeMode(light, 0).bakeMode, 1);
    EXPECT_EQ(GetGILightBakeMode(light, 2).shadowMode, 2);
    EXPECT_EQ(GetGILightBakeMode(light, 1).shadowMode, 1) << "another request is kept";
    // The light is unchanged, but the query now refuses bake type 1, so the same call gives 4
    // where it gave 1.
    LightmapSettings::SetBakeTypeQuery(&SupportsNothingMixed);
    EXPECT_EQ(GetGILightBakeMode(light, 0).bakeMode, 4);
    light.m_Type = 3;
    EXPECT_EQ(GetGILightBakeMode(light, 0).bakeMode, 2) << "an area light bakes";
    // Without shadows on the light, request 2 gives 0. With shadow type 1 the same request gave 2
    // above.
    light.m_Shadows.m_Type = 0;
    EXPECT_EQ(GetGILightBakeMode(light, 2).shadowMode, 0);
    // The query is shared static state. Left installed, it would decide bake modes in tests that
    // run later in the same process.
    LightmapSettings::SetBakeTypeQuery(nullptr);
}
