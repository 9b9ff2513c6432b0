// The map cards: the level card's prices, unlocks, last-level rule, stars and hub button, the
// hub's entry card and the world map's item card, driven by scripted clicks at their buttons.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/WorldRecord.h"

using namespace ScreenTestSupport;

namespace MapCardTests
{
// A level marker as the level props make it: its level number and price by the method names
// the level card asks for.
struct MarkerDouble : ZelkoEngine::MonoBehaviour
{
    // The level number, counted from 1 for the levels of the world. The tests also give it values
    // outside the world, such as 0, 11 and -3.
    int32_t padNumber;
    int32_t price;
    int32_t GetPadNumber() { return padNumber; }
    // Returns the price in spite of its name, since this is the method the level card gets the
    // price from.
    int32_t GetLevelId() { return price; }
    ZELKO_MANAGED_CLASS();
};
}

using MapCardTests::MarkerDouble;

// Registers the two getters under their own names, so renaming one of them also changes the name
// it can be called by. The fields aren't registered, as only the tests write them.
ZELKO_BEGIN_MANAGED_CLASS(MarkerDouble, "Assembly-CSharp.dll", "MapCardTests", "MarkerDouble", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(GetPadNumber, kManagedMethodPublic)
    ZELKO_METHOD(GetLevelId, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// The tests build their scene in steps, and the order matters: markers, stored levels and coins
// first, then MakeLevelCard, whose frames start the card and write the markers' prices into the
// world record. Anything added later is missed by that first pass.
class MapCardTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The tests work in world 1: they read its stored record and expect scenes such as
        // Level-1-3.
        SetSceneName("World-1");
        AddThemesAndHintScreen(); // the settings' theme 3, world 1's theme 5
        BackdropComponent* backdrop = Make(GameNames::BackdropObjectName)->AddComponent<BackdropComponent>();
        // Two separate textures, so a test can tell which of them a card draws.
        backdrop->texture1 = NewTexture();
        backdrop->texture2 = NewTexture();
        m_Backdrop = backdrop;
    }

    // The world map's level markers, one per (level, price).
    void AddMarkers(std::initializer_list<std::pair<int32_t, int32_t>> markers)
    {
        ZelkoEngine::GameObject* parent = Make(GameNames::MarkerParentObjectName);
        for (const auto& [level, price] : markers)
        {
            ZelkoEngine::GameObject* marker = Make(("Marker-" + std::to_string(level)).c_str());
            MarkerDouble* numbers = marker->AddComponent<MarkerDouble>();
            numbers->padNumber = level;
            numbers->price = price;
            // The markers are children of the one parent object, which carries the agreed name;
            // their own names only tell them apart.
            marker->get_transform()->SetParent(parent->get_transform());
            // Kept in the order of the list, not by level: in the price test index 1 is the marker
            // of level 2.
            m_Markers.push_back(numbers);
        }
    }

    // The level card, its item card and the device class 1 layout; started.
    void MakeLevelCard()
    {
        // The item card gets no frames of its own here. The Frame call at the end of this method
        // starts both cards, which is why the item card's test calls this method too.
        m_ItemCard = MakeItemCardObject();
        m_Card = Make(GameNames::LevelSelectObjectName)->AddComponent<LevelSelectScreen>();
        m_Skin = NewSkin(13);
        // The other device classes get a different skin. If the card chose the wrong class, the
        // lookups in m_Skin would find nothing and the tests would fail.
        m_Card->skin0 = m_Card->skin2 = m_Card->skin3 = NewSkin(13);
        m_Card->skin1 = m_Skin;
        m_Card->starTexture = NewTexture();
        m_Card->emptyStarTexture = NewTexture();
        m_Card->lockTexture = NewTexture();
        m_Card->hubIcon = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(LevelSelectScreen::kSlotCount);
        // The position in this list is the slot number, so the order must follow the card's slot
        // constants. A surplus entry doesn't compile, but a short list leaves null specs at the
        // end. Many slots are relative to a group: the icons at (60, 0) and (210, 0) in the group
        // at (100, 100) appear at (160, 100) and (310, 100).
        GuiRectSpec* const slots[LevelSelectScreen::kSlotCount] = {
            Spec(1, 1, 1, 1, 0, 0, 0, 0), At(0, 0, 400, 300),   At(10, 10, 300, 40),  At(100, 100, 300, 100), At(0, 0, 50, 50),
            At(60, 0, 50, 50),            At(120, 0, 20, 50),   At(150, 0, 50, 50),   At(210, 0, 50, 50),     At(100, 250, 200, 50),
            At(0, 0, 50, 50),             At(60, 0, 50, 50),    At(120, 0, 50, 50),   At(10, 320, 300, 40),   At(10, 400, 200, 60),
            At(900, 650, 100, 100),       At(10, 10, 80, 80),   At(500, 100, 100, 100), At(0, 0, 100, 100)};
        for (int32_t slot = 0; slot < LevelSelectScreen::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = slots[slot];
        m_Card->layout1 = layout;
        // Starts the cards, so that a test can call Show directly after this method.
        Frame(2);
    }

    LevelItemCard* MakeItemCardObject()
    {
        LevelItemCard* card = Make(GameNames::ItemCardObjectName)->AddComponent<LevelItemCard>();
        m_ItemSkin = NewSkin(13);
        card->skin0 = card->skin1 = card->skin2 = card->skin3 = m_ItemSkin;
        card->itemIcon = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(LevelItemCard::kSlotCount);
        // Again the position is the slot number. The 64 x 64 icon lies in the group at (50, 100),
        // where the item test looks for it, and the button at (10, 300) is the one that test
        // clicks.
        GuiRectSpec* const slots[LevelItemCard::kSlotCount] = {
            Spec(1, 1, 1, 1, 0, 0, 0, 0), At(0, 0, 300, 200), At(10, 10, 300, 40), At(50, 100, 200, 100), At(0, 0, 64, 64),
            At(70, 0, 100, 40),           At(10, 220, 300, 40), At(10, 300, 200, 60), At(0, 0, 1, 1)};
        for (int32_t slot = 0; slot < LevelItemCard::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = slots[slot];
        card->layout1 = layout;
        return card;
    }

    // Loads the world through the save manager instead of asking m_Progress, so a check on it
    // proves that a change was saved and not just made in memory.
    WorldRecord* StoredWorld() { return SaveManager::LoadWorld(1); }

    // Stored level entry n of world 1 set as given, and the facade's copy dropped.
    void StoreLevel(int32_t level, int32_t first, int32_t second, int32_t points, int32_t price, bool locked)
    {
        WorldRecord* world = m_Progress->GetWorld(1);
        // Levels count from 1 and the array from 0, and there is no range check here, so the level
        // has to be one of the world's.
        LevelRecord* entry = world->Levels->At<LevelRecord*>(level - 1);
        entry->PlayerGoals = first;
        entry->OpponentGoals = second;
        entry->Points = points;
        // The level's price is kept in Spare.
        entry->Spare = price;
        // A true IsDefault means locked; unlocking a level turns it to false.
        entry->IsDefault = locked;
        SaveManager::SaveWorld(world);
    }

    void SetCoins(int32_t coins)
    {
        m_Progress->GetCounters()->Credits = coins;
        // Changing the record alone isn't enough here: it is handed back through SetCounters, and
        // the tests later read the coins from the save manager.
        m_Progress->SetCounters(m_Progress->GetCounters());
    }

    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }
    void UnlockCase(int32_t coins, bool opens);

    const void* Button() const { return NativeStyle(m_Skin->get_button()); }
    // The style of an action button that can't be used, for lack of coins or because a level or
    // world is still closed.
    const void* Disabled() const { return CustomStyle(m_Skin, 10); }

    // Repeats the action slot of MakeLevelCard, as kHub does the hub slot. If a rect changes
    // there, it has to change here too, or the clicks miss.
    const Rectf kAction = Rectf(10, 400, 200, 60);
    const Rectf kHub = Rectf(900, 650, 100, 100);
    LevelSelectScreen* m_Card = nullptr;
    LevelItemCard* m_ItemCard = nullptr;
    BackdropComponent* m_Backdrop = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
    ZelkoEngine::GUISkin* m_ItemSkin = nullptr;
    std::vector<MarkerDouble*> m_Markers;
};

TEST_F(MapCardTest, TheMarkersPricesAreWrittenAndSavedOnceAndNumbersOutsideTheWorldAreSkipped)
{
    // Levels 1, 2 and 10 lie in the world; 11, 0 and -3 lie outside and must be passed over
    // without disturbing the others.
    AddMarkers({{1, 0}, {2, 15}, {10, 90}, {11, 500}, {0, 7}, {-3, 7}});
    MakeLevelCard();
    WorldRecord* stored = StoredWorld();
    EXPECT_EQ(stored->Levels->At<LevelRecord*>(1)->Spare, 15);
    EXPECT_EQ(stored->Levels->At<LevelRecord*>(9)->Spare, 90);
    EXPECT_EQ(stored->Levels->At<LevelRecord*>(2)->Spare, 0) << "no marker for level 3";
    // GetLevel takes the level number, while the array above takes the index, so GetLevel(2) and
    // index 1 are the same level.
    EXPECT_EQ(m_Card->GetLevel(2)->Spare, 15);
    // Both neighbours of the valid range, a negative number and a very large one. The card has to
    // return a blank record for them and never null, because the result is used at once.
    for (int32_t outside : {0, 11, -3, 1 << 30})
    {
        LevelRecord* blank = m_Card->GetLevel(outside);
        EXPECT_EQ(blank->Level, 0) << outside;
        EXPECT_FALSE(blank->IsDefault) << "a blank record: unlocked, all zero";
        EXPECT_EQ(m_Card->GetLevelRecord(outside)->Level, 0);
    }

    // Index 1 is level 2's marker. Its new price of 40 must not replace the stored 15, because
    // level 10 already has its price of 90 and that marks the whole world as priced.
    m_Markers[1]->price = 40;
    m_Card->SyncPrices();
    EXPECT_EQ(StoredWorld()->Levels->At<LevelRecord*>(1)->Spare, 15) << "the last level is priced: nothing changes";
    m_Card->ShowLevelInfo(1, 11, 3);
    EXPECT_EQ(m_Card->shownLevel->Level, 0) << "a marker outside the entries shows a blank card";
}

// Level 3 locked at a stored price of 70; its marker asks 25.
void MapCardTest::UnlockCase(int32_t coins, bool opens)
{
    StoreLevel(10, 0, 0, 0, 90, true); // priced already: no sync
    // The stored 70 differs from the marker's 25 on purpose. If the card charged the stored price,
    // 25 coins wouldn't be enough and the opening case would fail.
    StoreLevel(3, 0, 0, 0, 70, true);
    SetCoins(coins);
    MakeLevelCard();
    LogCapture log;
    m_Card->Show(true, 3, 25);
    const std::vector<Drawn> drawn = Repaint();
    // The hub button shares the plain button style, so an open level gives two texts; the action
    // button is drawn first and front() picks it.
    EXPECT_EQ(TextsOfStyle(drawn, opens ? Button() : Disabled()).front(), "$25 " + TextNumber(32));
    EXPECT_EQ(DrewText(drawn, TextNumber(46)), !opens) << "text 46 only when the coins are short";
    EXPECT_EQ(DrewText(drawn, TextNumber(45)), opens);
    // The lock shows in both cases, since having enough coins doesn't unlock the level before the
    // click.
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Card->lockTexture)), 1u);
    Click(kAction);
    Wait(2, 0.1);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u) << "0.2 s of the wait";
    // Brings the wait to 0.4 s, by which time the level scene has been asked for if the click was
    // accepted.
    Wait(2, 0.1);
    EXPECT_EQ(StoredWorld()->Levels->At<LevelRecord*>(2)->IsDefault, !opens);
    // 25 coins minus the price of 25 leave 0, while a refused click leaves the 24 untouched.
    EXPECT_EQ(SaveManager::LoadCounters()->Credits, opens ? 0 : coins);
    EXPECT_EQ(m_OnceFlags->IsSet(2), opens);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-1-3")), opens ? 1u : 0u);
    EXPECT_EQ(m_Overlay->isShown, opens);
    if (opens)
    {
        EXPECT_EQ(CountTexture(Repaint(), IdOf(m_Card->lockTexture)), 0u) << "unlocked: no lock";
    }
}

TEST_F(MapCardTest, ALockedLevelUnlocksForExactlyTheMarkersPriceWhenTheCoinsReachIt)
{
    // Exactly the price, so a comparison that asked for more than the price would fail here.
    UnlockCase(25, true);
}

TEST_F(MapCardTest, OneCoinShortShowsText46AndADisabledButtonThatDoesNothing)
{
    // One below the price, the other side of the same limit.
    UnlockCase(24, false);
}

TEST_F(MapCardTest, TheLastLevelIsFreeAndOpensOnlyWhenItIsUnlockedOrEveryLevelBeforeItIsWon)
{
    AddMarkers({{10, 500}});
    for (int32_t level = 1; level <= 9; ++level)
        StoreLevel(level, 3, 1, 0, 0, false);
    // Has to follow the loop, which stored level 5 as a 3 to 1 win; this call replaces that with 1
    // to 1.
    StoreLevel(5, 1, 1, 0, 0, false); // a draw is no win
    // Twice the marker's price of 500, so a lack of coins can't be what keeps the level closed.
    SetCoins(1000);
    MakeLevelCard();
    LogCapture log;
    m_Card->Show(true, 10, 500);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOfStyle(drawn, Disabled()), (std::vector<std::string>{TextNumber(32)})) << "never a price on the last level";
    EXPECT_TRUE(DrewText(drawn, TextNumber(47)));
    // A click on the disabled button: after the full wait no scene may have been asked for.
    Click(kAction);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);

    // Index 4 is level 5, which now stands at 2 to 1. The change is made in the live record and
    // Show isn't called again, so the card has to apply the rule at every drawing.
    m_Progress->GetWorld(1)->Levels->At<LevelRecord*>(4)->PlayerGoals = 2; // level 5 is won now
    drawn = Repaint();
    // The hub button carries an icon and no caption, hence the empty second text.
    EXPECT_EQ(TextsOfStyle(drawn, Button()), (std::vector<std::string>{TextNumber(32), ""})) << "the action and the hub button";
    EXPECT_TRUE(DrewText(drawn, TextNumber(45)));
    Click(kAction);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-1-10")), 1u);
    // Opening the level also unlocks it in the saved world, although nothing was paid.
    EXPECT_FALSE(StoredWorld()->Levels->At<LevelRecord*>(9)->IsDefault);
    EXPECT_EQ(SaveManager::LoadCounters()->Credits, 1000) << "no coins taken";
}

TEST_F(MapCardTest, TheCardDrawsTitleScoresThemesAndStarsAndTheHubButtonShowsWithoutACard)
{
    // A level without any result, for the empty stars; level 6 below has a win and points for the
    // filled ones.
    StoreLevel(4, 0, 0, 0, 0, false);
    StoreLevel(6, 3, 1, 400, 0, false);
    MakeLevelCard();
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOfStyle(drawn, Button()), (std::vector<Rectf>{kHub})) << "the hub button without a card";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Card->hubIcon), Rectf(910, 660, 80, 80)));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Card->emptyStarTexture)), 0u) << "a closed card draws nothing else";

    m_Card->Show(true, 4, 0);
    drawn = Repaint();
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Card->emptyStarTexture)), 3u) << "scores 0 and 0: no stars";
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 12)), (std::vector<std::string>{TextNumber(43) + ": 4"}));
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 3)), (std::vector<std::string>{"0", "-", "0"}));
    EXPECT_EQ(RectsOfStyle(drawn, CustomStyle(m_Skin, 1)), (std::vector<Rectf>{Rectf(0, 0, 1024, 768)})) << "the backing box";
    // The list index isn't the theme id: index 0 holds theme 3 and index 1 theme 5.
    const ThemeEntry* player = ManagedListGet(m_ThemeEntries, 0);
    const ThemeEntry* world = ManagedListGet(m_ThemeEntries, 1);
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(player->Texture1), Rectf(160, 100, 50, 50))) << "theme 3, the settings'";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(world->Texture1), Rectf(310, 100, 50, 50))) << "theme 5, world 1's";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Backdrop->texture1), Rectf(0, 0, 400, 300)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Backdrop->texture2), Rectf(0, 0, 400, 300)));

    m_Card->Show(true, 6, 0);
    drawn = Repaint();
    // The expected count comes from the save manager's own rule, so this checks that the card
    // passes it points, first and second score in the right order, not the rule itself.
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Card->starTexture)), size_t(SaveManager::Stars(400, 3, 1)));
    EXPECT_EQ(m_Card->starRating, SaveManager::Stars(400, 3, 1));

    m_Card->Show(false, 6, 0);
    EXPECT_EQ(m_Card->shownLevel->Level, 6) << "leaving keeps the shown level";
    // The card was closed just before, so the hub button is all that could still be drawn, and an
    // open menu has to hide that too.
    m_MenuState->SetMode(1);
    EXPECT_TRUE(Repaint().empty()) << "no hub button while a menu is open";
}

TEST_F(MapCardTest, TwoFastClicksOnTwoButtonsStartOneNavigation)
{
    StoreLevel(2, 0, 0, 0, 0, false);
    MakeLevelCard();
    LogCapture log;
    m_Card->Show(true, 2, 0);
    Click(kAction);
    // No time passes between the two clicks, so the second one arrives while the first navigation
    // is still waiting.
    Click(kHub);
    // Six frames instead of the usual four, so a second navigation would have had time to show in
    // the log.
    Wait(6, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Level-1-2")), 1u);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry1)), 0u) << "the screen was busy";
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_TRUE(m_Card->busy);
}
}

namespace
{
// Takes the themes, backdrop and helpers from the map card fixture but makes no level card, so
// m_Card and m_ItemCard stay null in these tests.
class EntryCardTest : public MapCardTest
{
protected:
    void SetUp() override
    {
        MapCardTest::SetUp();
        // Replaces the scene name given by the base fixture, so it has to come after the base
        // SetUp and before the frames that start the card.
        SetSceneName("Hub");
        m_Entry = Make(GameNames::EntryCardObjectName)->AddComponent<WorldEntryCard>();
        // Reuses the base's field, so the style lookups here refer to the entry card's skin.
        m_Skin = NewSkin(13);
        m_Entry->skin0 = m_Entry->skin1 = m_Entry->skin2 = m_Entry->skin3 = m_Skin;
        m_Entry->frameTexture = NewTexture();
        m_Entry->homeIcon = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(WorldEntryCard::kSlotCount);
        GuiRectSpec* const slots[WorldEntryCard::kSlotCount] = {Spec(1, 1, 1, 1, 0, 0, 0, 0), At(100, 100, 200, 200), At(10, 10, 300, 40),
                                                               At(10, 320, 300, 40),         At(10, 400, 200, 60),   At(900, 650, 100, 100),
                                                               At(10, 10, 80, 80)};
        for (int32_t slot = 0; slot < WorldEntryCard::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = slots[slot];
        m_Entry->layout1 = layout;
        Frame(2);
    }

    // Takes the position in the list, not the theme id: 0 is theme 3, 1 is theme 5 and 2 is theme
    // 8.
    ThemeEntry* Theme(int32_t index) { return ManagedListGet(m_ThemeEntries, index); }

    const Rectf kEnter = Rectf(10, 400, 200, 60);
    const Rectf kPicture = Rectf(100, 100, 200, 200);
    WorldEntryCard* m_Entry = nullptr;
};

TEST_F(EntryCardTest, TheSpecialEntryShowsTheme8AndItsTextsAndOpensItsOwnScene)
{
    LogCapture log;
    // Index 0 stands for the special entry; the worlds start at 1.
    m_Entry->ShowWorld(true, 0);
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Entry->frameTexture), kPicture));
    // The picture has the same rect as the frame, so both have to be found at kPicture.
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(Theme(2)->Texture2), kPicture)) << "theme id 8's picture";
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 12)), (std::vector<std::string>{TextNumber(93)}));
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 9)), (std::vector<std::string>{TextNumber(94)}));
    Click(kEnter);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry13)), 1u);
    EXPECT_TRUE(m_OnceFlags->IsSet(1));
}

TEST_F(EntryCardTest, AWorldEntryOpensItsWorldUnlessItsFlagIsSetAndAnIndexOutsideTheListShowsBlank)
{
    LogCapture log;
    m_Entry->Show(true, 2); // world 2 is still locked
    std::vector<Drawn> drawn = Repaint();
    // Custom style 10 marks the button as disabled, and the click below must neither load a scene
    // nor set flag 1.
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 10)), (std::vector<std::string>{TextNumber(32)}));
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 12)), (std::vector<std::string>{TextNumber(39) + " 2"}));
    Click(kEnter);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);
    EXPECT_FALSE(m_OnceFlags->IsSet(1));

    // Besides its own checks, this gives the card the picture of world 1, which the loop below
    // expects to stay.
    m_Entry->Show(true, 1);
    drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(Theme(1)->Texture2), kPicture)) << "world 1's theme 5";
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 9)), (std::vector<std::string>{TextNumber(40)}));
    for (int32_t outside : {8, 1000})
    {
        m_Entry->Show(true, outside);
        drawn = Repaint();
        // The blank record has number 0, so the title ends in 0 and not in the index that was
        // asked for.
        EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 12)), (std::vector<std::string>{TextNumber(39) + " 0"})) << outside;
        EXPECT_TRUE(DrewTextureAt(drawn, IdOf(Theme(1)->Texture2), kPicture)) << "the picture it had";
    }
    // The loop left the card on a blank entry, so world 1 has to be shown again before the click
    // can open it.
    m_Entry->Show(true, 1);
    Click(kEnter);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf("World-1")), 1u);
}

TEST_F(EntryCardTest, TheHomeButtonShowsWhileNoMenuIsOpenCardOrNot)
{
    LogCapture log;
    std::vector<Drawn> drawn = Repaint();
    // No card has been shown yet, so the home button is the only thing drawn in the plain button
    // style.
    EXPECT_EQ(RectsOfStyle(drawn, NativeStyle(m_Skin->get_button())), (std::vector<Rectf>{kHub}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Entry->homeIcon), Rectf(910, 660, 80, 80)));
    m_MenuState->SetMode(1);
    EXPECT_TRUE(Repaint().empty());
    // Closes the menu again; while it is open the button isn't drawn and there is nothing to
    // click.
    m_MenuState->SetMode(0);
    Click(kHub);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
}

TEST_F(MapCardTest, TheItemCardCountsTheSetFlagsOfItsEntryAndOpensTheItemScene)
{
    WorldRecord* world = m_Progress->GetWorld(1);
    // Index 1 is item entry 2, the one shown below. The array is kept to check later that the card
    // uses this very object.
    ManagedArrayOf<bool>* flags = world->Stages->At<LevelItemsRecord*>(1)->Collected;
    // Three flags with gaps between them, so the expected "3 x" must come from counting them and
    // not from the position of the last one.
    for (int32_t i : {0, 2, 4})
        flags->At<bool>(i) = true;
    MakeLevelCard();
    LogCapture log;
    m_ItemCard->ShowLevelItems(1, 2);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_ItemSkin, 2)), (std::vector<std::string>{"3 x"}));
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_ItemSkin, 12)), (std::vector<std::string>{TextNumber(44)}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_ItemCard->itemIcon), Rectf(50, 100, 64, 64)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Backdrop->texture2), Rectf(0, 0, 300, 200)));
    // Compares the addresses: the card shows the world's own array, so a flag changed in one place
    // is seen in the other.
    EXPECT_EQ(m_ItemCard->shownItem->Collected, flags) << "shared with the world record";

    m_ItemCard->Show(true, 3);
    EXPECT_EQ(m_ItemCard->shownItem->Stage, 0) << "outside the entries: blank";
    EXPECT_EQ(TextsOfStyle(Repaint(), CustomStyle(m_ItemSkin, 2)), (std::vector<std::string>{"3 x"})) << "the count it had";
    // Entry 3 left a blank item behind, so entry 2 is shown again to give the button a scene to
    // open.
    m_ItemCard->Show(true, 2);
    Click(Rectf(10, 300, 200, 60));
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf("Item-1-2")), 1u);
    EXPECT_TRUE(m_OnceFlags->IsSet(2));
    m_ItemCard->Show(false, 2);
}
}
