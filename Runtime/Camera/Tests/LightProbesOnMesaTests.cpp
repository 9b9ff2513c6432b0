// Probe-lit spheres drawn by the forward loop on the OpenGL ES device on Mesa, from a scene the
// data builder makes from sources this test writes: a 3 x 3 x 3 grid of light probes whose 27
// coefficients are not linear in position, named by the scene's lightmap settings, no lights, black
// ambient, one "Standard" sphere inside the probes' hull and one beyond it, in an outer cell. The
// frame matches its reference; trusting none, each sphere's centre pixel is its albedo times the
// harmonics this test computes itself: its own cell search by barycentric solves over the built
// probes, the blend of the cell's probes, and the seven vectors "Standard" evaluates at the
// pixel's normal.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/ActiveLightmapSettings.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/Camera/Tests/ProbeCellSearch.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/Material.h"

namespace fs = std::filesystem;

namespace light_probes_on_mesa
{
constexpr int kSide = 96;
constexpr float kRadius = 0.6f;
const Vector3f kInnerCentre(-1.2f, -0.9f, 0.4f);
// Beyond the hull's +x face (the probes span -2 to 2 on every axis).
const Vector3f kOuterCentre(3.0f, 1.0f, 0.0f);
const float kAlbedo[3] = {0.9f, 0.8f, 0.7f};

// Probe p's coefficient k of channel c, at u = the probe's position / 2 (each axis -1, 0 or 1):
// a constant band with products and squares of the coordinates, and small higher bands that wave
// with them.
float Coefficient(const Vector3f& u, int c, int k)
{
    if (k == 0)
    {
        const float base[3] = {0.45f + 0.1f * u.x + 0.08f * u.x * u.y + 0.05f * u.z * u.z,
                               0.40f + 0.1f * u.y - 0.07f * u.y * u.z + 0.04f * u.x * u.x,
                               0.35f + 0.1f * u.z + 0.06f * u.z * u.x - 0.05f * u.y * u.y};
        return base[c];
    }
    return 0.04f * std::sin(float(k) + 3.0f * float(c) + 1.3f * u.x + 0.7f * u.y * u.y - 0.9f * u.z);
}

std::string ProbesSource()
{
    std::string entries;
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
            {
                const Vector3f u(float(x - 1), float(y - 1), float(z - 1));
                entries += entries.empty() ? "[" : ", [";
                for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
                {
                    char number[32];
                    snprintf(number, sizeof(number), "%s%.9g", i == 0 ? "" : ", ", double(Coefficient(u, i / 9, i % 9)));
                    entries += number;
                }
                entries += "]";
            }
    return R"({"grid": {"min": [-2, -2, -2], "max": [2, 2, 2], "counts": [3, 3, 3]}, "coefficients": [)" + entries + "]}";
}

std::string SceneSource()
{
    auto sphere = [](const char* name, const Vector3f& at) {
        return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
               std::to_string(at.z) + R"(], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Sphere.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Ball.material"]}}]})";
    };
    return R"({"renderSettings": {"m_Fog": false, "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1}},
"lightmapSettings": {"m_LightProbes": "Lighting/Grid.lightprobes"},
"objects": [
  {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2,
    "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "orthographic": true,
    "orthographic size": 4.5, "m_RenderingPath": 1, "m_HDR": false, "m_AllowMSAA": false}}]},
  )" + sphere("Inner", kInnerCentre) +
           ",\n  " + sphere("Outer", kOuterCentre) + "\n]}";
}

class LightProbesOnMesa : public BuiltSceneOnMesa<LightProbesOnMesa>
{
public:
    static constexpr const char* kFolderName = "lightprobescene";
    static constexpr int kScreenSide = kSide;
    static void WriteSources(const fs::path& content)
    {
        WriteText(content / "Scenes.list", "Scenes/Probes.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}, "QualitySettings": {"m_CurrentQuality": 3}})");
        WriteText(content / "Meshes/Sphere.mesh", R"({"kind": "sphere", "radius": 0.6, "segments": 64, "rings": 32})");
        for (const char* name : {"Standard.shader", "Standard.glsl", "StandardPrePass.glsl", "StandardShadowCaster.glsl", "StandardMeta.glsl"})
            WriteText(content / "Shaders" / name, ReadAssetText((std::string("Content/Shaders/") + name).c_str()));
        WriteText(content / "Materials/Ball.material", R"({"shader": "Standard", "colors": {"_Color": [0.9, 0.8, 0.7, 1]}, "floats": {"_Glossiness": 0}})");
        WriteText(content / "Lighting/Grid.lightprobes", ProbesSource());
        WriteText(content / "Scenes/Probes.scene", SceneSource());
    }

protected:
    void SetUp() override
    {
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(m_Level.Find("Eye"), nullptr);
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        // Lightmap settings of the test's own name the built probes, as the level's do (the scene
        // load's part is the built scene-load tests').
        PersistentManager& persistent = GetPersistentManager();
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        dynamic_array<const RTTI*> types(kMemTempAlloc);
        persistent.ListFileObjectsWithTypes(core::string("sharedassets0.assets"), localIDs, types);
        LightProbes* built = nullptr;
        for (size_t i = 0; i < localIDs.size(); ++i)
            if (types[i] == LightProbes::GetTypeStatic())
                built = dynamic_pptr_cast<LightProbes>(
                    persistent.LoadObject(persistent.GetInstanceIDForPathAndLocalID(core::string("sharedassets0.assets"), localIDs[i])));
        ASSERT_NE(built, nullptr);
        m_Settings = std::make_unique<ActiveLightmapSettings>();
        m_Settings->settings->SetLightProbes(PPtr<LightProbes>(built->GetInstanceID()));
        ASSERT_EQ(GetLightProbes(), built);
        ASSERT_EQ(built->GetData().GetNumProbes(), 27);
        (*m_RenderSettings)->SetAmbientMode(3);
        const ColorRGBAf black(0.0f, 0.0f, 0.0f, 1.0f);
        (*m_RenderSettings)->SetAmbientColors(black, black, black);
        (*m_RenderSettings)->ComputeFinalAmbientProbe();
        ASSERT_TRUE(GiveStandardMaterialsAWhiteAlbedo());
        RenderTexture* target = CreateSquareRenderTexture(kSide, kRTFormatARGB32, 2);
        m_Owned.push_back(target);
        m_Camera->SetTargetTexture(target);
        GetRenderManager().ApplyPendingCameraChanges();
    }
    void TearDown() override
    {
        m_Settings.reset();
        BuiltSceneOnMesa::TearDown();
    }

    // The byte "Standard" draws at the pixel over the sphere's centre, from the harmonics this
    // test computes: the cell holding the centre by its own search, the blend of the built probes'
    // coefficients at its weights, and the seven vectors at the normal where that pixel's ray
    // meets the sphere.
    void ExpectCentrePixel(const std::vector<uint8_t>& rows, const Vector3f& centre, bool outer)
    {
        const LightProbes& probes = *GetLightProbes();
        ProbeCellWeights cell;
        ASSERT_TRUE(SearchProbeCell(probes.GetData(), centre, cell));
        EXPECT_EQ(probes.GetData().m_Tetrahedralization.m_Tetrahedra[size_t(cell.cell)].indices[3] < 0, outer);
        double sh[SphericalHarmonicsL2::kFloatCount] = {};
        for (int k = 0; k < (outer ? 3 : 4); ++k)
        {
            const Vector3f& at = probes.GetData().m_Positions[size_t(cell.probes[k])];
            const Vector3f u(at.x / 2.0f, at.y / 2.0f, at.z / 2.0f);
            for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
                sh[i] += cell.weights[k] * double(Coefficient(u, i / 9, i % 9));
        }
        const Vector3f screen = m_Camera->WorldToScreen(centre);
        const int px = int(screen.x), py = int(screen.y);
        // The pixel centre's ray runs along the view axis (+z): where it meets the sphere's front.
        const Vector3f pixelWorld = m_Camera->ScreenToWorld(Vector3f(float(px) + 0.5f, float(py) + 0.5f, 10.0f));
        const double dx = (pixelWorld.x - centre.x) / kRadius, dy = (pixelWorld.y - centre.y) / kRadius;
        ASSERT_LT(dx * dx + dy * dy, 0.05);
        const double n[3] = {dx, dy, -std::sqrt(1.0 - dx * dx - dy * dy)};
        const std::vector<int> pixel = PixelAt(rows, kSide, px, py);
        for (int c = 0; c < 3; ++c)
        {
            const double* k = sh + c * 9;
            // zelko_SHA: (k3, k1, k2, k0 - k6); zelko_SHB: (k4, k5, 3 k6, k7); zelko_SHC: k8.
            const double first = k[3] * n[0] + k[1] * n[1] + k[2] * n[2] + (k[0] - k[6]);
            const double second = k[4] * n[0] * n[1] + k[5] * n[1] * n[2] + 3.0 * k[6] * n[2] * n[2] + k[7] * n[2] * n[0];
            const double value = std::max(first + second + k[8] * (n[0] * n[0] - n[1] * n[1]), 0.0);
            const double expected = std::clamp(double(kAlbedo[c]) * value, 0.0, 1.0) * 255.0;
            EXPECT_NEAR(double(pixel[size_t(c)]), expected, 2.0) << (outer ? "outer" : "inner") << " sphere, channel " << c;
        }
    }

    Camera* m_Camera = nullptr;
    std::unique_ptr<ActiveLightmapSettings> m_Settings;
};
}
using namespace light_probes_on_mesa;

TEST_F(LightProbesOnMesa, EachSphereIsLitByTheBlendOfItsCellsProbesAndTheFrameMatchesItsReference)
{
    const std::vector<uint8_t> rows = RenderCameraFrame(*m_Camera);
    ASSERT_FALSE(HasFailure());
    // The background is the camera's clear colour.
    const std::vector<int> corner = PixelAt(rows, kSide, 1, 1);
    EXPECT_EQ(corner, (std::vector<int>{51, 102, 153, 255}));
    ExpectCentrePixel(rows, kInnerCentre, false);
    ExpectCentrePixel(rows, kOuterCentre, true);
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/LightProbesScene.png"));
}
