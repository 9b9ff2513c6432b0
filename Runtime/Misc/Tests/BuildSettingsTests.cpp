/*
 * Checks how build settings survive storage, which versions are accepted and how scenes are looked
 * up. Most tests fill the fixture's settings object, pass it through ReadCopy and inspect the
 * copy, so they see the state after OnAfterLoad and not just the raw fields. Data without a
 * version is stored from a small stand-alone struct and read tolerantly into a real settings
 * object.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
class BuildSettingsTest : public ::testing::Test
{
protected:
    BuildSettingsTest() : settings(CreateObject<BuildSettings>()) {}
    ~BuildSettingsTest() override { DeleteObject(settings); }

    // Writes the fixture's object to bytes, reads them into a new object and calls OnAfterLoad by
    // hand. The caller owns the copy and must delete it.
    BuildSettings* ReadCopy()
    {
        BuildSettings* copy = CreateObject<BuildSettings>();
        ReadObjectBytes(*copy, WriteObjectBytes(*settings));
        copy->OnAfterLoad(kDefaultAwakeFromLoad);
        return copy;
    }

    BuildSettings* settings;
};

// Stored data of a build that wrote no version.
struct BuildSettingsWithoutVersion
{
    // Reports the real class's type name although the struct is a different type, so the stored
    // data presents itself as build settings that have a scene list and no m_Version field.
    static const char* GetTypeString() { return "BuildSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scenes, "scenes");
        transfer.Align();
    }
    dynamic_array<core::string> scenes;
};

TEST_F(BuildSettingsTest, StoredFieldsInOrderAndClassHashesByRecord)
{
    StoredData stored = Store(*settings);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    // The names are listed in stored order, so moving, renaming or adding a transferred field
    // requires a change here.
    const char* const names[] = {"scenes", "preloadedPlugins", "enabledVRDevices", "buildTags", "buildGUID", "hasShadows",
                                 "isWsaHolographicRemotingEnabled", "hasSoftShadows", "hasLocalLightShadows",
                                 "enableDynamicBatching", "isDebugBuild", "usesOnMouseEvents", "hasClusterRendering",
                                 "m_Version", "m_AuthToken", "runtimeClassHashes", "scriptHashes", "m_GraphicsAPIs"};
    ExpectRootFieldNames(stored.tree, names);

    settings->m_Version = "2017.4.1f1";
    // Four entries cover the cases: the same type twice with different hashes, a null type, and a
    // placeholder type that was never registered. All four must come back, duplicates included.
    settings->runtimeClassHashes.push_back({TimeManager::GetTypeStatic(), Hash128(2, 0)});
    settings->runtimeClassHashes.push_back({nullptr, Hash128(3, 0)});
    settings->runtimeClassHashes.push_back({GetOrCreateUnregisteredType(777001), Hash128(4, 0)});
    settings->runtimeClassHashes.push_back({TimeManager::GetTypeStatic(), Hash128(1, 0)});
    settings->scriptHashes.push_back({Hash128(9, 0), Hash128(8, 0)});
    settings->scriptHashes.push_back({Hash128(5, 0), Hash128(6, 0)});
    settings->m_GraphicsAPIs.push_back(17);
    settings->m_GraphicsAPIs.push_back(11);
    settings->isDebugBuild = false;
    BuildSettings* copy = ReadCopy();
    ASSERT_EQ(copy->runtimeClassHashes.size(), 4u);
    // The copy is ordered by the address of the type record. Addresses differ between runs, so the
    // test compares neighbours and then counts each kind instead of expecting fixed positions.
    // Equal neighbours are allowed because one type occurs twice.
    for (size_t i = 1; i < copy->runtimeClassHashes.size(); ++i)
        EXPECT_LE(uintptr_t(copy->runtimeClassHashes[i - 1].first), uintptr_t(copy->runtimeClassHashes[i].first));
    int timeHashes = 0, placeholders = 0, nulls = 0;
    for (const BuildSettings::ClassHash& entry : copy->runtimeClassHashes)
    {
        timeHashes += entry.first == TimeManager::GetTypeStatic();
        placeholders += entry.first != nullptr && entry.first->persistentTypeID == 777001;
        nulls += entry.first == nullptr;
    }
    EXPECT_EQ(timeHashes, 2);
    EXPECT_EQ(placeholders, 1);
    EXPECT_EQ(nulls, 1);
    ASSERT_EQ(copy->scriptHashes.size(), 2u);
    // Script hashes keep their stored order: the pair starting with 9 stays ahead of the one
    // starting with 5. The graphics APIs likewise keep 17 before 11.
    EXPECT_EQ(copy->scriptHashes[0].first.u64[0], 9u);
    EXPECT_EQ(copy->scriptHashes[1].second.u64[0], 6u);
    ASSERT_EQ(copy->m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(copy->m_GraphicsAPIs[0], 17);
    EXPECT_FALSE(copy->isDebugBuild);
    // Never set in this test, so the value true comes from a newly created object and has survived
    // the round trip.
    EXPECT_TRUE(copy->usesOnMouseEvents);
    DeleteObject(copy);
}

TEST_F(BuildSettingsTest, DataOlderThanTheFirstSupportedVersionIsRefused)
{
    for (const char* version : {"5.0.0a1", "5.0.0b2", "2017.4.0f1"})
    {
        settings->m_Version = version;
        BuildSettings* copy = ReadCopy();
        EXPECT_STREQ(copy->m_Version.c_str(), version);
        DeleteObject(copy);
    }
    // Older data is refused, not fatal: the player exits after its clean-up.
    settings->m_Version = "4.7.2f1";
    // The refused object still exists and reports its failure as text, so it is inspected and
    // deleted like the others.
    BuildSettings* old = ReadCopy();
    EXPECT_STREQ(old->GetLoadFailure(), "Incompatible build settings.");
    DeleteObject(old);

    // With no version field in the data at all, the result must be the same refusal as for a
    // version that is too old.
    BuildSettingsWithoutVersion unversioned;
    unversioned.scenes.push_back("Assets/a.zelko");
    StoredData stored = Store(unversioned);
    BuildSettings* copy = CreateObject<BuildSettings>();
    ReadTolerantly(*copy, stored);
    EXPECT_STREQ(copy->GetLoadFailure(), "Incompatible build settings.");
    DeleteObject(copy);

    settings->m_Version = "5.0.0a1";
    BuildSettings* current = ReadCopy();
    // A null failure text means the data was accepted. This is the same version string as the
    // first one in the loop above.
    EXPECT_EQ(current->GetLoadFailure(), nullptr);
    DeleteObject(current);
}

TEST_F(BuildSettingsTest, SceneLookupsByNamePathAndIndex)
{
    settings->m_Version = "5.6.0f1";
    settings->scenes.push_back("Assets/Scenes/Menu.zelko");
    settings->scenes.push_back("Assets/Levels/World1/L1.zelko");
    settings->scenes.push_back("Other/Thing.v2.zelko");
    BuildSettings* copy = ReadCopy();
    struct Case { const char* name; int index; };
    // A scene is found by its full path, by its path without the leading folder and extension, or
    // by its bare file name, and "menu" shows that case is ignored. "Scenes/Menu.zelko" fails
    // because it drops the folder but keeps the extension, and "Men" because a prefix is not
    // enough. Only the last extension is removed, so "thing.v2" finds the third scene.
    const Case cases[] = {{"menu", 0}, {"Levels/World1/L1", 1}, {"Assets/Scenes/Menu.zelko", 0}, {"Scenes/Menu.zelko", -1},
                          {"L2", -1}, {"thing.v2", 2}, {"Other/Thing.v2", 2}, {"", -1}, {"Men", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(copy->GetSceneIndexByName(c.name), c.index) << c.name;

    // The leading "Assets/" is removed in any case, together with the extension.
    // "AssetsMore/x.zelko" keeps its folder because the slash is part of the match, and
    // "Dir.d/file" stays whole because a dot in a folder name starts no extension.
    EXPECT_STREQ(BuildSettings::GetSceneRelativeName("Assets/Scenes/Menu.zelko").c_str(), "Scenes/Menu");
    EXPECT_STREQ(BuildSettings::GetSceneRelativeName("assets/x.zelko").c_str(), "x");
    EXPECT_STREQ(BuildSettings::GetSceneRelativeName("AssetsMore/x.zelko").c_str(), "AssetsMore/x");
    EXPECT_STREQ(BuildSettings::GetSceneRelativeName("Dir.d/file").c_str(), "Dir.d/file");

    // The test never fills m_LevelNames; the copy has one name per scene, made of "level" and the
    // scene's index.
    ASSERT_EQ(copy->m_LevelNames.size(), 3u);
    EXPECT_STREQ(copy->m_LevelNames[0].c_str(), "level0");
    EXPECT_STREQ(copy->m_LevelNames[2].c_str(), "level2");
    EXPECT_STREQ(copy->GetSceneNameByIndex(1).c_str(), "Assets/Levels/World1/L1.zelko");
    // With three scenes the valid indices are 0 to 2; the values just outside, -1 and 3, give an
    // empty string.
    EXPECT_TRUE(copy->GetSceneNameByIndex(-1).empty());
    EXPECT_TRUE(copy->GetSceneNameByIndex(3).empty());
    DeleteObject(copy);
}
}
