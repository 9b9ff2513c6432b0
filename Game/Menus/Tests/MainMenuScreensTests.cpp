// The title menus, the board and the unlock counter: what they draw on the first run and later,
// where each entry leads and how often it clicks, the sliding panel and its highlight steps.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/MainMenuScreens/BoardScreen.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include "Game/Menus/MainMenuScreens/SlidingMenuScreen.h"
#include "Game/Menus/MainMenuScreens/UnlockCounterScreen.h"
#include "Game/Menus/Tests/MainMenuTestSupport.h"
#include "Game/Menus/Tests/MenuScreenTestSupport.h"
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

using namespace MenuScreenTestSupport;

namespace
{
// Rects of the draws made with exactly this style, compared by pointer, in drawing order and with
// repeats kept. Comparing the result with a list therefore checks the order and the number of
// draws too, and a style from another skin never matches.
std::vector<Rectf> StyleRects(const std::vector<Drawn>& drawn, const void* style)
{
    std::vector<Rectf> rects;
    for (const Drawn& d : drawn)
        if (d.kind == Drawn::kStyle && d.style == style)
            rects.push_back(d.rect);
    return rects;
}

// The same filter as StyleRects, so text i belongs to rect i. The first-run test relies on this
// when it takes index 1 for the corner button.
std::vector<std::string> StyleTexts(const std::vector<Drawn>& drawn, const void* style)
{
    std::vector<std::string> texts;
    for (const Drawn& d : drawn)
        if (d.kind == Drawn::kStyle && d.style == style)
            texts.push_back(d.text);
    return texts;
}
}

// Adds nothing to its base. It gives the board and counter tests a suite of their own and serves
// as the base of the sliding menu's fixture.
class MenuScreensTest : public MenuScreenTest
{
};

// ---- the title menu ----------------------------------------------------------------------------

TEST_F(MainMenuTest, TheFirstRunShowsPlayEntries3And4QuitAndTheCornerButtonAndLaterEntry2AndTheMovedPlayToo)
{
    Begin();
    const std::vector<Drawn> first = Repaint();
    // PanelButton(0, true) is (132, 384), and the two others are (432, 204) and (582, 204). Entry
    // 2's place at x 282 stays empty, which the check for its icon confirms below.
    EXPECT_EQ(StyleRects(first, Custom(m_Skin, 16)), (std::vector<Rectf>{PanelButton(0, true), PanelButton(2), PanelButton(3)}))
        << "the first-run play descriptor, entries 3 and 4";
    // Quit and the corner button use the skin's plain button style instead of custom style 16, so
    // they need a lookup of their own. Quit comes first.
    EXPECT_EQ(StyleRects(first, NativeStyle(m_Skin->get_button())), (std::vector<Rectf>{kQuit, kCorner}));
    EXPECT_EQ(StyleTexts(first, NativeStyle(m_Skin->get_button()))[1], GameNames::MainMenuCornerCaption);
    EXPECT_TRUE(DrewTextureAt(first, IdOf(m_Screen->shadowTexture), Moved(PanelButton(0, true), 10))) << "1 x the offset 10 of class 1";
    EXPECT_TRUE(DrewTextureAt(first, IdOf(m_Screen->shadowTexture), Moved(PanelButton(2), 10)));
    EXPECT_EQ(CountTexture(first, IdOf(m_Screen->entry2Icon)), 0u);
    EXPECT_TRUE(DrewTextureAt(first, IdOf(m_Screen->playIcon), Rectf{132 + 25, 384 + 25, 50, 50})) << "centred in the button's group";
    EXPECT_TRUE(DrewTextureAt(first, IdOf(m_Screen->quitIcon), Rectf{10 + 20, 678 + 20, 40, 40}));

    // The flag is set on a running screen and Start isn't called again, so the next repaint has to
    // read the flag itself to show the later menu.
    m_OnceFlags->Set(0);
    const std::vector<Drawn> later = Repaint();
    EXPECT_EQ(StyleRects(later, Custom(m_Skin, 16)),
              (std::vector<Rectf>{PanelButton(0), PanelButton(1), PanelButton(2), PanelButton(3)}));
    const std::vector<Rectf> shadows = TextureRects(later, IdOf(m_Screen->shadowTexture));
    // An assertion that ends the test, because the lines below index the first shadow and build a
    // range from the second one on.
    ASSERT_EQ(shadows.size(), 4u);
    // 1.25 x the offset for play: half a pixel, which the device's whole pixels round either way.
    const Rectf playShadow = Moved(PanelButton(0), 12.5f);
    // The exact corner is (144.5, 216.5), so a shadow at 144 or 145 passes, and likewise 216 or
    // 217 down.
    EXPECT_NEAR(shadows[0].x, playShadow.x, 0.5f);
    EXPECT_NEAR(shadows[0].y, playShadow.y, 0.5f);
    EXPECT_EQ((std::vector<Rectf>(shadows.begin() + 1, shadows.end())),
              (std::vector<Rectf>{Moved(PanelButton(1), 10), Moved(PanelButton(2), 10), Moved(PanelButton(3), 10)}));
    EXPECT_EQ(CountTexture(later, IdOf(m_Screen->entry2Icon)), 1u);
}

TEST_F(MainMenuTest, EveryEntryLoadsItsSceneOnceAndEntries2To4AndTheCornerButtonClickTwice)
{
    struct Case
    {
        const char* what;
        bool firstRunOver;
        Rectf button;
        std::string logged;
        size_t clicks;
    };
    // First-run play and entry 2 lead to the same scene but click once and twice, so the scene
    // alone wouldn't tell which button answered. The rows mix both states of the flag, so the loop
    // has to set it for each one.
    const Case cases[] = {
        {"first-run play", false, PanelButton(0, true), LoadFailureOf(GameNames::SceneNames::Entry5), 1},
        {"play", true, PanelButton(0), LoadFailureOf(GameNames::SceneNames::Entry1), 1},
        {"entry 2", true, PanelButton(1), LoadFailureOf(GameNames::SceneNames::Entry5), 2},
        {"entry 3", false, PanelButton(2), LoadFailureOf(GameNames::SceneNames::Entry7), 2},
        {"entry 4", true, PanelButton(3), LoadFailureOf(GameNames::SceneNames::Entry9), 2},
        {"quit", false, kQuit, GameNames::QuitLogLine, 1},
        {"corner", false, kCorner, LoadFailureOf(GameNames::SceneNames::Entry8), 2},
    };
    Begin();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.firstRunOver)
            m_OnceFlags->Set(0);
        else
            m_OnceFlags->m_Flags->Flags->At<bool>(0) = false;
        // One screen serves all the rows, so what a navigation leaves behind is put back by hand
        // before the next click: busy here and the overlay below.
        m_Screen->busy = false;
        // The recorded sounds add up over the rows, so only the difference from this count belongs
        // to the current click.
        const size_t before = OneShotsOn(m_OwnSource, m_Screen->clickClip);
        // A new capture per row keeps the log lines of earlier navigations out of the counts.
        LogCapture log;
        m_Overlay->isShown = false; // its full-screen button takes the touches once shown
        Click(c.button);
        // Checked before any time passes: the overlay has to come up with the click itself, not
        // with the scene change that follows.
        EXPECT_TRUE(m_Overlay->isShown);
        // Four frames of 0.1 s give the navigation 0.4 s to reach its load or quit line.
        Wait(4, 0.1);
        EXPECT_EQ(CountLines(log, c.logged), 1u);
        // Load failures and quit lines are added up, so a click that led to its own target and
        // also to a second one would give 2 and fail.
        EXPECT_EQ(CountLines(log, "couldn't be loaded") + CountLines(log, GameNames::QuitLogLine), 1u);
        EXPECT_EQ(OneShotsOn(m_OwnSource, m_Screen->clickClip) - before, c.clicks) << "once in the drawing, once in the coroutine";
        EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 0u) << "the title menu clicks on its own source";
    }
}

TEST_F(MainMenuTest, AnotherMenuNameDrawsOnlyTheEmptyScreenGroupAndClass3TakesOffset20)
{
    // Set before Begin, so the screen has the other name from its first frame.
    m_Screen->menuName = Text("Other");
    Begin();
    EXPECT_TRUE(Repaint().empty());

    m_Screen->menuName = Text(GameNames::MainMenuDefaultName);
    ScreenManager::Instance().SetRenderingSize(2000, 768);
    // Start is run by hand a second time, after the wider size is set, so that it works with the
    // new width.
    m_Screen->Start();
    EXPECT_EQ(m_Screen->shadowOffset, 26) << "the class size at start";
    // Start leaves 26 in the offset and this repaint replaces it with 20, so the repaint has to
    // stay between the two checks. The wider screen also uses a skin other than m_Skin, which is
    // why the position is read from the shadow texture and not from a style.
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(m_Screen->shadowOffset, 20);
    // The panel is centred on the wider screen: (600, 184).
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->shadowTexture), Rectf{600 + 20 + 20, 184 + 200 + 20, 100, 100}));
}

// ---- the sliding menu --------------------------------------------------------------------------

class SlidingMenuTest : public MenuScreensTest
{
protected:
    void SetUp() override
    {
        MenuScreensTest::SetUp();
        ZelkoEngine::GameObject* title = Make("Sliding");
        // Eighteen custom styles give the indices 0 to 17: the tests look for plain entries under
        // 16 and for the highlighted one under 17.
        m_Skin = NewSkin(18);
        // A layout of an unknown class and an earlier one of class 1 that the later replaces.
        AddLayout(title, 7, NewSkin(18));
        // This has to come before the layout with m_Skin. The tests find styles by their address
        // in m_Skin, so if the earlier layout of class 1 stayed in use, none of their lookups
        // would match.
        AddLayout(title, 1, NewSkin(18));
        AddLayout(title, 1, m_Skin);
        m_Screen = title->AddComponent<SlidingMenuScreen>();
        for (ZelkoEngine::Texture** icon : {&m_Screen->entry0Icon, &m_Screen->entry1Icon, &m_Screen->entry2Icon, &m_Screen->entry3Icon,
                                            &m_Screen->entry4Icon, &m_Screen->shadowTexture})
            *icon = NewTexture();
    }

    void AddLayout(ZelkoEngine::GameObject* holder, int32_t deviceClass, ZelkoEngine::GUISkin* skin)
    {
        SlidingMenuLayout* layout = holder->AddComponent<SlidingMenuLayout>();
        layout->deviceClass = deviceClass;
        layout->skin = skin;
        layout->descriptors = NewLayout(SlidingMenuScreen::kSlotCount);
        layout->descriptors->At<GuiRectSpec*>(SlidingMenuScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // The slide test depends on two of these numbers: the width of 600 gives the starting
        // offset of -600, and the x offset of 40 is where the panel comes to rest.
        layout->descriptors->At<GuiRectSpec*>(SlidingMenuScreen::kPanel) = Spec(600, 500, 0, 0, 0, 0, 0, 0, 40, 100);
        // An entry takes two neighbouring slots, its button and then its icon, hence the step of
        // 2. The buttons are 80 wide and 100 apart, so entry 3 starts at x 300 in the panel, or
        // 340 on the screen once the panel rests at 40.
        for (int32_t entry = 0; entry < SlidingMenuScreen::kEntryCount; ++entry)
        {
            layout->descriptors->At<GuiRectSpec*>(SlidingMenuScreen::kEntry0 + 2 * entry) = Spec(80, 80, 0, 0, 0, 0, 0, 0, 100.0f * entry, 0);
            layout->descriptors->At<GuiRectSpec*>(SlidingMenuScreen::kEntry0 + 2 * entry + 1) = Spec(40, 40, 0, 0, 1, 1, 1, 1);
        }
    }

    // The highlighted entry (-1 for none) after each of that many frames of 0.125 s.
    std::vector<int32_t> Highlights(int frames)
    {
        // The highlight is read from the screen's style numbers, so following it needs no repaint.
        std::vector<int32_t> seen;
        for (int i = 0; i < frames; ++i)
        {
            // 0.125 has an exact binary value, so four frames add up to exactly 0.5 s and the step
            // falls on the same frame in every round.
            Wait(1, 0.125);
            int32_t highlighted = -1;
            // The scan doesn't stop at the first hit: if several entries were highlighted, the
            // highest index would be reported.
            for (int32_t entry = 0; entry < SlidingMenuScreen::kEntryCount; ++entry)
                if (m_Screen->entryStyles->At<int32_t>(entry) == SlidingMenuScreen::kHighlightStyle)
                    highlighted = entry;
            seen.push_back(highlighted);
        }
        return seen;
    }

    SlidingMenuScreen* m_Screen = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(SlidingMenuTest, NothingShowsUntilShowThenThePanelSlidesInFromItsWidthToItsOffsetInWholePixels)
{
    Begin();
    EXPECT_TRUE(Repaint().empty());
    Repaint(); // the layout in use is chosen while drawing
    // The start offset is taken from the layout in use, so the repaint above has to come first.
    // Without it there is no panel descriptor to give -600 and 40, and the panel comes to rest at
    // 0, as in the highlight test.
    m_Screen->Show();
    EXPECT_EQ(m_Screen->panelOffset, -600.0f) << "minus the panel's width";
    Wait(4, 0.125);
    const float halfway = m_Screen->panelOffset;
    EXPECT_GT(halfway, -600.0f);
    EXPECT_LT(halfway, 40.0f);
    // The cast to int and back changes the value if it has a fraction, so equality proves a whole
    // number of pixels.
    EXPECT_EQ(halfway, float(int32_t(halfway))) << "the callback takes a whole number";
    // With the four frames above this makes ten, and that number matters for the last check too:
    // with two steps the highlight moves to entry 1 in the fifth frame and back to entry 0 in the
    // tenth.
    Wait(6, 0.125);
    EXPECT_EQ(m_Screen->panelOffset, 40.0f) << "the panel descriptor's x offset";
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(StyleRects(drawn, Custom(m_Skin, 16)).empty());
    EXPECT_EQ(StyleRects(drawn, Custom(m_Skin, 17)), (std::vector<Rectf>{{40, 100, 80, 80}}))
        << "the first run shows only entry 0, highlighted at the restart of its two steps";
}

TEST_F(SlidingMenuTest, TheHighlightVisitsEntries1_2_0_3_4ThenRestartsAtEntry0AndTheFirstRunCountsTwo)
{
    // Set before Begin because Start fixes the number of highlight steps. The second half of this
    // test has to call Start again to get the count of two.
    m_OnceFlags->Set(0);
    Begin();
    m_Screen->Show();
    // Each step waits out 0.5 s in four frames of 0.125 s and moves on in the fifth.
    const std::vector<int32_t> seen = Highlights(35);
    std::vector<int32_t> changes;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        // Indices 4, 9, 14 and so on are the fifth frames, where the highlight moves. The other
        // frames must repeat the one before, and frame 0 is left out because it has none.
        if (i % 5 == 4)
            changes.push_back(seen[i]);
        else if (i > 0)
        {
            EXPECT_EQ(seen[i], seen[i - 1]) << "frame " << i;
        }
    }
    EXPECT_EQ(changes, (std::vector<int32_t>{1, 2, 0, 3, 4, 0, 1}));
    const std::vector<Drawn> drawn = Repaint();
    // Shown before any drawing chose a layout, the panel slid to x 0.
    EXPECT_EQ(StyleRects(drawn, Custom(m_Skin, 17)), (std::vector<Rectf>{{0 + 100, 100, 80, 80}})) << "entry 1 in the highlight style";
    // The four other entries keep the plain style, so with the highlighted one all five are drawn.
    EXPECT_EQ(StyleRects(drawn, Custom(m_Skin, 16)).size(), 4u);

    m_OnceFlags->m_Flags->Flags->At<bool>(0) = false;
    m_Screen->Start();
    // The step is left over from the 35 frames above. Set back to 0, the next change goes to entry
    // 1 again, and the two steps then alternate 1, 0, 1 in frames 4, 9 and 14.
    m_Screen->highlightStep = 0;
    EXPECT_EQ(m_Screen->highlightCount, 2);
    const std::vector<int32_t> firstRun = Highlights(15);
    EXPECT_EQ((std::vector<int32_t>{firstRun[4], firstRun[9], firstRun[14]}), (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(SlidingMenuTest, EntriesLeadToTheirScenesThroughTheSoundEffectsClickAndTheOverlay)
{
    struct Case
    {
        bool firstRunOver;
        int entry;
        const char* scene;
    };
    // The first-run row has to stay first: the loop sets the flag for the later rows but never
    // clears it.
    const Case cases[] = {{false, 0, GameNames::SceneNames::Entry5}, {true, 0, GameNames::SceneNames::Entry1},
                          {true, 1, GameNames::SceneNames::Entry5},  {true, 2, GameNames::SceneNames::Entry7},
                          {true, 3, GameNames::SceneNames::Entry8},  {true, 4, GameNames::SceneNames::Entry9}};
    Begin();
    // Chooses the layout before Show. Otherwise the panel would rest at x 0 and the click
    // positions, which count from 40, would be 40 pixels off.
    Repaint();
    m_Screen->Show();
    // Lets the slide finish, so that the buttons stand still at the places the clicks aim for.
    Wait(10, 0.125);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        if (c.firstRunOver)
            m_OnceFlags->Set(0);
        m_Screen->busy = false;
        m_Overlay->isShown = false;
        const size_t before = OneShotsOf(m_Sound->clickClip);
        LogCapture log;
        Click(Rectf(40.0f + 100.0f * c.entry, 100, 80, 80));
        Wait(4, 0.1);
        EXPECT_EQ(CountLines(log, LoadFailureOf(c.scene)), 1u);
        // One click on the shared sound effects for every entry, whereas some title menu entries
        // click twice on the menu's own source.
        EXPECT_EQ(OneShotsOf(m_Sound->clickClip) - before, 1u);
        EXPECT_TRUE(m_Overlay->isShown);
    }
}

// ---- the board and the unlock counter ----------------------------------------------------------

TEST_F(MenuScreensTest, TheBoardDrawsTwoCaptionedRowsOfSevenSlotsAndItsBackButtonClicksTwiceWithoutOverlay)
{
    ZelkoEngine::GameObject* holder = Make("Board");
    ZelkoEngine::AudioSource* own = holder->AddComponent<ZelkoEngine::AudioSource>();
    BoardScreen* board = holder->AddComponent<BoardScreen>();
    // No custom styles at all: the board has to manage with the skin's own box, label and button.
    board->skin = NewSkin(0);
    MarkedStyle(board->skin->get_box());
    MarkedStyle(board->skin->get_label());
    board->clickClip = NewClip();
    board->layout = NewLayout(BoardScreen::kSlotCount);
    board->layout->At<GuiRectSpec*>(BoardScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    board->layout->At<GuiRectSpec*>(BoardScreen::kRow1Panel) = Spec(520, 130, 0, 0, 0, 0, 0, 0, 10, 10);
    board->layout->At<GuiRectSpec*>(BoardScreen::kRow2Panel) = Spec(520, 130, 0, 0, 0, 0, 0, 0, 10, 200);
    // Both slots point to one spec object, so changing it for one caption would change the other
    // as well.
    board->layout->At<GuiRectSpec*>(BoardScreen::kRow1Caption) = board->layout->At<GuiRectSpec*>(BoardScreen::kRow2Caption) =
        Spec(200, 30, 0, 0, 0, 0, 0, 0, 10, 10);
    // Puts the button in the lower right corner: 1024 - 100 = 924 and 768 - 50 = 718, the rect
    // clicked below.
    board->layout->At<GuiRectSpec*>(BoardScreen::kBackButton) = Spec(100, 50, 0, 0, 2, 2, 2, 2);
    Begin();
    const std::vector<Drawn> drawn = Repaint();
    const void* box = NativeStyle(board->skin->get_box());
    // The expected order is the full-screen box, then for each row its panel followed by its
    // slots: 1 + 2 x (1 + 7) = 17 boxes.
    std::vector<Rectf> expectedBoxes{{0, 0, 1024, 768}};
    for (float rowY : {10.0f, 200.0f})
    {
        expectedBoxes.push_back({10, rowY, 520, 130});
        // The slots are 60 wide and 70 apart, counted from 10 inside the panel. The last one, k =
        // 6, starts at x 440 and ends at 500, inside the panel's right edge at 530.
        for (int k = 0; k < 7; ++k)
            expectedBoxes.push_back({10.0f + 10.0f + 70.0f * k, rowY + 50.0f, 60, 60});
    }
    EXPECT_EQ(StyleRects(drawn, box), expectedBoxes);
    EXPECT_EQ(StyleTexts(drawn, NativeStyle(board->skin->get_label())), (std::vector<std::string>{"Text 19", "Text 20"}));
    EXPECT_EQ(StyleTexts(drawn, NativeStyle(board->skin->get_button())), (std::vector<std::string>{"Text 1"}));

    LogCapture log;
    Click(Rectf(924, 718, 100, 50));
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
    // No difference from an earlier count is needed, because the clip is new and this is the only
    // click in the test.
    EXPECT_EQ(OneShotsOn(own, board->clickClip), 2u);
    EXPECT_FALSE(m_Overlay->isShown);
}

TEST_F(MenuScreensTest, TheUnlockCounterShowsTheLevelSelectCounterAtEveryDrawing)
{
    Make(GameNames::LevelSelectObjectName)->AddComponent<LevelSelectScreen>();
    UnlockCounterScreen* counter = Make("Counter")->AddComponent<UnlockCounterScreen>();
    ZelkoEngine::GUISkin* skin = NewSkin(3);
    // All four classes get the same skin, and below the same layout, so the result doesn't depend
    // on the class chosen for the screen's width.
    counter->skin0 = counter->skin1 = counter->skin2 = counter->skin3 = skin;
    counter->iconTexture = NewTexture();
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(UnlockCounterScreen::kSlotCount);
    layout->At<GuiRectSpec*>(UnlockCounterScreen::kScreen) = Spec(300, 100, 0, 0, 0, 0, 0, 0, 50, 60);
    layout->At<GuiRectSpec*>(UnlockCounterScreen::kIcon) = Spec(64, 64, 0, 0, 0, 0, 0, 0, 10, 10);
    layout->At<GuiRectSpec*>(UnlockCounterScreen::kBackdrop) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    layout->At<GuiRectSpec*>(UnlockCounterScreen::kNumber) = Spec(150, 64, 0, 0, 0, 0, 0, 0, 90, 10);
    counter->layout0 = counter->layout1 = counter->layout2 = counter->layout3 = layout;
    Begin();
    // Every call repaints first, so the text is always that of a new drawing.
    auto numbers = [&] { return StyleTexts(Repaint(), Custom(skin, 2)); };
    EXPECT_EQ(numbers(), (std::vector<std::string>{"5"})) << "the counter starts at 5";
    // Written straight into the record without handing it back. The next repaint shows 12, so the
    // screen fetches the number at each drawing and keeps no copy from its start.
    m_Progress->GetCounters()->Credits = 12;
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(StyleTexts(drawn, Custom(skin, 2)), (std::vector<std::string>{"12"}));
    // The screen's group at (50, 60).
    EXPECT_EQ(StyleRects(drawn, Custom(skin, 2)), (std::vector<Rectf>{{50 + 90, 60 + 10, 150, 64}}));
    // The backdrop's spec fills its group, so its rect is that of the whole screen group, 300 x
    // 100 at (50, 60).
    EXPECT_EQ(StyleRects(drawn, Custom(skin, 0)), (std::vector<Rectf>{{50, 60, 300, 100}})) << "the backdrop button";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(counter->iconTexture), Rectf{50 + 10, 60 + 10, 64, 64}));
    // The field holds the number last drawn, so it is checked after the repaint.
    EXPECT_EQ(counter->number, 12);
}
