// The one-time discovery pickups: a ball takes the pickup, its unlock flag is set and saved and
// the pickup goes; a pickup whose flag is already set is gone at start. The level's items: one
// found on an earlier visit is counted again and gone at start, one a ball takes is counted and
// marked found; the counted pickups count up to their reward.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/LevelEffects/ChildCounter.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/LevelProps/CollectionReward.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Pickups/CountedPickup.h"
#include "Game/Gameplay/Pickups/FlagPickup.h"
#include "Game/Gameplay/Pickups/LevelCollectible.h"
#include "Game/Gameplay/Pickups/UnlockFlagPickup.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Services/LevelResults.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace PropsTestSupport;

namespace
{
class PickupsTest : public PropsTest
{
protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
    }

    UnlockFlagPickup* Pickup(const char* name, int32_t flag)
    {
        ZGameObject* object = Trigger(name);
        UnlockFlagPickup* pickup = object->AddComponent<UnlockFlagPickup>();
        pickup->flagIndex = flag;
        return pickup;
    }

    // The counted items' parent with pickups of the names as its children, and the count display
    // (only its numbers are looked at: it stays disabled).
    void CountedItems(std::initializer_list<const char*> names)
    {
        m_Parent = Make(GameNames::CountedParentObjectName);
        for (const char* name : names)
        {
            ZGameObject* item = Trigger(name);
            item->get_transform()->SetParent(m_Parent->get_transform());
        }
        m_Display = Make(GameNames::CountDisplayObjectName)->AddComponent<CollectCounterScreen>();
        m_Display->set_enabled(false);
    }

    ZGameObject* Item(const char* name) { return m_Parent->get_transform()->Find(ServicesTestSupport::Text(name))->get_gameObject(); }

    ProgressFacade* m_Progress = nullptr;
    ZGameObject* m_Parent = nullptr;
    CollectCounterScreen* m_Display = nullptr;
};
}

TEST_F(PickupsTest, ABallTakesAnUnlockPickupOnceAndItsFlagIsSaved)
{
    constexpr int32_t kFlag = 20;
    if (m_Progress->GetUnlockFlags()->Flags->At<bool>(kFlag))
        GTEST_SKIP() << "the store kept the flag of an earlier run";
    UnlockFlagPickup* pickup = Pickup("UnlockPickup", kFlag);
    ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
    ZGameObject* crate = Body("Crate");
    Frame();
    EXPECT_EQ(CountNamed("UnlockPickup"), 1);

    Enter(pickup->get_gameObject(), crate);
    Frame();
    EXPECT_EQ(CountNamed("UnlockPickup"), 1) << "only balls take it";
    Enter(pickup->get_gameObject(), ball);
    Frame();
    EXPECT_EQ(CountNamed("UnlockPickup"), 0);
    EXPECT_TRUE(m_Progress->GetUnlockFlags()->Flags->At<bool>(kFlag));
    EXPECT_TRUE(SaveManager::LoadUnlockFlags()->Flags->At<bool>(kFlag)) << "saved at once";

    Pickup("UnlockPickupAgain", kFlag);
    Frame(2);
    EXPECT_EQ(CountNamed("UnlockPickupAgain"), 0) << "a taken pickup never comes back";
}

TEST_F(PickupsTest, ALevelItemFoundOnAnEarlierVisitIsCountedAgainAndGoneAtStartAndABallTakesTheOthers)
{
    SetSceneName("Stage-1-1");
    WorldRecord* world = SaveManager::LoadWorld(1);
    world->Stages->At<LevelItemsRecord*>(0)->Collected->At<bool>(1) = true; // item 2, on an earlier visit
    SaveManager::SaveWorld(world);
    // What the level's results read besides: the match (left alone) and the tag scanner.
    Make(GameNames::MatchObjectName)->AddComponent<MatchController>()->set_enabled(false);
    Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
    Make(GameNames::ResultsObjectName)->AddComponent<LevelResults>();
    ChildCounterA* tracker = Make(GameNames::ItemCounterObjectName)->AddComponent<ChildCounterA>();
    CountedItems({"Item-1", "Item-2", "Item-3"});
    for (const char* name : {"Item-1", "Item-2", "Item-3"})
        Item(name)->AddComponent<LevelCollectible>();
    ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
    Frame();
    EXPECT_EQ(CountNamed("Item-2"), 0) << "found before: gone at start";
    EXPECT_EQ(tracker->count, 1) << "and counted again";
    EXPECT_EQ(m_Display->total, 3);
    EXPECT_EQ(m_Display->found, 1);
    EXPECT_FALSE(tracker->IsItemCollected(3));

    ZGameObject* crate = Body("Crate");
    Enter(Item("Item-3"), crate);
    Frame();
    EXPECT_EQ(CountNamed("Item-3"), 1) << "only balls take it";
    Enter(Item("Item-3"), ball);
    Frame();
    EXPECT_EQ(CountNamed("Item-3"), 0);
    EXPECT_EQ(tracker->count, 2);
    EXPECT_EQ(m_Display->found, 2);
    EXPECT_TRUE(tracker->IsItemCollected(3)) << "marked found for the level's end";
    EXPECT_FALSE(tracker->IsItemCollected(1));
    EXPECT_EQ(CountNamed("Item-1"), 1);
}

TEST_F(PickupsTest, TheCountedPickupsCountUpAndTheLastOneGrantsTheCollectionReward)
{
    Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
    CountedItems({"Counted-1", "Counted-2"});
    ChildCounter* counter = Make(GameNames::CounterObjectName)->AddComponent<ChildCounter>();
    CollectionReward* reward = Make("CollectionReward")->AddComponent<CollectionReward>();
    counter->reward = reward;
    for (const char* name : {"Counted-1", "Counted-2"})
        Item(name)->AddComponent<CountedPickup>();
    ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
    Frame();
    EXPECT_EQ(m_Display->total, 2);

    Enter(Item("Counted-1"), ball);
    Frame();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(m_Display->found, 1);
    EXPECT_EQ(reward->grants, 0);
    EXPECT_EQ(CountNamed("Counted-1"), 0);
    Enter(Item("Counted-2"), ball);
    Frame();
    EXPECT_EQ(counter->count, 2);
    EXPECT_EQ(reward->grants, 1) << "all counted";
    EXPECT_EQ(CountNamed("Counted-2"), 0);
}

TEST_F(PickupsTest, ANamedFlagPickupSavesItsFlagBeforeItGoesAndNeverComesBack)
{
    const int32_t flag = int32_t(NamedFlagId::Ice);
    ASSERT_FALSE(m_Progress->GetNamedFlags()->Flags->At<bool>(flag));
    ZGameObject* object = Trigger("NamedPickup");
    object->AddComponent<FlagPickup>()->flagIndex = flag;
    ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
    Frame();
    Enter(object, ball);
    // Saved within the ball's touch, while the pickup still stands (it goes at the frame's end).
    EXPECT_TRUE(SaveManager::LoadNamedFlags()->Flags->At<bool>(flag));
    EXPECT_EQ(CountNamed("NamedPickup"), 1);
    Frame();
    EXPECT_EQ(CountNamed("NamedPickup"), 0);

    // The next visit, with the facade reading the store again.
    TearDown();
    SetUp();
    EXPECT_TRUE(m_Progress->GetNamedFlags()->Flags->At<bool>(flag));
    Trigger("NamedPickupAgain")->AddComponent<FlagPickup>()->flagIndex = flag;
    Frame();
    EXPECT_EQ(CountNamed("NamedPickupAgain"), 0);

    // A flag outside the record ends the start with the index error and leaves the pickup.
    LogCapture log;
    Trigger("NamedPickupOutside")->AddComponent<FlagPickup>()->flagIndex = kNamedFlagIdCount;
    Frame();
    EXPECT_EQ(log.CountLines("IndexOutOfRangeException"), 1);
    EXPECT_EQ(CountNamed("NamedPickupOutside"), 1);
}
