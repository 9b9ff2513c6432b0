// The game's sparks as a player sees them: the Spark and BigSpark prefabs with their material,
// particle shader and glow texture, built from the repository's own data by the data builder and
// loaded as the player loads a scene, played 2 units in front of a 320 x 240 camera that clears to
// black, simulated four frames and drawn through the camera render's geometry jobs and the
// particle renderer's node on Mesa. Besides the reference, a check that trusts none: sparks can
// only be inside the disc their farthest reach projects to (start speed times the time played,
// plus their size and the emitter's radius), so enough pixels inside it are spark-coloured, none
// outside it is lit, and the corner is the clear colour exactly.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GameCode/CloneObject/CloneObject.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/SharedTestBuilds.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"

// A namespace of its own: the test program compiles its files in batches.
namespace spark_frames
{
namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;
constexpr float kFieldOfView = 60.0f;
constexpr float kDistance = 2.0f;
constexpr int kFrames = 4;
constexpr float kFrameSeconds = 1.0f / 30.0f;

// The prefabs' bursts as Assets/Content/Prefabs gives them.
struct Burst
{
    const char* name;
    const char* reference;
    float startSpeed;
    float startSize;
    float shapeRadius;
};
const Burst kBursts[] = {
    {"Spark", "SparkBurst.png", 3.0f, 0.15f, 0.05f},
    {"BigSpark", "BigSparkBurst.png", 5.0f, 0.3f, 0.05f},
};

// What the test copies of the game's content, as the data's own files.
const char* const kContentFiles[] = {"Prefabs/Spark.prefab",   "Prefabs/BigSpark.prefab",     "Materials/Spark.material",
                                     "Shaders/Particle.shader", "Shaders/Particle.glsl", "Textures/SparkGlow.texture"};

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

bool SparkColoured(const uint8_t* p)
{
    return p[0] >= 64 && p[0] >= p[1] && p[1] >= p[2] && p[0] - p[2] >= 32;
}

class SparkFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kWidth, kHeight);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_ScreenWidth = ScreenManager::Instance().GetWidth();
        m_ScreenHeight = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(kWidth, kHeight);
        m_Gamma = std::make_unique<ColorSpaceScope>(kGammaColorSpace);

        // One scene with both prefabs, each copied 2 units along the camera's view and played alone.
        const fs::path content = fs::path(m_Sources.Path()) / "Assets/Content";
        const fs::path ours = fs::path(ZELKO_ASSETS_FOLDER) / "Content";
        for (const char* file : kContentFiles)
        {
            fs::create_directories((content / file).parent_path());
            fs::copy_file(ours / file, content / file);
        }
        Write(content / "Scenes.list", "Scenes/Sparks.scene\n");
        Write(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        Write(content / "Scenes/Sparks.scene", R"({"objects": [
            {"prefab": "Prefabs/Spark.prefab", "name": "Spark"}, {"prefab": "Prefabs/BigSpark.prefab", "name": "BigSpark"}]})");
        const std::string data = m_Sources.PathOf("Data");
        ::testing::internal::CaptureStdout();
        const bool built = BuildDataFolder(core::string((m_Sources.Path() + "/Assets").c_str()), core::string(data.c_str()), SharedTestImageFolder());
        const std::string progress = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built) << progress;
        ASSERT_TRUE(m_Mounted.Mount(data));
        m_Opened = std::make_unique<OpenedFilesScope>();
        ASSERT_EQ(GetPersistentManager().LoadFileCompletely(core::string("sharedassets0.assets")), 0);
        ASSERT_EQ(GetPersistentManager().LoadFileCompletely(core::string("level0")), 0);
        for (const auto& [id, className] : BuiltFileObjects::ListObjects("level0"))
            if (className == "GameObject")
                if (GameObject* object = BuiltFileObjects::Load<GameObject>("level0", id))
                    m_Loaded.push_back(object);

        m_Eye = CreateGameObject("Eye", true, "Transform", "Camera", nullptr);
        Camera& camera = *m_Eye->QueryComponent<Camera>();
        camera.SetFieldOfView(kFieldOfView);
        camera.SetNear(0.1f);
        camera.SetFar(100.0f);
        camera.SetAspect(float(kWidth) / float(kHeight));
        camera.SetHDR(false);
        camera.SetAllowMSAA(false);
    }

    void TearDown() override
    {
        if (m_Mesa == nullptr || m_Mesa->device == nullptr)
            return;
        SyncParticleGeometryJobs();
        if (m_Eye != nullptr)
            DestroyObjectImmediately(m_Eye);
        for (GameObject* clone : m_Clones)
            DestroyObjectImmediately(clone);
        for (GameObject* object : m_Loaded)
            DestroyObjectImmediately(object);
        m_Opened.reset();
        GetRenderManager().ApplyPendingCameraChanges();
        RenderTexture::SetBackBufferActive();
        m_Gamma.reset();
        ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
        m_Mesa.reset();
    }

    GameObject* Loaded(const char* name) const
    {
        for (GameObject* object : m_Loaded)
            if (strcmp(object->GetName(), name) == 0)
                return object;
        return nullptr;
    }

    // The burst played alone, its frames simulated, and the camera render of the last: the
    // particle type's geometry jobs, the renderer's node with its material's pass, and its draw.
    RGBAImage PlayAndRender(GameObject& loaded, int& draws)
    {
        // The loaded object is the scene file's; the copy is what a level's spawner makes of it.
        GameObject& burst = *dynamic_pptr_cast<GameObject>(InstantiateObject(&loaded, Vector3f(0, 0, kDistance), Quaternionf::identity()));
        m_Clones.push_back(&burst);
        burst.Activate();
        ParticleSystem& system = *burst.QueryComponent<ParticleSystem>();
        ParticleSystemRenderer& renderer = *burst.QueryComponent<ParticleSystemRenderer>();
        // Played again from a fixed seed, so that the frame repeats (the copy plays on its awakening).
        system.Stop(false);
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 176;
        system.Play();
        ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
        for (int frame = 0; frame < kFrames; ++frame)
            manager.UpdateAllImmediate(kFrameSeconds, kFrameSeconds, double(frame + 1) * kFrameSeconds);
        EXPECT_GT(system.GetParticleCount(), 0) << burst.GetName();

        GfxDeviceGLES& device = *m_Mesa->device;
        Camera& camera = *m_Eye->QueryComponent<Camera>();
        device.BeginFrame();
        RenderTexture::SetBackBufferActive();
        device.SetViewport(GfxDisplayRect{0, 0, kWidth, kHeight});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), 0);
        CameraViewData view;
        CameraViewData::FromCamera(view, camera, camera.GetWorldToCameraMatrix());
        BaseRenderer* visible[1] = {&renderer};
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Invoke(visible, 1, &view);
        RenderNodeQueue queue;
        queue.ReserveNodes(1);
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
        const bool prepared = callbacks.prepare(renderer, queue.GetNodes(), 0, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1);
        EXPECT_TRUE(prepared) << burst.GetName();
        const int drawsBefore = device.GetFrameStats().drawCalls;
        if (prepared)
        {
            queue.SetSize(1);
            Material* material = renderer.GetMaterial(0);
            EXPECT_NE(material, nullptr);
            const int channels = material != nullptr ? material->SetPassWithShader(0, GetGlobalShaderContext(), 0) : -1;
            EXPECT_GE(channels, 0);
            if (channels >= 0)
                reinterpret_cast<void (*)(const RenderNode*, int, uint32_t, int)>(queue.GetNodes()[0].singleDrawCallback)(queue.GetNodes(), 0,
                                                                                                                    uint32_t(channels), 0);
            queue.Clear(false);
        }
        draws = device.GetFrameStats().drawCalls - drawsBefore;
        std::vector<uint8_t> rows(size_t(kWidth) * size_t(kHeight) * 4);
        EXPECT_TRUE(device.ReadbackImage(0, 0, kWidth, kHeight, rows.data()));
        device.EndFrame();
        SyncParticleGeometryJobs();
        system.Stop(false);
        return RGBAImage::FromBottomUpRows(kWidth, kHeight, rows.data());
    }

    std::unique_ptr<MesaDevice> m_Mesa;
    TemporaryFolder m_Sources{"sparks"};
    MountedDataFolder m_Mounted;
    std::unique_ptr<OpenedFilesScope> m_Opened;
    std::unique_ptr<ColorSpaceScope> m_Gamma;
    std::vector<GameObject*> m_Loaded;
    std::vector<GameObject*> m_Clones;
    GameObject* m_Eye = nullptr;
    bool m_HadRegistry = false;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
};

TEST_F(SparkFrames, TheGameSparksShowAroundTheirEmitter)
{
    for (const Burst& burst : kBursts)
    {
        GameObject* object = Loaded(burst.name);
        ASSERT_NE(object, nullptr) << burst.name;
        ASSERT_NE(object->QueryComponent<ParticleSystemRenderer>(), nullptr) << burst.name;
        ASSERT_NE(object->QueryComponent<ParticleSystemRenderer>()->GetMaterial(0), nullptr) << burst.name << " names its material";
        int draws = 0;
        const RGBAImage frame = PlayAndRender(*object, draws);
        EXPECT_EQ(draws, 1) << burst.name;
        EXPECT_TRUE(MatchesReference(frame, std::string(ZELKO_GAMEPLAY_REFERENCES_FOLDER "/") + burst.reference)) << burst.name;

        // The farthest a spark reaches is a sphere about the emitter; its projection is the disc
        // of the sphere's tangent cone from the eye, centred on the screen.
        const float reach = burst.startSpeed * kFrames * kFrameSeconds + burst.startSize + burst.shapeRadius;
        const float focal = 0.5f * kHeight / std::tan(0.5f * kFieldOfView * 3.14159265f / 180.0f);
        const float discRadius = focal * reach / std::sqrt(kDistance * kDistance - reach * reach);
        int inside = 0, litOutside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = frame.At(x, y);
                const float distance = std::hypot(x + 0.5f - 0.5f * kWidth, y + 0.5f - 0.5f * kHeight);
                if (distance <= discRadius)
                    inside += SparkColoured(p) ? 1 : 0;
                else
                    litOutside += (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
            }
        EXPECT_GE(inside, 40) << burst.name << " within " << discRadius << " pixels";
        EXPECT_EQ(litOutside, 0) << burst.name;
        const uint8_t* corner = frame.At(0, 0);
        EXPECT_TRUE(corner[0] == 0 && corner[1] == 0 && corner[2] == 0) << burst.name;
    }
}
} // namespace spark_frames
