// The theme assets: the selected and the world entry resolved once, their getters, the catalogue
// search by id, the retry after a failed load and the entry count before any load.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Gameplay/Themes/WorldThemeItemList.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

using namespace ServicesTestSupport;

namespace
{
// Fixture whose scene leads the two lookups to different entries: the settings' id 20 is entry 1,
// while Level-3-2 picks the third world item, theme 40, which is entry 3. A getter that mixed up
// the selected and the world set would return the wrong pointer. No frame runs after ThemeAssets
// is added, so each test starts with it unloaded and chooses what triggers the load.
class ThemeAssetsTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Set before the registry is added, because the registry takes the world from the scene's
        // name.
        SetSceneName("Level-3-2");
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        m_Progress->GetSettings()->ThemeIndex = 20;
        m_Catalog = Make(GameNames::ThemeListObjectName)->AddComponent<ThemeCatalog>();
        m_Catalog->entries = static_cast<ThemeEntryList*>(AllocateManagedObject(&ThemeEntryList::s_ManagedClass));
        // Ids differ from their positions (id 20 is at index 1), so an id used as an index by
        // mistake would show up.
        for (int32_t id : {10, 20, 30, 40})
            ManagedListAdd(m_Catalog->entries, NewEntry(id));
        m_Worlds = Make(GameNames::ThemeSecondObjectName)->AddComponent<WorldThemeTable>();
        m_Worlds->items = static_cast<WorldThemeItemList*>(AllocateManagedObject(&WorldThemeItemList::s_ManagedClass));
        // world 1: theme 30; world 2: the player's own, so its alternative 40; world 3: 40.
        for (auto [theme, alternative] : {std::pair{30, 10}, {20, 40}, {40, 10}})
            ManagedListAdd(m_Worlds->items, NewItem(theme, alternative));
        m_Assets = Make(GameNames::ThemeObjectName)->AddComponent<ThemeAssets>();
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        // The assets made by NewAsset go after the base teardown, so entries and loaded copies
        // point at live objects for as long as the scene stands.
        for (::Object* object : m_Made)
            DestroyObjectImmediately(object);
    }

    // Creates the native object, notes it in m_Made for TearDown and returns its managed wrapper.
    // Managed may be a base of the wrapper's own class: textures are made as Texture2D but
    // returned as Texture, the type of the entry's fields.
    template<class Native, class Managed>
    Managed* NewAsset()
    {
        Native* object = CreateObject<Native>();
        if constexpr (std::is_same_v<Native, Texture2D>)
        {
            EXPECT_TRUE(object->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
        }
        m_Made.push_back(object);
        return static_cast<Managed*>(GetOrCreateScriptingWrapper(object));
    }

    // Builds an entry in which each material and texture slot holds an object of its own, so
    // comparing pointers proves both the entry and the slot a getter read.
    ThemeEntry* NewEntry(int32_t id)
    {
        auto* entry = static_cast<ThemeEntry*>(AllocateManagedObject(&ThemeEntry::s_ManagedClass));
        entry->Id = id;
        // Only red depends on the id (20 gives 0.2, 40 gives 0.4), which is why the colour checks
        // compare just that channel.
        entry->Tint = ZelkoEngine::Color{float(id) / 100.0f, 0.5f, 0.25f, 1.0f};
        for (ZelkoEngine::Material** material : {&entry->Material1, &entry->Material2, &entry->VariantMaterial2, &entry->VariantMaterial1,
                                                 &entry->VariantMaterial0, &entry->Material3})
            *material = NewAsset<::Material, ZelkoEngine::Material>();
        for (ZelkoEngine::Texture** texture : {&entry->Texture1, &entry->Texture2, &entry->Texture3, &entry->Texture4})
            *texture = NewAsset<Texture2D, ZelkoEngine::Texture>();
        return entry;
    }

    // A world's item: the theme it prescribes and the one used instead when the player has already
    // selected that theme.
    static WorldThemeItem* NewItem(int32_t theme, int32_t alternative)
    {
        auto* item = static_cast<WorldThemeItem*>(AllocateManagedObject(&WorldThemeItem::s_ManagedClass));
        item->ThemeId = theme;
        item->AlternativeThemeId = alternative;
        return item;
    }

    // Reads the catalogue's current list by zero-based position, not by id: Entry(1) is the entry
    // with id 20.
    ThemeEntry* Entry(int32_t index) { return ManagedListGet(m_Catalog->entries, index); }

    ProgressFacade* m_Progress = nullptr;
    ThemeCatalog* m_Catalog = nullptr;
    WorldThemeTable* m_Worlds = nullptr;
    ThemeAssets* m_Assets = nullptr;
    // Native textures and materials to be destroyed in TearDown.
    std::vector<::Object*> m_Made;
};
}

TEST(ThemeList, IndexOfIdIsTheFirstMatchOrZero)
{
    auto* list = static_cast<ThemeEntryList*>(AllocateManagedObject(&ThemeEntryList::s_ManagedClass));
    EXPECT_EQ(ThemeList::IndexOfId(list, 5), 0) << "an empty list";
    for (int32_t id : {7, 5, 9, 5})
    {
        auto* entry = static_cast<ThemeEntry*>(AllocateManagedObject(&ThemeEntry::s_ManagedClass));
        entry->Id = id;
        ManagedListAdd(list, entry);
    }
    // The id 5 occurs at 1 and 3 and gives 1. The ids 8 and -1 are absent and give 0, the same
    // answer as for 7, so a caller cannot tell a missing id from the first entry.
    for (auto [id, index] : {std::pair{7, 0}, {5, 1}, {9, 2}, {8, 0}, {-1, 0}})
        EXPECT_EQ(ThemeList::IndexOfId(list, id), index) << id;
    // rfind with position 0 can only match at the start, so a result of 0 means the message begins
    // with the exception's name.
    EXPECT_EQ(RaisedBy([] { ThemeList::IndexOfId(nullptr, 1); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(ThemeAssetsTest, TheSelectedEntryIsTheSettingsThemeAndTheWorldEntryTheWorldsTheme)
{
    Frame(); // Start loads
    EXPECT_TRUE(m_Assets->loaded);
    ThemeEntry* selected = Entry(1);
    ThemeEntry* world = Entry(3); // world 3 prescribes 40
    EXPECT_EQ(m_Assets->GetColor().r, selected->Tint.r);
    EXPECT_EQ(m_Assets->GetWorldColor().r, world->Tint.r);
    EXPECT_EQ(m_Assets->GetTexture1(), selected->Texture1);
    EXPECT_EQ(m_Assets->GetTexture2(), selected->Texture2);
    EXPECT_EQ(m_Assets->GetTexture3(), selected->Texture3);
    EXPECT_EQ(m_Assets->GetTexture4(), selected->Texture4);
    EXPECT_EQ(m_Assets->GetWorldTexture1(), world->Texture1);
    EXPECT_EQ(m_Assets->GetWorldTexture2(), world->Texture2);
    EXPECT_EQ(m_Assets->GetWorldTexture3(), world->Texture3);
    EXPECT_EQ(m_Assets->GetWorldTexture4(), world->Texture4);
    EXPECT_EQ(m_Assets->GetMaterial1(), selected->Material1);
    EXPECT_EQ(m_Assets->GetMaterial2(), selected->Material2);
    EXPECT_EQ(m_Assets->GetMaterial3(), selected->Material3);
    EXPECT_EQ(m_Assets->GetWorldMaterial1(), world->Material1);
    EXPECT_EQ(m_Assets->GetWorldMaterial2(), world->Material2);
    EXPECT_EQ(m_Assets->GetWorldMaterial3(), world->Material3);
    // Pairs of the index asked for and the variant expected: 0, 1 and 2 give their own variant,
    // while 5 and -1, outside the range, fall back to variant 1.
    for (auto [index, pick] : {std::pair{2, 2}, {0, 0}, {1, 1}, {5, 1}, {-1, 1}})
    {
        SCOPED_TRACE(index);
        ZelkoEngine::Material* const selectedVariants[3] = {selected->VariantMaterial0, selected->VariantMaterial1, selected->VariantMaterial2};
        ZelkoEngine::Material* const worldVariants[3] = {world->VariantMaterial0, world->VariantMaterial1, world->VariantMaterial2};
        EXPECT_EQ(m_Assets->GetVariantMaterial(index), selectedVariants[pick]);
        EXPECT_EQ(m_Assets->GetWorldVariantMaterial(index), worldVariants[pick]);
    }
    EXPECT_EQ(m_Assets->GetEntryById(30), Entry(2));
    EXPECT_EQ(m_Assets->GetEntryById(99), Entry(0)) << "no entry has the id: the first";
}

TEST_F(ThemeAssetsTest, WorldAndSelectionEdgeCases)
{
    struct Case
    {
        const char* what;
        const char* scene;
        int32_t themeId;
        int32_t selectedIndex;
        // Expected position in the catalogue. A value of 0 also tells the loop below to give the
        // second world an alternative that no entry carries.
        int32_t worldIndex;
    };
    const Case cases[] = {
        {"no entry carries the settings' id: the first entry", "Level-3-1", 77, 0, 3},
        {"the world's theme is the player's own: its alternative", "Level-2-5", 20, 1, 3},
        {"an alternative that matches nothing gives the first entry", "Level-2-5", 20, 1, 0},
        {"outside level scenes the first world's item", "MainMenu", 20, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetSceneName(c.scene);
        // A fresh registry reads the new scene's name.
        Destroy(ZelkoEngine::GameObject::Find(Text(GameNames::RegistryObjectName)));
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        m_Progress->GetSettings()->ThemeIndex = c.themeId;
        // Written in each round, so the 55 of the third case does not leak into the fourth. With
        // 55 the lookup finds nothing and ends at entry 0; with 40 it ends at entry 3.
        ManagedListGet(m_Worlds->items, 1)->AlternativeThemeId = c.worldIndex == 0 ? 55 : 40;
        // Each case needs a new instance, as a loaded one would keep the values of the case
        // before. The first getter loads it without a frame having run.
        ThemeAssets* assets = Make("Theme holder")->AddComponent<ThemeAssets>();
        EXPECT_EQ(assets->GetTexture1(), Entry(c.selectedIndex)->Texture1);
        EXPECT_EQ(assets->GetWorldTexture1(), Entry(c.worldIndex)->Texture1);
    }
}

TEST_F(ThemeAssetsTest, ALoadedInstanceKeepsItsValuesWhileTheByIdAndCountGettersReadTheLiveList)
{
    // This getter performs the load, so the changes to the settings and to the entry that follow
    // come too late for the copied texture.
    ZelkoEngine::Texture* before = m_Assets->GetTexture2();
    m_Progress->GetSettings()->ThemeIndex = 30;
    Entry(1)->Texture2 = nullptr;
    EXPECT_EQ(m_Assets->GetTexture2(), before) << "no reload";
    EXPECT_EQ(m_Assets->GetEntryCount(), 4);
    // The new entry lands at index 4 and is seen at once by the count and the search by id, which
    // do not use the copied values.
    ManagedListAdd(m_Catalog->entries, NewEntry(50));
    EXPECT_EQ(m_Assets->GetEntryCount(), 5);
    EXPECT_EQ(m_Assets->GetEntryById(50), Entry(4));
}

TEST_F(ThemeAssetsTest, AFailedLoadKeepsWhatItCopiedAndTheNextGetterStartsAgain)
{
    // Without the item list the load breaks off at the world step, after the selected entry has
    // been copied, and loaded stays false so that the next getter tries again.
    m_Worlds->items = nullptr;
    EXPECT_EQ(RaisedBy([&] { m_Assets->GetTexture1(); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_FALSE(m_Assets->loaded);
    EXPECT_EQ(m_Assets->selectedTexture1, Entry(1)->Texture1) << "the selected set was copied first";
    // World 3 reads index 2, which an empty list does not have, so this second attempt fails with
    // a different exception.
    m_Worlds->items = static_cast<WorldThemeItemList*>(AllocateManagedObject(&WorldThemeItemList::s_ManagedClass));
    EXPECT_EQ(RaisedBy([&] { m_Assets->GetWorldTexture1(); }).rfind("ArgumentOutOfRangeException", 0), 0u)
        << "a world beyond the table";
    // Three items are the fewest that reach index 2. Their theme 10 is not the player's 20, so the
    // alternative is not used and the world entry is entry 0.
    for (int world = 0; world < 3; ++world)
        ManagedListAdd(m_Worlds->items, NewItem(10, 20));
    EXPECT_EQ(m_Assets->GetWorldTexture1(), Entry(0)->Texture1);
    EXPECT_TRUE(m_Assets->loaded);
}

TEST_F(ThemeAssetsTest, TheEntryCountBeforeALoadFindsTheCatalogueItselfAndIsZeroWithoutOne)
{
    EXPECT_EQ(m_Assets->GetEntryCount(), 4);
    EXPECT_FALSE(m_Assets->loaded) << "it does not load";
    // A second instance that has not been asked for anything yet, so its count depends on looking
    // for a catalogue after the only one is destroyed.
    ThemeAssets* other = Make("Other theme")->AddComponent<ThemeAssets>();
    Destroy(m_Catalog->get_gameObject());
    EXPECT_EQ(other->GetEntryCount(), 0);
}
