#pragma once
// The deferred test scene on the OpenGL ES device on Mesa, as the player renders it: the data builder
// makes it from sources written here with the data's own programs ("Standard" with its G-buffer pass,
// the deferred lighting shader, the collector and the stencil marking shader): a plane, boxes and a
// sphere of "Standard" under a shadowed sun, four point lights and a spot light, and one box of a shader
// without a deferred pass; the built-in shader slots, one quality level of four pixel lights and hard
// shadows, the ambient colour, a white albedo texture and the camera on a square target of its own.
// The Mesa tests of the deferred paths and the deferred frame benchmark build the same scene from it.
// Main thread; ZELKO_ASSETS_FOLDER names the game's sources.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Tests/RenderLoopStepText.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/NameToObjectMap.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"


namespace deferred_shading_on_mesa
{
namespace fs = std::filesystem;
constexpr int kSide = 96;
// The plane point right below the point light "Point" (inside its range alone).
constexpr float kPointRange = 3.0f;
const Vector3f kUnderPoint(2.5f, 0.0f, -2.0f);
// A plane point no local light reaches and no shadow falls on.
const Vector3f kSunOnly(-1.0f, 0.0f, -3.0f);
// The box of the forward-only shader, and its colour.
const Vector3f kForwardBox(1.0f, 0.5f, 2.0f);
const char* const kBuiltinResources = "library/zelko default resources";
// The meshes' descriptions: the level's and the built-in light volumes'.
const char* const kCubeMesh = R"({"kind": "box", "size": [1, 1, 1]})";
const char* const kPlaneMesh = R"({"kind": "plane", "size": [10, 10]})";
const char* const kSphereMesh = R"({"kind": "sphere", "radius": 0.75})";
const char* const kIcosphereMesh = R"({"kind": "icosphere", "subdivisions": 1})";
const char* const kIcosahedronMesh = R"({"kind": "icosahedron"})";
const char* const kPyramidMesh = R"({"kind": "pyramid"})";

std::string SceneSource()
{
    return R"({"renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.25, "b": 0.3, "a": 1}},
"objects": [
  {"name": "Eye", "position": [0, 10, 0], "rotation": [90, 0, 0], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
    "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60,
    "m_RenderingPath": 3, "m_HDR": false, "m_AllowMSAA": false}}]},
  {"name": "Sun", "rotation": [50, 0, 0], "components": [{"class": "Light", "fields": {"m_Type": 1,
    "m_Color": {"r": 1, "g": 0.9, "b": 0.8, "a": 1}, "m_Intensity": 1, "m_Shadows": {"m_Type": 1, "m_Strength": 0.75}}}]},
  {"name": "Point", "position": [2.5, 1, -2], "components": [{"class": "Light", "fields": {"m_Type": 2, "m_Range": 3,
    "m_Color": {"r": 0.5, "g": 0.4, "b": 0.3, "a": 1}, "m_Intensity": 2}}]},
  {"name": "PointB", "position": [-3, 1, 3], "components": [{"class": "Light", "fields": {"m_Type": 2, "m_Range": 2.5,
    "m_Color": {"r": 0.2, "g": 0.5, "b": 0.2, "a": 1}, "m_Intensity": 3}}]},
  {"name": "PointC", "position": [3, 1.5, 3], "components": [{"class": "Light", "fields": {"m_Type": 2, "m_Range": 2,
    "m_Color": {"r": 0.1, "g": 0.2, "b": 0.6, "a": 1}, "m_Intensity": 3}}]},
  {"name": "PointD", "position": [0, 9.9, 0], "components": [{"class": "Light", "fields": {"m_Type": 2, "m_Range": 2,
    "m_Color": {"r": 0.3, "g": 0.1, "b": 0.1, "a": 1}, "m_Intensity": 1}}]},
  {"name": "Spot", "position": [-2.5, 4, 0], "rotation": [90, 0, 0], "components": [{"class": "Light", "fields": {"m_Type": 0,
    "m_Range": 6, "m_SpotAngle": 40, "m_Color": {"r": 0.4, "g": 0.3, "b": 0.5, "a": 1}, "m_Intensity": 3}}]},
  {"name": "Plane", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Plane.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Plate.material"]}}]},
  {"name": "BoxA", "position": [-1.5, 0.5, 1.5], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Box.material"]}}]},
  {"name": "BoxB", "position": [3.5, 0.5, 0.5], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Box.material"]}}]},
  {"name": "Ball", "position": [0, 0.75, -0.5], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Sphere.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Ball.material"]}}]},
  {"name": "Holder", "components": [{"class": "MeshRenderer", "fields": {"m_Enabled": false,
    "m_Materials": ["Materials/Lighting.material", "Materials/Collector.material", "Materials/StencilWrite.material",
    "Materials/CombineDepthNormals.material", "Materials/StencilProbe.material", "Materials/Reflections.material",
    "Materials/Blit.material", "Materials/PrePassLighting.material", "Materials/OnePassReflections.material"]}}]},
  {"name": "ForwardBox", "position": [1, 0.5, 2], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Forward.material"]}}]}
]})";
}

class DeferredSceneOnMesa : public BuiltSceneOnMesa<DeferredSceneOnMesa>
{
public:
    static constexpr const char* kFolderName = "deferredscene";
    static constexpr int kScreenSide = kSide;
    static void WriteSources(const fs::path& content)
    {
        WriteText(content / "Scenes.list", "Scenes/Deferred.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {"hasShadows": true, "hasSoftShadows": false, "hasLocalLightShadows": false},
  "TagManager": {}, "MonoManager": {}, "QualitySettings": {"m_CurrentQuality": 3},
  "GraphicsSettings": {"m_Deferred": {"m_Mode": 1, "m_Shader": "Shaders/Internal-DeferredShading.shader"},
    "m_ScreenSpaceShadows": {"m_Mode": 1, "m_Shader": "Shaders/Internal-ScreenSpaceShadows.shader"},
    "m_TierSettings_Tier1": {"renderingPath": 1, "useCascadedShadowMaps": true},
    "m_TierSettings_Tier2": {"renderingPath": 1, "useCascadedShadowMaps": true},
    "m_TierSettings_Tier3": {"renderingPath": 1, "useCascadedShadowMaps": true}}})");
        WriteText(content / "Meshes/Cube.mesh", kCubeMesh);
        WriteText(content / "Meshes/Plane.mesh", kPlaneMesh);
        WriteText(content / "Meshes/Sphere.mesh", kSphereMesh);
        for (const char* name : {"Standard.shader", "Standard.glsl", "StandardPrePass.glsl", "StandardShadowCaster.glsl", "StandardMeta.glsl", "Internal-DeferredShading.shader",
                                 "Internal-DeferredShading.glsl", "Internal-ScreenSpaceShadows.shader", "Internal-ScreenSpaceShadows.glsl",
                                 "Internal-StencilWrite.shader", "Internal-StencilWrite.glsl", "UnlitTransparent.glsl",
                                 "Internal-CombineDepthNormals.shader", "Internal-CombineDepthNormals.glsl",
                                 "Internal-DeferredReflections.shader", "Internal-DeferredReflections.glsl", "BlitCopy.shader", "BlitCopy.glsl", "Internal-PrePassLighting.shader"})
            WriteText(content / "Shaders" / name, ReadAssetText((std::string("Content/Shaders/") + name).c_str()));
        WriteText(content / "Shaders/ForwardOnly.shader", R"({"name": "Test/Forward Only", "properties": [{"name": "_Color", "description": "Color",
  "kind": "colour", "default": [1, 1, 1, 1]}], "subShaders": [{"tags": {"Queue": "Geometry", "RenderType": "Opaque"}, "passes": [{"name": "PLAIN",
  "tags": {"LIGHTMODE": "ALWAYS"}, "program": "UnlitTransparent.glsl"}, {"name": "SHADOWCASTER", "tags": {"LIGHTMODE": "SHADOWCASTER"},
  "program": "StandardShadowCaster.glsl"}]}]})");
        // Paints the pixels whose stencil holds bit 7 (those the G-buffer filled), over everything.
        WriteText(content / "Shaders/StencilProbe.shader", R"({"name": "Test/Stencil Probe", "properties": [{"name": "_Color", "description": "Color",
  "kind": "colour", "default": [1, 0, 1, 1]}], "subShaders": [{"passes": [{"name": "PROBE", "stencil": {"ref": 128, "readMask": 128, "writeMask": 0,
  "comp": 3}, "zTest": 8, "zWrite": 0, "cull": 0, "program": "UnlitTransparent.glsl"}]}]})");
        WriteText(content / "Materials/StencilProbe.material", R"({"shader": "Test/Stencil Probe", "colors": {"_Color": [1, 0, 1, 1]}})");
        WriteText(content / "Materials/Plate.material", R"({"shader": "Standard", "colors": {"_Color": [0.8, 0.6, 0.4, 0.5]}, "floats": {"_Glossiness": 0}})");
        WriteText(content / "Materials/Box.material", R"({"shader": "Standard", "colors": {"_Color": [0.3, 0.7, 0.4, 1]}, "floats": {"_Glossiness": 0.5}})");
        WriteText(content / "Materials/Ball.material", R"({"shader": "Standard", "colors": {"_Color": [0.7, 0.3, 0.6, 1]}, "floats": {"_Glossiness": 0.7}})");
        WriteText(content / "Materials/Forward.material", R"({"shader": "Test/Forward Only", "colors": {"_Color": [1, 0.5, 0, 1]}})");
        // The built-in shaders the slots name, brought in with the level by a hidden renderer.
        WriteText(content / "Materials/Lighting.material", R"({"shader": "Hidden/Internal-DeferredShading"})");
        WriteText(content / "Materials/Collector.material", R"({"shader": "Hidden/Internal-ScreenSpaceShadows"})");
        WriteText(content / "Materials/PrePassLighting.material", R"({"shader": "Hidden/Internal-PrePassLighting"})");
        WriteText(content / "Materials/Blit.material", R"({"shader": "Hidden/BlitCopy"})");
        // The reflections without their composite pass.
        WriteText(content / "Shaders/OnePassReflections.shader", R"({"name": "Test/One Pass Reflections", "properties": [{"name": "_LightAsQuad",
  "description": "", "kind": "float", "default": 1}, {"name": "_SrcBlend", "description": "", "kind": "float", "default": 1}, {"name": "_DstBlend",
  "description": "", "kind": "float", "default": 0}], "subShaders": [{"passes": [{"name": "PROBE", "blend": {"src": "_SrcBlend", "dst": "_DstBlend"},
  "zWrite": 0, "program": "Internal-DeferredReflections.glsl", "defines": ["PROBE_PASS"]}]}]})");
        WriteText(content / "Materials/OnePassReflections.material", R"({"shader": "Test/One Pass Reflections"})");
        WriteText(content / "Materials/Reflections.material", R"({"shader": "Hidden/Internal-DeferredReflections"})");
        WriteText(content / "Materials/StencilWrite.material", R"({"shader": "Hidden/Internal-StencilWrite"})");
        WriteText(content / "Materials/CombineDepthNormals.material", R"({"shader": "Hidden/Internal-CombineDepthNormals"})");
        WriteText(content / "Scenes/Deferred.scene", SceneSource());
        // The built-in resources the lights' volumes come from, with just those meshes.
        WriteText(content.parent_path() / "zelko default resources.json",
                  std::string(R"({"objects": [{"id": 10202, "class": "Mesh", "fields": {"m_Name": "Cube.fbx", "mesh": )") + kCubeMesh +
                      R"(}}, {"id": 10211, "class": "Mesh", "fields": {"m_Name": "icosphere.fbx", "mesh": )" + kIcosphereMesh +
                      R"(}}, {"id": 10212, "class": "Mesh", "fields": {"m_Name": "icosahedron.fbx", "mesh": )" + kIcosahedronMesh +
                      R"(}}, {"id": 10213, "class": "Mesh", "fields": {"m_Name": "pyramid.fbx", "mesh": )" + kPyramidMesh + "}}]}");
    }

protected:
    void SetUp() override
    {
        // The level's lights join the light manager as they load.
        m_OwnsLightManager = LightManager::Get() == nullptr;
        LightManager::RegisterTransformChangeSystem();
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GetPersistentManager().SetPathRemap(core::string(kBuiltinResources), core::string((s_Data + "/zelko default resources").c_str()));
        if (!GraphicsCaps::Instance().hasDeferredShading || !GraphicsCaps::Instance().hasPrePassRenderLoop)
            GTEST_SKIP() << "this machine's Mesa device does not shade deferred";
        ASSERT_NE(m_Level.Find("Eye"), nullptr);
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        for (const auto& [slot, name] : {std::pair<int, const char*>{GraphicsSettings::kDeferredShadingShader, "Hidden/Internal-DeferredShading"},
                                         std::pair<int, const char*>{GraphicsSettings::kDeferredReflectionsShader, "Hidden/Internal-DeferredReflections"},
                                         std::pair<int, const char*>{GraphicsSettings::kLegacyDeferredShader, "Hidden/Internal-PrePassLighting"},
                                         std::pair<int, const char*>{GraphicsSettings::kScreenSpaceShadowsShader, "Hidden/Internal-ScreenSpaceShadows"}})
        {
            Shader* shader = LoadedShader(name);
            ASSERT_NE(shader, nullptr) << name;
            BuiltinShaderSettings settings;
            settings.m_Mode = 1;
            settings.m_Shader = PPtr<Shader>(shader->GetInstanceID());
            GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(slot, settings);
        }
        // One quality level: four pixel lights, hard shadows to 40 units; cascades collected on
        // screen.
        QualitySettings& quality = *GetQualitySettingsPtr();
        quality.GetLevels().resize_initialized(1);
        quality.SetCurrentIndex(0);
        QualitySetting& level = quality.GetLevels()[0];
        level.pixelLightCount = 4;
        level.shadows = 1;
        level.shadowDistance = 40.0f;
        level.shadowCascades = 1;
        for (int tier = 0; tier < 3; ++tier)
        {
            TierGraphicsSettings settings = GetGraphicsSettingsPtr()->GetTierSettings(tier);
            settings.useCascadedShadowMaps = true;
            GetGraphicsSettingsPtr()->SetTierSettings(tier, settings);
        }
        // The lights read the built-in attenuation texture, which the engine the tests start made
        // while another device was current: onto this one.
        ASSERT_TRUE(BuiltinTextures::IsCreated());
        for (Texture2D* builtin : {BuiltinTextures::Attenuation(), BuiltinTextures::White()})
        {
            ASSERT_NE(builtin, nullptr);
            builtin->Apply(false, false);
        }
        // The loop finds the depth-normals combine and the stencil marking by name, as the data's
        // shader names let the player find them.
        // The camera stack copies a back-buffer camera's intermediate target with the blit shader.
        for (const char* name : {"Hidden/Internal-CombineDepthNormals", "Hidden/Internal-StencilWrite", "Hidden/BlitCopy"})
        {
            Shader* found = LoadedShader(name);
            ASSERT_NE(found, nullptr) << name;
            EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(found->GetInstanceID()), core::string(name));
        }
        const float* a = LitTestScene::kAmbient;
        (*m_RenderSettings)->SetAmbientMode(3);
        (*m_RenderSettings)->SetAmbientColors(ColorRGBAf(a[0], a[1], a[2], 1.0f), ColorRGBAf(a[0], a[1], a[2], 1.0f), ColorRGBAf(a[0], a[1], a[2], 1.0f));
        (*m_RenderSettings)->ComputeFinalAmbientProbe();
        ASSERT_TRUE(GiveStandardMaterialsAWhiteAlbedo());
        RenderTexture* target = CreateSquareRenderTexture(kSide, kRTFormatARGB32, 2);
        m_Owned.push_back(target);
        m_Camera->SetTargetTexture(target);
        GetRenderManager().ApplyPendingCameraChanges();
    }

    void TearDown() override
    {
        for (const char* name : {"Cube.fbx", "icosphere.fbx", "icosahedron.fbx", "pyramid.fbx"})
            GetBuiltinResourceManager().UnloadResource(Mesh::GetTypeStatic(), core::string(name));
        GetPersistentManager().SetPathRemap(core::string(kBuiltinResources), core::string());
        ImageFilters::CleanupBlitMaterials();
        BuiltSceneOnMesa::TearDown();
        if (m_OwnsLightManager)
            LightManager::Cleanup();
    }
    // The final colour the named light's shaders read.
    ColorRGBAf LightColor(const char* name) const
    {
        const Light* light = m_Level.Find(name)->QueryComponent<Light>();
        return light->GetSharedLightData().shaderData.color;
    }
    // One player frame on its own device frame, read back (rows bottom first); a probe of the
    // stencil paints the pixels whose bit 7 is set first when asked.
    std::vector<uint8_t> RenderFrame(int path, bool probeStencil = false)
    {
        m_Camera->SetRenderingPath(path);
        if (!probeStencil)
            return RenderCameraFrame(*m_Camera);
        return RenderCameraFrame(*m_Camera, [this] { PaintStencilBit7(); });
    }
    // A screen quad of the probe material over the active target: magenta where stencil bit 7 is set.
    void PaintStencilBit7()
    {
        Material* probe = nullptr;
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
        for (Object* object : materials)
            if (static_cast<Material*>(object)->GetShader() != nullptr && static_cast<Material*>(object)->GetShader()->GetShaderName() == "Test/Stencil Probe")
                probe = static_cast<Material*>(object);
        ASSERT_NE(probe, nullptr);
        GfxDevice& device = GetGfxDevice();
        SavedDeviceMatrices saved;
        saved.Save(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, m_Camera->GetProjectionFar());
        const int channels = probe->SetPassWithShader(0, GetGlobalShaderContext(), probe->GetShader()->GetActiveSubShaderIndex());
        ASSERT_GE(channels, 0);
        DrawFullScreenQuadAtNearPlane(*m_Camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), m_Camera->GetProjectionNear() * 1.001f, uint32_t(channels));
        saved.Restore();
    }

    Camera* m_Camera = nullptr;
    bool m_OwnsLightManager = false;
};

}
