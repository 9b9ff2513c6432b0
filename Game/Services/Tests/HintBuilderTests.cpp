// The coin wallet and item shop over a real preferences file: prices, availability, purchases at
// and below the price with what each stores, the shop's item texts, credits, spending and grants.
#include <functional>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/Tests/TextsTestSupport.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace ServicesTestSupport;
using namespace TextsTestSupport;
namespace Key = GameNames::SaveKey;

namespace
{
// The number in each key is the item kind, and a bar separates the title from the description.
// Ramp and Magnet end in a space because the item number is appended. Skin has a third part that
// must not show up in the description, and Hint5 has no bar so that a test can provoke the failing
// split.
const KeyedTexts kShopTexts = {
    {"Hint0", "Extra ball|One ball more."}, {"Hint1", "Slow motion|Slower."},
    {"Hint2", "Ramp|Place ramp number "},    {"Hint3", "Magnet|Place magnet number "},
    {"Hint4", "Skin|A new look.|extra"},     {"Hint5", "Secret level"},
};

// Builds the shop with its real neighbours, the progress facade, sounds, texts and preferences
// store, and lets one frame run their Start methods. Tests then write straight into m_Flags, the
// live record that the facade and the shop share, call the shop, and check both that record and
// what reached the store. To see whether a call saved anything, they call Forget first and Saved
// afterwards. Reloaded reads the stored copy as a separate record, so a change made only in memory
// does not appear there.
class HintBuilderTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Registry = Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZelkoEngine::GameObject* sound = Make(GameNames::SoundObjectName);
        m_Source = sound->AddComponent<ZelkoEngine::AudioSource>();
        m_Sounds = sound->AddComponent<SoundEffects>();
        m_Sounds->coinClip = NewPlayableClip();
        m_Facade = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        auto* texts = Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>();
        m_Assets.Fill(texts, kShopTexts, kShopTexts);
        m_Hints = Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        ASSERT_NE(m_Hints, nullptr);
        // The position in this list is the flag item's index and the value is the unlock id it
        // grants: item 0 grants 3, item 1 grants 5.
        m_Hints->flagItemUnlockIds = System::Collections::Generic::Int32List::New();
        for (int32_t id : {3, 5, 7, 9, 11})
            ManagedListAdd(m_Hints->flagItemUnlockIds, id);
        Frame(); // every Start runs
        ASSERT_TRUE(m_Hints->initialized);
        // Taken only after the frame. It is the facade's own object and not a copy, so edits
        // through m_Flags are what the shop sees.
        m_Flags = m_Facade->GetProgressFlags();
    }

    // The record as the next run loads it.
    ProgressFlagsRecord* Reloaded()
    {
        // Reopening the store makes the load read what was written to the file, not values still
        // held in memory.
        OpenStore();
        return SaveManager::LoadProgressFlags();
    }

    // Removes only the stored text; the live record keeps its values.
    void Forget() { SaveManager::DeleteKey(Text(Key::ProgressFlags)); }
    bool Saved() { return Stored(Key::ProgressFlags) != "<absent>"; }

    // Counts the one-shots playing on the sound object, so a test can also show that a call stayed
    // silent.
    size_t CoinSounds() { return LiveOneShotClips(m_Source).size(); }

    SceneRegistry* m_Registry = nullptr;
    ZelkoEngine::AudioSource* m_Source = nullptr;
    SoundEffects* m_Sounds = nullptr;
    ProgressFacade* m_Facade = nullptr;
    HintBuilder* m_Hints = nullptr;
    ProgressFlagsRecord* m_Flags = nullptr;
    TextAssets m_Assets;
};

TEST_F(HintBuilderTest, PricesAndRewardsFollowTheDefaults)
{
    // Indexed by kind, from 0 to 5.
    const int32_t prices[] = {300, 200, 400, 500, 400, 100};
    for (int32_t kind = 0; kind < HintBuilder::kKindCount; ++kind)
        EXPECT_EQ(m_Hints->GetPrice(kind), prices[kind]) << "kind " << kind;
    // Kinds outside that range still get a price, a flat 1000, although they cannot be bought.
    for (int32_t other : {-1, 6, 7})
        EXPECT_EQ(m_Hints->GetPrice(other), 1000) << "kind " << other;
    // Kind 1 pays half of rewardAmount, the others tested here pay all of it. The default is 100;
    // with 101, kind 1 gets 101 / 2 = 50.
    EXPECT_EQ(m_Hints->RewardFor(0), 100);
    EXPECT_EQ(m_Hints->RewardFor(1), 50);
    m_Hints->rewardAmount = 101;
    EXPECT_EQ(m_Hints->RewardFor(1), 50) << "halved by integer division";
    EXPECT_EQ(m_Hints->RewardFor(2), 101);
}

TEST_F(HintBuilderTest, ANewRecordBuysNothingAndChangesNothing)
{
    EXPECT_EQ(m_Hints->GetBalance(), 0);
    EXPECT_EQ(m_Hints->GetStockA(), 10);
    EXPECT_EQ(m_Hints->GetStockB(), 10);
    // Clears whatever set-up may have stored, so a record found after the loop could only come
    // from a refused purchase.
    Forget();
    // Goes one past the last kind, so an unknown kind is refused as well.
    for (int32_t kind = 0; kind <= 6; ++kind)
        EXPECT_FALSE(m_Hints->Buy(kind)) << "kind " << kind;
    EXPECT_FALSE(Saved());
    EXPECT_EQ(m_Flags->StockA, 10);
    EXPECT_FALSE(m_Flags->WorldItemsA->At<bool>(0));
    EXPECT_FALSE(m_Flags->Flags->At<bool>(0));
}

// Each purchase at its price and one coin below it; what a success stores is what the next run loads.
TEST_F(HintBuilderTest, PurchasesAtThePriceStoreTheItemAndOneCoinLessBuysNothing)
{
    m_Flags->WorldItemsA->At<bool>(0) = true;                          // the next ramp is world 2's
    m_Flags->NamedItems->At<bool>(0) = true;                           // the first named item is owned
    m_Facade->GetNamedFlags()->Flags->At<bool>(int32_t(NamedFlagId::Wood)) = true; // Classic and Stone are set by default
    m_Flags->Flags->At<bool>(0) = true;                                // the next flag item is entry 1, unlock id 5
    struct Case
    {
        int32_t kind;
        // Run on the live record and on the reloaded one. Where items are bought in order, it also
        // checks that the following entry stayed unset, so a purchase takes exactly one.
        std::function<bool(ProgressFlagsRecord*)> bought;
    };
    const Case cases[] = {
        {0, [](ProgressFlagsRecord* r) { return r->StockA == 11; }},
        {1, [](ProgressFlagsRecord* r) { return r->StockB == 11; }},
        {2, [](ProgressFlagsRecord* r) { return r->WorldItemsA->At<bool>(1) && !r->WorldItemsA->At<bool>(2); }},
        {3, [](ProgressFlagsRecord* r) { return r->WorldItemsB->At<bool>(0) && !r->WorldItemsB->At<bool>(1); }},
        {4, [](ProgressFlagsRecord* r) {
             // Stone and Wood are both for sale here, and the purchase must take only Stone, the
             // first one not yet owned.
             return r->NamedItems->At<bool>(int32_t(NamedFlagId::Stone)) && !r->NamedItems->At<bool>(int32_t(NamedFlagId::Wood));
         }},
        {5, [](ProgressFlagsRecord* r) { return r->Flags->At<bool>(1) && !r->Flags->At<bool>(2); }},
    };
    // All cases share one record and earlier purchases stay in it; that works because each kind
    // changes a field of its own.
    for (const Case& c : cases)
    {
        const int32_t price = m_Hints->GetPrice(c.kind);
        // One coin short must change neither the record nor the store. Forget removes what the
        // previous case saved, which would otherwise look like a new save.
        m_Flags->Balance = price - 1;
        Forget();
        EXPECT_FALSE(m_Hints->Buy(c.kind)) << "kind " << c.kind;
        EXPECT_FALSE(Saved()) << "kind " << c.kind;
        EXPECT_FALSE(c.bought(m_Flags)) << "kind " << c.kind;

        // The 7 extra coins tell subtracting the price apart from emptying the balance.
        m_Flags->Balance = price + 7;
        EXPECT_TRUE(m_Hints->Buy(c.kind)) << "kind " << c.kind;
        EXPECT_EQ(m_Flags->Balance, 7) << "kind " << c.kind;
        EXPECT_TRUE(c.bought(m_Flags)) << "kind " << c.kind;
        ProgressFlagsRecord* stored = Reloaded();
        EXPECT_EQ(stored->Balance, 7) << "kind " << c.kind;
        EXPECT_TRUE(c.bought(stored)) << "kind " << c.kind;
    }
    EXPECT_TRUE(m_Facade->IsUnlocked(5)) << "the flag item granted its unlock id";
    // Id 3 belongs to item 0, which the test marked as owned directly. Only a purchase grants an
    // unlock id, so it stays locked.
    EXPECT_FALSE(m_Facade->IsUnlocked(3));
    EXPECT_TRUE(SaveManager::LoadUnlockFlags()->Flags->At<bool>(5));

    // Exactly the price buys and leaves nothing.
    m_Flags->Balance = 200;
    EXPECT_TRUE(m_Hints->Buy(1));
    EXPECT_EQ(m_Flags->Balance, 0);
}

// A flag item without an unlock id in the scene's list is not for sale: nothing changes.
TEST_F(HintBuilderTest, AFlagItemWithoutItsUnlockIdIsNotAvailableAndBuysNothing)
{
    ManagedListClear(m_Hints->flagItemUnlockIds);
    // Item 0 has an id but is already owned, so the next item is 1, which has no entry in the
    // list.
    ManagedListAdd(m_Hints->flagItemUnlockIds, 3);
    m_Flags->Flags->At<bool>(0) = true;
    // Well above the price of 100, so the refusal cannot come from a lack of coins.
    m_Flags->Balance = 1000;
    Forget();
    EXPECT_FALSE(m_Hints->IsAvailable(5));
    EXPECT_FALSE(m_Hints->Buy(5));
    EXPECT_FALSE(m_Flags->Flags->At<bool>(1)) << "the flag is not set half-way";
    EXPECT_EQ(m_Flags->Balance, 1000);
    EXPECT_FALSE(Saved());
    // The same title that a sold-out kind shows.
    EXPECT_EQ(Utf8(m_Hints->GetItemTexts(5)->Title), "English 100");

    // A missing list is treated like a list without the id: the purchase is refused and nothing is
    // raised.
    m_Hints->flagItemUnlockIds = nullptr;
    EXPECT_FALSE(m_Hints->Buy(5));
    EXPECT_FALSE(m_Flags->Flags->At<bool>(1));
}

TEST_F(HintBuilderTest, AvailabilityFollowsThePlayedLevelsAndWhatIsLeftToBuy)
{
    EXPECT_FALSE(m_Hints->IsAvailable(0)) << "world 1's second level not played";
    EXPECT_FALSE(m_Hints->IsAvailable(1));
    // A level counts as played once IsDefault is false. The two changes together open kinds 0 and
    // 1; the item texts test makes only the first one and finds kind 0 on sale.
    m_Facade->GetWorld(1)->Levels->At<LevelRecord*>(1)->IsDefault = false;
    m_Facade->GetWorld(2)->Levels->At<LevelRecord*>(0)->IsDefault = false;
    EXPECT_TRUE(m_Hints->IsAvailable(0));
    EXPECT_TRUE(m_Hints->IsAvailable(1));

    for (int32_t kind : {2, 3, 4, 5})
        EXPECT_TRUE(m_Hints->IsAvailable(kind)) << "kind " << kind;
    auto ownAll = [](ManagedArrayOf<bool>* items) {
        for (int32_t i = 0; i < items->length; ++i)
            items->At<bool>(i) = true;
    };
    // WorldItemsA belongs to kind 2 and Flags to kind 5. Kind 3 reads WorldItemsB and so stays
    // available.
    ownAll(m_Flags->WorldItemsA);
    ownAll(m_Flags->Flags);
    EXPECT_FALSE(m_Hints->IsAvailable(2));
    EXPECT_TRUE(m_Hints->IsAvailable(3));
    EXPECT_FALSE(m_Hints->IsAvailable(5));
    // Named items are for sale only where the named flag is set (Classic and Stone by default).
    m_Flags->NamedItems->At<bool>(int32_t(NamedFlagId::Classic)) = true;
    m_Flags->NamedItems->At<bool>(int32_t(NamedFlagId::Stone)) = true;
    EXPECT_FALSE(m_Hints->IsAvailable(4)) << "not all owned, but nothing buyable";
    for (int32_t other : {-1, 6})
        EXPECT_FALSE(m_Hints->IsAvailable(other));

    // The facade's record is the one that counts, also when another user replaced it.
    m_Facade->ReloadProgressFlags();
    EXPECT_TRUE(m_Hints->IsAvailable(2));
    EXPECT_NE(m_Hints->progressFlags, m_Flags);

    // A null level is not taken for an unplayed one: the availability check raises.
    m_Facade->GetWorld(1)->Levels->At<LevelRecord*>(1) = nullptr;
    EXPECT_EQ(RaisedBy([&] { m_Hints->IsAvailable(0); }), "NullReferenceException: Object reference not set to an instance of an object");
}

TEST_F(HintBuilderTest, ItemTextsComposeTheTitleAndTheNextItemNumber)
{
    struct Case
    {
        int32_t kind;
        const char* title;
        const char* description;
    };
    // Kinds 0 and 1 are not available yet; 2 to 5 are.
    const Case before[] = {
        {0, "English 99", "English 103"},
        {1, "English 99", "English 103"},
        {2, "English 94: Ramp", "Place ramp number 1"},
        {3, "English 94: Magnet", "Place magnet number 1"},
        {4, "English 94: Skin", "A new look."},
        {9, "", ""},
    };
    for (const Case& c : before)
    {
        HintNotice* notice = m_Hints->GetItemTexts(c.kind);
        EXPECT_EQ(Utf8(notice->Title), c.title) << "kind " << c.kind;
        EXPECT_EQ(Utf8(notice->Description), c.description) << "kind " << c.kind;
    }
    m_Facade->GetWorld(1)->Levels->At<LevelRecord*>(1)->IsDefault = false;
    EXPECT_EQ(Utf8(m_Hints->GetItemTexts(0)->Title), "English 94: Extra ball");
    // With entries 0 and 1 owned, the next index is 2 and the text says 3.
    m_Flags->WorldItemsB->At<bool>(0) = true;
    m_Flags->WorldItemsB->At<bool>(1) = true;
    EXPECT_EQ(Utf8(m_Hints->GetItemTexts(3)->Description), "Place magnet number 3");
    for (int32_t i = 0; i < m_Flags->WorldItemsB->length; ++i)
        m_Flags->WorldItemsB->At<bool>(i) = true;
    EXPECT_EQ(Utf8(m_Hints->GetItemTexts(3)->Title), "English 100") << "all owned";

    // A keyed text without the separator has no description: the call fails.
    EXPECT_EQ(RaisedBy([&] { m_Hints->GetItemTexts(5); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

TEST_F(HintBuilderTest, CreditsPlayTheCoinAndSpendingStopsAtZero)
{
    // 5 + 100 for the reward + 25 = 130. Both calls count in Rewards and both play the coin.
    m_Flags->Balance = 5;
    m_Hints->GrantReward();
    m_Hints->GrantCoins(25);
    EXPECT_EQ(CoinSounds(), 2u);
    EXPECT_EQ(m_Flags->Balance, 130);
    EXPECT_EQ(m_Flags->Rewards, 2);
    EXPECT_EQ(Reloaded()->Balance, 130);

    m_Flags->StockA = 1;
    m_Hints->UseStockA();
    EXPECT_EQ(m_Flags->StockA, 0);
    EXPECT_EQ(Reloaded()->StockA, 0);
    // The spending above was saved, so the stored record has to go before the test can show that
    // spending from an empty stock saves nothing.
    Forget();
    m_Hints->UseStockA();
    m_Flags->StockB = 0;
    m_Hints->UseStockB();
    EXPECT_EQ(m_Flags->StockA, 0);
    EXPECT_EQ(m_Flags->StockB, 0);
    EXPECT_FALSE(Saved()) << "nothing to spend, nothing saved";
}

TEST_F(HintBuilderTest, GrantsAddWhatIsAboveZeroAndSaveOnlyThen)
{
    struct Case
    {
        int32_t stockA, stockB, balance;
        // Every case starts from 10, 10 and 50, and each field is judged by itself: {0, 3, -5}
        // raises StockB to 13 and leaves the balance at 50 instead of taking 5 away. One field
        // above zero is enough to save.
        int32_t wantA, wantB, wantBalance;
        bool saved;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 10, 50, false},
        {-3, -1, -100, 10, 10, 50, false},
        {2, 0, 0, 12, 10, 50, true},
        {0, 3, -5, 10, 13, 50, true},
        {-1, 0, 70, 10, 10, 120, true},
        {1, 1, 1, 11, 11, 51, true},
    };
    for (const Case& c : cases)
    {
        // Reset every round, because the merge adds to the live record and the cases would
        // otherwise build on each other.
        m_Flags->StockA = 10;
        m_Flags->StockB = 10;
        m_Flags->Balance = 50;
        Forget();
        ProgressFlagsRecord* grant = NewRecord<ProgressFlagsRecord>();
        grant->StockA = c.stockA;
        grant->StockB = c.stockB;
        grant->Balance = c.balance;
        m_Hints->MergeGrant(grant);
        EXPECT_EQ(m_Flags->StockA, c.wantA);
        EXPECT_EQ(m_Flags->StockB, c.wantB);
        EXPECT_EQ(m_Flags->Balance, c.wantBalance);
        EXPECT_EQ(Saved(), c.saved) << c.stockA << " " << c.stockB << " " << c.balance;
    }
    EXPECT_EQ(CoinSounds(), 0u) << "grants are no credits";
}

TEST_F(HintBuilderTest, OwnedWorldItemsAreThoseOfTheCurrentWorld)
{
    // The first number in the scene name is the world, so world 3 reads entry 2. The name has to
    // be set before the new shop is created, because m_Hints was built under the earlier scene.
    SetSceneName("Level-3-4");
    m_Flags->WorldItemsA->At<bool>(2) = true;
    auto* fresh = Make("Shop")->AddComponent<HintBuilder>(); // reads the world number anew
    EXPECT_TRUE(fresh->OwnsWorldItemA());
    EXPECT_FALSE(fresh->OwnsWorldItemB());
}
}
