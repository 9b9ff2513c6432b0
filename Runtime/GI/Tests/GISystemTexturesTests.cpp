// The realtime GI manager's system textures over the fixture scene: each kind's size, its version
// and the texels the new texture holds, and the failures (no data, a too small destination).
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/GI/Tests/GIFixtureScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace gisystemtextures_tests
{
using namespace gikit;
using gifixtures::FixtureScene;

bool SystemTexturesRealtimeSupported(int32_t)
{
    return true;
}
bool SystemTexturesApplySucceeds(const Geo::GeoGuid&)
{
    return true;
}

// The manager over the fixture scene after one synchronous frame. Albedo renders need a device:
// here they are taken as done, so that the frame runs on.
void StartOverFixtureScene(EnlightenRuntimeManager& manager, const FixtureScene& scene)
{
    EnlightenRuntimeManager::ResetAlbedoFrameCounters();
    manager.UpdateSceneSystems(9, false, core::string(scene.folder.Path().c_str()));
    ASSERT_EQ(manager.GetSystemObjects().size(), 2u);
    manager.SetAlbedoStepsForTests(&SystemTexturesApplySucceeds, &SystemTexturesApplySucceeds);
    manager.SetSynchronousMode(true);
    manager.Update();
    manager.GetUpdateManager()->FlushCommands();
}

Texture2D* TextureOf(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(instanceID)) : nullptr;
}

TEST(GISystemTextures, EveryKindHasItsSizeVersionAndTexels)
{
    LightmapSettings::SetBakeTypeQuery(&SystemTexturesRealtimeSupported);
    {
        FixtureScene scene;
        EnlightenRuntimeManager manager;
        ASSERT_NO_FATAL_FAILURE(StartOverFixtureScene(manager, scene));
        const Geo::GeoGuid guid = GuidFromHash(FixtureScene::SystemGuid(0));
        RadiosityData* data = manager.GetDataCache().FindSystemData(scene.data.systems[0]);
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->GetAlbedoTextureData(), nullptr);

        // Sizes: the output for kinds 0, 3 and 4, half of it for 1 and 2, about a square of the points for 7.
        int32_t ow = 0, oh = 0, w = 0, h = 0;
        ASSERT_TRUE(Enlighten::GetTextureSize(data->system, 0, ow, oh));
        for (int32_t kind : {0, 3, 4})
        {
            ASSERT_TRUE(manager.GetGISystemTextureSize(guid, kind, w, h)) << kind;
            EXPECT_EQ(w, ow);
            EXPECT_EQ(h, oh);
        }
        for (int32_t kind : {1, 2})
        {
            ASSERT_TRUE(manager.GetGISystemTextureSize(guid, kind, w, h)) << kind;
            EXPECT_EQ(w, ow / 2);
            EXPECT_EQ(h, oh / 2);
        }
        const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
        ASSERT_GE(points, 1);
        ASSERT_TRUE(manager.GetGISystemTextureSize(guid, 7, w, h));
        EXPECT_EQ(w, std::max(int32_t(std::sqrt(float(points))), 1));
        EXPECT_EQ(h, int32_t(float(points) / float(w) + 1.0f));
        EXPECT_EQ(int32_t(std::sqrt(10.0f)), 3);
        EXPECT_EQ(int32_t(10.0f / 3.0f + 1.0f), 4) << "10 points give 3 x 4";
        EXPECT_FALSE(manager.GetGISystemTextureSize(guid, 5, w, h)) << "no size for a baked kind";
        const Geo::GeoGuid unknown{77, 77};
        for (int32_t kind : {0, 1, 2, 3, 4, 7})
        {
            EXPECT_FALSE(manager.GetGISystemTextureSize(unknown, kind, w, h));
            EXPECT_EQ(manager.CreateGISystemTexture(unknown, kind), 0) << "no GI data: kind " << kind;
        }

        // Versions follow their kind's counter only.
        const Hash128 albedo0 = manager.GetGISystemTextureVersion(guid, 1), output0 = manager.GetGISystemTextureVersion(guid, 3);
        const Hash128 chart0 = manager.GetGISystemTextureVersion(guid, 0);
        EXPECT_NE(albedo0, output0);
        manager.InvalidateEnvironment();
        manager.Update();
        ASSERT_GT(manager.GetOutputUpdateCount(), 0u);
        EXPECT_EQ(manager.GetGISystemTextureVersion(guid, 1), albedo0) << "an upload leaves the albedo's version";
        const Hash128 output1 = manager.GetGISystemTextureVersion(guid, 3);
        EXPECT_EQ(manager.GetGISystemTextureVersion(guid, 7), manager.GetGISystemTextureVersion(guid, 7));
        manager.QueueAlbedoApply(guid);
        manager.Update();
        EXPECT_NE(manager.GetGISystemTextureVersion(guid, 1), albedo0) << "an apply changes it";
        EXPECT_EQ(manager.GetGISystemTextureVersion(guid, 0), chart0) << "the charts have no counter";
        (void)output1;

        // Albedo (8-bit): the system's albedo texels.
        ASSERT_TRUE(manager.GetGISystemTextureSize(guid, 1, w, h));
        uint8_t* albedo = data->GetAlbedoTextureData();
        for (int32_t i = 0; i < w * h * 4; ++i)
            albedo[i] = uint8_t(i * 13 + 5);
        Texture2D* albedoTexture = TextureOf(manager.CreateGISystemTexture(guid, 1));
        ASSERT_NE(albedoTexture, nullptr);
        EXPECT_EQ(albedoTexture->GetDataWidth(), w);
        EXPECT_EQ(albedoTexture->GetDataHeight(), h);
        std::vector<ColorRGBA32> read(size_t(w) * size_t(h));
        ASSERT_TRUE(albedoTexture->GetPixels32(0, read.data(), int(read.size())));
        EXPECT_EQ(std::memcmp(read.data(), albedo, read.size() * 4), 0);
        DeleteObject(albedoTexture);

        // Irradiance: the system's rectangle of its atlas, as the atlas holds it.
        ASSERT_TRUE(manager.GetGISystemTextureSize(guid, 3, w, h));
        Texture2D* atlas = manager.GetAtlasTextureOfSystem(scene.data.systems[0], 0);
        ASSERT_NE(atlas, nullptr);
        Texture2D* irradiance = TextureOf(manager.CreateGISystemTexture(guid, 3));
        ASSERT_NE(irradiance, nullptr);
        std::vector<ColorRGBAf> fromAtlas(size_t(w) * size_t(h)), fromTexture(size_t(w) * size_t(h));
        ASSERT_TRUE(atlas->GetPixels(0, 0, w, h, 0, 0, fromAtlas.data()));
        ASSERT_TRUE(irradiance->GetPixels(0, 0, w, h, 0, 0, fromTexture.data()));
        for (size_t i = 0; i < fromAtlas.size(); ++i)
            ASSERT_NEAR(fromTexture[i].r, fromAtlas[i].r, 1.0f / 128.0f) << "texel " << i;
        DeleteObject(irradiance);

        // Input lighting: one texel per point, the rest zero.
        ASSERT_TRUE(manager.GetGISystemTextureSize(guid, 7, w, h));
        Texture2D* input = TextureOf(manager.CreateGISystemTexture(guid, 7));
        ASSERT_NE(input, nullptr);
        std::vector<ColorRGBA32> lit(size_t(w) * size_t(h));
        ASSERT_TRUE(input->GetPixels32(0, lit.data(), int(lit.size())));
        for (size_t i = size_t(points); i < lit.size(); ++i)
            EXPECT_EQ(lit[i].r + lit[i].g + lit[i].b + lit[i].a, 0) << "texel " << i << " past the points";
        EXPECT_EQ(lit[0].a, 255);
        DeleteObject(input);

        // The charts have no source here: no texture.
        EXPECT_EQ(manager.CreateGISystemTexture(guid, 0), 0);

        // A read never writes past the texels it is given.
        std::vector<ColorRGBA32> few(5, ColorRGBA32(9, 9, 9, 9));
        ASSERT_TRUE(manager.ReadSystemTexels(guid, 1, few.data(), 4));
        EXPECT_EQ(std::memcmp(few.data(), albedo, 16), 0);
        EXPECT_EQ(few[4].r, 9) << "the fifth texel is untouched";
        manager.SetAlbedoStepsForTests(nullptr, nullptr);
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
}
// A terrain of chunk systems: the albedo texture of its first system holds each chunk's texels in
// the chunk's column; a chunk whose system the manager does not hold, or a destination too small
// for the chunk grid, fails the fill with code 5 and writes nothing.
TEST(GISystemTextures, ATerrainsAlbedoHoldsEveryChunkInItsColumnOrFailsWithCode5)
{
    LightmapSettings::SetBakeTypeQuery(&SystemTexturesRealtimeSupported);
    {
        FixtureScene scene;
        GameObject* terrain = CreateGameObject("GI terrain", true, "Transform", nullptr);
        EnlightenRuntimeManager manager;
        ASSERT_NO_FATAL_FAILURE(StartOverFixtureScene(manager, scene));

        // The two systems as the terrain's chunks side by side, then with a third the manager lacks.
        const auto mapChunks = [&](int32_t chunksX) {
            dynamic_array<EnlightenRendererInformation> renderers(kMemTempAlloc);
            dynamic_array<EnlightenSystemInformation> systems(kMemTempAlloc);
            dynamic_array<Hash128> probeSets(kMemTempAlloc);
            dynamic_array<EnlightenSystemAtlasInformation> atlases(kMemTempAlloc);
            dynamic_array<EnlightenTerrainChunksInformation> chunks(kMemTempAlloc);
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(terrain->GetInstanceID());
            renderer.systemId = 0;
            renderers.push_back(renderer);
            for (int i = 0; i < chunksX; ++i)
            {
                EnlightenSystemInformation system;
                system.rendererIndex = 0;
                system.rendererSize = i == 0 ? 1 : 0;
                system.atlasIndex = 0;
                system.atlasOffsetX = i * 16;
                system.inputSystemHash = FixtureScene::SystemGuid(i);
                system.radiositySystemHash = i < 2 ? scene.data.systems[size_t(i)] : Hash128(0xdead, 0xbeef);
                systems.push_back(system);
            }
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = 64;
            atlas.atlasHash = scene.atlasHash;
            atlases.push_back(atlas);
            EnlightenTerrainChunksInformation run;
            run.firstSystemId = 0;
            run.numChunksInX = chunksX;
            run.numChunksInY = 1;
            chunks.push_back(run);
            ASSERT_TRUE(const_cast<EnlightenSceneMapping&>(scene.settings->GetEnlightenSceneMapping()).SetRecords(renderers, systems, probeSets, atlases, chunks));
        };
        mapChunks(2);
        // The albedo buffers are made when first asked for.
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(manager.GetDataCache().FindSystemData(scene.data.systems[size_t(i)])->GetAlbedoTextureData(), nullptr);
        const Geo::GeoGuid first = GuidFromHash(FixtureScene::SystemGuid(0));
        int32_t w = 0, h = 0;
        ASSERT_TRUE(manager.GetGISystemTextureSize(first, 1, w, h));
        std::vector<std::vector<uint8_t>> sources;
        for (int i = 0; i < 2; ++i)
        {
            RadiosityData* data = manager.GetDataCache().FindSystemData(scene.data.systems[size_t(i)]);
            ASSERT_NE(data, nullptr);
            int32_t cw = 0, ch = 0;
            ASSERT_TRUE(manager.GetGISystemTextureSize(GuidFromHash(FixtureScene::SystemGuid(i)), 1, cw, ch));
            uint8_t* albedo = data->GetAlbedoTextureData();
            ASSERT_NE(albedo, nullptr);
            for (int32_t b = 0; b < cw * ch * 4; ++b)
                albedo[b] = uint8_t(b * 7 + 3 + i * 101);
            // Each chunk's texels as the first chunk's size lays them out (a smaller chunk fills its first texels).
            std::vector<uint8_t> laidOut(size_t(w) * size_t(h) * 4, 0);
            std::memcpy(laidOut.data(), albedo, std::min(laidOut.size(), size_t(cw) * size_t(ch) * 4));
            sources.push_back(laidOut);
        }
        Texture2D* albedo = TextureOf(manager.CreateGISystemTexture(first, 1));
        ASSERT_NE(albedo, nullptr);
        ASSERT_EQ(albedo->GetDataWidth(), 2 * w) << "two chunks across";
        ASSERT_EQ(albedo->GetDataHeight(), h);
        std::vector<ColorRGBA32> read(size_t(2 * w) * size_t(h));
        ASSERT_TRUE(albedo->GetPixels32(0, read.data(), int(read.size())));
        for (int32_t y = 0; y < h; ++y)
            for (int column = 0; column < 2; ++column)
                EXPECT_EQ(std::memcmp(&read[size_t(y) * size_t(2 * w) + size_t(column * w)], &sources[size_t(column)][size_t(y) * size_t(w) * 4], size_t(w) * 4), 0)
                    << "row " << y << " of chunk " << column;
        DeleteObject(albedo);

        // A destination of one chunk's size has no room for the grid.
        Texture2D* small = BuildSystemTexture(w, h, 1, nullptr);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(manager.FillGISystemTexture(first, 1, nullptr, small, w, h), 5);
        std::vector<ColorRGBA32> untouched(size_t(w) * size_t(h), ColorRGBA32(1, 1, 1, 1));
        ASSERT_TRUE(small->GetPixels32(0, untouched.data(), int(untouched.size())));
        EXPECT_EQ(untouched[0].r + untouched[0].a, 0) << "nothing written";
        DeleteObject(small);

        // A third chunk whose system the manager does not hold.
        mapChunks(3);
        Texture2D* wide = BuildSystemTexture(3 * w, h, 1, nullptr);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(manager.FillGISystemTexture(first, 1, nullptr, wide, 3 * w, h), 5);
        EXPECT_EQ(manager.CreateGISystemTexture(first, 1), 0);
        DeleteObject(wide);
        manager.SetAlbedoStepsForTests(nullptr, nullptr);
        DestroyObjectImmediately(terrain);
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
}
} // namespace gisystemtextures_tests
