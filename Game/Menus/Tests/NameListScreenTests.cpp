// The name list screen: the search's four answers in their order (full list, own name, listed
// name, refused request) with ordinal comparisons and the list never extended, the message panel,
// the panel's slide out of place and back, the 10-character field and the back button's save.
#include <string>
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Menus/CodeEntry/NameListScreen.h"
#include "Game/Menus/Tests/MenuScreenTestSupport.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/SessionState.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using namespace MenuScreenTestSupport;

// The list screen runs here on a list component filled by hand and on one layout shared by the
// four device classes, so a rectangle in a test is the sum of the offsets set in SetUp. The search
// button at (220, 40), in the form at (80, 0), in the closed panel at (300, 100), lands at (600,
// 140).
class NameListTest : public MenuScreenTest
{
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        ZelkoKeyboardReset();
        // Initialised before its static is written, so that a later first use cannot run the class
        // initialisation over the -1.
        EnsureManagedClassInitialized(&ZelkoEngine::GUI::s_ManagedClass);
        ZelkoEngine::GUI::keyboardTextFieldId = -1;
        AddThemesAndHintScreen();
        Make(GameNames::SessionStateObjectName)->AddComponent<SessionState>();
        m_List = Make(GameNames::EntryListObjectName)->AddComponent<NamedEntryList>();
        m_List->progress = m_Progress;
        m_List->entries = ProfileRecordList::New();
        m_List->initialised = true;

        ZelkoEngine::GameObject* holder = Make("NameList");
        m_Skin = NewSkin(4);
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(NameListScreen::kSlotCount);
        // Gives each slot a small descriptor first, so that slots not set below still hold one
        // instead of null.
        for (int32_t slot = 0; slot < NameListScreen::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = Spec(10, 10, 0, 0, 0, 0, 0, 0);
        // Closed, the panel lies 300 pixels right of its place: (300, 100).
        layout->At<GuiRectSpec*>(NameListScreen::kScreen) = Spec(400, 300, 0, 0, 0, 0, 0, 0, 300, 100);
        layout->At<GuiRectSpec*>(NameListScreen::kSlideButton) = Spec(60, 60, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(NameListScreen::kForm) = Spec(300, 200, 0, 0, 0, 0, 0, 0, 80, 0);
        layout->At<GuiRectSpec*>(NameListScreen::kFormCaption) = Spec(300, 30, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(NameListScreen::kNameField) = Spec(200, 40, 0, 0, 0, 0, 0, 0, 0, 40);
        layout->At<GuiRectSpec*>(NameListScreen::kSearchButton) = Spec(60, 40, 0, 0, 0, 0, 0, 0, 220, 40);
        layout->At<GuiRectSpec*>(NameListScreen::kMessagePanel) = Spec(300, 80, 0, 0, 0, 0, 0, 0, 80, 210);
        // The 2s align to the far edges: 1024 - 100 = 924 and 768 - 50 = 718.
        layout->At<GuiRectSpec*>(NameListScreen::kBackButton) = Spec(100, 50, 0, 0, 2, 2, 2, 2); // (924, 718)
        // The 1s centre an icon in its button: 20 x 20 in the 60 x 60 slide button lies 20 pixels
        // in both ways, and in the 60 x 40 search button 20 across and 10 down.
        for (int32_t icon : {NameListScreen::kSlideIcon, NameListScreen::kSearchIcon, NameListScreen::kBackIcon})
            layout->At<GuiRectSpec*>(icon) = Spec(20, 20, 0, 0, 1, 1, 1, 1);
        // One skin and one layout serve all four classes, so the expected rectangles don't depend
        // on which class the screen picks.
        for (int32_t deviceClass = 0; deviceClass < 4; ++deviceClass)
        {
            NameListLayout* component = holder->AddComponent<NameListLayout>();
            component->deviceClass = deviceClass;
            component->skin = m_Skin;
            component->descriptors = layout;
        }
        m_Screen = holder->AddComponent<NameListScreen>();
        for (ZelkoEngine::Texture** icon : {&m_Screen->closedIcon, &m_Screen->openIcon, &m_Screen->searchIcon, &m_Screen->backIcon})
            *icon = NewTexture();
    }

    void TearDown() override
    {
        ZelkoEngine::GUI::keyboardTextFieldId = -1;
        ZelkoKeyboardReset();
        MenuScreenTest::TearDown();
    }

    // Appends straight to the managed list and leaves the list component's changed flag alone; a
    // test that needs a save sets the flag itself.
    void Hold(const char* name)
    {
        auto* entry = static_cast<ProfileRecord*>(AllocateManagedObject(&ProfileRecord::s_ManagedClass));
        entry->Text1 = Text(name);
        entry->Text2 = Text("");
        ManagedListAdd<ProfileRecord*>(m_List->entries, entry);
    }

    // The search button while the panel is closed: the form at (80, 0) in the panel at (300, 100).
    static Rectf Search() { return Rectf(300 + 80 + 220, 100 + 40, 60, 40); }

    NameListScreen* m_Screen = nullptr;
    NamedEntryList* m_List = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// One screen goes through all the rows, so the message of one search is still up when the next
// starts. The rows are built so that several answers could apply, which makes the order of the
// checks visible.
TEST_F(NameListTest, ASearchAnswersFullListOwnNameListedNameOrRefusedInThatOrderAndNeverExtendsTheList)
{
    struct Case
    {
        const char* what;
        int listed;        // entries "Name 0" .. held in the list
        const char* own;   // the settings' second string
        const char* typed;
        const char* answer;
    };
    // The first two rows fix the limit: with 20 entries "Ada" gets the full-list answer though it
    // is the own name, with 19 the own name is recognised. Both comparisons are case-sensitive,
    // and an empty field equals an empty own name.
    const Case cases[] = {
        {"a full list, whatever the name", 20, "Ada", "Ada", "Text 88"},
        {"one short of full, the own name", 19, "Ada", "Ada", "Text 87"},
        {"the own name in other letters goes on", 0, "Ada", "ADA", "Text 85"},
        {"an empty field and no own name", 0, "", "", "Text 87"},
        {"an empty field with an own name", 1, "Ada", "", "Text 85"},
        {"a listed name", 3, "Ada", "Name 2", "Text 86"},
        {"a listed name in other letters", 3, "Ada", "name 2", "Text 85"},
        {"a new name: the request is refused", 3, "Ada", "Grace", "Text 85"},
    };
    Begin();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh list for each row; otherwise the 20 entries of the first would make every later
        // row answer "Text 88".
        m_List->entries = ProfileRecordList::New();
        for (int i = 0; i < c.listed; ++i)
            Hold(("Name " + std::to_string(i)).c_str());
        m_Progress->GetSettings()->ExtraText = Text(c.own);
        m_Screen->enteredName = Text(c.typed);
        // The one-shot count runs on across the rows, so each row compares with the count before
        // its own click.
        const size_t clicks = OneShotsOf(m_Sound->clickClip);
        Click(Search());
        EXPECT_EQ(Utf8(m_Screen->message), c.answer);
        EXPECT_EQ(m_Screen->lookupState, NameListScreen::kMessageShown);
        EXPECT_EQ(m_List->Count(), c.listed) << "nothing is added from here";
        EXPECT_EQ(OneShotsOf(m_Sound->clickClip) - clicks, 1u);
    }
}

// Messages are recognised by custom style 3, the form's backdrop by style 1 and its caption by
// style 2, so changing a style index in the screen breaks these filters.
TEST_F(NameListTest, TheMessagePanelShowsOnlyAfterTheFirstSearchAndStaysUntilTheNextReplacesIt)
{
    Begin();
    // Repaints on each call, so two calls in a row show whether the message survives another
    // frame's drawing.
    auto messages = [&] {
        std::vector<std::pair<std::string, Rectf>> shown;
        for (const Drawn& d : Repaint())
            if (d.kind == Drawn::kStyle && d.style == Custom(m_Skin, 3))
                shown.emplace_back(d.text, d.rect);
        return shown;
    };
    EXPECT_TRUE(messages().empty());
    const std::vector<Drawn> drawn = Repaint();
    bool captioned = false;
    for (const Drawn& d : drawn)
        captioned |= d.kind == Drawn::kStyle && d.style == Custom(m_Skin, 2) && d.text == "Text 82" && d.rect == Rectf(380, 100, 300, 30);
    EXPECT_TRUE(captioned) << "the form's caption";
    std::vector<Rectf> backdrops;
    for (const Drawn& d : drawn)
        if (d.kind == Drawn::kStyle && d.style == Custom(m_Skin, 1))
            backdrops.push_back(d.rect);
    // Compares the whole list, so a second backdrop would fail as well as a misplaced one.
    EXPECT_EQ(backdrops, (std::vector<Rectf>{{380, 100, 300, 200}})) << "the form's backdrop, under the field and the search button";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->searchIcon), Rectf{600 + 20, 140 + 10, 20, 20}));

    m_Screen->enteredName = Text("Grace");
    Click(Search());
    using Shown = std::vector<std::pair<std::string, Rectf>>;
    // The message panel moves with the sliding panel: its (80, 210) is added to the closed
    // position (300, 100).
    const Rectf panel(300 + 80, 100 + 210, 300, 80);
    EXPECT_EQ(messages(), (Shown{{"Text 85", panel}}));
    EXPECT_EQ(messages(), (Shown{{"Text 85", panel}})) << "nothing closes it";
    // Making the typed name the own name changes the answer from 85 to 87, which tells a replaced
    // message from one that merely stayed.
    m_Progress->GetSettings()->ExtraText = Text("Grace");
    Click(Search());
    EXPECT_EQ(messages(), (Shown{{"Text 87", panel}}));
}

// The offset is added to the panel's closed x of 300: at 0 the slide button is at x 300, at -300
// it is at x 0. The slide runs over several frames, so the test looks at it halfway and at rest.
TEST_F(NameListTest, TheSlideButtonMovesThePanelBackByItsOffsetAndOutAgainInWholePixelsWhileTheBackButtonStays)
{
    Begin();
    EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(m_Screen->closedIcon), Rectf{300 + 20, 100 + 20, 20, 20}));
    Click(Rectf(300, 100, 60, 60));
    EXPECT_EQ(m_Screen->panelOpen, 1);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    // Half a second in, the panel must be between its two places; the six frames below bring the
    // total to 1.25 s, after which the offset must be exactly -300.
    Wait(4, 0.125);
    EXPECT_LT(m_Screen->slideOffset, 0);
    EXPECT_GT(m_Screen->slideOffset, -300);
    Wait(6, 0.125);
    EXPECT_EQ(m_Screen->slideOffset, -300) << "the screen descriptor's x offset";
    const std::vector<Drawn> open = Repaint();
    EXPECT_TRUE(DrewTextureAt(open, IdOf(m_Screen->openIcon), Rectf{0 + 20, 100 + 20, 20, 20}));
    EXPECT_TRUE(DrewTextureAt(open, IdOf(m_Screen->backIcon), Rectf{924 + 40, 718 + 15, 20, 20})) << "outside the sliding panel";

    // The open panel has carried its slide button to x 300 - 300 = 0, so the second click goes
    // there.
    Click(Rectf(0, 100, 60, 60));
    EXPECT_EQ(m_Screen->panelOpen, 0);
    Wait(10, 0.125);
    EXPECT_EQ(m_Screen->slideOffset, 0);
    EXPECT_EQ(CountTexture(Repaint(), IdOf(m_Screen->closedIcon)), 1u);
}

// The field lies at (380, 140), from the panel's (300, 100), the form's (80, 0) and its own (0,
// 40).
TEST_F(NameListTest, TheNameFieldTakesAtMostTenCharacters)
{
    Begin();
    Click(Rectf(380, 140, 200, 40));
    ASSERT_TRUE(ZelkoKeyboardIsShown()) << "a tap on the field opens the keyboard";
    ZelkoKeyboardSetText("Bartholomew the Third");
    // The keyboard's text reaches enteredName when the field is next drawn, and is cut there: of
    // the 21 characters the first ten remain.
    Repaint();
    EXPECT_EQ(Utf8(m_Screen->enteredName), "Bartholome");
}

TEST_F(NameListTest, TheBackButtonSavesAChangedListAndLeavesForTheMenuAndIsHiddenWhileAHintIsUp)
{
    Begin();
    Hold("Ada");
    // Set by hand because Hold adds the entry without marking the list as changed.
    m_List->changed = true;
    m_MenuState->SetMode(1);
    EXPECT_EQ(CountTexture(Repaint(), IdOf(m_Screen->backIcon)), 0u);
    m_MenuState->SetMode(0);
    LogCapture log;
    Click(Rectf(924, 718, 100, 50));
    // Checked before any further waiting, so the save must be done by the time the click returns,
    // ahead of the scene load that follows in the frames below.
    EXPECT_NE(Stored(GameNames::SaveKey::ProfileList).find("Ada"), std::string::npos) << "saved before leaving";
    EXPECT_TRUE(m_Overlay->isShown);
    // The load comes some frames after the click; the four frames let it run until it logs that
    // the menu scene isn't in the build.
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u) << "the click of the load coroutine";
}
