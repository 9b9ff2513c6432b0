// A particle's light in a camera's frame on the OpenGL ES device on Mesa, as the player renders
// it: a scene the data builder makes from sources this test writes (the lit scene's eye on the
// forward path over a plane of "Standard" with the data's programs, a flat ambient colour and no
// light of its own), and one played particle system whose single particle carries a point light
// copied from a template light that is not in the scene. After one particle update the light node
// enters the camera's light culling through the particle hook and the forward loop's additive pass
// lights the plane under it. The frame matches its reference; trusting none, the plane right under
// the particle is brighter than the ambient-only colour computed here (and equals ambient plus the
// light's falloff term), a plane pixel beyond the light's range equals the ambient-only colour, and
// with the system handing over no light the plane under it is ambient-only too.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/Camera/Tests/CameraOnMesaScope.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace fs = std::filesystem;

// A namespace of its own: the test program compiles its files as one unit, beside other frame
// tests' helpers of the same names.
namespace particle_lights_on_mesa
{
constexpr int kSide = 96;
// The particle one unit above the plane, its light of the template's range (size 1): the plane
// point right under it is lit at N.L 1 and squared distance 1 / range² of the range.
const Vector3f kSpark(1.5f, 1.0f, -1.0f);
const Vector3f kUnderSpark(1.5f, 0.0f, -1.0f);
constexpr float kRange = 3.0f;
// Over six units from the particle: beyond its light's reach.
const Vector3f kFarFromSpark(-3.5f, 0.0f, 3.0f);
// The template's colour differs from the particle's, which the light takes.
const ColorRGBA32 kSparkColor(255, 200, 120, 255);
constexpr float kIntensity = 1.5f;

std::string SceneSource()
{
    return R"({"renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.25, "b": 0.3, "a": 1}},
"objects": [
  {"name": "Eye", "position": [0, 10, 0], "rotation": [90, 0, 0], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
    "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60,
    "m_RenderingPath": 1, "m_HDR": false, "m_AllowMSAA": false}}]},
  {"name": "Plane", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Plane.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Plate.material"]}}]}
]})";
}

class ParticleLightsOnMesa : public BuiltSceneOnMesa<ParticleLightsOnMesa>
{
public:
    static constexpr const char* kFolderName = "particlelightscene";
    static constexpr int kScreenSide = kSide;
    static void WriteSources(const fs::path& content)
    {
        WriteText(content / "Scenes.list", "Scenes/Spark.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        WriteText(content / "Meshes/Plane.mesh", R"({"kind": "plane", "size": [10, 10]})");
        for (const char* name : {"Standard.shader", "Standard.glsl", "StandardPrePass.glsl", "StandardShadowCaster.glsl", "StandardMeta.glsl"})
            WriteText(content / "Shaders" / name, ReadAssetText((std::string("Content/Shaders/") + name).c_str()));
        WriteText(content / "Materials/Plate.material", R"({"shader": "Standard", "colors": {"_Color": [0.8, 0.6, 0.4, 0.5]}, "floats": {"_Glossiness": 0}})");
        WriteText(content / "Scenes/Spark.scene", SceneSource());
    }

protected:
    void SetUp() override
    {
        m_OwnsLightManager = LightManager::Get() == nullptr;
        LightManager::RegisterTransformChangeSystem();
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(m_Level.Find("Eye"), nullptr);
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        // One quality level of four pixel lights and no shadows.
        QualitySettings& quality = *GetQualitySettingsPtr();
        quality.GetLevels().resize_initialized(1);
        quality.SetCurrentIndex(0);
        quality.GetLevels()[0].pixelLightCount = 4;
        quality.GetLevels()[0].shadows = 0;
        // The additive pass reads the built-in attenuation texture, made while another device
        // was current: onto this one.
        ASSERT_TRUE(BuiltinTextures::IsCreated());
        ASSERT_NE(BuiltinTextures::Attenuation(), nullptr);
        BuiltinTextures::Attenuation()->Apply(false, false);
        const float* a = LitTestScene::kAmbient;
        (*m_RenderSettings)->SetAmbientMode(3);
        (*m_RenderSettings)->SetAmbientColors(ColorRGBAf(a[0], a[1], a[2], 1.0f), ColorRGBAf(a[0], a[1], a[2], 1.0f), ColorRGBAf(a[0], a[1], a[2], 1.0f));
        (*m_RenderSettings)->ComputeFinalAmbientProbe();
        ASSERT_TRUE(GiveStandardMaterialsAWhiteAlbedo());
        RenderTexture* target = CreateSquareRenderTexture(kSide, kRTFormatARGB32, 2);
        m_Owned.push_back(target);
        m_Camera->SetTargetTexture(target);
        GetRenderManager().ApplyPendingCameraChanges();
        MakeSpark();
    }
    void TearDown() override
    {
        BuiltSceneOnMesa::TearDown();
        if (m_OwnsLightManager)
            LightManager::Cleanup();
    }

    // The template, a pixel point light on an object never made active (so it lights nothing
    // itself), and the system whose one particle carries a copy of it after one update.
    void MakeSpark()
    {
        GameObject* lamp = CreateGameObject("Template", false, "Transform", "Light", nullptr);
        m_Template = lamp->QueryComponent<Light>();
        m_Template->SetLightType(Light::kPoint);
        m_Template->SetRange(kRange);
        m_Template->SetIntensity(kIntensity);
        m_Template->SetColor(ColorRGBAf(0.2f, 0.2f, 1.0f, 1.0f));
        m_Template->SetRenderMode(Light::kRenderImportant);

        GameObject* object = CreateGameObject("Spark", false, "Transform", "ParticleSystem", nullptr);
        // Destroyed before the template it copies.
        m_Owned.push_back(object);
        m_Owned.push_back(lamp);
        m_System = object->QueryComponent<ParticleSystem>();
        m_System->GetSettings().playOnAwake = false;
        m_System->GetSettings().autoRandomSeed = false;
        m_System->GetSettings().randomSeed = 5;
        m_System->SetRateOverTime(0.0f);
        m_System->SetStartLifetime(10.0f);
        m_System->GetModules().shape.SetEnabled(false);
        LightsModule& lights = m_System->GetModules().lights;
        lights.enabled = true;
        lights.ratio = 1.0f;
        lights.randomDistribution = false;
        lights.light = m_Template->GetInstanceID();
        object->Activate();
        m_System->Play();
        ParticleSystemParticle particle = {};
        particle.position = kSpark;
        particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
        particle.color = kSparkColor;
        particle.randomSeed = 7;
        particle.startLifetime = particle.remainingLifetime = 10.0f;
        m_System->EmitParticle(particle);
        GetParticleSystemManagerPtr()->UpdateAllImmediate(1.0f / 30.0f, 1.0f / 30.0f, 1.0 / 30.0);
    }
    // One player frame into the camera's target, read back (rows bottom first).
    std::vector<uint8_t> RenderFrame() { return RenderCameraFrame(*m_Camera); }
    std::vector<int> PixelOfWorld(const std::vector<uint8_t>& rows, const Vector3f& world) const
    {
        const Vector3f screen = m_Camera->WorldToScreen(world);
        return PixelAt(rows, kSide, int(screen.x), int(screen.y));
    }
    // The plate's colour under the ambient light alone, one channel.
    static float AmbientOnly(int channel) { return LitTestScene::kAlbedo[channel] * LitTestScene::kAmbient[channel]; }
    void ExpectAmbientOnly(const std::vector<int>& pixel, const char* what) const
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(float(pixel[size_t(c)]), LitTestScene::ExpectedByte(AmbientOnly(c)), 2.0f) << what << ", channel " << c;
    }

    Camera* m_Camera = nullptr;
    Light* m_Template = nullptr;
    ParticleSystem* m_System = nullptr;
    bool m_OwnsLightManager = false;
};
}
using namespace particle_lights_on_mesa;

TEST_F(ParticleLightsOnMesa, ASparksLightEntersTheCamerasCullingAndLightsThePlaneUnderIt)
{
    LightsModule& lights = m_System->GetModules().lights;
    ASSERT_FALSE(lights.activeNodes.IsEmpty()) << "the update placed the particle's light";
    const ParticleLightNode& node = *static_cast<const ParticleLightNode*>(lights.activeNodes.First());
    EXPECT_EQ(node.localToWorld.GetPosition(), kSpark);

    const std::vector<uint8_t> rows = RenderFrame();
    ASSERT_FALSE(HasFailure());
    const std::vector<int> under = PixelOfWorld(rows, kUnderSpark);
    // The light straight above: N.L 1, the falloff at 1 / range² of the range; its colour the
    // particle's times the template's intensity, as the culling hook made the shader's form.
    const float falloff = ComputeLightFalloff(1.0f / (kRange * kRange));
    const ColorRGBAf light = node.shaderData.color;
    const float lightColor[3] = {light.r, light.g, light.b};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_GT(float(under[size_t(c)]), LitTestScene::ExpectedByte(AmbientOnly(c)) + 8.0f) << "under the spark, channel " << c;
        EXPECT_NEAR(float(under[size_t(c)]), LitTestScene::ExpectedByte(AmbientOnly(c) + LitTestScene::kAlbedo[c] * lightColor[c] * falloff), 4.0f)
            << "under the spark, channel " << c;
    }
    ExpectAmbientOnly(PixelOfWorld(rows, kFarFromSpark), "beyond the spark's range");
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/ParticleLightOnPlate.png"));

    // With no light handed over the plane under the spark is ambient-only: the light came through
    // the particle hook, not from the template.
    lights.maxLights = 0;
    ExpectAmbientOnly(PixelOfWorld(RenderFrame(), kUnderSpark), "under a spark handing over no light");
}
