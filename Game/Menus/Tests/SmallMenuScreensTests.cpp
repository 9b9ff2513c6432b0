// The small menu screens: the banner's 2 s, the pager's steps of the rail camera and the paged
// screens, the titled text pages, the two one-button screens, the name card, the profile display's
// lines and the statistics with their time text.
#include <cmath>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/PathRiders/RailCamera.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/SmallMenuScreens/TextPagesScreen.h"
#include "Game/Menus/SmallMenuScreens/PagerScreen.h"
#include "Game/Menus/SmallMenuScreens/PlayerNameCard.h"
#include "Game/Menus/SmallMenuScreens/SingleButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/SoundButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/StatisticsScreen.h"
#include "Game/Menus/SmallMenuScreens/TimedBannerScreen.h"
#include "Game/Menus/Tests/MenuScreenTestSupport.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/StringList.h"

using namespace MenuScreenTestSupport;

namespace
{
// Keeps the draw order, so comparing the result with a whole vector checks the number of draws,
// their order, their texts and their rects at once. Styles are matched by pointer, and a style
// that drew nothing gives an empty vector.
std::vector<std::pair<std::string, Rectf>> StyleDraws(const std::vector<Drawn>& drawn, const void* style)
{
    std::vector<std::pair<std::string, Rectf>> draws;
    for (const Drawn& d : drawn)
        if (d.kind == Drawn::kStyle && d.style == style)
            draws.emplace_back(d.text, d.rect);
    return draws;
}
}

class SmallScreensTest : public MenuScreenTest
{
protected:
    // One layout component per device class, all with the skin and the descriptors.
    template<class Layout>
    void AddLayouts(ZelkoEngine::GameObject* holder, ZelkoEngine::GUISkin* skin, ManagedArrayOf<GuiRectSpec*>* descriptors)
    {
        // The four components differ only in their device class, 0 to 3, so a screen finds the
        // same rects whichever class the test device reports.
        for (int32_t deviceClass = 0; deviceClass < 4; ++deviceClass)
        {
            Layout* layout = holder->AddComponent<Layout>();
            layout->deviceClass = deviceClass;
            layout->skin = skin;
            layout->descriptors = descriptors;
        }
    }
};

TEST_F(SmallScreensTest, TheBannerShowsItsCaptionForTwoSecondsOfGameTime)
{
    ZelkoEngine::GameObject* holder = Make("Banner");
    // The caption is drawn with custom style 7, so the skin needs eight of them.
    ZelkoEngine::GUISkin* skin = NewSkin(8);
    MarkedStyle(skin->get_box());
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(TimedBannerScreen::kSlotCount);
    // The test display is 1024 x 768: a 400 wide box centred on it starts at (1024 - 400) / 2 =
    // 312, and the last argument moves it down by 20.
    layout->At<GuiRectSpec*>(TimedBannerScreen::kScreen) = Spec(400, 100, 0, 0, 1, 0, 1, 0, 0, 20); // (312, 20)
    layout->At<GuiRectSpec*>(TimedBannerScreen::kCaption) = Spec(300, 50, 0, 0, 1, 1, 1, 1);        // (50, 25)
    AddLayouts<TimedBannerLayout>(holder, skin, layout);
    holder->AddComponent<TimedBannerScreen>();
    Begin();
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(StyleDraws(drawn, NativeStyle(skin->get_box())), (std::vector<std::pair<std::string, Rectf>>{{"", {312, 20, 400, 100}}}));
    // The caption's slot is relative to the banner's box, so its place on the display is the sum
    // of both origins.
    EXPECT_EQ(StyleDraws(drawn, Custom(skin, 7)), (std::vector<std::pair<std::string, Rectf>>{{"Text 23", {312 + 50, 20 + 25, 300, 50}}}));
    // Seven steps of 0.25 s make 1.75 s, and the eighth reaches 2 s. A quarter is exact in binary,
    // so the sum meets the limit without a rounding error.
    Wait(7, 0.25);
    EXPECT_FALSE(Repaint().empty()) << "2 s have not passed yet";
    Wait(1, 0.25);
    EXPECT_TRUE(Repaint().empty());
}

// Gives the pager a rail camera with three nodes on each path, and one skin and one layout for all
// device classes. The paged screens are left out, so a test that wants them makes them itself
// before Begin.
class PagerTest : public SmallScreensTest
{
protected:
    void SetUp() override
    {
        SmallScreensTest::SetUp();
        m_Pager = Make("Pager")->AddComponent<PagerScreen>();
        m_Skin = NewSkin(0);
        m_Pager->skin0 = m_Pager->skin1 = m_Pager->skin2 = m_Pager->skin3 = m_Skin;
        m_Pager->previousIcon = NewTexture();
        m_Pager->nextIcon = NewTexture();
        m_Pager->backIcon = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(PagerScreen::kSlotCount);
        // Anchored to the bottom edge: y is 768 - 200 = 568, and the offset of 12 gives x.
        layout->At<GuiRectSpec*>(PagerScreen::kScreen) = Spec(1000, 200, 0, 0, 0, 2, 0, 2, 12, 0); // (12, 568)
        layout->At<GuiRectSpec*>(PagerScreen::kPreviousButton) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(PagerScreen::kNextButton) = Spec(100, 100, 0, 0, 2, 0, 2, 0, 0, 0); // (900, 0)
        // Centred in the 1000 x 200 screen slot: (1000 - 80) / 2 = 460 and (200 - 80) / 2 = 60.
        layout->At<GuiRectSpec*>(PagerScreen::kBackButton) = Spec(80, 80, 0, 0, 1, 1, 1, 1);       // (460, 60)
        // One rect serves all three icons because each is centred in its own button: 30 from the
        // edge of a 100 wide arrow, 20 from the edge of the 80 wide back button.
        for (int32_t icon : {PagerScreen::kPreviousIcon, PagerScreen::kNextIcon, PagerScreen::kBackIcon})
            layout->At<GuiRectSpec*>(icon) = Spec(40, 40, 0, 0, 1, 1, 1, 1);
        m_Pager->layout0 = m_Pager->layout1 = m_Pager->layout2 = m_Pager->layout3 = layout;

        ZelkoEngine::GameObject* camera = Make("RailCamera");
        m_Rail = camera->AddComponent<RailCamera>();
        m_Rail->cameraPath = PathOf("Cam");
        m_Rail->lookPath = PathOf("Look");
        m_Rail->lookMarker = Make("Marker");
        m_Pager->railCamera = m_Rail;
    }

    // Builds a path as a parent with three child nodes. The number of children sets the camera's
    // last index, 2, which the clamping test relies on.
    ZelkoEngine::GameObject* PathOf(const char* name)
    {
        ZelkoEngine::GameObject* path = Make(name);
        for (const char* node : {"n-1", "n-2", "n-3"})
            Make(node)->get_transform()->SetParent(path->get_transform());
        return path;
    }

    PagerScreen* m_Pager = nullptr;
    RailCamera* m_Rail = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
    // The arrows in display coordinates, for clicking: the screen's origin (12, 568) plus the
    // slot's place, so the next arrow lies at 12 + 900 = 912.
    const Rectf kPrevious = Rectf(12, 568, 100, 100);
    const Rectf kNext = Rectf(912, 568, 100, 100);
};

TEST_F(PagerTest, TheArrowsStepTheRailCameraAndThePagedScreensClampedAtBothEndsAndClickEveryTime)
{
    // No field of the pager is set to these two screens. They are made under their names from
    // GameNames, and before Begin, so that they exist when the pager starts.
    TextPagesScreen* pages = Make(GameNames::TextPagesObjectName)->AddComponent<TextPagesScreen>();
    NoticePanelScreen* notices = Make(GameNames::NoticePanelObjectName)->AddComponent<NoticePanelScreen>();
    Begin();
    // The same three presses meet different ends: the camera and the notices go 0, 1, 2 and stay
    // at 2, while the text pages, with 36 entries, go on to 3.
    for (int i = 0; i < 3; ++i)
        Click(kNext);
    EXPECT_EQ(m_Rail->nodeIndex, 2) << "three nodes";
    EXPECT_EQ(notices->page, 2);
    EXPECT_EQ(pages->entryIndex, 3);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 3u) << "the last press clicks too";
    // 2.25 s of game time is enough for the camera to finish its move, which a fraction of 1
    // shows.
    Wait(9, 0.25);
    EXPECT_FLOAT_EQ(m_Rail->fraction, 1.0f);

    // 35 is the last entry, so the next press must leave it there. The four presses back then give
    // 35 - 4 = 31, while the camera and the notices reach 0 after two and stay.
    pages->entryIndex = 35;
    Click(kNext);
    EXPECT_EQ(pages->entryIndex, 35);
    for (int i = 0; i < 4; ++i)
        Click(kPrevious);
    EXPECT_EQ(m_Rail->nodeIndex, 0);
    EXPECT_EQ(notices->page, 0);
    EXPECT_EQ(pages->entryIndex, 31);
    // Three presses before, one at the last entry and four back make eight clicks; the presses
    // that moved nothing are among them.
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 8u);

    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Pager->nextIcon), Rectf{912 + 30, 568 + 30, 40, 40})) << "centred in the next button";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Pager->backIcon), Rectf{460 + 20, 60 + 20, 40, 40})) << "centred in the back button";
}

TEST_F(PagerTest, WithoutPagedScreensOnlyTheCameraStepsAndTheBackButtonLeavesWhileNoHintIsUp)
{
    Begin();
    Click(kNext);
    EXPECT_EQ(m_Rail->nodeIndex, 1);
    // The back button is drawn outside the screen's group: (460, 60) from the screen's origin.
    const std::vector<Drawn> drawn = Repaint();
    // Taking the last draw works because StyleDraws keeps the draw order and the back button is
    // drawn after both arrows.
    EXPECT_EQ(StyleDraws(drawn, NativeStyle(m_Skin->get_button())).back().second, Rectf(460, 60, 80, 80));
    // Mode 1 is the state with a hint up: the back button goes, the two arrows stay. Mode 0 brings
    // it back for the click below.
    m_MenuState->SetMode(1);
    EXPECT_EQ(StyleDraws(Repaint(), NativeStyle(m_Skin->get_button())).size(), 2u) << "only the arrows";
    m_MenuState->SetMode(0);
    // The capture has to exist before the click, because the load is recognised only by the line
    // it logs.
    LogCapture log;
    Click(Rectf(460, 60, 80, 80));
    EXPECT_TRUE(m_Overlay->isShown);
    Wait(4, 0.1);
    // The scene cannot be loaded in the test, so the failure line that names it proves which scene
    // was asked for, and the count proves that it was asked for once.
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
}

// Feeds the text pages from a text table with entries 0, 1 and 35 added, which covers a normal
// entry, one without a separator and the last one.
class TextPagesTest : public SmallScreensTest
{
protected:
    void SetUp() override
    {
        SmallScreensTest::SetUp();
        std::string xml = TableXml();
        // Replaces the seven characters of the opening tag with the same tag followed by the new
        // entries, so the rest of the table stays as it was. The '|' parts the title from the
        // description. If the tag were not in the table, replace would throw.
        xml.replace(xml.find("<Keyed>"), 7, "<Keyed><Achievement0>First win|Win your first level.</Achievement0><Achievement1>No separator</Achievement1>"
                                                 "<Achievement35>Completionist|Find every treasure.</Achievement35>");
        m_Texts->tableAsset0 = TextAssetOf(xml);
        m_Pages = Make(GameNames::TextPagesObjectName)->AddComponent<TextPagesScreen>();
        m_Skin = NewSkin(19);
        m_Pages->skin0 = m_Pages->skin1 = m_Pages->skin2 = m_Pages->skin3 = m_Skin;
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(TextPagesScreen::kSlotCount);
        // At takes the position first and then the size, the other way round from Spec.
        layout->At<GuiRectSpec*>(TextPagesScreen::kScreen) = At(12, 20, 1000, 500);
        layout->At<GuiRectSpec*>(TextPagesScreen::kPanel) = At(0, 0, 1000, 500);
        layout->At<GuiRectSpec*>(TextPagesScreen::kTitle) = At(30, 20, 940, 90);
        layout->At<GuiRectSpec*>(TextPagesScreen::kText) = At(30, 130, 940, 300);
        m_Pages->layout0 = m_Pages->layout1 = m_Pages->layout2 = m_Pages->layout3 = layout;
    }

    // The title and the description the screen drew, each with its rect.
    std::pair<std::pair<std::string, Rectf>, std::pair<std::string, Rectf>> Shown()
    {
        const std::vector<Drawn> drawn = Repaint();
        // Checked on each call, so every test that uses Shown also proves that the panel was drawn
        // once and in its place.
        EXPECT_EQ(StyleDraws(drawn, Custom(m_Skin, 1)), (std::vector<std::pair<std::string, Rectf>>{{"", {12, 20, 1000, 500}}}));
        const auto titles = StyleDraws(drawn, Custom(m_Skin, 11));
        const auto texts = StyleDraws(drawn, Custom(m_Skin, 3));
        EXPECT_EQ(titles.size(), 1u);
        EXPECT_EQ(texts.size(), 1u);
        // The expectations above record a failure but do not stop the test; without this return
        // the indexing below would read from an empty vector.
        if (titles.size() != 1 || texts.size() != 1)
            return {};
        return {titles[0], texts[0]};
    }

    TextPagesScreen* m_Pages = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(TextPagesTest, ThePageShowsItsEntrysTitleOverItsDescriptionOnThePanelAndFollowsTheSteps)
{
    Begin();
    auto shown = Shown();
    // Slot places are relative to the screen at (12, 20): the title lies at (12 + 30, 20 + 20),
    // and the description at (42, 20 + 130).
    EXPECT_EQ(shown.first, (std::pair<std::string, Rectf>{"First win", {42, 40, 940, 90}}));
    EXPECT_EQ(shown.second, (std::pair<std::string, Rectf>{"Win your first level.", {42, 150, 940, 300}}));

    // Forty steps from entry 0 are more than the 35 it takes to reach the end, so the last five
    // must change nothing.
    for (int i = 0; i < 40; ++i)
        m_Pages->Next();
    shown = Shown();
    EXPECT_EQ(shown.first.first, "Completionist") << "clamped at the last entry";
    EXPECT_EQ(shown.second.first, "Find every treasure.");

    // Sets the field directly instead of stepping; the next repaint has to notice the new number
    // and fetch its texts.
    m_Pages->entryIndex = 1;
    shown = Shown();
    EXPECT_EQ(shown.first.first, "No separator");
    EXPECT_EQ(shown.second.first, "") << "a text without a description";
}

TEST_F(TextPagesTest, AnEntryWithoutTextsShowsAnEmptyPageAndStoredNumbersOutsideTheRangeShowAnEndEntry)
{
    LogCapture log;
    // The table has no text for entry 7. The page keeps its panel, shows two empty texts and logs
    // the missing key.
    m_Pages->entryIndex = 7;
    Begin();
    auto shown = Shown();
    EXPECT_EQ(shown.first.first, "");
    EXPECT_EQ(shown.second.first, "");
    EXPECT_EQ(CountLines(log, std::string(LocalizedTexts::kMissingKeyMessage) + "Achievement7"), 1u) << "looked up once, not every frame";
    Repaint();

    // 99 is drawn as entry 35 and -4 as entry 0. The corrected number is also written back to the
    // field, as the last check shows.
    m_Pages->entryIndex = 99;
    EXPECT_EQ(Shown().first.first, "Completionist");
    m_Pages->entryIndex = -4;
    EXPECT_EQ(Shown().first.first, "First win");
    EXPECT_EQ(m_Pages->entryIndex, 0);
}

TEST_F(TextPagesTest, WithoutALayoutForTheDeviceClassNothingIsDrawn)
{
    // All four are cleared so that the result does not depend on which device class the test
    // reports.
    m_Pages->layout0 = m_Pages->layout1 = m_Pages->layout2 = m_Pages->layout3 = nullptr;
    Begin();
    EXPECT_TRUE(Repaint().empty());
}

TEST_F(SmallScreensTest, TheProfileDisplayDrawsItsLinesOneUnderAnotherOnItsPanelTheNameFirst)
{
    ProfileDisplay* display = Make("ProfileBadge")->AddComponent<ProfileDisplay>();
    ZelkoEngine::GUISkin* skin = NewSkin(19);
    display->skin0 = display->skin1 = display->skin2 = display->skin3 = skin;
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(ProfileDisplay::kSlotCount);
    // Anchored to the right edge with an offset of -24: 1024 - 400 - 24 = 600.
    layout->At<GuiRectSpec*>(ProfileDisplay::kScreen) = Spec(400, 200, 0, 0, 2, 0, 2, 0, -24, 24); // (600, 24)
    layout->At<GuiRectSpec*>(ProfileDisplay::kPanel) = At(0, 0, 400, 200);
    layout->At<GuiRectSpec*>(ProfileDisplay::kLine) = At(20, 16, 360, 56);
    display->layout0 = display->layout1 = display->layout2 = display->layout3 = layout;
    Begin();
    // Without a list the display leaves out the panel too, not just the lines.
    EXPECT_TRUE(Repaint().empty()) << "no lines yet";

    auto* lines = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
    // The list type is spelled out because the compiler cannot deduce one element type from string
    // literals mixed with nullptr.
    for (const char* line : std::initializer_list<const char*>{"Ada", "7", nullptr, "3/36"})
        ManagedListAdd<ManagedString*>(lines, line != nullptr ? Text(line) : nullptr);
    display->lines = lines;
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(StyleDraws(drawn, Custom(skin, 1)), (std::vector<std::pair<std::string, Rectf>>{{"", {600, 24, 400, 200}}}));
    // The name has a style of its own, 18, while the lines after it share style 2. Each line
    // starts one line height, 56, below the one before: 24 + 16 = 40, then 96, 152 and 208. The
    // null line is drawn as an empty text at 152, so "3/36" does not move up.
    EXPECT_EQ(StyleDraws(drawn, Custom(skin, 18)), (std::vector<std::pair<std::string, Rectf>>{{"Ada", {620, 40, 360, 56}}}));
    EXPECT_EQ(StyleDraws(drawn, Custom(skin, 2)), (std::vector<std::pair<std::string, Rectf>>{
                                                      {"7", {620, 96, 360, 56}}, {"", {620, 152, 360, 56}}, {"3/36", {620, 208, 360, 56}}}))
        << "a missing line keeps its place";
}

TEST_F(SmallScreensTest, TheSoundButtonClicksTwicePerPressWithoutBusyFlagAndTheSingleButtonLeavesOnce)
{
    ZelkoEngine::GameObject* holder = Make("SoundButton");
    // The button plays on the audio source of its own object, so its clicks are counted there and
    // not on the shared sound object.
    ZelkoEngine::AudioSource* own = holder->AddComponent<ZelkoEngine::AudioSource>();
    SoundButtonScreen* sound = holder->AddComponent<SoundButtonScreen>();
    sound->skin = NewSkin(0);
    sound->clickClip = NewClip();
    sound->layout = NewLayout(SoundButtonScreen::kSlotCount);
    // This spec spans the whole display, so the slots inside it can be read as display
    // coordinates.
    sound->layout->At<GuiRectSpec*>(SoundButtonScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    sound->layout->At<GuiRectSpec*>(SoundButtonScreen::kButton) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 0, 0);

    ZelkoEngine::GameObject* singleHolder = Make("SingleButton");
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(SingleButtonScreen::kSlotCount);
    layout->At<GuiRectSpec*>(SingleButtonScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    layout->At<GuiRectSpec*>(SingleButtonScreen::kButton) = Spec(100, 100, 0, 0, 2, 2, 2, 2); // (924, 668)
    layout->At<GuiRectSpec*>(SingleButtonScreen::kIcon) = Spec(50, 50, 0, 0, 1, 1, 1, 1);
    AddLayouts<SingleButtonLayout>(singleHolder, NewSkin(0), layout);
    SingleButtonScreen* single = singleHolder->AddComponent<SingleButtonScreen>();
    single->icon = NewTexture();
    Begin();

    LogCapture log;
    Click(Rectf(0, 0, 100, 100));
    EXPECT_EQ(OneShotsOn(own, sound->clickClip), 2u) << "in the handler and in the coroutine's first step";
    // The second press comes 0.1 s after the first and is accepted as well. Each press runs its
    // own coroutine, which gives four clicks here and two load attempts below.
    Wait(1, 0.1);
    Click(Rectf(0, 0, 100, 100));
    EXPECT_EQ(OneShotsOn(own, sound->clickClip), 4u);
    // The sound button leaves without the overlay; the single button, clicked further down, shows
    // it at once.
    EXPECT_FALSE(m_Overlay->isShown);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry1)), 2u) << "no busy flag";

    EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(single->icon), Rectf{924 + 25, 668 + 25, 50, 50})) << "centred in the button";
    Click(Rectf(924, 668, 100, 100));
    EXPECT_TRUE(m_Overlay->isShown);
    // This button clicks through the shared sound object, and only once per press.
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    Wait(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry13)), 1u);
}

TEST_F(SmallScreensTest, TheNameCardShowsTheSavedNameOnlyWhenThereIsOneAndNoHintIsUp)
{
    ZelkoEngine::GameObject* holder = Make("NameCard");
    ZelkoEngine::GUISkin* skin = NewSkin(19);
    MarkedStyle(skin->get_box());
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(PlayerNameCard::kSlotCount);
    layout->At<GuiRectSpec*>(PlayerNameCard::kScreen) = Spec(300, 80, 0, 0, 2, 0, 2, 0); // (724, 0)
    layout->At<GuiRectSpec*>(PlayerNameCard::kCaption) = Spec(300, 30, 0, 0, 0, 0, 0, 0);
    // The name has the same left edge as the caption and is moved 35 down, which leaves room for
    // the caption's 30.
    layout->At<GuiRectSpec*>(PlayerNameCard::kName) = Spec(300, 40, 0, 0, 0, 0, 0, 0, 0, 35);
    AddLayouts<PlayerNameCardLayout>(holder, skin, layout);
    PlayerNameCard* card = holder->AddComponent<PlayerNameCard>();
    Begin();
    EXPECT_TRUE(Repaint().empty()) << "no saved name";

    m_Progress->GetSettings()->ExtraText = Text("Ada");
    // The card takes the name from the settings in Start, so a name saved after Begin is shown
    // only once Start has run again.
    card->Start();
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(StyleDraws(drawn, NativeStyle(skin->get_box())), (std::vector<std::pair<std::string, Rectf>>{{"", {724, 0, 300, 80}}}));
    EXPECT_EQ(StyleDraws(drawn, Custom(skin, 2)), (std::vector<std::pair<std::string, Rectf>>{{"Text 6", {724, 0, 300, 30}}}));
    EXPECT_EQ(StyleDraws(drawn, Custom(skin, 18)), (std::vector<std::pair<std::string, Rectf>>{{"Ada", {724, 35, 300, 40}}}));
    // The name is still known here; the hint mode alone hides the whole card.
    m_MenuState->SetMode(1);
    EXPECT_TRUE(Repaint().empty());
}

TEST_F(SmallScreensTest, StatisticsShowFiveCountersAndTwoTimesThroughTheirFormats)
{
    StatisticsScreen* stats = Make("Statistics")->AddComponent<StatisticsScreen>();
    ZelkoEngine::GUISkin* skin = NewSkin(3);
    // This screen has three device class slots, not four.
    stats->skin0 = stats->skin1 = stats->skin2 = skin;
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(StatisticsScreen::kSlotCount);
    layout->At<GuiRectSpec*>(StatisticsScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    // Each number slot gets a row of its own, 40 apart.
    for (int32_t slot = StatisticsScreen::kNumber1; slot < StatisticsScreen::kSlotCount; ++slot)
        layout->At<GuiRectSpec*>(slot) = Spec(400, 30, 0, 0, 0, 0, 0, 0, 0, 40.0f * slot);
    stats->layout0 = stats->layout1 = stats->layout2 = layout;
    CountersRecord* counters = m_Progress->GetCounters();
    // The values differ from each other, so a counter shown under the wrong caption fails the
    // test. LevelsLeft and Credits get 99 and 98 to make them easy to spot if they were drawn. All
    // are set before Begin because the screen takes them at its start.
    counters->LevelsFinished = 11;
    counters->LevelsWon = 7;
    counters->LevelsLost = 3;
    counters->LevelsLeft = 99;
    counters->GoalsScored = 40;
    counters->Credits = 98;
    counters->TaggedTotal = 6;
    // 3725.5 s is 3600 + 2 * 60 + 5.5, hence "1:2:5.5".
    counters->LevelPlayTime = 3725.5f;
    counters->StagePlayTime = 59.0f;
    Begin();
    std::vector<std::string> texts;
    for (const auto& [text, rect] : StyleDraws(Repaint(), Custom(skin, 2)))
        texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Levels played: 11", "Levels won: 7", "Levels lost: 3", "Goals: 40", "Tagged: 6",
                                               "Level time: 1:2:5.5", "Stage time: 0:0:59"}))
        << "integers 4 and 6 are not shown";
}

TEST(StatisticsScreen, TheTimeTextSplitsHoursMinutesAndSecondsAndSavedNonsenseConvertsWithoutUndefinedResults)
{
    struct Case
    {
        float seconds;
        const char* expected; // the start of the text
    };
    // At 59.999 the split happens before the rounding, so the text reads 0:0:60 and not 0:1:0. For
    // 1e20 the parts are those of the largest 32-bit integer: 2147483647 / 3600 = 596523 and
    // 2147483647 / 60 = 35791394, both cut to whole numbers. The seconds of the not-a-number and
    // the huge cases are left open.
    const Case cases[] = {
        {3725.5f, "1:2:5.5"},
        {3600.0f, "1:0:0"},
        {59.999f, "0:0:60"}, // the format rounds the seconds
        {std::nanf(""), "0:0:"},
        {1e20f, "596523:35791394:"}, // whole hours and minutes saturate
        {-1e20f, "-596523:-35791394:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const std::string text = Utf8(StatisticsScreen::FormatTime(c.seconds));
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and ignores what follows.
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    }
}
