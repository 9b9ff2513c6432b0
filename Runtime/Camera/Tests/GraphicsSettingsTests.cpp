// The graphics settings' stored form, reset, light switches and platform defines, the cached
// built-in shader materials, and the render-state helpers as the recording device sees them.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
// Owns one settings object for a block. The destructor also runs when a failing ASSERT returns
// from the test early, so the object never outlives its test. A copy of the scope would destroy
// the same object a second time, so it is used only as a local.
struct SettingsScope
{
    GraphicsSettings* settings = CreateObject<GraphicsSettings>();
    ~SettingsScope() { DestroyObjectImmediately(settings); }
};

// Installs the recording device (and restores the previous one) and counts stereo saves.
class StereoCountingDevice : public RecordingGfxDevice
{
public:
    // Only counts: the base class is not called, so these two calls leave no other trace in this
    // device.
    void SaveStereoConstants() override { ++saves; }
    void RestoreStereoConstants() override { ++restores; }
    int saves = 0, restores = 0;
};

// Compares bit for bit, without a tolerance: 0 and -0 count as different. That suits matrices that
// are stored and handed back, not ones computed again by another route.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(Matrix4x4f)) == 0;
}

// Makes the device current for the scope's life. The device has to be declared before the scope,
// so that it is destroyed after the scope has put the previous one back.
class DeviceScope
{
public:
    // The previous device is read in the initializer list, before the body replaces it. Without
    // one it stays null, and the destructor sets null again.
    explicit DeviceScope(GfxDevice& device) : m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr) { SetGfxDevice(&device); }
    ~DeviceScope() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};
}

TEST(GraphicsSettings, TheStoredFormRoundTripsAtVersionTwelveAndOlderDataDropsTheLightSwitches)
{
    SettingsScope source;
    source.settings->SetLightsUseLinearIntensity(true);
    source.settings->SetLightsUseColorTemperature(true);
    StoredData stored = StoreObject(*source.settings);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 12);
    // Only this one bit is compared, so the node's other flags may change without failing the
    // test.
    EXPECT_EQ(stored.tree.Root().FindChildByPath("m_TransparencySortAxis").GetNode().m_MetaFlag & 0x200000u, 0x200000u);

    SettingsScope copy;
    ASSERT_TRUE(ReadObjectTolerantly(*copy.settings, stored));
    EXPECT_TRUE(copy.settings->GetLightsUseLinearIntensity());
    EXPECT_TRUE(copy.settings->GetLightsUseColorTemperature());

    SettingsScope older;
    // Only the version number in the type tree changes; the bytes still hold both switches as
    // true. The false values below therefore come from the reader's choice by version, not from
    // absent data.
    stored.tree.GetNode(stored.tree.Root()).m_Version = 10;
    ASSERT_TRUE(ReadObjectTolerantly(*older.settings, stored));
    EXPECT_FALSE(older.settings->GetLightsUseLinearIntensity()) << "version 10 had no switches";
    EXPECT_FALSE(older.settings->GetLightsUseColorTemperature());
}

TEST(GraphicsSettings, BuiltinSlotsByTypeAndReset)
{
    SettingsScope scope;
    GraphicsSettings& settings = *scope.settings;
    // Addresses are compared, not contents: equal settings in two different slots would not pass.
    EXPECT_EQ(&settings.GetBuiltinShaderSettings(9), &settings.GetBuiltinShaderSettings(0)) << "type 9: the deferred slot";
    EXPECT_EQ(&settings.GetBuiltinShaderSettings(-1), &settings.GetBuiltinShaderSettings(0)) << "type -1: the deferred slot";
    // Shows that the types do not all share one slot, which would make the two checks above pass
    // as well.
    EXPECT_NE(&settings.GetBuiltinShaderSettings(2), &settings.GetBuiltinShaderSettings(3));
    for (int type = 0; type < 8; ++type)
        EXPECT_EQ(settings.GetBuiltinShaderSettings(type).m_Mode, 1) << type;

    // Turned on first, so that the reset has something to undo.
    settings.SetLightsUseLinearIntensity(true);
    settings.Reset();
    EXPECT_FALSE(settings.GetLightsUseLinearIntensity());
    EXPECT_EQ(settings.GetTransparencySortMode(), 0);
    EXPECT_EQ(settings.GetTransparencySortAxis(), Vector3f(0, 0, 1));
    EXPECT_EQ(settings.GetTierSettings(1).renderingPath, 0);
}

TEST(GraphicsSettings, LightsAreToldOnlyWhenASwitchChanges)
{
    // The lamp exists before any switch is set, since the test watches what a change tells a light
    // that is already there.
    GameObject* object = CreateGameObject("Lamp", true, "Transform", "Light", nullptr);
    Light* light = object->QueryComponent<Light>();
    SettingsScope source;
    source.settings->SetLightsUseLinearIntensity(true);
    EXPECT_TRUE(light->GetUseLinearIntensity());
    const StoredData stored = StoreObject(*source.settings);

    SettingsScope copy;
    ReadObjectBytes(*copy.settings, stored.bytes);
    EXPECT_TRUE(light->GetUseLinearIntensity());
    // Puts the light out of step by hand: the settings hold true, the light false. If the next
    // read told the lights, the light would go back to true, so staying false proves that nothing
    // was told.
    light->OnLightIntensityConventionChanged(false);
    ReadObjectBytes(*copy.settings, stored.bytes);
    EXPECT_FALSE(light->GetUseLinearIntensity()) << "the same value read again tells no light";
    ASSERT_TRUE(ReadObjectTolerantly(*copy.settings, stored));
    EXPECT_FALSE(light->GetUseLinearIntensity());
    // The light still holds false from the step above while the copy holds linear as true from the
    // stored bytes, so this one call makes the light's linear value visible again.
    copy.settings->SetLightsUseColorTemperature(true);
    EXPECT_TRUE(light->GetUseLinearIntensity()) << "the colour switch tells the current linear value";
    DestroyObjectImmediately(object);
}

TEST(GraphicsSettings, ThePlatformDefinesOfTheDevicesCompilerPlatformAreCopied)
{
    RecordingGfxDevice device;
    DeviceScope scope(device);
    SettingsScope settingsScope;
    GraphicsSettings& settings = *settingsScope.settings;
    settings.ApplyPlatformShaderDefines();
    EXPECT_EQ(settings.GetCurrentPlatformShaderDefines().defines[0], 0u) << "no entry: all zero";

    // One entry for another platform and one for the device's, written through the stored form.
    const int32_t platform = int32_t(GetShaderCompilerPlatform(device.GetRenderer()));
    // The defines array is the last vector, right before the two switches (both set to mark them).
    settings.SetLightsUseLinearIntensity(true);
    settings.SetLightsUseColorTemperature(true);
    std::vector<uint8_t> bytes = WriteObjectBytes(settings);
    // Searches backwards from the last pair of bytes for the two switches, both 1, so bytes that
    // follow them do not matter.
    size_t switchesAt = bytes.size() - 2;
    while (switchesAt > 0 && !(bytes[switchesAt] == 1 && bytes[switchesAt + 1] == 1))
        --switchesAt;
    // An empty array is just its four-byte count, so the count sits directly before the switches.
    // The assertion below confirms the place before the bytes are cut there.
    const size_t countAt = switchesAt - 4;
    ASSERT_EQ(PeekInt32(bytes, countAt), 0);
    // Copied before the resize drops these bytes; they are appended again behind the new array.
    std::vector<uint8_t> tail(bytes.begin() + std::ptrdiff_t(switchesAt), bytes.end());
    bytes.resize(countAt);
    // Appends four bytes in the machine's own order. The pointer is taken after the resize, which
    // may move the buffer.
    auto put = [&bytes](int32_t value) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &value, 4);
    };
    // The count, then for each of the two entries its platform and three tier values: 4 + 2 * 16 =
    // 36 bytes where 4 stood.
    put(2);
    // The other platform comes first, so taking simply the first entry would give 0x7 and fail the
    // checks below.
    for (int32_t entry : {platform + 1, platform})
    {
        put(entry);
        // The device's entry gets 0x10, 0x20 and 0x40 for tiers 0, 1 and 2. Different values per
        // tier show that the tiers keep their order.
        for (int tier = 0; tier < 3; ++tier)
            put(entry == platform ? 0x10 << tier : 0x7);
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    ReadObjectBytes(settings, bytes);
    settings.ApplyPlatformShaderDefines();
    EXPECT_EQ(settings.GetCurrentPlatformShaderDefines().shaderPlatform, platform);
    EXPECT_EQ(settings.GetCurrentPlatformShaderDefines().defines[0], 0x10u);
    EXPECT_EQ(settings.GetCurrentPlatformShaderDefines().defines[2], 0x40u);
}

TEST(BuiltinShaderMaterial, ShortShadersAreRefusedEveryCallAndAReplacedShaderRetargetsTheMaterial)
{
    Material* cache = nullptr;
    GetBuiltinShaderMaterial(nullptr, cache, 1);
    EXPECT_EQ(cache, nullptr);

    Shader* empty = CreateObject<Shader>();
    Shader* two = CreateShaderWithPasses("Hidden/Camera Test Two", 2);
    // A shader without passes is refused even when none are required, and the case of two passes
    // against three appears twice to show that the message is logged on each call, not just once.
    struct Case
    {
        Shader* shader;
        int required;
    } const refused[] = {{empty, 0}, {empty, 1}, {two, 3}, {two, 3}};
    for (const Case& c : refused)
    {
        // A new capture per case, so the comparison sees that case's message alone.
        LogCapture log;
        GetBuiltinShaderMaterial(c.shader, cache, c.required);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{Format("This custom render path shader needs to have at least %i passes.", c.required).c_str()})
            << c.required;
        EXPECT_EQ(cache, nullptr);
    }
    GetBuiltinShaderMaterial(two, cache, 2);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetShader(), two);
    EXPECT_EQ(cache->GetHideFlags(), 61u);
    Material* first = cache;
    Shader* other = CreateShaderWithPasses("Hidden/Camera Test Other", 2);
    GetBuiltinShaderMaterial(other, cache, 1);
    EXPECT_EQ(cache, first) << "the same material";
    EXPECT_EQ(cache->GetShader(), other) << "given the new shader";
    // The material was made by the call but is held by the caller's pointer, so the test destroys
    // it, and does so before the shaders it was given.
    DestroyObjectImmediately(cache);
    DestroyObjectImmediately(other);
    DestroyObjectImmediately(two);
    DestroyObjectImmediately(empty);
}

TEST(RenderStateHelpers, OrthographicLoadsViewportsAndSavedMatricesOverTheRecordingDevice)
{
    StereoCountingDevice device;
    DeviceScope scope(device);

    LoadOrthoForRect(Rectf(0, 0, 320, 480), device, true);
    const Matrix4x4f& ortho = device.GetProjectionMatrix();
    // The rectangle's corners must land on the corners of clip space: (0, 0) on (-1, -1) and (320,
    // 480) on (1, 1).
    const Vector4f bottomLeft = ortho.MultiplyVector4(Vector4f(0, 0, 0, 1));
    const Vector4f topRight = ortho.MultiplyVector4(Vector4f(320, 480, 0, 1));
    EXPECT_FLOAT_EQ(bottomLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(bottomLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(topRight.x, 1.0f);
    EXPECT_FLOAT_EQ(topRight.y, 1.0f);
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), Matrix4x4f::identity));

    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    const Vector4f one = device.GetProjectionMatrix().MultiplyVector4(Vector4f(1, 1, 0, 1));
    EXPECT_FLOAT_EQ(one.x, 1.0f);
    EXPECT_FLOAT_EQ(one.y, 1.0f);

    // The right edge is 10.4 + 99.7 = 110.1, rounded to 110, and the far vertical edge 20.6 + 50.2
    // = 70.8, rounded to 71. The size is the difference of the rounded edges.
    SetViewportFromRect(Rectf(10.4f, 20.6f, 99.7f, 50.2f));
    const GfxDisplayRect viewport = device.GetViewport();
    EXPECT_EQ(viewport.x, 10);
    EXPECT_EQ(viewport.y, 21);
    EXPECT_EQ(viewport.width, 100) << "edges rounded: 110 - 10";
    EXPECT_EQ(viewport.height, 50) << "71 - 21";

    // Three different matrices, so that a restore that mixed them up would be noticed.
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(1, 1, -1));
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    // A new view resets the world matrix: the world comes last, as Restore sets it last too.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    SavedDeviceMatrices saved;
    saved.Save(device);
    SavedViewProjection savedViewProjection;
    savedViewProjection.Save(device);
    // Overwrites the device's matrices, so that the checks after the restore cannot pass on values
    // that were simply left in place.
    LoadPixelMatrix(Rectf(0, 0, 8, 8), true);
    device.ClearCalls();
    saved.Restore();
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), projection));
    LoadFullScreenOrthoMatrix(device, 0.0f, 1.0f);
    // This saver is checked for view and projection only; setting the view resets the world
    // matrix, so the world is not compared here.
    savedViewProjection.Restore();
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), projection));

    {
        StereoConstantsScope mono(device);
    }
    EXPECT_EQ(device.saves, 0) << "single-pass stereo off: nothing saved";
    device.SetSinglePassStereoMode(1);
    {
        // The inner block ends the scope's life before the last check: one save on entry, no
        // restore while it lives, one restore on leaving.
        StereoConstantsScope stereo(device);
        EXPECT_EQ(device.saves, 1);
        EXPECT_EQ(device.restores, 0);
    }
    EXPECT_EQ(device.restores, 1) << "restored once at the scope's end";
    device.SetSinglePassStereoMode(0);
}

TEST(RenderStateHelpers, FrustumPlanesHaveUnitNormalsPointingInwards)
{
    Matrix4x4f projection;
    // With a 90 degree field of view and aspect 1, the half width at any depth equals the depth.
    // The point at depth 5 is thus 4 from the near plane, 5 from the far plane and about 3.54 from
    // each side, positive only if the normals point inwards.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Plane planes[kPlaneFrustumNum], same[kPlaneFrustumNum];
    ExtractFrustumPlanes(projection, planes);
    ExtractProjectionPlanes(projection, same);
    const Vector3f inside(0, 0, -5);
    for (int i = 0; i < kPlaneFrustumNum; ++i)
    {
        EXPECT_NEAR(Magnitude(planes[i].normal), 1.0f, 1e-5f) << i;
        EXPECT_GT(planes[i].GetDistanceToPoint(inside), 0.0f) << i;
        // Both functions must give exactly the same normals, in the same plane order; there is no
        // tolerance here.
        EXPECT_EQ(planes[i].normal, same[i].normal) << i;
    }
    // Points on the near plane at depth 1 and the far plane at depth 10 have distance zero, which
    // checks the planes' offsets as well as their directions. The far check allows ten times the
    // error.
    EXPECT_NEAR(planes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(planes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f, 1e-4f);
}
