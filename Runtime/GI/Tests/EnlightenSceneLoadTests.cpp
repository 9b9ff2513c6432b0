// The realtime GI manager over scenes the data builder makes, loaded from the built archive by the
// scene and preload managers as the player loads them: scene A (the GI data writer's two systems
// in one atlas, its files in "Scenes/GI/A/" beside the source) single, then scene B (one system
// in an atlas of its own) additively, then A unloaded. The load operation pauses realtime GI,
// preloads the scene's GI data on its integration steps, and the lighting merge's scene callbacks
// make the kit's systems follow the merged mapping.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Tests/GIDataFixtureWriter.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Tools/DataBuilder/Tests/BuiltSceneList.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"

namespace fs = std::filesystem;

namespace enlighten_scene_load_tests
{
// A Hash128 as the stored form writes it: its sixteen bytes by name.
std::string HashFields(const Hash128& hash)
{
    std::string text = "{";
    for (int i = 0; i < 16; ++i)
        text += std::string(i == 0 ? "" : ", ") + "\"bytes[" + std::to_string(i) + "]\": " + std::to_string(int(hash.bytes[i]));
    return text + "}";
}

struct SourceSystem
{
    Hash128 guid;
    Hash128 dataHash;
    int32_t offsetX;
};

// A scene whose lightmap settings map the systems into one atlas of the size.
std::string GIScene(const std::vector<SourceSystem>& systems, const Hash128& atlasHash, int32_t atlasSize)
{
    std::string list;
    for (size_t i = 0; i < systems.size(); ++i)
        list += std::string(i == 0 ? "" : ", ") + R"({"rendererIndex": 0, "rendererSize": 0, "atlasIndex": 0, "atlasOffsetX": )" +
                std::to_string(systems[i].offsetX) + R"(, "atlasOffsetY": 0, "inputSystemHash": )" + HashFields(systems[i].guid) +
                R"(, "radiositySystemHash": )" + HashFields(systems[i].dataHash) + "}";
    return R"({"lightmapSettings": {"m_EnlightenSceneMapping": {"m_Renderers": [], "m_Systems": [)" + list +
           R"(], "m_Probesets": [], "m_SystemAtlases": [{"atlasSize": )" + std::to_string(atlasSize) + R"(, "atlasHash": )" +
           HashFields(atlasHash) + R"(, "firstSystemId": 0}], "m_TerrainChunks": []}}, "objects": [{"name": "Ground"}]})";
}

bool RealtimeSupported(int32_t)
{
    return true;
}

// The manager as the engine reaches it, noting the scene-load calls in order.
struct NotingEnlighten : IEnlighten
{
    EnlightenRuntimeManager& manager;
    std::vector<std::string> calls;
    IEnlighten* previous = GetIEnlighten();
    explicit NotingEnlighten(EnlightenRuntimeManager& m) : manager(m) { SetIEnlighten(this); }
    ~NotingEnlighten() override { SetIEnlighten(previous); }
    bool UpdateRendererEmissiveColor(Renderer* r, const ColorRGBAf& c) override { return manager.UpdateRendererEmissiveColor(r, c); }
    bool QueueAlbedoRenderForRenderer(int id) override { return manager.QueueAlbedoRenderForRenderer(id); }
    void OnSceneLoaded(int handle, int mode) override
    {
        calls.push_back("loaded " + std::to_string(mode));
        manager.OnSceneLoaded(handle, mode);
    }
    void UpdateSceneSystems(int handle, bool additive, const core::string& folder) override
    {
        calls.push_back(std::string("systems ") + (additive ? "additive" : "all"));
        manager.UpdateSceneSystems(handle, additive, folder);
    }
    bool PreloadSceneData(int budget, int handle, LightmapSettings* settings, void* unused) override
    {
        const bool wasPaused = manager.IsPaused();
        const bool done = manager.PreloadSceneData(budget, handle, settings, unused);
        calls.push_back(std::string("preload") + (wasPaused ? " paused" : "") + (settings != nullptr ? " with settings" : "") +
                        (done ? " done" : ""));
        return done;
    }
    void QueueAlbedoRenderForAllSystems() override { manager.QueueAlbedoRenderForAllSystems(); }
    void InvalidateEnvironment() override { manager.InvalidateEnvironment(); }
    void PauseUpdates() override
    {
        calls.push_back("pause");
        manager.PauseUpdates();
    }
    void Reserved8() override {}
    bool AreOutputsReady() override { return manager.AreOutputsReady(); }
    bool GetSynchronousMode() override { return manager.GetSynchronousMode(); }
    void SetSynchronousMode(bool on) override { manager.SetSynchronousMode(on); }
    int GetEnvironmentResolution() override { return manager.GetEnvironmentResolution(); }
    bool SetEnvironmentData(const dynamic_array<float>& values) override { return manager.SetEnvironmentData(values); }
};

TEST(EnlightenSceneLoad, BuiltScenesLoadTheirGIDataWithTheLoadOperationAndLeaveWithTheirScene)
{
    TemporaryFolder root("giscenes");
    const fs::path content = fs::path(root.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\nScenes/B.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    const gifixtures::SceneGIFolder a = gifixtures::WriteSceneGIFolder((content / "Scenes/GI/A").string());
    const Hash128 bSystem(0x4a4b4c4d11223344ull, 0x5566778899aabbccull);
    const gikit::Geo::GeoGuid bGuid{3, 0x5359};
    gifixtures::WriteSystemFiles((content / "Scenes/GI/B").string(), bSystem, bGuid, 8, 8);
    WriteText(content / "Scenes/A.scene", GIScene({{HashFromGuid(gikit::Geo::GeoGuid{1, 0x5359}), a.systems[0], 0},
                                                   {HashFromGuid(gikit::Geo::GeoGuid{2, 0x5359}), a.systems[1], 32}},
                                                  Hash128(0xa7, 1), 64));
    WriteText(content / "Scenes/B.scene", GIScene({{HashFromGuid(bGuid), bSystem, 0}}, Hash128(0xb7, 2), 8));
    std::string data;
    ASSERT_TRUE(BuildTestDataFolder(root, data));
    MountedDataFolder mounted;
    ASSERT_TRUE(mounted.Mount(data));
    OpenedFilesScope opened;
    // The manager outlives the test: it lets go of everything once the scenes are gone.
    struct ClearedAtTheEnd
    {
        ~ClearedAtTheEnd()
        {
            if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
                manager->Clear();
        }
    } cleared;
    BuiltSceneList scenes({"Assets/Scenes/A.zelko", "Assets/Scenes/B.zelko"});
    LightmapSettings::SetBakeTypeQuery(&RealtimeSupported);
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(manager));
    NotingEnlighten noting(*manager);

    LogCapture log;
    ZelkoScene* sceneA = BuiltSceneList::Load(0, kSceneLoadSingle);
    ASSERT_NE(sceneA, nullptr);
    // Paused on the loading thread, preloaded (everything within the budget of one step) with
    // the scene's own settings, then told of the load.
    EXPECT_EQ(noting.calls, (std::vector<std::string>{"pause", "preload paused with settings done", "loaded 0"}));
    EXPECT_TRUE(manager->FindKitSystem(a.systems[0]));
    EXPECT_EQ(GetScenePath(sceneA->GetHandle()), "Assets/Scenes/A.zelko");
    EXPECT_FALSE(manager->IsPaused()) << "the preload answered true and ended the pause";
    ASSERT_EQ(manager->GetSystemObjects().size(), 2u) << log.Text();
    ASSERT_EQ(manager->GetAtlasTextures().size(), 1u);
    EXPECT_EQ(manager->GetAtlasTextures().begin()->second->useCount.load(), 4);
    LightmapSettings* active = GetLightmapSettings();
    ASSERT_NE(active, nullptr);
    {
        SharedLightmapSettingsData* shared = active->GetSharedData();
        ASSERT_EQ(shared->m_RealtimeLightmapCount, 1);
        EXPECT_EQ(shared->m_RealtimeLightmaps[0].lightmap, GetTextureIDOrBlack(manager->GetAtlasTextureOfSystem(a.systems[0], 0)));
        shared->Release();
    }

    noting.calls.clear();
    ZelkoScene* sceneB = BuiltSceneList::Load(1, kSceneLoadAdditive);
    ASSERT_NE(sceneB, nullptr);
    EXPECT_EQ(noting.calls, (std::vector<std::string>{"pause", "preload paused with settings done", "loaded 1"}));
    EXPECT_EQ(manager->GetSystemObjects().size(), 3u) << "the additive load only adds";
    EXPECT_EQ(manager->GetAtlasTextures().size(), 2u);
    EXPECT_NE(manager->GetAtlasTextureOfSystem(bSystem, 0), nullptr);

    // A goes: its systems leave the kit, B's stay, and the next update frees A's atlas.
    const int32_t bHandle = sceneB->GetHandle();
    noting.calls.clear();
    ASSERT_TRUE(GetSceneManager().UnloadScene(sceneA));
    EXPECT_EQ(noting.calls, (std::vector<std::string>{"systems all"}));
    ASSERT_NE(GetSceneManager().GetSceneByHandle(bHandle), nullptr);
    ASSERT_EQ(manager->GetSystemObjects().size(), 1u);
    EXPECT_NE(manager->GetAtlasTextureOfSystem(bSystem, 0), nullptr);
    EXPECT_EQ(manager->GetAtlasTextureOfSystem(a.systems[0], 0), nullptr);
    // Synchronous: the pass has written B's output before the upload reads it.
    manager->SetSynchronousMode(true);
    manager->Update();
    manager->SetSynchronousMode(false);
    EXPECT_EQ(manager->GetAtlasTextures().size(), 1u);
    EXPECT_EQ(std::string(log.Text().c_str()).find("Enlighten"), std::string::npos) << log.Text();
    EXPECT_EQ(std::string(log.Text().c_str()).find("GI"), std::string::npos) << log.Text();

    LightmapSettings::SetBakeTypeQuery(nullptr);
}
} // namespace enlighten_scene_load_tests
