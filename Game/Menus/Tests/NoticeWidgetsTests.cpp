/*
 * Checks the small notice screens shown over a level by the exact texts, styles, textures and
 * rectangles they draw on a 1024 x 768 screen. The fixtures create the named objects a screen
 * works with, give it layouts and a skin, and run frames so that the components start. A test then
 * changes the state, reads one drawing pass with Repaint or presses a rectangle with Click, and
 * looks at the screen's fields. Menu mode, hint popup, click sound and once-flags come from the
 * base fixture and are shared by the screens of a test, so set-up has to be complete before the
 * frames in which a screen reads it.
 */
#include <gtest/gtest.h>
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/LevelProps/HintTrigger.h"
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/NoticeWidgets/TextCounter.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/NoticeWidgets/TipNoticeScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/HintBuilder.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ScreenTestSupport;

namespace
{
// Expected rectangles are sums of descriptor offsets: a child at (400, 300) in a screen at (100,
// 100) is looked for at (500, 400).
class NoticeWidgetsTest : public ScreenTest
{
protected:
    // The four layout components of a screen that keeps its layouts so; the descriptors the
    // same for every class. The skin of device class 1 (the 1024-pixel screen) is returned.
    template<class Layout>
    ZelkoEngine::GUISkin* GiveLayouts(ZelkoEngine::GameObject* object, std::vector<GuiRectSpec*> descriptors, int32_t customStyles)
    {
        ZelkoEngine::GUISkin* classOne = nullptr;
        // The descriptor objects are shared by the four components, but each gets its own skin.
        // Tests compare styles with those of class 1's skin, so a screen that picked the layout of
        // another class would fail although its rectangles were the same.
        for (int32_t deviceClass : {0, 1, 2, 3})
        {
            Layout* layout = object->AddComponent<Layout>();
            layout->deviceClass = deviceClass;
            layout->skin = NewSkin(customStyles);
            // A descriptor's place in the argument list is its slot index, so the lists passed in
            // must keep the order of the screen's slots.
            layout->descriptors = NewLayout(int32_t(descriptors.size()));
            for (size_t i = 0; i < descriptors.size(); ++i)
                layout->descriptors->template At<GuiRectSpec*>(int32_t(i)) = descriptors[i];
            if (deviceClass == 1)
                classOne = layout->skin;
        }
        return classOne;
    }

    static GuiRectSpec* At(float width, float height, float x, float y) { return Spec(width, height, 0, 0, 0, 0, 0, 0, x, y); }
    // Advances the scripted clock by frames x seconds, for example 12 frames of 0.25 s for 3 s.
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }
};

// ---- the notice panel -------------------------------------------------------------------------

class NoticePanelTest : public NoticeWidgetsTest
{
protected:
    // The hints object and the menu objects are in place before the two frames at the end, in
    // which the panel starts.
    void SetUp() override
    {
        NoticeWidgetsTest::SetUp();
        AddThemesAndHintScreen();
        m_Hints = Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        ZelkoEngine::GameObject* object = Make("NoticePanel");
        m_Panel = object->AddComponent<NoticePanelScreen>();
        // The last descriptor is the use button, at (100 + 400, 100 + 300) = (500, 400); the one
        // at (50, 300) is the icon, drawn at (150, 400).
        m_Skin = GiveLayouts<NoticePanelLayout>(object,
                                                {At(600, 400, 100, 100), At(500, 200, 50, 50), At(500, 60, 0, 0), At(500, 60, 0, 100),
                                                 At(64, 64, 50, 300), At(200, 40, 150, 300), At(160, 60, 400, 300)},
                                                10);
        m_Panel->icon = NewTexture();
        ZelkoEngine::GameObject* popups = Make("Popups");
        m_Panel->successPopup = popups->AddComponent<HintPopup>();
        m_Panel->failurePopup = popups->AddComponent<HintPopup>();
        // Both popups carry the same text, so a test tells success from failure by WasShown and
        // not by what is drawn.
        for (HintPopup* popup : {m_Panel->successPopup, m_Panel->failurePopup})
            popup->textKey = Text("HintPlain");
        Frame(2);
    }

    NoticePanelScreen* m_Panel = nullptr;
    HintBuilder* m_Hints = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// Only slots 0 to 2 are pages, although the array is longer; SetSlot itself accepts any index
// inside the array.
TEST_F(NoticePanelTest, PagesStayWithinTheFirstThreeSlotsAndASlotPastTheArrayRaises)
{
    // Filling every slot makes sure that paging stops at page 2 because of its limit and not
    // because the next slot is empty.
    for (int32_t slot = 0; slot < NoticePanelScreen::kSlotsLength; ++slot)
        m_Panel->SetSlot(slot, slot % 6);
    for (int i = 0; i < 3; ++i)
        m_Panel->NextPage();
    EXPECT_EQ(m_Panel->page, 2);
    m_Panel->NextPage();
    EXPECT_EQ(m_Panel->page, 2);
    // One step more than the way back from page 2 needs, so the fourth must leave the page at 0.
    for (int i = 0; i < 4; ++i)
        m_Panel->PreviousPage();
    EXPECT_EQ(m_Panel->page, 0);
    // The raised text need only start with the exception's type. 36 and -1 are the first indices
    // outside either end of the array.
    EXPECT_EQ(RaisedBy([&] { m_Panel->SetSlot(36, 1); }).rfind("IndexOutOfRangeException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { m_Panel->SetSlot(-1, 1); }).rfind("IndexOutOfRangeException", 0), 0u);
}

// Follows one notice from its drawing to a failed purchase, with the balance left at the fixture's
// 0.
TEST_F(NoticePanelTest, ThePageShowsItsNoticeAndAnAvailableOneItsCostAndAUseButtonWhoseFailureShowsTheFailurePopup)
{
    m_Panel->SetSlot(0, 2); // a world item: available while not all are owned
    std::vector<Drawn> drawn = Repaint();
    // Title and text share style 9, in drawing order; the size is asserted first because the next
    // line reads index 1.
    const std::vector<std::string> texts = TextsOf(drawn, Custom(m_Skin, 9));
    ASSERT_EQ(texts.size(), 2u) << "title and text";
    EXPECT_EQ(texts[1].rfind(GameNames::NoticeTextPrefix, 0), 0u);
    // The price is taken from the hint builder, so a change in the price table does not break the
    // test.
    EXPECT_EQ(TextsOf(drawn, Custom(m_Skin, 4)),
              (std::vector<std::string>{GameNames::NoticeCostPrefix + std::to_string(m_Hints->GetPrice(2))}));
    EXPECT_EQ(RectsOf(drawn, m_Skin->get_button()), (std::vector<Rectf>{{500, 400, 160, 60}}));
    EXPECT_EQ(TextsOf(drawn, m_Skin->get_button()), (std::vector<std::string>{"Text 94"}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Panel->icon), Rectf(150, 400, 64, 64)));

    Click(Rectf(500, 400, 160, 60)); // a balance of 0 buys nothing
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_TRUE(m_Panel->failurePopup->WasShown());
    EXPECT_FALSE(m_Panel->successPopup->WasShown());

    // Menu mode 1 stands for a hint on the screen; the notice stays in its slot and is just not
    // drawn.
    m_MenuState->SetMode(1);
    EXPECT_TRUE(TextsOf(Repaint(), Custom(m_Skin, 9)).empty()) << "nothing while a hint is up";
}

// ---- the item offer ---------------------------------------------------------------------------

class ItemConfirmTest : public NoticeWidgetsTest
{
protected:
    // The offer moves through three states: 0 with nothing open, 1 with the offer button beside a
    // hint popup, and 2 with the question and its two buttons.
    void SetUp() override
    {
        NoticeWidgetsTest::SetUp();
        AddThemesAndHintScreen();
        m_List = Make(GameNames::EntryListObjectName)->AddComponent<NamedEntryList>();
        // Disabled, the list gets no start or update of its own, but it can still be found and
        // called by the screen.
        m_List->set_enabled(false);
        // Where the level keeps it: on the popup screen object that hint triggers find.
        ZelkoEngine::GameObject* object = Make(GameNames::PopupScreenObjectName);
        m_Screen = object->AddComponent<ItemConfirmScreen>();
        // A size of 1 x 1 with both flags at 1 fills the parent, so the offer button's (800, 600)
        // is a screen position.
        m_Skin = GiveLayouts<ItemConfirmLayout>(object,
                                                {Spec(1, 1, 1, 1, 0, 0, 0, 0), At(100, 100, 800, 600), At(50, 50, 25, 25),
                                                 At(600, 300, 212, 234), At(500, 100, 50, 20), At(500, 100, 50, 180), At(200, 80, 0, 0),
                                                 At(200, 80, 300, 0)},
                                                3);
        m_Screen->icon = NewTexture();
        Frame(2);
        // Two placeholders, so that replacing only the first would show in the question.
        m_Texts->GetTable()->ItemFoundText = Text("Take {#} along? {#}!");
        m_Entry = static_cast<ProfileRecord*>(AllocateManagedObject(&ProfileRecord::s_ManagedClass));
        m_Entry->Text1 = Text("Magnet");
    }

    const Rectf kOffer = Rectf(800, 600, 100, 100);
    // Both buttons sit in a row at (50, 180) of the panel at (212, 234): yes at (262, 414), no 300
    // pixels further right at 562.
    const Rectf kYes = Rectf(262, 414, 200, 80);
    const Rectf kNo = Rectf(562, 414, 200, 80);
    ItemConfirmScreen* m_Screen = nullptr;
    NamedEntryList* m_List = nullptr;
    ProfileRecord* m_Entry = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// The offer depends on the hint popup: arming it is not enough to show it, and drawing it without
// a popup cancels it.
TEST_F(ItemConfirmTest, AnArmedOfferShowsWithTheHintPopupAndAsksTheQuestionWithTheEntrysName)
{
    m_Screen->Open(1, m_Entry);
    EXPECT_EQ(Utf8(m_Screen->question), "Take Magnet along? Magnet!") << "every placeholder";
    EXPECT_TRUE(RectsOf(Repaint(), m_Skin->get_button()).empty()) << "no popup up";
    EXPECT_FALSE(m_Screen->armed) << "a closed popup disarms the offer";

    // Armed a second time because the repaint above has just disarmed the first offer.
    m_Screen->Open(1, m_Entry);
    m_HintScreen->SetShown(true);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, m_Skin->get_button()), (std::vector<Rectf>{kOffer}));
    EXPECT_EQ(m_Screen->state, 1);
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->icon), Rectf(825, 625, 50, 50)));

    // Taking the offer closes the hint popup and sets the menu mode to 1 in its place, so the
    // question does not need the popup to stay up.
    Click(kOffer);
    EXPECT_EQ(m_Screen->state, 2);
    EXPECT_FALSE(m_HintScreen->IsShown());
    EXPECT_EQ(m_MenuState->GetMode(), 1);
    drawn = Repaint();
    EXPECT_EQ(TextsOf(drawn, Custom(m_Skin, 2)), (std::vector<std::string>{"Take Magnet along? Magnet!"}));
    EXPECT_EQ(RectsOf(drawn, m_Skin->get_button()), (std::vector<Rectf>{kYes, kNo}));
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 1)), (std::vector<Rectf>{{212, 234, 600, 300}}));

    // Answering no has to give the menu mode back as well as clear the state; a mode left at 1
    // would keep other screens hidden.
    Click(kNo);
    EXPECT_EQ(m_Screen->state, 0);
    EXPECT_EQ(m_MenuState->GetMode(), 0);
    // One click for the offer and one for the answer.
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 2u);
    EXPECT_TRUE(Repaint().empty()) << "the offer is gone with the popup";
}

// Calls OnTriggerEnter directly instead of moving bodies, so each condition is tried alone: first
// a hint that isn't showing, then a collider that isn't a ball, then both met.
TEST_F(ItemConfirmTest, AHintTriggerArmsTheOfferWithItsEntryWhenABallEntersWhileItsHintShows)
{
    ZelkoEngine::GameObject* spot = Make("HintSpot");
    HintTrigger* trigger = spot->AddComponent<HintTrigger>();
    ZelkoEngine::GameObject* hintObject = Make("SpotHint");
    hintObject->get_transform()->SetParent(spot->get_transform());
    HintPopup* hint = hintObject->AddComponent<HintPopup>();
    hint->textKey = Text("HintPlain");
    // An empty list, so that showing the hint has no objects to notify.
    hint->notifyObjects = static_cast<GameObjectList*>(AllocateManagedObject(&GameObjectList::s_ManagedClass));
    trigger->SetEntry(m_Entry);
    Frame(1);
    ZelkoEngine::GameObject* ball = Make("Ball", GameNames::BallTag);
    ZelkoEngine::Collider* ballCollider = ball->AddComponent<ZelkoEngine::CharacterController>();
    // The same collider type as the ball but without its tag, which leaves the tag as the reason
    // for the refusal.
    ZelkoEngine::Collider* crate = Make("Crate")->AddComponent<ZelkoEngine::CharacterController>();

    trigger->OnTriggerEnter(ballCollider);
    EXPECT_FALSE(m_Screen->armed) << "no offer while the hint is not showing";
    EXPECT_EQ(m_Screen->entry, nullptr);

    hint->Show(true);
    trigger->OnTriggerEnter(crate);
    EXPECT_FALSE(m_Screen->armed) << "only a ball";
    trigger->OnTriggerEnter(ballCollider);
    EXPECT_TRUE(m_Screen->armed);
    EXPECT_EQ(m_Screen->entry, m_Entry);
    EXPECT_EQ(Utf8(m_Screen->question), "Take Magnet along? Magnet!");
    // Nothing calls SetShown here: the hint's own Show has put up the popup that the offer needs
    // in order to be drawn.
    EXPECT_EQ(RectsOf(Repaint(), m_Skin->get_button()), (std::vector<Rectf>{kOffer})) << "the offer shows with the hint";
}

// The list's exception serves as the sign that it was called. State and menu mode must be back at
// 0 all the same, so a failing hand-over does not leave the question open.
TEST_F(ItemConfirmTest, YesHandsTheEntryToTheNamedEntryList)
{
    m_Screen->Open(1, m_Entry);
    m_HintScreen->SetShown(true);
    Click(kOffer);
    // Capturing starts after the offer was taken, so the one exception counted belongs to the yes
    // button.
    LogCapture log;
    Click(kYes); // the list without its cleaner raises where it is used: it was asked
    EXPECT_EQ(m_Screen->state, 0);
    EXPECT_EQ(m_MenuState->GetMode(), 0);
    EXPECT_EQ(CountLines(log, "NullReferenceException"), 1u);
}

// ---- the bonus display ------------------------------------------------------------------------

class BonusHudTest : public NoticeWidgetsTest
{
protected:
    // The numbers in the test come from here: a reward of 10 and a ball with a spawn count of 3.
    void SetUp() override
    {
        NoticeWidgetsTest::SetUp();
        m_Hints = Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        m_Hints->rewardAmount = 10;
        ZelkoEngine::GameObject* object = Make("BonusHud");
        m_Hud = object->AddComponent<BonusHudScreen>();
        m_Skin = GiveLayouts<BonusHudLayout>(object,
                                             {At(500, 100, 10, 10), At(50, 50, 0, 0), At(80, 50, 60, 0), At(50, 50, 150, 0),
                                              At(40, 50, 210, 0), At(50, 50, 260, 0), At(100, 50, 320, 0), At(300, 60, 362, 354)},
                                             8);
        m_Hud->iconA = NewTexture();
        m_Hud->iconB = NewTexture();
        m_Hud->valueIcons = static_cast<ManagedArrayOf<ZelkoEngine::Texture*>*>(NewManagedArray(&ZelkoEngine::Texture::s_ManagedClass, 6));
        for (int32_t i = 0; i < 6; ++i)
            m_Hud->valueIcons->At<ZelkoEngine::Texture*>(i) = NewTexture();
        m_Hud->prize = Make(GameNames::BonusPrizeObjectName)->AddComponent<BonusPrize>();
        m_Ball = Make("Piece")->AddComponent<ExplosiveBall>();
        // The ball serves only as a source of values, so its own start and updates are kept from
        // running.
        m_Ball->set_enabled(false);
        m_Ball->SetSpawnCount(3);
        Frame(2);
    }

    BonusHudScreen* m_Hud = nullptr;
    HintBuilder* m_Hints = nullptr;
    ExplosiveBall* m_Ball = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// The display has two forms, chosen by whether its ball still exists: value, icon and total while
// it does, and a single collect button afterwards.
TEST_F(BonusHudTest, ShowsTheBallsValueAndBonusWhileItLivesAndTheCollectedTotalAfterItForAsLongAsTheValueIsAboveZero)
{
    EXPECT_TRUE(Repaint().empty()) << "no ball, no value";
    m_Hud->ball = m_Ball;
    m_Hud->prize->outcome = 1; // a lost level's bonus, as the reveal stores it: half
    std::vector<Drawn> drawn = Repaint();
    // With outcome 1 the value is half the reward, 10 / 2 = 5, and the total is that times the
    // spawn count, 5 x 3 = 15.
    EXPECT_EQ(TextsOf(drawn, Custom(m_Skin, 2)),
              (std::vector<std::string>{std::string("5") + GameNames::BonusValueSuffix, GameNames::BonusTotalCaption, "15"}));
    // A spawn count of 3 shows the third icon, index 2.
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Hud->valueIcons->At<ZelkoEngine::Texture*>(2)), Rectf(160, 10, 50, 50)));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Hud->iconA)), 2u);
    EXPECT_TRUE(RectsOf(drawn, Custom(m_Skin, 7)).empty()) << "no collect button while the ball lives";

    // The display still refers to the destroyed ball and has to treat it as gone.
    Destroy(m_Ball->get_gameObject());
    drawn = Repaint();
    EXPECT_EQ(TextsOf(drawn, Custom(m_Skin, 7)), (std::vector<std::string>{GameNames::BonusCollectPrefix + std::string("15")}));
    // The button's (362, 354) is a screen position: the display's own offset of (10, 10) is not
    // added.
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 7)), (std::vector<Rectf>{{362, 354, 300, 60}}));
    // The 15 was kept in value after the ball had gone; clearing it is what removes the button.
    m_Hud->value = 0;
    EXPECT_TRUE(Repaint().empty());
}

// ---- the collect counter, the timed notice ----------------------------------------------------

TEST_F(NoticeWidgetsTest, TheCollectCounterShowsFoundOverTotalWhileTheMatchRunsOrWithoutAMatch)
{
    // Here the layouts are given to the screen through GiveInlineSets and not as separate layout
    // components.
    CollectCounterScreen* counter = Make(GameNames::CountDisplayObjectName)->AddComponent<CollectCounterScreen>();
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(CollectCounterScreen::kSlotCount);
    layout->At<GuiRectSpec*>(CollectCounterScreen::kScreen) = At(200, 60, 800, 20);
    layout->At<GuiRectSpec*>(CollectCounterScreen::kButton) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    layout->At<GuiRectSpec*>(CollectCounterScreen::kLabel) = At(140, 60, 60, 0);
    layout->At<GuiRectSpec*>(CollectCounterScreen::kIcon) = At(60, 60, 0, 0);
    ZelkoEngine::GUISkin* skin = GiveInlineSets(counter, layout, 3);
    counter->icon = NewTexture();
    Frame(2);
    counter->SetTotal(5);
    counter->SetFound(2);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOf(drawn, Custom(skin, 2)), (std::vector<std::string>{std::string("2") + GameNames::EntryLabelSeparator + "5"}));
    // The button's 1 x 1 relative descriptor fills its parent, so its rectangle is that of the
    // whole counter.
    EXPECT_EQ(RectsOf(drawn, Custom(skin, 1)), (std::vector<Rectf>{{800, 20, 200, 60}}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(counter->icon), Rectf(800, 20, 60, 60)));

    MatchController* match = AddMatch();
    // The counter started before there was a match, so Start is called again by hand to make it
    // pick the match up.
    counter->Start();
    match->runState = 1;
    EXPECT_TRUE(TextsOf(Repaint(), Custom(skin, 2)).empty());
}

// Show starts a countdown in game time. While the match is paused the lines are hidden, but shown
// stays true and the time left is kept, so the notice goes on after the pause.
TEST_F(NoticeWidgetsTest, TheTimedNoticeShowsItsTwoLinesForItsDurationOfGameTimeAndIsHeldByAPause)
{
    AddMatch();
    TimedNoticeScreen* notice = Make(GameNames::SpawnerDisplayObjectName)->AddComponent<TimedNoticeScreen>();
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(TimedNoticeScreen::kSlotCount);
    layout->At<GuiRectSpec*>(TimedNoticeScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    layout->At<GuiRectSpec*>(TimedNoticeScreen::kFirstLine) = At(400, 60, 312, 300);
    layout->At<GuiRectSpec*>(TimedNoticeScreen::kSecondLine) = At(400, 60, 312, 360);
    ZelkoEngine::GUISkin* skin = GiveInlineSets(notice, layout, 8);
    Frame(2);
    EXPECT_FLOAT_EQ(notice->timeLeft, 3.0f);
    EXPECT_TRUE(TextsOf(Repaint(), Custom(skin, 7)).empty());
    notice->Show();
    EXPECT_EQ(TextsOf(Repaint(), Custom(skin, 7)), (std::vector<std::string>{"Text 21", "Text 22"}));

    m_Match->Pause();
    // 20 x 0.25 = 5 s, longer than the notice's 3 s, so a countdown in real time would have ended
    // it.
    Wait(20, 0.25);
    EXPECT_TRUE(TextsOf(Repaint(), Custom(skin, 7)).empty()) << "not drawn while paused";
    EXPECT_TRUE(notice->shown);
    EXPECT_FLOAT_EQ(notice->timeLeft, 3.0f) << "no game time passes";
    m_Match->Resume();
    // 12 x 0.25 s uses up exactly 3 s. The end is noticed one frame later, and that frame also
    // sets timeLeft back to 3.
    Wait(12, 0.25);
    EXPECT_TRUE(notice->shown) << "3 s used up; hidden at the next frame";
    Wait(1, 0.25);
    EXPECT_FALSE(notice->shown);
    EXPECT_FLOAT_EQ(notice->timeLeft, 3.0f) << "ready for the next Show";
}

// ---- the tip notice ---------------------------------------------------------------------------

class TipNoticeTest : public NoticeWidgetsTest
{
protected:
    StringList* Keys(std::initializer_list<const char*> keys)
    {
        auto* list = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
        for (const char* key : keys)
            ManagedListAdd<ManagedString*>(list, Text(key));
        return list;
    }

    // Flags must be set before the frames that follow this call, since the tip is chosen as the
    // component starts. An empty flag name leaves its pair out. Each call replaces m_Skin, so
    // styles are compared with the skin of the tip added last.
    TipNoticeScreen* Add(const char* flag1, const char* flag2, const char* flag3)
    {
        ZelkoEngine::GameObject* object = Make("TipNotice");
        TipNoticeScreen* tip = object->AddComponent<TipNoticeScreen>();
        m_Skin = GiveLayouts<TipNoticeLayout>(object, {At(600, 120, 212, 20), At(560, 100, 20, 10), At(200, 60, 412, 160)}, 10);
        tip->flagName1 = Text(flag1);
        tip->keys1 = Keys({"HintPlain"});
        tip->flagName2 = Text(flag2);
        tip->keys2 = Keys({"HintTwo"});
        tip->flagName3 = Text(flag3);
        tip->keys3 = Keys({GameNames::TipKeyBonusWorld});
        return tip;
    }

    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// The first and the third flag are set, so a search that stopped at the first match would take the
// wrong tip, one without a link.
TEST_F(TipNoticeTest, TheLastPairWithASetFlagWinsAndItsTipShowsFrom3To7SecondsWithItsLink)
{
    m_OnceFlags->Set(int32_t(OnceFlagId::RewardShown));
    m_OnceFlags->Set(int32_t(OnceFlagId::MapHintShown));
    TipNoticeScreen* tip = Add("RewardShown", "", "MapHintShown");
    Frame(2);
    EXPECT_EQ(Utf8(tip->link), GameNames::SceneNames::Entry13) << "the third pair's key leads to the bonus world";
    // The waits add up from the start: 2.5 s and still hidden, 3.5 s and shown, 4 s after the
    // click, and 7.5 s at the end, past the limit of 7.
    Wait(10, 0.25);
    EXPECT_FALSE(tip->shown) << "2.5 s after start";
    Wait(4, 0.25);
    EXPECT_TRUE(tip->shown);
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 1)), (std::vector<Rectf>{{212, 20, 600, 120}}));
    EXPECT_EQ(TextsOf(drawn, m_Skin->get_button()), (std::vector<std::string>{"Text 104"}));
    LogCapture log;
    // The link button's position is not relative to the tip's panel at (212, 20); it is drawn at
    // (412, 160) itself.
    Click(Rectf(412, 160, 200, 60));
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    // The scene load does not happen within the click; it needs these frames to reach its log
    // line.
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry13)), 1u);
    Wait(14, 0.25);
    EXPECT_FALSE(tip->shown) << "hidden 7 s after start";
    EXPECT_TRUE(Repaint().empty());
}

TEST_F(TipNoticeTest, WithoutASetFlagNothingShowsAndAKeyWithoutALinkDrawsNoLinkButton)
{
    TipNoticeScreen* quiet = Add("RewardShown", "", "MapHintShown");
    Frame(2);
    Wait(12, 0.25);
    EXPECT_FALSE(quiet->shown);
    EXPECT_TRUE(Repaint().empty());
    // Removes the first tip, so that what is drawn below can only come from the second.
    Destroy(quiet->get_gameObject());

    // Set after the first tip had made its choice; the new component below finds it when it
    // starts.
    m_OnceFlags->Set(int32_t(OnceFlagId::RewardShown));
    TipNoticeScreen* tip = Add("RewardShown", "", "MapHintShown");
    Frame(1);
    // 14 x 0.25 = 3.5 s, inside the span from 3 to 7 seconds in which a tip is up.
    Wait(14, 0.25);
    EXPECT_TRUE(tip->shown);
    EXPECT_EQ(Utf8(tip->text), "Tilt to roll.") << "the first pair's tip";
    EXPECT_TRUE(RectsOf(Repaint(), m_Skin->get_button()).empty());
}

// The name is parsed when the tip starts. One exception over two frames shows that it isn't tried
// again each frame, and the tip stays hidden.
TEST_F(TipNoticeTest, AFlagNameThatIsNoOnceFlagRaisesTheParsersArgumentError)
{
    TipNoticeScreen* tip = Add("RewardShown", "NoSuchFlag", "");
    LogCapture log;
    Frame(2);
    EXPECT_EQ(CountLines(log, "ArgumentException"), 1u);
    EXPECT_FALSE(tip->shown);
}

// ---- the debug text counter -------------------------------------------------------------------

TEST_F(NoticeWidgetsTest, TheTextCounterShowsTheScreenTheDeviceClassAndTheRateAnd0WhileNoTimePasses)
{
    // The counter writes into the GUIText on its own object, so the text is read back from there.
    ZelkoEngine::GameObject* object = Make("TextCounter");
    ZelkoEngine::GUIText* text = object->AddComponent<ZelkoEngine::GUIText>();
    object->AddComponent<TextCounter>();
    Frame(2);
    // Frames of 1/60 s give a rate of 60; the 1024-pixel screen belongs to the class named
    // "Medium".
    Wait(3, 1.0 / 60.0);
    const std::string expected = std::string(GameNames::CounterLabelWidth) + "1024" + GameNames::CounterLabelHeight + "768" +
                                 GameNames::CounterLabelClass + "Medium" + GameNames::CounterLabelRate;
    EXPECT_EQ(Utf8(text->get_text()), expected + "60");
    // A time scale of 0 makes the frame time 0, for which the counter has to write 0 instead of
    // dividing by it.
    ZelkoEngine::Time::set_timeScale(0.0f);
    Wait(2, 1.0 / 60.0);
    EXPECT_EQ(Utf8(text->get_text()), expected + "0") << "the frame time is 0 while paused";
}

// The rate changes mid-level, and a digit a dynamic font first rasterizes then stalls that frame on
// the device: the counter's font holds every digit at the text's size once the counter started.
TEST_F(NoticeWidgetsTest, TheTextCounterLeavesEveryDigitInItsFontAsItStarts)
{
    Texture2D* atlas = nullptr;
    TextRendering::Font* font = TextRenderingTests::MakeDynamicFont(atlas, 20);
    font->m_DefaultMaterial = PPtr<Material>(static_cast<::Object*>(NewMaterial()->GetNativePointer())->GetInstanceID());
    ZelkoEngine::GameObject* object = Make("TextCounter");
    ZelkoEngine::GUIText* text = object->AddComponent<ZelkoEngine::GUIText>();
    // The font must be in place before the counter's first frame, because the digits are put into
    // whichever font the text has then.
    static_cast<TextRenderingPrivate::GUIText*>(text->GetNativePointer())->m_Font = PPtr<TextRendering::Font>(font->GetInstanceID());
    object->AddComponent<TextCounter>();
    Frame(1);
    // Looked up at the font's size of 20. The digits 3, 5 and 9 occur in neither 1024 nor 768, so
    // drawing the screen size alone would not have brought them into the font.
    for (const char c : std::string("0123456789"))
        EXPECT_NE(font->GetCore().FindGlyph(uint32_t(c), 20, 0, 1.0f), nullptr) << c;
    TextRendering::RefreshTextAfterFontRebuild();
    TextRenderingTests::DestroyFont(font);
}
}
