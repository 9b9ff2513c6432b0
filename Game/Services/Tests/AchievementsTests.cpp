// The achievements earned from the saved progress (every threshold, already unlocked ones, one
// evaluation per checker, failures that save nothing), the probes that grow and load records,
// and the achievement list entries with what they hand the achievement screen.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Services/AchievementChecker.h"
#include "Game/Services/AchievementProbe.h"
#include "Game/Services/AchievementProbeCounters.h"
#include "Game/Services/SceneAchievement.h"
#include "Game/Services/AchievementNotices.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/Tests/TextsTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include <set>

using namespace ServicesTestSupport;
using namespace TextsTestSupport;
namespace Key = GameNames::SaveKey;

namespace
{
// Gives each test a registry and a facade with empty caches. The helpers below change the facade's
// cached records in place, so a test controls what a checker reads without saving first.
class AchievementsTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        NewFacade();
    }

    // A facade with empty caches, as a new scene has.
    void NewFacade()
    {
        // The old object goes first so that two facades never share the name.
        if (m_Facade != nullptr)
            Destroy(m_Facade->get_gameObject());
        m_Facade = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
    }

    // A checker evaluates once, so a second evaluation needs a new one. The old object is found by
    // name and destroyed to leave a single holder of that name.
    AchievementChecker* NewChecker()
    {
        if (ZelkoEngine::GameObject* old = ZelkoEngine::GameObject::Find(Text(GameNames::AchievementsObjectName)))
            Destroy(old);
        return Make(GameNames::AchievementsObjectName)->AddComponent<AchievementChecker>();
    }

    // The world counts from 1 while the level index counts from 0. Clearing IsDefault marks the
    // level as played; goals on a default record would not describe a played level.
    void SetLastLevel(int32_t world, int32_t playerGoals, int32_t opponentGoals)
    {
        LevelRecord* last = m_Facade->GetWorld(world)->Levels->At<LevelRecord*>(SaveManager::LevelsPerWorld - 1);
        last->PlayerGoals = playerGoals;
        last->OpponentGoals = opponentGoals;
        last->IsDefault = false;
    }

    // Replaces the whole list with blank records, since the tests using it depend on the number of
    // entries alone.
    void SetEntries(int32_t count)
    {
        ProfileRecordList* profiles = ProfileRecordList::New();
        for (int32_t i = 0; i < count; ++i)
            ManagedListAdd<ProfileRecord*>(profiles, NewRecord<ProfileRecord>());
        m_Facade->SetProfiles(profiles);
    }

    // Worlds count from 1 and stages from 0. The flags are set in the facade's cached records
    // only.
    void CollectEverything()
    {
        for (int32_t world = 1; world <= SaveManager::WorldCount; ++world)
            for (int32_t s = 0; s < SaveManager::StagesPerWorld; ++s)
            {
                LevelItemsRecord* stage = m_Facade->GetWorld(world)->Stages->At<LevelItemsRecord*>(s);
                for (int32_t i = 0; i < stage->Collected->length; ++i)
                    stage->Collected->At<bool>(i) = true;
            }
    }

    // The ids from 21 on whose flags the store holds.
    static std::set<int32_t> StoredAchievements()
    {
        // Reads the store and not the facade, so it proves what was saved. Loading an absent
        // record stores a default one, so a test that expects no save has to look at the raw key
        // instead.
        std::set<int32_t> ids;
        ManagedArray* flags = SaveManager::LoadUnlockFlags()->Flags;
        for (int32_t id = AchievementNotices::World1Id; id < flags->length; ++id)
            if (flags->At<bool>(id))
                ids.insert(id);
        return ids;
    }

    ProgressFacade* m_Facade = nullptr;
};

// Every row starts from an empty store, sets only its own figures and compares the complete set of
// earned ids, so an id earned too many fails as well as one missing.
TEST_F(AchievementsTest, EveryThresholdEarnsItsIdsTogetherInOneSave)
{
    struct Case
    {
        const char* what;
        int32_t goals, wins, tagged, entries;
        int32_t wonWorld; // last level won in this world (0: none)
        bool allCollected;
        std::set<int32_t> earned;
    };
    // Rows sit on both sides of a limit, such as 49 and 50 goals. Higher limits include the lower
    // ones: 500 goals earn 29 and 31 together. Winning the last level of world n earns 20 + n, so
    // world 3 gives 23. The last row wins world 1's last level but leaves the win counter at 0, so
    // it earns 21 and not 28: the two come from separate records.
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, false, {}},
        {"49 goals", 49, 0, 0, 0, 0, false, {}},
        {"50 goals", 50, 0, 0, 0, 0, false, {29}},
        {"500 goals", 500, 0, 0, 0, 0, false, {29, 31}},
        {"first win", 0, 1, 0, 0, 0, false, {28}},
        {"999 collected", 0, 0, 999, 0, 0, false, {}},
        {"1000 collected", 0, 0, 1000, 0, 0, false, {30}},
        {"1500 collected", 0, 0, 1500, 0, 0, false, {30, 32}},
        {"one entry", 0, 0, 0, 1, 0, false, {33}},
        {"nine entries", 0, 0, 0, 9, 0, false, {33}},
        {"ten entries", 0, 0, 0, 10, 0, false, {33, 34}},
        {"world 3", 0, 0, 0, 0, 3, false, {23}},
        {"world 7", 0, 0, 0, 0, 7, false, {27}},
        {"everything collected", 0, 0, 0, 0, 0, true, {35}},
        {"all high but no win", 500, 0, 1500, 10, 1, true, {21, 29, 30, 31, 32, 33, 34, 35}},
    };
    for (const Case& c : cases)
    {
        // The store is emptied before the facade is replaced, because the old facade would still
        // hold the previous row's records in its caches.
        SaveManager::DeleteAll();
        NewFacade();
        CountersRecord* counters = m_Facade->GetCounters();
        counters->GoalsScored = c.goals;
        counters->LevelsWon = c.wins;
        counters->TaggedTotal = c.tagged;
        if (c.entries > 0)
            SetEntries(c.entries);
        if (c.wonWorld > 0)
            SetLastLevel(c.wonWorld, 3, 1);
        if (c.allCollected)
            CollectEverything();
        // The first delete makes the reload build a default record, and the second removes the
        // copy that this load stored. After that the key can only come back through a save made by
        // the checker.
        SaveManager::DeleteKey(Text(Key::UnlockFlags));
        m_Facade->ReloadUnlockFlags(); // a fresh record: the load stored it
        SaveManager::DeleteKey(Text(Key::UnlockFlags));

        AchievementChecker* checker = NewChecker();
        checker->Init();
        EXPECT_TRUE(checker->initialized) << c.what;
        std::set<int32_t> inMemory;
        // Memory and store are compared separately, since an unlock that reached the facade alone
        // would be lost with the scene.
        for (int32_t id = AchievementNotices::World1Id; id <= AchievementNotices::AllCollectedId; ++id)
            if (m_Facade->IsUnlocked(id))
                inMemory.insert(id);
        EXPECT_EQ(inMemory, c.earned) << c.what;
        if (c.earned.empty())
            EXPECT_EQ(Stored(Key::UnlockFlags), "<absent>") << c.what << ": nothing new, nothing saved";
        else
            EXPECT_EQ(StoredAchievements(), c.earned) << c.what;
    }
}

// Three ways to miss a world are set up: all levels but the last won, a tie, and a defeat on the
// last level.
TEST_F(AchievementsTest, AWorldCountsOnlyWhenItsLastLevelIsWon)
{
    for (int32_t level = 0; level < SaveManager::LevelsPerWorld - 1; ++level)
    {
        LevelRecord* entry = m_Facade->GetWorld(2)->Levels->At<LevelRecord*>(level);
        entry->PlayerGoals = 5;
        entry->IsDefault = false;
    }
    SetLastLevel(4, 1, 1); // a tie is no win
    SetLastLevel(5, 0, 2);
    AchievementChecker* checker = NewChecker();
    checker->Init();
    EXPECT_EQ(checker->earned->m_Size, 0) << "world 2's last level never played";
    SetLastLevel(2, 1, 0);
    // This checker has already finished its evaluation, so the new win in world 2 goes unnoticed
    // until another checker looks.
    checker->Init();
    EXPECT_FALSE(m_Facade->IsUnlocked(22)) << "one evaluation per checker, even after the records changed";
    NewChecker()->Init();
    EXPECT_TRUE(m_Facade->IsUnlocked(22));
}

// 600 goals pass the limits of both 29 and 31. With 29 unlocked beforehand, the checker's list
// must hold 31 alone.
TEST_F(AchievementsTest, AlreadyUnlockedAchievementsAreSkipped)
{
    m_Facade->Unlock(29);
    m_Facade->GetCounters()->GoalsScored = 600;
    AchievementChecker* checker = NewChecker();
    checker->Init();
    ASSERT_EQ(checker->earned->m_Size, 1);
    EXPECT_EQ(ManagedListGet(checker->earned, 0), 31);
    EXPECT_TRUE(m_Facade->IsUnlocked(29));
}

// World 6 gets a level array that is too short, so looking up its last level raises halfway
// through the checks. The 50 goals would earn 29, but that check comes after the worlds.
TEST_F(AchievementsTest, AFailingCheckSavesNothingAndTheNextInitTriesAgain)
{
    m_Facade->GetCounters()->GoalsScored = 50;
    WorldRecord* world = m_Facade->GetWorld(6);
    // Kept so that the same world can be repaired for the second attempt.
    ManagedArrayOf<LevelRecord*>* full = world->Levels;
    world->Levels = static_cast<ManagedArrayOf<LevelRecord*>*>(NewManagedArray(&LevelRecord::s_ManagedClass, 9));
    m_Facade->GetUnlockFlags(); // loading a record never stored stores its default
    SaveManager::DeleteKey(Text(Key::UnlockFlags));
    AchievementChecker* checker = NewChecker();
    EXPECT_EQ(RaisedBy([&] { checker->Init(); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");
    // The flag is set only after a complete evaluation; were it set earlier, the retry below would
    // return without checking anything.
    EXPECT_FALSE(checker->initialized);
    EXPECT_EQ(Stored(Key::UnlockFlags), "<absent>");
    EXPECT_FALSE(m_Facade->IsUnlocked(29)) << "the checks after the failure did not run";

    world->Levels = full;
    // The same checker is used again on purpose: with the array restored it runs from the start
    // and earns 29.
    checker->Init();
    EXPECT_TRUE(checker->initialized);
    EXPECT_EQ(StoredAchievements(), std::set<int32_t>{29});
}

// Covers two duties of the probe: bringing a short stored flag record up to the current length,
// and granting 35 once everything is collected and 26 is unlocked.
TEST_F(AchievementsTest, TheProbeGrowsOlderFlagRecordsAndUnlocksTheCollectorLast)
{
    // An older record with just two flags, the first of them set, so that the growth can be seen
    // to keep existing values.
    StoreDirectly(Key::UnlockFlags, "{\"unlocks\":{\"unlock00\":true,\"unlock01\":false}}");
    auto* probe = Make(GameNames::AchievementProbeObjectName)->AddComponent<AchievementProbe>();
    probe->Init();
    // Loaded from the store again, so the grown record must have been saved and not only cached.
    UnlockFlagsRecord* grown = SaveManager::LoadUnlockFlags();
    ASSERT_EQ(grown->Flags->length, SaveManager::UnlockFlagCount);
    EXPECT_TRUE(grown->Flags->At<bool>(0));
    EXPECT_EQ(SaveManager::LoadNamedFlags()->Flags->length, kNamedFlagIdCount);

    CollectEverything();
    // Everything is collected here, yet 35 stays locked until 26 is unlocked. The check can be
    // repeated on the same probe, unlike a checker's Init.
    probe->CheckAllCollected();
    EXPECT_FALSE(m_Facade->IsUnlocked(35)) << "world 6's achievement is not unlocked yet";
    m_Facade->Unlock(26);
    probe->CheckAllCollected();
    EXPECT_TRUE(m_Facade->IsUnlocked(35));
    EXPECT_EQ(StoredAchievements(), (std::set<int32_t>{26, 35}));
}

// Starting the two components must load the records through the facade. The scene name selects
// world 3, whose cache slot is index 2; world 1's slot stays null, which shows that the worlds are
// loaded one by one.
TEST_F(AchievementsTest, TheRecordLoadersFillTheFacadesCaches)
{
    Make(GameNames::SessionStateObjectName)->AddComponent<SessionState>();
    Make(GameNames::AchievementProbeObjectName)->AddComponent<AchievementProbe>();
    auto* counters = Make("Counters")->AddComponent<AchievementProbeCounters>();
    auto* scene = Make("Scene")->AddComponent<SceneAchievement>();
    SetSceneName("Level-3-2");
    counters->Start();
    scene->Start();
    EXPECT_NE(m_Facade->m_Counters, nullptr);
    EXPECT_NE(m_Facade->m_UnlockFlags, nullptr);
    // The counters component has to find the probe by itself and initialize it.
    EXPECT_TRUE(counters->probe->initialized);
    ASSERT_NE(m_Facade->m_Worlds, nullptr);
    EXPECT_NE(m_Facade->m_Worlds->At<WorldRecord*>(2), nullptr);
    EXPECT_EQ(m_Facade->m_Worlds->At<WorldRecord*>(0), nullptr);
}

// ---- the list entries -----------------------------------------------------------------------------

const KeyedTexts kAchievementTexts = {
    {"Achievement7", "Seven|Seven's text"}, {"Achievement07", "Zero seven|Zero seven's text"},
    {"Achievement22", "World 2|Win world 2."}, {"Achievement23", "No separator"},
    {"Achievement34", "Full house|Save ten players."}, {"Achievement35", "All found|Find all."},
};

// Adds what a list entry needs at its start: the texts, a checker and the achievement screen.
// Keyed texts hold title and description in one string, split at the bar.
class AchievementEntryTest : public AchievementsTest
{
protected:
    void SetUp() override
    {
        AchievementsTest::SetUp();
        auto* texts = Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>();
        m_Assets.Fill(texts, kAchievementTexts, kAchievementTexts);
        NewChecker();
        m_Screen = Make(GameNames::NoticeScreenObjectName)->AddComponent<AchievementScreen>();
    }

    AchievementNotices* Entry(const char* name) { return Make(name)->AddComponent<AchievementNotices>(); }

    // Gives the title and description the screen holds for an id. The arrays do not exist until a
    // first entry is handed over, so both a missing array and an empty slot read as nothing.
    std::string Shown(int32_t id)
    {
        if (m_Screen->entryTitles == nullptr)
            return "<nothing>";
        ManagedString* title = m_Screen->entryTitles->At<ManagedString*>(id);
        ManagedString* description = m_Screen->entryDescriptions->At<ManagedString*>(id);
        return title == nullptr && description == nullptr ? "<nothing>" : Utf8(title) + " / " + Utf8(description);
    }

    AchievementScreen* m_Screen = nullptr;
    TextAssets m_Assets;
};

// The part after the first dash is parsed as the id, and anything after a second dash is ignored.
// The text key takes the same part unparsed, so "07" means id 7 but looks up Achievement07; object
// names and text keys must agree on leading zeros.
TEST_F(AchievementEntryTest, TheNameGivesTheIdAndTheKeyAsWritten)
{
    m_Facade->Unlock(7);
    AchievementNotices* plain = Entry("Badge-7-extra");
    plain->Start();
    EXPECT_EQ(plain->achievementId, 7);
    EXPECT_EQ(Utf8(plain->textKey), "Achievement7");
    EXPECT_EQ(Shown(7), "Seven / Seven's text");

    AchievementNotices* padded = Entry("Badge-07");
    padded->Start();
    EXPECT_EQ(padded->achievementId, 7);
    EXPECT_EQ(Utf8(padded->textKey), "Achievement07");
    EXPECT_EQ(Shown(7), "Zero seven / Zero seven's text");
}

// An unlocked entry without a separator shows its whole text as the title and an empty
// description. Among the locked ones, 34 keeps its real description and 35 hides it, and both
// replace their own title with a general text.
TEST_F(AchievementEntryTest, UnlockedEntriesShowTheirTextsAndLockedOnesPlaceholdersAndGo)
{
    for (int32_t id : {22, 23, 24})
        m_Facade->Unlock(id);
    struct Case
    {
        const char* name;
        int32_t id;
        const char* shown;
        bool stays;
    };
    const Case cases[] = {
        {"Entry-22", 22, "World 2 / Win world 2.", true},
        {"Entry-23", 23, "No separator / ", true},
        {"Entry-24", 24, " / ", true}, // unlocked, but its keyed text is missing
        {"Entry-21", 21, "??? / ???", false},
        {"Entry-34", 34, "English 91 / Save ten players.", false},
        {"Entry-35", 35, "English 91 / ???", false},
    };
    // Holds the objects and not the entries, because the locked ones are destroyed before the
    // comparison and only their survival is asked for.
    std::vector<ZelkoEngine::GameObject*> objects;
    for (const Case& c : cases)
        objects.push_back(Entry(c.name)->get_gameObject());
    Frame(2); // the entries start, then the locked ones are gone
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(Shown(cases[i].id), cases[i].shown) << cases[i].name;
        // The engine's object test turns false once an object is destroyed, although the pointer
        // itself is not null.
        EXPECT_EQ(ZelkoEngine::Object::op_Implicit(objects[i]), cases[i].stays) << cases[i].name;
    }
}

// Without a dash there is no second part to read, a word is no number, and 36 lies just past the
// last id. Each raises inside Start before anything reaches the screen, and the entry's object
// stays.
TEST_F(AchievementEntryTest, AnUnusableNameOrIdHandsNothingOver)
{
    struct Case
    {
        const char* name;
        const char* raised;
    };
    const Case cases[] = {
        {"NoDash", "IndexOutOfRangeException: Index was outside the bounds of the array."},
        {"Entry-twelve", "FormatException: Input string was not in a correct format."},
        {"Entry-36", "IndexOutOfRangeException: Index was outside the bounds of the array."},
    };
    for (const Case& c : cases)
    {
        AchievementNotices* entry = Entry(c.name);
        EXPECT_EQ(RaisedBy([&] { entry->Start(); }), c.raised) << c.name;
        EXPECT_TRUE(ZelkoEngine::Object::op_Implicit(entry->get_gameObject())) << c.name;
    }
    EXPECT_EQ(m_Screen->entryTitles, nullptr) << "nothing was handed to the screen";

    // 35 is the highest valid id, so this call fills the last slot.
    m_Screen->SetEntry(Text("t"), Text("d"), 35);
    EXPECT_EQ(Shown(35), "t / d");
    // The screen itself ignores these ids quietly, in contrast to an entry named with 36, whose
    // Start raises.
    for (int32_t outside : {36, -1})
        EXPECT_EQ(RaisedBy([&] { m_Screen->SetEntry(Text("x"), Text("y"), outside); }), "returned") << "an id outside 0-35 is ignored";
    EXPECT_EQ(Shown(35), "t / d");
}
}
