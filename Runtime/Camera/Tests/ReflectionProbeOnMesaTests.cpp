// A realtime reflection probe captured on the OpenGL ES device on Mesa: a room the data builder
// makes from sources this test writes (six walls of "Unlit/Color" in six colours 10 units apart,
// a probe and a white "Standard" ball of glossiness 1 at the centre, a camera at (0, 0, -3.5)
// looking along +Z), loaded as the player loads a level. The probe's six captured faces, read back
// one by one, show their walls (each centre texel exactly its wall's colour) and match their
// reference; the camera's next frame mirrors the -Z wall in the ball's centre and matches its own.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace fs = std::filesystem;

namespace reflection_probe_on_mesa
{
constexpr int kSide = 64;
constexpr int kProbeFace = 32;
// The wall on each cube face's axis, in face order +X, -X, +Y, -Y, +Z, -Z.
const struct
{
    const char* name;
    float position[3];
    float size[3];
    uint8_t rgb[3];
} kWalls[6] = {
    {"WallPosX", {5, 0, 0}, {0.2f, 10, 10}, {255, 0, 0}},   {"WallNegX", {-5, 0, 0}, {0.2f, 10, 10}, {0, 255, 0}},
    {"WallPosY", {0, 5, 0}, {10, 0.2f, 10}, {0, 0, 255}},   {"WallNegY", {0, -5, 0}, {10, 0.2f, 10}, {255, 255, 0}},
    {"WallPosZ", {0, 0, 5}, {10, 10, 0.2f}, {255, 0, 255}}, {"WallNegZ", {0, 0, -5}, {10, 10, 0.2f}, {0, 255, 255}},
};

std::string RoomSource()
{
    // The ball is on layer 8, which the probe leaves out: the capture sees only the walls.
    std::string objects = R"({"name": "Eye", "position": [0, 0, -3.5], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "near clip plane": 0.3, "far clip plane": 50,
        "m_RenderingPath": 1, "m_HDR": false, "m_AllowMSAA": false}}]},
      {"name": "Probe", "components": [{"class": "ReflectionProbe", "fields": {"m_Mode": 1, "m_RefreshMode": 2, "m_TimeSlicingMode": 2,
        "m_Resolution": 32, "m_BoxSize": {"x": 10, "y": 10, "z": 10}, "m_HDR": false, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "m_CullingMask": {"m_Bits": 4294967039}}}]},
      {"name": "Ball", "layer": 8, "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Ball.mesh"}},
        {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Ball.material"]}}]},
      {"name": "Filters", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Ball.mesh"}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": false, "m_Materials": ["Materials/CubeBlend.material", "Materials/CubeCopy.material",
        "Materials/CubeBlur.material", "Materials/BlitCopy.material"]}}]})";
    for (const auto& wall : kWalls)
    {
        char place[96];
        std::snprintf(place, sizeof(place), R"("position": [%g, %g, %g])", wall.position[0], wall.position[1], wall.position[2]);
        objects += std::string(R"(, {"name": ")") + wall.name + R"(", )" + place + R"(, "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/)" +
                   wall.name + R"(.mesh"}}, {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/)" + wall.name + R"(.material"]}}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

class ReflectionProbeOnMesa : public BuiltSceneOnMesa<ReflectionProbeOnMesa>
{
public:
    static constexpr const char* kFolderName = "proberoom";
    static constexpr int kScreenSide = kSide;
    static void WriteSources(const fs::path& content)
    {
        WriteText(content / "Scenes.list", "Scenes/Room.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        WriteText(content / "Meshes/Ball.mesh", R"({"kind": "sphere", "radius": 1, "segments": 48, "rings": 24})");
        for (const auto& wall : kWalls)
        {
            char mesh[96];
            std::snprintf(mesh, sizeof(mesh), R"({"kind": "box", "size": [%g, %g, %g]})", wall.size[0], wall.size[1], wall.size[2]);
            WriteText(content / (std::string("Meshes/") + wall.name + ".mesh"), mesh);
            WriteText(content / (std::string("Materials/") + wall.name + ".material"),
                      std::string(R"({"shader": "Unlit/Color", "colors": {"_Color": [)") + std::to_string(wall.rgb[0] / 255.0f) + ", " +
                          std::to_string(wall.rgb[1] / 255.0f) + ", " + std::to_string(wall.rgb[2] / 255.0f) + ", 1]}}");
        }
        for (const char* name : {"UnlitColor.shader", "UnlitTransparent.glsl", "Standard.shader", "Standard.glsl", "StandardPrePass.glsl", "StandardShadowCaster.glsl", "StandardMeta.glsl",
                                 "CubeBlend.shader", "CubeCopy.shader", "CubeBlur.shader", "CubeFilters.glsl", "BlitCopy.shader", "BlitCopy.glsl"})
            WriteText(content / "Shaders" / name, ReadAssetText((std::string("Content/Shaders/") + name).c_str()));
        WriteText(content / "Materials/Ball.material", R"({"shader": "Standard", "colors": {"_Color": [1, 1, 1, 1]}, "floats": {"_Glossiness": 1}})");
        for (const char* filter : {"CubeBlend", "CubeCopy", "CubeBlur", "BlitCopy"})
            WriteText(content / (std::string("Materials/") + filter + ".material"), std::string(R"({"shader": "Hidden/)") + filter + R"("})");
        WriteText(content / "Scenes/Room.scene", RoomSource());
    }

protected:
    void SetUp() override
    {
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(m_Level.Find("Eye"), nullptr);
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Level.Find("Probe"), nullptr);
        m_Probe = m_Level.Find("Probe")->QueryComponent<ReflectionProbe>();
        ASSERT_NE(m_Camera, nullptr);
        ASSERT_NE(m_Probe, nullptr);
        // The filters and the face copy find their programs by name, as the data's always-included shaders let the
        // player find them.
        for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur", "Hidden/BlitCopy"})
        {
            Shader* shader = LoadedShader(name);
            ASSERT_NE(shader, nullptr) << name;
            EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), core::string(name));
        }
        // No ambient and no light: the ball shows its reflection alone.
        (*m_RenderSettings)->SetAmbientMode(3);
        const ColorRGBAf black(0.0f, 0.0f, 0.0f, 1.0f);
        (*m_RenderSettings)->SetAmbientColors(black, black, black);
        (*m_RenderSettings)->ComputeFinalAmbientProbe();
        Texture2D* white = CreateObject<Texture2D>();
        m_Owned.push_back(white);
        ASSERT_TRUE(white->ValidateAndAllocate(2, 2, kTexFormatRGBA32, 0, 1, -1));
        const ColorRGBA32 texels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                       ColorRGBA32(255, 255, 255, 255)};
        white->SetPixels32(0, texels, 4);
        white->Apply();
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
        for (Object* object : materials)
        {
            Material* material = static_cast<Material*>(object);
            if (material->GetShader() != nullptr && material->GetShader()->GetShaderName() == "Standard")
                material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), white);
        }
        RenderTexture* target = CreateSquareRenderTexture(kSide, kRTFormatARGB32, 2);
        m_Owned.push_back(target);
        m_Camera->SetTargetTexture(target);
        GetRenderManager().ApplyPendingCameraChanges();
    }

    void TearDown() override
    {
        // The pooled capture textures hold surfaces of this test's device: they go with it.
        if (ReflectionProbes* probes = ReflectionProbes::Get())
            probes->FreeAvailableContexts(true);
        BuiltSceneOnMesa::TearDown();
    }

    // One player frame (the cameras, then the probes' update), read back bottom row first.
    std::vector<uint8_t> RenderFrame()
    {
        GfxDeviceGLES& device = **m_Mesa;
        device.BeginFrame();
        if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
            registry->AdvanceFrame();
        RenderManager::UpdateAllRenderers();
        GetRenderManager().RenderOffscreenCameras();
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4, 0);
        const bool read = RenderTexture::SetActive(m_Camera->GetTargetTexture()) && device.ReadbackImage(0, 0, kSide, kSide, rows.data());
        RenderTexture::SetBackBufferActive();
        device.EndFrame();
        EXPECT_TRUE(read);
        return rows;
    }

    Camera* m_Camera = nullptr;
    ReflectionProbe* m_Probe = nullptr;
};
}
using namespace reflection_probe_on_mesa;

TEST_F(ReflectionProbeOnMesa, TheCapturedFacesShowTheWallsAndTheBallMirrorsTheWallBehindTheCamera)
{
    ReflectionProbes& probes = *ReflectionProbes::Get();
    ASSERT_TRUE(probes.IsRegistered(*m_Probe));
    probes.RenderProbe(*m_Probe, ReflectionProbe::kSliceNone, 0, false);
    // The first frame renders the cameras before the capture, which the update after them runs.
    RenderFrame();
    ASSERT_TRUE(m_Probe->HasRealtimeResult());
    RenderTexture* captured = m_Probe->GetRealtimeTexture();
    ASSERT_NE(captured, nullptr);
    ASSERT_EQ(captured->GetWidth(), kProbeFace);

    GfxDeviceGLES& device = **m_Mesa;
    const GLuint name = GLuint(uintptr_t(device.GetNativeTexturePointer(captured->GetTextureID())));
    ASSERT_NE(name, 0u);
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    RGBAImage cross(4 * kProbeFace, 3 * kProbeFace);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(kWalls[face].name);
        const std::vector<uint8_t> texels = ReadTextureLevel(device.GetApi(), name, GL_TEXTURE_CUBE_MAP, 0, face, kProbeFace, kProbeFace);
        const std::vector<int> centre = PixelAt(texels, kProbeFace, kProbeFace / 2, kProbeFace / 2);
        EXPECT_EQ(centre[0], int(kWalls[face].rgb[0]));
        EXPECT_EQ(centre[1], int(kWalls[face].rgb[1]));
        EXPECT_EQ(centre[2], int(kWalls[face].rgb[2]));
        for (int y = 0; y < kProbeFace; ++y)
            for (int x = 0; x < kProbeFace; ++x)
            {
                const uint8_t* texel = &texels[size_t(y * kProbeFace + x) * 4];
                uint8_t* pixel = cross.At(cells[face][0] * kProbeFace + x, cells[face][1] * kProbeFace + y);
                for (int c = 0; c < 4; ++c)
                    pixel[c] = texel[c];
            }
    }
    EXPECT_TRUE(MatchesReference(cross, ZELKO_CAMERA_REFERENCES_FOLDER "/ReflectionProbeRoomFaces.png"));

    const std::vector<uint8_t> frame = RenderFrame();
    const std::vector<int> centre = PixelAt(frame, kSide, kSide / 2, kSide / 2);
    const uint8_t* mirrored = kWalls[5].rgb;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[size_t(c)], int(mirrored[c]), 2) << "channel " << c;
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, frame.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/ReflectionProbeRoomFrame.png"));
}
