// The lighting merge over scenes the data builder makes, loaded by the scene and preload managers
// as the player loads them: scene A (3 lightmaps, light probes) single, then scene B (2 lightmaps,
// renderers at 0, 1 and none) additively, A unloaded, the active scene changed. Each scene's
// "lightmapSettings" become its LightmapSettings, whose lightmap list names the built textures and
// whose m_LightProbes names the built ".lightprobes" asset; the merge hears every load and unload
// through the engine's scene callbacks.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SceneLightingSettingsRegistry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltSceneList.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"

namespace fs = std::filesystem;

namespace
{
// Returns the JSON text of a scene with one cube renderer per entry of rendererIndices, named by
// the prefix and the entry's position. The prefix "B" with {0, 1, 65535} gives B0, B1 and B2,
// which BakedIndices("B") later finds by that prefix. Every lightmap entry names the same texture,
// so the tests tell lightmaps apart by count and index, not by content.
std::string LitScene(const char* prefix, int lightmaps, const char* probes, const std::vector<int>& rendererIndices)
{
    std::string list;
    for (int i = 0; i < lightmaps; ++i)
        list += std::string(i == 0 ? "" : ", ") + R"({"m_Lightmap": "Textures/Baked.texture"})";
    std::string settings = R"({"m_Lightmaps": [)" + list + "]";
    // With null probes the key is left out altogether, so the scene names no probe asset.
    if (probes != nullptr)
        settings += std::string(R"(, "m_LightProbes": ")") + probes + "\"";
    settings += "}";
    std::string objects;
    for (size_t i = 0; i < rendererIndices.size(); ++i)
        objects += std::string(i == 0 ? "" : ",\n  ") + R"({"name": ")" + prefix + std::to_string(i) +
                   R"(", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cube.mesh"}},
    {"class": "MeshRenderer", "fields": {"m_LightmapIndex": )" + std::to_string(rendererIndices[i]) + "}}]}";
    return R"({"lightmapSettings": )" + settings + R"(, "objects": [
  )" + objects + "\n]}";
}

// The baked lightmap index of every renderer whose game object's name starts with the prefix, in
// name order.
std::vector<int> BakedIndices(const char* prefix)
{
    // The result must not depend on the order in which the engine finds the renderers, so names
    // are gathered with the indices and sorted. Names compare as text, which would put "A10"
    // before "A2": the output follows the order of rendererIndices for up to ten renderers per
    // prefix.
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(Renderer::GetTypeStatic(), renderers, false);
    std::vector<std::pair<std::string, int>> named;
    for (Object* object : renderers)
    {
        const Renderer* renderer = static_cast<Renderer*>(object);
        // A find result of 0 means the name begins with the prefix; a match further in does not
        // count. Prefixes of scenes loaded together must therefore not begin one another.
        if (renderer->GetGameObjectPtr() != nullptr && std::string(renderer->GetGameObjectPtr()->GetName()).find(prefix) == 0)
            named.emplace_back(renderer->GetGameObjectPtr()->GetName(), renderer->GetLightmapIndex());
    }
    std::sort(named.begin(), named.end());
    std::vector<int> out;
    for (const auto& [name, index] : named)
        out.push_back(index);
    return out;
}
}

// Follows the merged list through three states, 3 lightmaps with A alone, 5 with B added and 2
// once A is gone, checking the renderers' indices against it each time.
TEST(LightingSceneLoad, AnAdditiveBuiltSceneAppendsItsLightmapsAndMovesBackWhenTheFirstUnloads)
{
    TemporaryFolder root("lightingscenes");
    const fs::path content = fs::path(root.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\nScenes/B.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Meshes/Cube.mesh", R"({"kind": "box", "size": [1, 1, 1]})");
    WriteText(content / "Textures/Baked.texture", R"({"kind": "solid", "width": 4, "height": 4})");
    // The grid of 2 x 2 x 2 gives eight probes, so the ambient list holds eight colours.
    WriteText(content / "Lighting/A.lightprobes",
              R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, "ambient": [[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0]]})");
    // Index 2 is the last of A's three lightmaps, and 65535 marks a renderer without one, which no
    // merge may shift.
    WriteText(content / "Scenes/A.scene", LitScene("A", 3, "Lighting/A.lightprobes", {2, 65535}));
    WriteText(content / "Scenes/B.scene", LitScene("B", 2, nullptr, {0, 1, 65535}));
    std::string data;
    ASSERT_TRUE(BuildTestDataFolder(root, data));
    MountedDataFolder mounted;
    ASSERT_TRUE(mounted.Mount(data));
    OpenedFilesScope opened;
    BuiltSceneList scenes({"Assets/Scenes/A.zelko", "Assets/Scenes/B.zelko"});

    LogCapture log;
    ZelkoScene* a = BuiltSceneList::Load(0, kSceneLoadSingle);
    ASSERT_NE(a, nullptr);
    LightmapSettings* active = GetLightmapSettings();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(a->GetLevelManager(kLightmapSettingsSlot), active);
    EXPECT_EQ(active->GetLightmapCount(), 3);
    ASSERT_NE(GetLightProbes(), nullptr);
    EXPECT_EQ(GetLightProbes()->GetData().GetNumProbes(), 8);
    // Six inner cells fill the cube of probes, and 12 outer ones stand on its hull, two triangles
    // for each of the six faces.
    EXPECT_EQ(GetLightProbes()->GetData().m_Tetrahedralization.m_Tetrahedra.size(), size_t(6 + 12));
    EXPECT_EQ(BakedIndices("A"), (std::vector<int>{2, 65535}));

    ZelkoScene* b = BuiltSceneList::Load(1, kSceneLoadAdditive);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLightmapSettings(), active) << "an additive load keeps the active scene's settings";
    EXPECT_EQ(active->GetLightmapCount(), 5);
    // B's stored indices move up by the three lightmaps ahead of them: 0 becomes 3 and 1 becomes
    // 4, while 65535 stays.
    EXPECT_EQ(BakedIndices("B"), (std::vector<int>{3, 4, 65535}));
    EXPECT_EQ(BakedIndices("A"), (std::vector<int>{2, 65535}));
    // The ranges lie end to end in load order: A covers 0 to 2 and B covers 3 to 4, five in all.
    ASSERT_EQ(active->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(active->GetLightmapSceneRanges()[0].sceneHandle, a->GetHandle());
    EXPECT_EQ(active->GetLightmapSceneRanges()[0].firstIndex, 0);
    EXPECT_EQ(active->GetLightmapSceneRanges()[0].count, 3);
    EXPECT_EQ(active->GetLightmapSceneRanges()[1].sceneHandle, b->GetHandle());
    EXPECT_EQ(active->GetLightmapSceneRanges()[1].firstIndex, 3);
    EXPECT_EQ(active->GetLightmapSceneRanges()[1].count, 2);

    // A goes: B becomes active, its settings take the merged data, then A's part leaves and B's
    // renderers move back.
    const int32_t bHandle = b->GetHandle();
    ASSERT_TRUE(GetSceneManager().UnloadScene(a));
    // The handle was taken before the unload, so the remaining scene is looked up afresh instead
    // of through the earlier pointer.
    ZelkoScene* left = GetSceneManager().GetSceneByHandle(bHandle);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(GetSceneManager().GetActiveScene(), left);
    // Fetched again because the settings held in active were those of scene A, which has been
    // unloaded.
    LightmapSettings* bSettings = GetLightmapSettings();
    ASSERT_NE(bSettings, nullptr);
    EXPECT_EQ(left->GetLevelManager(kLightmapSettingsSlot), bSettings);
    EXPECT_EQ(bSettings->GetLightmapCount(), 2);
    // The shift is undone by A's count: 3 goes back to 0 and 4 to 1, with 65535 still untouched.
    EXPECT_EQ(BakedIndices("B"), (std::vector<int>{0, 1, 65535}));
    ASSERT_EQ(bSettings->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(bSettings->GetLightmapSceneRanges()[0].firstIndex, 0);
    EXPECT_EQ(bSettings->GetLightmapSceneRanges()[0].count, 2);
    // The merge says nothing of scenes whose settings agree.
    EXPECT_EQ(std::string(log.Text().c_str()).find("ightmap"), std::string::npos) << log.Text();
    EXPECT_EQ(std::string(log.Text().c_str()).find("scenes"), std::string::npos) << log.Text();
}
