// The level results: the better entry kept in the world record, the counters of a won, lost and
// left play (side A of the score keeper being the player's), the next world opened only by a
// won last level, the play time rounded, and a stage's newly collected items credited.
#include "Game/Services/LevelResults.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using namespace ServicesTestSupport;

namespace
{
// The scene's objects are made once per test and shared by its plays, so a score or count set for
// one play stays in place until the next one overwrites it. Only the results component is made
// anew for a play.
class LevelResultsTest : public ServicesTest
{
protected:
    // The named objects all exist before a results component is added. The match controller and
    // the score keeper sit on the same object. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Registry = Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        Make(GameNames::EffectsObjectName);
        ZelkoEngine::GameObject* match = Make(GameNames::MatchObjectName);
        m_Match = match->AddComponent<MatchController>();
        m_Score = match->AddComponent<ScoreKeeper>();
        m_Goals = Make(GameNames::GoalCounterObjectName)->AddComponent<GoalCounter>();
        m_Scanner = Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
        ASSERT_NE(m_Scanner, nullptr);
    }

    // One play of a level scene to its end, as the match controller ends it.
    void Play(const char* scene, int playerGoals, int opponentGoals, LevelResultKind kind, float playTime = 42.5f)
    {
        // The scene name and the registry's reset come first, so the results component is created
        // in the scene it will report on.
        EnterScene(scene);
        m_Results = Make("Results")->AddComponent<LevelResults>();
        m_Score->scoreA = playerGoals;
        m_Score->scoreB = opponentGoals;
        // Points follow the goals while the target is fixed: two goals give 200 points against a
        // target of 220. The expected records below depend on these numbers.
        m_Goals->points = 100 * playerGoals;
        m_Goals->targetPoints = 220;
        m_Scanner->count = 3;
        m_Match->playTime = playTime;
        // A left play skips the record and goes straight to the counters, so the world record
        // keeps the entry it had.
        if (kind != LevelResultKind::Left)
            m_Results->RecordLevelEnd();
        m_Results->UpdateCounters(int32_t(kind));
    }

    // Worlds are numbered from 1 and entries from 0, so world 2 reads element 1. The entries are
    // loaded through the save manager on each call rather than taken from a results component.
    static bool WorldLocked(int world) { return SaveManager::LoadEntries()->Entries->At<EntryRecord*>(world - 1)->Locked; }

    // The scene of a new play: the registry reads its numbers again.
    void EnterScene(const char* scene)
    {
        SetSceneName(scene);
        // Without going back to -1, a second play in the same test would still be filed under the
        // numbers of the first scene.
        m_Registry->m_WorldNumber = -1;
        m_Registry->m_LevelNumber = -1;
    }

    SceneRegistry* m_Registry = nullptr;
    MatchController* m_Match = nullptr;
    ScoreKeeper* m_Score = nullptr;
    GoalCounter* m_Goals = nullptr;
    TagScanner* m_Scanner = nullptr;
    // Null until Play or the test body adds one. Play replaces the pointer and leaves the earlier
    // component in the scene.
    LevelResults* m_Results = nullptr;
};

TEST_F(LevelResultsTest, APlayEndsInTheWorldRecordAndTheCountersWithSideAAsThePlayers)
{
    struct Case
    {
        const char* what;
        int playerGoals;
        int opponentGoals;
        LevelResultKind kind;
        const char* level;
        const char* counters;
    };
    // Level 1 is stored under level00, one below its number. The counter texts stop before the
    // last member, the stage time. Credits stay at their starting 5 in all three cases, and a lost
    // play still adds its goal and its three tagged items. The time of 42.5 is counted as 42.
    const Case cases[] = {
        {"won", 2, 1, LevelResultKind::Won,
         R"("level00":{"levelNumber":1,"playerGoals":2,"opponentGoals":1,"points":200,"targetPoints":220,"spare":0,"isDefault":false})",
         R"({"levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":2,"credits":5,"taggedTotal":3,"levelPlayTime":42,)"},
        {"lost: no win to keep, the default entry stays", 1, 2, LevelResultKind::Lost,
         R"("level00":{"levelNumber":1,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":0,"isDefault":true})",
         R"({"levelsFinished":1,"levelsWon":0,"levelsLost":1,"levelsLeft":0,"goalsScored":1,"credits":5,"taggedTotal":3,"levelPlayTime":42,)"},
        {"left: only the leave and the time count", 1, 0, LevelResultKind::Left,
         R"("level00":{"levelNumber":1,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":0,"isDefault":true})",
         R"({"levelsFinished":0,"levelsWon":0,"levelsLost":0,"levelsLeft":1,"goalsScored":0,"credits":5,"taggedTotal":0,"levelPlayTime":42,)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs an empty store: otherwise the lost case would find the won entry in the
        // record and two finished levels in the counters.
        SaveManager::DeleteAll();
        Play("Level-1-1", c.playerGoals, c.opponentGoals, c.kind);
        const std::string world = Stored("world01");
        EXPECT_NE(world.find(c.level), std::string::npos) << world;
        const std::string counters = Stored("counters");
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the stored text begins with the expected one.
        EXPECT_EQ(counters.rfind(c.counters, 0), 0u) << counters;
    }
}

// The three plays share one store. The record stays at the first play's 3 goals and 300 points,
// while the counters add up all of them: 3 + 1 + 0 = 4 goals in three finished levels.
TEST_F(LevelResultsTest, TheBetterEntryIsKeptAcrossPlays)
{
    Play("Level-1-2", 3, 0, LevelResultKind::Won);
    Play("Level-1-2", 1, 0, LevelResultKind::Won);
    Play("Level-1-2", 0, 1, LevelResultKind::Lost);
    const std::string world = Stored("world01");
    EXPECT_NE(world.find(R"("level01":{"levelNumber":2,"playerGoals":3,"opponentGoals":0,"points":300,)"), std::string::npos) << world;
    EXPECT_NE(Stored("counters").find(R"("levelsFinished":3,"levelsWon":2,"levelsLost":1,"levelsLeft":0,"goalsScored":4,)"), std::string::npos);
}

// The order of the plays matters: once the last level is won the world stays open, so the cases
// that must not open it come first.
TEST_F(LevelResultsTest, OnlyAWonLastLevelKeptInTheRecordOpensTheNextWorld)
{
    ASSERT_TRUE(WorldLocked(2));
    Play("Level-1-10", 0, 1, LevelResultKind::Lost);
    EXPECT_TRUE(WorldLocked(2)) << "a lost last level";
    // A tie is handed in as Lost; the goals are 0 to 0.
    Play("Level-1-10", 0, 0, LevelResultKind::Lost);
    EXPECT_TRUE(WorldLocked(2)) << "a tie is no win";
    Play("Level-1-9", 1, 0, LevelResultKind::Won);
    EXPECT_TRUE(WorldLocked(2)) << "a won level before the last";
    Play("Level-1-10", 2, 0, LevelResultKind::Won);
    EXPECT_FALSE(WorldLocked(2)) << "a won last level";
    // The win opens just the following world, not the one after it.
    EXPECT_TRUE(WorldLocked(3));
}

TEST_F(LevelResultsTest, LeavingALostLastLevelOpensTheNextWorldOnlyWhenAWinWasKept)
{
    // The record is stored when a level is left too: the level-10 rule reads the entry kept in
    // the record, not the play.
    EnterScene("Level-2-10");
    m_Results = Make("Results")->AddComponent<LevelResults>();
    m_Score->scoreA = 0;
    m_Score->scoreB = 3;
    // Called without UpdateCounters, so the opening of a world is seen to depend on the record
    // step alone.
    m_Results->RecordLevelEnd();
    EXPECT_TRUE(WorldLocked(3));
    Play("Level-2-10", 1, 0, LevelResultKind::Won);
    // Deleting the entry list brings back the default locks but leaves the world record, and with
    // it the win of 1 to 0.
    SaveManager::DeleteKey(Text(GameNames::SaveKey::EntryList));
    ASSERT_TRUE(WorldLocked(3));
    m_Results = Make("Results")->AddComponent<LevelResults>();
    m_Score->scoreB = 3;
    m_Score->scoreA = 0;
    // This play is lost 0 to 3, yet the better entry in the record is still the win, and that
    // entry decides.
    m_Results->RecordLevelEnd();
    EXPECT_FALSE(WorldLocked(3)) << "the kept win opens it again";
}

TEST_F(LevelResultsTest, TheGoalCountersTargetIsTheStoredOneOrAHundredPerBallAndTenPerPickup)
{
    EnterScene("Level-1-3");
    m_Results = Make("Results")->AddComponent<LevelResults>();
    BallSpawner* spawner = Make("Spawner")->AddComponent<BallSpawner>();
    // Only the length is given, the elements are not filled in: five balls count 500 and seven
    // pickups 70, which makes 570.
    spawner->ballSequence = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), 5));
    m_Goals->registry = SceneRegistry::Find();
    m_Goals->results = m_Results;
    m_Goals->spawner = spawner;
    m_Goals->taggedCount = 7;
    m_Goals->ComputeTarget();
    EXPECT_EQ(m_Goals->GetTargetPoints(), 570) << "5 balls and 7 pickups, nothing stored";
    EXPECT_EQ(m_Goals->bestPoints, 0);

    Play("Level-1-3", 2, 0, LevelResultKind::Won);
    // Play has made a new results component, so the counter must be pointed at it before it
    // computes again.
    m_Goals->results = m_Results;
    // The spawner and the tagged count are unchanged and would give 570 again; the stored 220
    // takes precedence over them.
    m_Goals->ComputeTarget();
    EXPECT_EQ(m_Goals->GetTargetPoints(), 220) << "the stored target";
    EXPECT_EQ(m_Goals->bestPoints, 200) << "the stored points";
}

TEST_F(LevelResultsTest, PlayTimesRoundToWholeSecondsHalvesToTheEvenNeighbour)
{
    // The two halves go in opposite directions, 42.5 down to 42 and 43.5 up to 44, which plain
    // rounding up would not do. Whole floats of this size are exact, so equality is enough.
    const float cases[][2] = {{42.5f, 42.0f}, {43.5f, 44.0f}, {42.49f, 42.0f}, {42.51f, 43.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelResults::RoundPlayTime(c[0]), c[1]) << c[0];
}

TEST_F(LevelResultsTest, AStageCreditsTheItemsCollectedForTheFirstTime)
{
    EnterScene("Stage-1-1");
    Make(GameNames::ItemCounterObjectName)->AddComponent<ChildCounterA>();
    m_Results = Make("Results")->AddComponent<LevelResults>();
    // The flags are set on the record that the results component itself holds, as items collected
    // during the stage.
    LevelItemsRecord* items = m_Results->GetCurrentItems();
    items->Collected->At<bool>(0) = true;
    items->Collected->At<bool>(4) = true;
    m_Match->playTime = 10.4f;
    // For a stage this one call changes the counters as well; UpdateCounters is not needed. Two
    // new items raise the credits from 5 to 7, and the 10.4 seconds go to the stage time as 10,
    // leaving the level time at 0.
    m_Results->RecordLevelEnd();
    EXPECT_NE(Stored("counters").find(R"("credits":7,"taggedTotal":0,"levelPlayTime":0,"stagePlayTime":10})"), std::string::npos)
        << Stored("counters");
    EXPECT_NE(Stored("world01").find(R"("stage00":{"stageNumber":1,"collected":{"item00":true,"item01":false,"item02":false,"item03":false,"item04":true,)"),
              std::string::npos)
        << Stored("world01");

    // A second play collecting one more item credits only that one (the counters start at 5).
    m_Results = Make("Results")->AddComponent<LevelResults>();
    // Items 0 and 4 are already in the stored record, so item 9 alone adds a credit: 7 becomes 8.
    m_Results->GetCurrentItems()->Collected->At<bool>(9) = true;
    m_Results->RecordLevelEnd();
    EXPECT_NE(Stored("counters").find(R"("credits":8,)"), std::string::npos) << Stored("counters");
}
}
