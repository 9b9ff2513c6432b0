// The engine's update manager and its systems: the factory makes atlased systems, whose written
// outputs mark their atlas dirty with the write's validity, which give their two atlas uses back
// when the kit destroys them, and which release only their textures when never placed.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ZelkoGPUTexture.h"
#include "Runtime/GI/GIKitServices.h"

using namespace gikit;

TEST(HLRTManager, ItsSystemsMarkTheirAtlasAsTheKitWritesAndGiveTheirUsesBack)
{
    InstallGIKitServices();
    const int32_t liveBefore = Geo::GeoGetLiveObjectCount();
    std::vector<uint8_t> points(4, 0);
    Enlighten::InputWorkspace workspaces[2];
    for (int i = 0; i < 2; ++i)
    {
        Enlighten::InitialiseInputWorkspace(&workspaces[i]);
        workspaces[i].m_SystemId = Geo::GeoGuid{uint64_t(i + 1), 0};
        workspaces[i].m_Blocks[0] = Enlighten::DataBlock{points.data(), 4, 0, 5};
    }
    Enlighten::RadSystemCore core;
    Enlighten::InitialiseRadSystemCore(&core);
    core.m_OutputWidth = 2;
    core.m_OutputHeight = 2;
    std::vector<uint32_t> irradiance(4, 0), directionality(4, 0);

    Enlighten::UpdateManagerProperties properties;
    HLRTManager* manager = HLRTManager::CreateFromProperties(properties);
    ASSERT_NE(manager, nullptr);
    AtlasedSystem* placed = dynamic_cast<AtlasedSystem*>(manager->AllocateSystem(&workspaces[0], nullptr, 1));
    AtlasedSystem* unplaced = dynamic_cast<AtlasedSystem*>(manager->AllocateSystem(&workspaces[1], nullptr, 1));
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(unplaced, nullptr);
    EXPECT_EQ(placed->atlas, nullptr);
    EXPECT_EQ(placed->outputTextures[0], nullptr);
    EXPECT_EQ(placed->outputTextures[1], nullptr);

    // The placed system writes into two 2 x 2 outputs of an atlas it holds two uses of (the record
    // made for its first output, and one more).
    AtlasTextures atlas;
    atlas.useCount.fetch_add(1);
    placed->atlas = &atlas;
    placed->outputTextures[0] = CreateGPUTexture(CreateGPUTextureUpdater(11, 8, irradiance.data(), 2, 2, 0, 0));
    placed->outputTextures[1] = CreateGPUTexture(CreateGPUTextureUpdater(3, 8, directionality.data(), 2, 2, 0, 1));
    Enlighten::IGpuTexture* textures[4] = {placed->outputTextures[0], placed->outputTextures[1], nullptr, nullptr};
    Enlighten::SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(&core, textures, 5);
    ASSERT_NE(space, nullptr);
    placed->SetSolutionSpaces(&space, 1);
    // The unplaced one has textures but no atlas.
    unplaced->outputTextures[0] = CreateGPUTexture(CreateGPUTextureUpdater(11, 8, irradiance.data(), 2, 2, 0, 0));
    ASSERT_TRUE(manager->AddSystem(placed));
    ASSERT_TRUE(manager->AddSystem(unplaced));

    manager->Update();
    manager->FlushCommands();
    ASSERT_EQ(manager->GetCompletedPassCount(), 1);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_TRUE(atlas.dirty[k].load()) << k;
        EXPECT_TRUE(atlas.valid[k].load()) << k;
    }
    EXPECT_FALSE(atlas.dirty[2].load()) << "the RGBX copies are the engine's";
    EXPECT_EQ(directionality[0], 0xff808080u);

    // The kit destroys the systems with the manager: the placed one gives both uses back.
    manager->StopThreads();
    manager->RemoveSystem(placed->GetId(), 0);
    manager->RemoveSystem(unplaced->GetId(), 0);
    manager->FlushCommands();
    EXPECT_EQ(atlas.useCount.load(), 0);
    manager->ReleaseSystemSolutionSpaces(&space, 1);
    manager->Release();
    EXPECT_EQ(Geo::GeoGetLiveObjectCount(), liveBefore) << "every kit object made here is gone";
}
