/*
 * Builds a drop item panel with known rectangles and checks what it draws, spends and drops. The
 * fixture stores one item A and no B in the progress record, then adds the hint, decoration and
 * panel components. The tests pass the panel's start delay with scripted frames, then repaint or
 * click at the fixture's rectangles. Results are read back from the draw list, the hint stock, the
 * children of the decorations object and the click sounds.
 */
#include <gtest/gtest.h>
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Menus/DropItemPanel/DropItemLayout.h"
#include "Game/Menus/DropItemPanel/DropItemPanel.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/HintBuilder.h"
#include "Runtime/Math/Rand.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScreenTestSupport;

namespace
{
// A level of world 2 (both drop items allowed) with one item A in stock and none of B.
class DropItemPanelTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        SetSceneName("Level-2-4");
        AddMatch();
        ProgressFlagsRecord* flags = m_Progress->GetProgressFlags();
        flags->StockA = 1;
        flags->StockB = 0;
        m_Progress->SetProgressFlags(flags);
        m_Hints = Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        m_Decorations = Make(GameNames::DecorationsObjectName)->AddComponent<SceneDecorations>();
        // Looping over the addresses of the two fields lets the assignment below write straight
        // into the component.
        for (ZelkoEngine::GameObject** prefab : {&m_Decorations->dropPrefabA, &m_Decorations->dropPrefabB})
        {
            *prefab = Make("DropPrefab");
            (*prefab)->AddComponent<ZelkoEngine::Rigidbody>();
        }
        Make(GameNames::WorldEndViewObjectName)->get_transform()->set_position({1, 10, 2});

        ZelkoEngine::GameObject* object = Make("DropPanel");
        m_Panel = object->AddComponent<DropItemPanel>();
        for (int32_t deviceClass : {0, 1, 2, 3})
        {
            DropItemLayout* layout = object->AddComponent<DropItemLayout>();
            layout->deviceClass = deviceClass;
            // Custom styles are looked up by index up to 10, so the skin needs at least 11.
            layout->skin = NewSkin(11);
            layout->descriptors = NewLayout(DropItemPanel::kSlotCount);
            auto at = [&](int32_t slot, GuiRectSpec* spec) { layout->descriptors->At<GuiRectSpec*>(slot) = spec; };
            at(DropItemPanel::kScreen, Spec(1, 1, 1, 1, 0, 0, 0, 0));
            for (int32_t kind = 0; kind < 2; ++kind)
            {
                // Each item owns five consecutive slots from its group's first. Kind 0 starts at x
                // 20 and kind 1 at 20 + 220 = 240.
                const int32_t first = kind == 0 ? DropItemPanel::kGroupA : DropItemPanel::kGroupB;
                at(first, Spec(200, 120, 0, 0, 0, 0, 0, 0, 20 + 220.0f * kind, 600));
                at(first + 1, Spec(1, 1, 1, 1, 0, 0, 0, 0));
                at(first + 2, Spec(100, 30, 0, 0, 0, 0, 0, 0));
                at(first + 3, Spec(80, 80, 0, 0, 0, 0, 0, 0, 110, 20));
                at(first + 4, Spec(60, 60, 0, 0, 1, 1, 1, 1));
            }
            at(DropItemPanel::kMessage, Spec(400, 80, 0, 0, 0, 0, 0, 0, 312, 300));
            // The draw checks compare styles by skin, so they need the skin of the layout in use,
            // device class 1.
            if (deviceClass == 1)
                m_Skin = layout->skin;
        }
        m_Panel->itemAIcon = NewTexture();
        m_Panel->itemBIcon = NewTexture();
        m_Panel->panelBackground = NewTexture();
        Frame(2);
    }

    // The time is per frame: 4 frames of 0.25 pass one second.
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }
    // Counts only direct children whose name matches exactly; 0 when nothing was dropped.
    size_t Dropped(const char* name)
    {
        size_t count = 0;
        ZelkoEngine::Transform* parent = m_Decorations->get_transform();
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            count += Utf8(parent->GetChild(i)->get_gameObject()->get_name()) == name ? 1 : 0;
        return count;
    }

    // Group origin plus button offset: 20 + 110 = 130 across and 600 + 20 = 620 down. For B it is
    // 240 + 110 = 350.
    const Rectf kButtonA = Rectf(130, 620, 80, 80);
    const Rectf kButtonB = Rectf(350, 620, 80, 80);
    DropItemPanel* m_Panel = nullptr;
    HintBuilder* m_Hints = nullptr;
    SceneDecorations* m_Decorations = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(DropItemPanelTest, AfterItsDelayAPressWithStockSpendsItAndDropsAnItemWithTheRandomPushFromAboveTheWorldEndView)
{
    EXPECT_TRUE(Repaint().empty()) << "hidden for its start delay";
    Wait(4, 0.25);
    std::vector<Drawn> drawn = Repaint();
    // An item in stock draws its button in the skin's button style, one without stock in custom
    // style 10.
    EXPECT_EQ(RectsOf(drawn, m_Skin->get_button()), (std::vector<Rectf>{kButtonA}));
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 10)), (std::vector<Rectf>{kButtonB})) << "no item B left";
    EXPECT_EQ(TextsOf(drawn, Custom(m_Skin, 3)), (std::vector<std::string>{"1", "0"}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Panel->itemAIcon), Rectf(140, 630, 60, 60)));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Panel->panelBackground), Rectf(20, 600, 200, 120)));
    // The world end view stands at y 10, so the drop point is 50 above it.
    EXPECT_FLOAT_EQ(m_Panel->dropPoint.y, 60.0f);

    // Seeded after the waits, so draws made in earlier frames cannot put the two generators out of
    // step.
    GetScriptingRand().SetSeed(7);
    Rand reference(7);
    const int32_t down = reference.RangeInt(250, 350);
    const int32_t side = reference.RangeInt(-50, 50);
    Click(kButtonA);
    EXPECT_EQ(m_Hints->GetStockA(), 0) << "spent";
    EXPECT_EQ(Dropped(GameNames::DropNameA), 1u);
    EXPECT_EQ(GetScriptingRand().RangeInt(0, 1000000), reference.RangeInt(0, 1000000)) << "two draws: the push down, then sideways";
    EXPECT_GE(down, 250);
    EXPECT_LT(side, 50);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    drawn = Repaint();
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 10)).size(), 2u) << "both out of stock now";
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Panel->itemAIcon)), 1u) << "under the button only";
}

TEST_F(DropItemPanelTest, APressWithoutStockShowsTheMessageForThreeSecondsWhichOutlastsTheMatchsRunning)
{
    Wait(4, 0.25);
    Click(kButtonB);
    // The click sounds even though the press is refused.
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_EQ(Dropped(GameNames::DropNameB), 0u);
    EXPECT_TRUE(m_Panel->messageShown);
    m_Match->runState = 2;
    std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(RectsOf(drawn, m_Skin->get_button()).empty()) << "no panel once the match stops";
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 1)), (std::vector<Rectf>{{312, 300, 400, 80}}));
    // Style 3 also draws the stock counts, so a single rectangle here shows that those went with
    // the panel.
    EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 3)), (std::vector<Rectf>{{312, 300, 400, 80}})) << "the message stays";
    // 11 frames of 0.25 make 2.75 s, just short of the three seconds; the next two reach 3.25 s.
    Wait(11, 0.25);
    EXPECT_TRUE(m_Panel->messageShown);
    Wait(2, 0.25);
    EXPECT_FALSE(m_Panel->messageShown);
    EXPECT_TRUE(Repaint().empty());
}

TEST_F(DropItemPanelTest, ALevelThatAllowsNeitherItemShowsNoPanel)
{
    SetSceneName("Level-1-2"); // the first world's first levels allow neither
    // Waits out the start delay, so an empty repaint comes from the level and not from the delay,
    // even with an item A in stock.
    Wait(4, 0.25);
    EXPECT_TRUE(Repaint().empty());
}
}
