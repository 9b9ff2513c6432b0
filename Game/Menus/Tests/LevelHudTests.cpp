// The level HUD over the screen fixture: the counter with its caption, the two textures and the
// state icon, drawn only while the match runs.
#include <gtest/gtest.h>
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"

using namespace ScreenTestSupport;

namespace
{
// Puts the HUD in a scene with a match, each of its parts at a known rect and with a texture of
// its own, so that a test can tell by id and place what was drawn.
class LevelHudTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        AddMatch();
        m_Hud = Make(GameNames::HudObjectName)->AddComponent<LevelHud>();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(LevelHud::kSlotCount);
        // The group's corner is added to the offsets of the parts inside it: the first texture at
        // 120, 10 is drawn at 20 + 120 = 140 and 10 + 10 = 20, and the icon at 220, 20.
        layout->At<GuiRectSpec*>(LevelHud::kGroup) = Spec(400, 100, 0, 0, 0, 0, 0, 0, 20, 10);
        layout->At<GuiRectSpec*>(LevelHud::kButton) = Spec(400, 100, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(LevelHud::kCounter) = Spec(100, 40, 0, 0, 0, 0, 0, 0, 10, 10);
        layout->At<GuiRectSpec*>(LevelHud::kFirstTexture) = Spec(32, 32, 0, 0, 0, 0, 0, 0, 120, 10);
        layout->At<GuiRectSpec*>(LevelHud::kSecondTexture) = Spec(32, 32, 0, 0, 0, 0, 0, 0, 160, 10);
        layout->At<GuiRectSpec*>(LevelHud::kIcon) = Spec(64, 64, 0, 0, 0, 0, 0, 0, 200, 10);
        m_Skin = GiveInlineSets(m_Hud, layout, 7);
        m_Hud->firstTexture = NewTexture();
        m_Hud->secondTexture = NewTexture();
        // Five icons, so SelectIcon takes 0 to 4 here. Each gets its own texture, which lets a
        // test see that the selected one is drawn.
        m_Hud->icons = static_cast<ManagedArrayOf<ZelkoEngine::Texture*>*>(NewManagedArray(&ZelkoEngine::Texture::s_ManagedClass, 5));
        for (int32_t icon = 0; icon < 5; ++icon)
            m_Hud->icons->At<ZelkoEngine::Texture*>(icon) = NewTexture();
        Frame(2);
    }

    LevelHud* m_Hud = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(LevelHudTest, TheCounterTexturesAndShownIconDrawOnlyWhileTheMatchRuns)
{
    m_Hud->SetBallCount(2);
    m_Hud->SelectIcon(3);
    m_Hud->SetIconVisible(true);
    const int32_t icon = IdOf(m_Hud->icons->At<ZelkoEngine::Texture*>(3));
    // With runState 0 the icon's own switch takes away the icon alone; with 1 or 2 nothing is
    // drawn even though the icon is switched on.
    const struct
    {
        int32_t runState;
        bool iconShown;
        bool drawn;
    } cases[] = {{0, true, true}, {0, false, true}, {1, true, false}, {2, true, false}};
    for (const auto& c : cases)
    {
        m_Match->runState = c.runState;
        m_Hud->SetIconVisible(c.iconShown);
        const std::vector<Drawn> drawn = Repaint();
        EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 3)), c.drawn ? std::vector<std::string>{"x 2"} : std::vector<std::string>{})
            << c.runState;
        EXPECT_EQ(RectsOf(drawn, Custom(m_Skin, 6)).size(), c.drawn ? 1u : 0u) << "the button, " << c.runState;
        EXPECT_EQ(DrewTextureAt(drawn, IdOf(m_Hud->firstTexture), Rectf(140, 20, 32, 32)), c.drawn) << c.runState;
        EXPECT_EQ(DrewTextureAt(drawn, IdOf(m_Hud->secondTexture), Rectf(180, 20, 32, 32)), c.drawn) << c.runState;
        EXPECT_EQ(DrewTextureAt(drawn, icon, Rectf(220, 20, 64, 64)), c.drawn && c.iconShown) << c.runState;
    }
    m_Match->runState = 0;
    // The count isn't held at zero: 2 - 3 = -1 is shown as it is, which is why the minus sign is
    // among the characters the next test looks for.
    m_Hud->SubtractFromBallCount(3);
    EXPECT_EQ(TextsOfStyle(Repaint(), CustomStyle(m_Skin, 3)), (std::vector<std::string>{"x -1"}));
}

// A glyph a dynamic font first rasterizes mid-level stalls that frame on the device, so the first
// draw leaves every character a count can show in the font, at the counter's size and style.
TEST_F(LevelHudTest, TheFirstDrawLeavesEveryCharacterOfAnyCountInTheFont)
{
    Texture2D* atlas = nullptr;
    TextRendering::Font* font = TextRenderingTests::MakeDynamicFont(atlas);
    m_Skin->set_font(reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(static_cast<::Object*>(font))));
    // The glyphs are looked up below at this same size, 33, since a dynamic font keeps separate
    // glyphs for each size.
    Custom(m_Skin, 3)->set_fontSize(33);
    m_Hud->SetBallCount(2);
    // Only "x 2" is drawn, so the other digits and the minus sign can be in the font only because
    // the HUD asked for them ahead of need.
    EXPECT_EQ(TextsOfStyle(Repaint(), CustomStyle(m_Skin, 3)), (std::vector<std::string>{"x 2"}));
    for (const char c : std::string("x -0123456789"))
        EXPECT_NE(font->GetCore().FindGlyph(uint32_t(c), 33, 0, 1.0f), nullptr) << c;
    // Done while the font still exists; the test made the font and destroys it itself, after its
    // last use.
    TextRendering::RefreshTextAfterFontRebuild();
    TextRenderingTests::DestroyFont(font);
}
}
