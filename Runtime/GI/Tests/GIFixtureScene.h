#pragma once
// A scene with realtime GI data for the GI manager's tests: the data writer's two systems in one
// 64 x 64 atlas and its probe set, with active lightmap settings and light probes that list them.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Tests/GIDataFixtureWriter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace gifixtures
{
// The systems at offsets (0, 0) and (offsetX1, 0); the probe set of four probes at offset 0.
struct FixtureScene
{
    TemporaryFolder folder{"gi-scene"};
    gifixtures::SceneGIFolder data = gifixtures::WriteSceneGIFolder(folder.Path());
    LightmapSettings* settings = CreateObject<LightmapSettings>();
    LightProbes* probes = CreateObject<LightProbes>();
    GameManager* previousSettings = GetManagerFromTable(kLightmapSettingsSlot);
    Hash128 atlasHash{0x0a7a5ull, 0x64ull};
    // The probe sets and renderers the mapping lists (SetMapping).
    std::vector<Hash128> mappedProbeSets{data.probeSet};
    std::vector<EnlightenRendererInformation> mappedRenderers;
    int32_t systemOffsetX1;

    explicit FixtureScene(int32_t offsetX1 = 32) : systemOffsetX1(offsetX1)
    {
        SetMapping(offsetX1, true);
        probes->GetData().m_Positions.resize_initialized(4, Vector3f(0, 0, 0));
        ProbeSetIndex set;
        set.m_Hash = data.probeSet;
        set.m_Offset = 0;
        set.m_Size = 4;
        probes->GetData().m_ProbeSets.push_back(set);
        settings->SetLightProbes(PPtr<LightProbes>(probes->GetInstanceID()));
        SetManagerInTable(kLightmapSettingsSlot, settings);
    }
    ~FixtureScene()
    {
        SetManagerInTable(kLightmapSettingsSlot, previousSettings);
        DestroyObjectImmediately(settings);
        DestroyObjectImmediately(probes);
    }
    // The renderer mapped into the first system at the realtime scale-offset (the mapping rewritten).
    void MapRenderer(int32_t rendererInstanceID, const Vector4f& dynamicLightmapST)
    {
        EnlightenRendererInformation mapped;
        mapped.renderer = PPtr<Object>(rendererInstanceID);
        mapped.dynamicLightmapSTInSystem = dynamicLightmapST;
        mapped.systemId = 0;
        mappedRenderers.push_back(mapped);
        SetMapping(systemOffsetX1, true);
    }
    static Hash128 SystemGuid(int i) { return HashFromGuid(gikit::Geo::GeoGuid{uint64_t(i + 1), 0x5359}); }
    // The mapping the scene's settings store (written in place: the settings offer no setter).
    void SetMapping(int32_t offsetX1, bool withRecords)
    {
        dynamic_array<EnlightenRendererInformation> renderers(kMemTempAlloc);
        dynamic_array<EnlightenSystemInformation> systems(kMemTempAlloc);
        dynamic_array<Hash128> probeSets(kMemTempAlloc);
        dynamic_array<EnlightenSystemAtlasInformation> atlases(kMemTempAlloc);
        dynamic_array<EnlightenTerrainChunksInformation> chunks(kMemTempAlloc);
        if (withRecords)
        {
            for (int i = 0; i < 2; ++i)
            {
                EnlightenSystemInformation system;
                system.atlasIndex = 0;
                system.atlasOffsetX = i == 0 ? 0 : offsetX1;
                system.atlasOffsetY = 0;
                system.inputSystemHash = SystemGuid(i);
                system.radiositySystemHash = data.systems[i];
                systems.push_back(system);
            }
            for (const Hash128& probeSet : mappedProbeSets)
                probeSets.push_back(probeSet);
            for (const EnlightenRendererInformation& renderer : mappedRenderers)
                renderers.push_back(renderer);
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = 64;
            atlas.atlasHash = atlasHash;
            atlas.firstSystemId = 0;
            atlases.push_back(atlas);
        }
        EXPECT_TRUE(const_cast<EnlightenSceneMapping&>(settings->GetEnlightenSceneMapping()).SetRecords(renderers, systems, probeSets, atlases, chunks));
    }
};

} // namespace gifixtures
