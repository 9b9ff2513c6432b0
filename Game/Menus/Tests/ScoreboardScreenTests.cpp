// The in-level scoreboard over the screen fixture: what each panel shows, and its visibility by
// the match's run state and state.
#include <gtest/gtest.h>
#include "Game/Menus/LevelHud/ScoreboardScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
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

using namespace ScreenTestSupport;

namespace
{
// The board reads the match, the settings and the text table when it draws, so the tests change a
// value and repaint. Both panels share one arrangement and differ in their x offset, which is how
// a test tells side A from side B.
class ScoreboardScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        AddMatch();
        AddThemesAndHintScreen();
        m_Progress->GetSettings()->PopupText = Text("Ann");
        m_Board = Make(GameNames::ScoreDisplayObjectName)->AddComponent<ScoreboardScreen>();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(ScoreboardScreen::kSlotCount);
        layout->At<GuiRectSpec*>(ScoreboardScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // The five slots of a panel are addressed as panel + 0 to panel + 4, so this relies on
        // their order in the screen's slot list.
        for (int32_t panel : {int32_t(ScoreboardScreen::kPanelA), int32_t(ScoreboardScreen::kPanelB)})
        {
            // Side B's children keep the same offsets inside a panel moved by 600: its picture
            // lands at x = 610 and its score at x = 800.
            const float x = panel == ScoreboardScreen::kPanelA ? 0.0f : 600.0f;
            layout->At<GuiRectSpec*>(panel) = Spec(300, 100, 0, 0, 0, 0, 0, 0, x, 0);
            layout->At<GuiRectSpec*>(panel + 1) = Spec(40, 40, 0, 0, 0, 0, 0, 0, 10, 10);  // picture
            layout->At<GuiRectSpec*>(panel + 2) = Spec(60, 40, 0, 0, 0, 0, 0, 0, 200, 10); // score
            layout->At<GuiRectSpec*>(panel + 3) = Spec(300, 100, 0, 0, 0, 0, 0, 0);       // button
            layout->At<GuiRectSpec*>(panel + 4) = Spec(100, 40, 0, 0, 0, 0, 0, 0, 60, 10); // name
        }
        // Six custom styles, as the scores use the last one, index 5.
        m_Skin = GiveInlineSets(m_Board, layout, 6);
        Frame(2);
    }

    // The texts come in drawing order, so side A's score is at index 0.
    std::vector<std::string> Scores(const std::vector<Drawn>& drawn) { return TextsOfStyle(drawn, CustomStyle(m_Skin, 5)); }

    ScoreboardScreen* m_Board = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(ScoreboardScreenTest, EachPanelShowsItsSidesNamePictureAndScoreWithTheScoresPassedSideBFirst)
{
    std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(Scores(drawn), (std::vector<std::string>{"0", "0"})) << "before any goal";
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 2)), (std::vector<std::string>{"Ann"}));
    // Text numbers count from 1 and table entries from 0, hence 37 for entry 36.
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 4)), (std::vector<std::string>{TextNumber(37)})) << "table entry 36";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Board->pictureA), Rectf(10, 10, 40, 40)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Board->pictureB), Rectf(610, 10, 40, 40)));
    // The first argument is side B's score: B gets 2 and A gets 5, so swapped arguments would show
    // as {"2", "5"}.
    m_Board->SetScores(2, 5);
    drawn = Repaint();
    EXPECT_EQ(Scores(drawn), (std::vector<std::string>{"5", "2"})) << "side A's panel first";
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 5)), (std::vector<Rectf>{{200, 10, 60, 40}, {800, 10, 60, 40}}));
}

// Run state 1 hides the board whatever the state, as 1/0 against 0/0 shows, and state 7 hides it
// under run states 0 and 2 alike.
TEST_F(ScoreboardScreenTest, ItShowsWhilePlayingAndAfterTheMatchButNotWhilePausedOrWhileAScreenLeavesTheLevel)
{
    const struct
    {
        int32_t runState, state;
        bool shown;
    } cases[] = {{0, 0, true}, {1, 1, false}, {2, 4, true}, {2, 5, true}, {0, 7, false}, {2, 7, false}, {1, 0, false}};
    for (const auto& c : cases)
    {
        // The fields are set directly, without going through the match's own transitions, so the
        // next repaint has to read them afresh.
        m_Match->runState = c.runState;
        m_Match->state = c.state;
        const std::vector<Drawn> drawn = Repaint();
        // Two scores but one picture of side A: the panels appear and vanish together.
        EXPECT_EQ(Scores(drawn).size(), c.shown ? 2u : 0u) << c.runState << "/" << c.state;
        EXPECT_EQ(CountTexture(drawn, IdOf(m_Board->pictureA)), c.shown ? 1u : 0u) << c.runState << "/" << c.state;
    }
}
}
