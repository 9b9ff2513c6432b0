// The menu panels, the achievement viewer and the fixed text tables.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Menus/Achievements/AchievementLayoutSet.h"
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Menus/MenuPanels/ChoiceGridScreen.h"
#include "Game/Menus/MenuPanels/FixedTextPanel.h"
#include "Game/Menus/MenuPanels/FixedTextPanelAlt.h"
#include "Game/Menus/MenuPanels/HubButtonLayoutSet.h"
#include "Game/Menus/MenuPanels/HubButtonScreen.h"
#include "Game/Menus/MenuPanels/StringTables.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include <climits>

using namespace ScreenTestSupport;

namespace
{
// Fixture for panels that take their skin and descriptors from a layout set component, which
// AddSet builds. The choice grid and the fixed text panels have fields of their own and are filled
// in their tests.
class PanelTest : public ScreenTest
{
protected:
    // Adds the set to the object that will hold the screen. Callers do this before adding the
    // screen and running frames, so the set is complete when the screen first runs. The slots land
    // in the array in the order given.
    template<class Set> Set* AddSet(ZelkoEngine::GameObject* holder, std::initializer_list<GuiRectSpec*> slots, int32_t styles)
    {
        Set* set = holder->template AddComponent<Set>();
        set->deviceClass = 1;
        m_Skin = NewSkin(styles);
        // Marked so that boxes can be told apart in the drawing: the viewer test looks up the
        // description's box by this style.
        MarkedStyle(m_Skin->get_box());
        set->skin = m_Skin;
        set->descriptors = NewLayout(int32_t(slots.size()));
        int32_t slot = 0;
        // The type of set depends on the template parameter, so the call to At in the loop needs
        // the template keyword to parse.
        for (GuiRectSpec* spec : slots)
            set->descriptors->template At<GuiRectSpec*>(slot++) = spec;
        return set;
    }

    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// No frame runs in this test, so the arrays can't come from the viewer's start. The valid range is
// 0 to 35 for both ids and index: ids outside it are ignored without an exception, while the index
// stops at either end.
TEST_F(PanelTest, TheViewerClampsItsIndexIgnoresIdsOutsideItsEntriesAndTakesEntriesBeforeItStarts)
{
    AchievementViewer* early = Make("Early")->AddComponent<AchievementViewer>();
    early->SetEntry(Text("First"), Text("Roll a ball"), 3);
    ASSERT_NE(early->entryTitles, nullptr) << "made by the entry itself";
    // The neighbours on both sides of the range, and the two extremes of the type, where
    // arithmetic on the id could overflow.
    for (int32_t outside : {-1, 36, INT_MAX, INT_MIN})
        EXPECT_EQ(RaisedBy([&] { early->SetEntry(Text("x"), Text("y"), outside); }), "returned") << outside;
    EXPECT_EQ(ManagedStringToUtf8(early->entryTitles->At<ManagedString*>(3)), "First");

    // Already at index 0, so stepping back must neither go negative nor wrap to the last entry.
    early->Previous();
    EXPECT_EQ(early->index, 0);
    // More steps than there are entries. The index itself must stop at 35: had it counted on to
    // 40, one step back would give 39 and not 34.
    for (int i = 0; i < 40; ++i)
        early->Next();
    EXPECT_EQ(early->index, 35);
    early->Previous();
    EXPECT_EQ(early->index, 34);
}

// Entry 1 is filled and one Next moves the index from 0 to 1. The separator is added when drawing,
// so the stored "Roll a ball" appears as ": Roll a ball" and an empty entry still shows ": ".
TEST_F(PanelTest, TheViewerDrawsTheTitleAndTheSeparatedDescriptionOfItsIndex)
{
    ZelkoEngine::GameObject* holder = Make(GameNames::NoticeScreenObjectName);
    // Twelve styles, because the title is looked up in style 11.
    AddSet<AchievementLayoutSet>(holder, {Spec(1, 1, 1, 1, 0, 0, 0, 0), At(100, 100, 400, 50), At(100, 200, 400, 200)}, 12);
    AchievementViewer* viewer = holder->AddComponent<AchievementViewer>();
    Frame(2);
    viewer->SetEntry(Text("First"), Text("Roll a ball"), 1);
    viewer->Next();
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 11)), (std::vector<std::string>{"First"}));
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 9)), (std::vector<std::string>{": Roll a ball"}));
    EXPECT_EQ(RectsOfStyle(drawn, CustomStyle(m_Skin, 1)), (std::vector<Rectf>{Rectf(100, 100, 400, 50)}));
    EXPECT_EQ(RectsOfStyle(drawn, NativeStyle(m_Skin->get_box())), (std::vector<Rectf>{Rectf(100, 200, 400, 200)}));
    viewer->Next();
    drawn = Repaint();
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 9)), (std::vector<std::string>{": "})) << "an entry never set is empty";
}

// The grid has no guard against repeated clicks: every choice starts its own load, so six clicks
// give six failure lines and 6 * 2 = 12 one-shots.
TEST_F(PanelTest, AllSixChoicesLeadToTheOneSceneAndEachClickPlaysTheClipTwice)
{
    ZelkoEngine::GameObject* holder = Make("Choices");
    ZelkoEngine::AudioSource* source = holder->AddComponent<ZelkoEngine::AudioSource>();
    ChoiceGridScreen* grid = holder->AddComponent<ChoiceGridScreen>();
    grid->clickClip = NewClip();
    grid->skin = NewSkin(1);
    grid->layout = NewLayout(ChoiceGridScreen::kSlotCount);
    // Two columns of 300 by 400 with three buttons each. Both columns use the same local
    // rectangles, which end at 300 + 100 = 400, the column's height; only the column's position
    // keeps them apart on screen.
    GuiRectSpec* const slots[ChoiceGridScreen::kSlotCount] = {At(0, 0, 1024, 768), At(100, 100, 300, 400), At(500, 100, 300, 400),
                                                              At(0, 0, 300, 100),  At(0, 150, 300, 100),  At(0, 300, 300, 100),
                                                              At(0, 0, 300, 100),  At(0, 150, 300, 100),  At(0, 300, 300, 100),
                                                              At(900, 650, 100, 100)};
    for (int32_t slot = 0; slot < ChoiceGridScreen::kSlotCount; ++slot)
        grid->layout->At<GuiRectSpec*>(slot) = slots[slot];
    Frame(2);
    LogCapture log;
    // Clicks go to the rectangles actually drawn, in drawing order, which puts the back button
    // last.
    const std::vector<Rectf> buttons = RectsOfStyle(Repaint(), NativeStyle(grid->skin->get_button()));
    ASSERT_EQ(buttons.size(), 7u) << "six choices and the back button";
    for (size_t i = 0; i < 6; ++i)
        Click(buttons[i]);
    // Counted before the back button is clicked, so that its sound is not part of the 12.
    EXPECT_EQ(OneShotsOf(grid->clickClip, source), 12u);
    m_Time.RunScriptFrames(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry12)), 6u);
    Click(buttons[6]);
    m_Time.RunScriptFrames(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
}

// Any menu mode other than 0 should keep the button away; mode 2 stands for these.
TEST_F(PanelTest, TheHubButtonShowsOnlyWithoutAMenuAndLeavesForTheHub)
{
    ZelkoEngine::GameObject* holder = Make("HubButton");
    AddSet<HubButtonLayoutSet>(holder, {At(0, 0, 10, 10), At(900, 650, 100, 100), At(10, 10, 80, 80)}, 1);
    HubButtonScreen* hub = holder->AddComponent<HubButtonScreen>();
    hub->iconTexture = NewTexture();
    Frame(2);
    m_MenuState->SetMode(2);
    EXPECT_TRUE(Repaint().empty());
    m_MenuState->SetMode(0);
    // The icon's slot is relative to the button: 900 + 10 and 650 + 10 give its place.
    EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(hub->iconTexture), Rectf(910, 660, 80, 80)));
    LogCapture log;
    Click(Rectf(900, 650, 100, 100));
    m_Time.RunScriptFrames(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry1)), 1u);
    EXPECT_TRUE(m_Overlay->isShown) << "form A";
}

// Both panels are drawn in one repaint and their texts are compared as a set, which also shows
// that neither draws a second text.
TEST_F(PanelTest, TheFixedTextPanelsShowTexts38And42)
{
    FixedTextPanel* panel = Make("Panel")->AddComponent<FixedTextPanel>();
    FixedTextPanelAlt* alt = Make("PanelAlt")->AddComponent<FixedTextPanelAlt>();
    // The alternative panel derives from the plain one. The casts give the list one element type,
    // so one loop can fill both.
    for (FixedTextPanel* each : {static_cast<FixedTextPanel*>(panel), static_cast<FixedTextPanel*>(alt)})
    {
        each->skin0 = each->skin1 = each->skin2 = each->skin3 = m_Skin = NewSkin(12);
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(FixedTextPanel::kSlotCount);
        layout->At<GuiRectSpec*>(0) = At(0, 0, 500, 100);
        layout->At<GuiRectSpec*>(1) = At(10, 10, 480, 80);
        each->layout0 = each->layout1 = each->layout2 = each->layout3 = layout;
    }
    Frame(2);
    std::vector<std::string> texts;
    for (const Drawn& d : Repaint())
        if (!d.text.empty())
            texts.push_back(d.text);
    // Sorted so that the result does not depend on which panel draws first; the expected texts are
    // therefore listed in ascending order.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{TextNumber(38), TextNumber(42)}));
}

// A pair holds the second table's text at 0 and the first table's at 1. Index 50 is the last valid
// one, and 51 must raise.
TEST(StringTables, ThePairsJoinTheSecondTableToTheFirstAndAnIndexOutsideRaises)
{
    EXPECT_EQ(ManagedStringToUtf8(StringTables::First(1)), "Meadow");
    EXPECT_EQ(ManagedStringToUtf8(StringTables::Second(1)), "Wiese");
    ManagedArrayOf<ManagedString*>* pair = StringTables::Pair(50);
    EXPECT_EQ(ManagedStringToUtf8(pair->At<ManagedString*>(0)), ManagedStringToUtf8(StringTables::Second(50)));
    EXPECT_EQ(ManagedStringToUtf8(pair->At<ManagedString*>(1)), ManagedStringToUtf8(StringTables::First(50)));
    // rfind from position 0 can only match at the start, so this compares the exception's name and
    // leaves its message open.
    EXPECT_EQ(RaisedBy([] { StringTables::First(51); }).rfind("IndexOutOfRangeException", 0), 0u);
}
}
