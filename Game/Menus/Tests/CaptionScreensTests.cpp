// The animated caption screens: where the slide-in picture and caption start and settle, and the
// scrolling text's way from below the screen to above it.
#include <cmath>
#include "Game/Menus/CaptionScreens/ScrollingTextScreen.h"
#include "Game/Menus/CaptionScreens/SlideInScreen.h"
#include "Game/Menus/Tests/MenuScreenTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace MenuScreenTestSupport;

// Adds to the menu fixture a clock run in seconds and one way to fill the skin and layout fields
// that both caption screens have.
class CaptionScreensTest : public MenuScreenTest
{
protected:
    // Steps of 0.125 s are exact in binary, so the times add up without drift. Adding 0.5 rounds
    // to the nearest frame count: 0.625 s is 5 frames.
    void Run(double seconds) { m_Time.RunScriptFrames(int(seconds / 0.125 + 0.5), 0.125); }

    // All four device classes get the same set, so the expected positions do not depend on the
    // class the test runs as. As a template it needs only the field names, not a common base
    // class.
    template<class Screen>
    void SetSkinsAndLayout(Screen* screen, ZelkoEngine::GUISkin* skin, ManagedArrayOf<GuiRectSpec*>* layout)
    {
        screen->skin0 = screen->skin1 = screen->skin2 = screen->skin3 = skin;
        screen->layout0 = screen->layout1 = screen->layout2 = screen->layout3 = layout;
    }
};

TEST_F(CaptionScreensTest, ThePictureRisesFromTheScreensBottomAndTheCaptionDropsFromItsOwnHeightAboveTheTop)
{
    SlideInScreen* slide = Make("SlideIn")->AddComponent<SlideInScreen>();
    ZelkoEngine::GUISkin* skin = NewSkin(4);
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(SlideInScreen::kSlotCount);
    layout->At<GuiRectSpec*>(SlideInScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    // The x in the remark is the centred one on a screen 1024 wide: (1024 - 200) / 2 = 412. The
    // last argument is the height at which the picture must come to rest.
    layout->At<GuiRectSpec*>(SlideInScreen::kPicture) = Spec(200, 200, 0, 0, 1, 0, 1, 0, 0, 300); // x 412
    layout->At<GuiRectSpec*>(SlideInScreen::kCaption) = Spec(600, 120, 0, 0, 1, 0, 1, 0, 0, 40);  // x 212
    SetSkinsAndLayout(slide, skin, layout);
    slide->picture = NewTexture();
    Frame(2);
    // This drawing also puts the layout in use. Both parts take their start and end heights from
    // it, and without it they would start at -200 as in the next test.
    EXPECT_TRUE(Repaint().empty()) << "both parts hidden at first";

    slide->ShowPicture(1.5f);
    slide->ShowCaption();
    EXPECT_EQ(slide->pictureY, 768.0f);
    EXPECT_EQ(slide->captionY, -120.0f);
    // Both parts must be under way here: the picture is at a third of its 1.5 s, the caption at
    // half of its one second.
    Run(0.5);
    EXPECT_GT(slide->pictureY, 300.0f);
    EXPECT_LT(slide->pictureY, 768.0f);
    EXPECT_EQ(slide->pictureY, float(int32_t(slide->pictureY))) << "the callback takes a whole number";
    EXPECT_GT(slide->captionY, -120.0f);
    EXPECT_LT(slide->captionY, 40.0f);
    // 1.125 s have passed in all, so the caption has arrived while the picture still has time
    // left.
    Run(0.625);
    EXPECT_EQ(slide->captionY, 40.0f) << "the kit's default second";
    // Now 1.625 s have passed, which is beyond the picture's 1.5 s.
    Run(0.5);
    EXPECT_EQ(slide->pictureY, 300.0f);
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(slide->picture), Rectf{412, 300, 200, 200}));
    bool captioned = false;
    // Style, text and rectangle must match in the same draw call. The style at index 3 is the
    // reason the skin is made with four.
    for (const Drawn& d : drawn)
        captioned |= d.kind == Drawn::kStyle && d.style == NativeStyle(skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(3)) &&
                     d.text == GameNames::SlideInCaption && d.rect == Rectf(212, 40, 600, 120);
    EXPECT_TRUE(captioned);

    // Started again it starts over from its start position.
    slide->ShowCaption();
    EXPECT_EQ(slide->captionY, -120.0f);
}

// Nothing is drawn before the parts start, so there is no layout to take heights from and the
// fixed range applies. 1.25 s covers both the caption's default second and the picture's 0.5 s.
TEST_F(CaptionScreensTest, APartStartedBeforeAnyLayoutTweensFromMinus200To0)
{
    SlideInScreen* slide = Make("SlideIn")->AddComponent<SlideInScreen>();
    Frame(2);
    slide->ShowCaption();
    slide->ShowPicture(0.5f);
    EXPECT_EQ(slide->captionY, -200.0f);
    EXPECT_EQ(slide->pictureY, -200.0f);
    Run(1.25);
    EXPECT_EQ(slide->captionY, 0.0f);
    EXPECT_EQ(slide->pictureY, 0.0f);
}

TEST_F(CaptionScreensTest, TheLongTextScrollsFromBelowTheScreenToItsBlocksHeightAboveTheTopAtConstantSpeed)
{
    m_Texts->longTextAsset0 = TextAssetOf("Once upon a time.");
    ZelkoEngine::GameObject* holder = Make("Scroll");
    ScrollingTextScreen* scroll = holder->AddComponent<ScrollingTextScreen>();
    ZelkoEngine::GUISkin* skin = NewSkin(4);
    ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(ScrollingTextScreen::kSlotCount);
    layout->At<GuiRectSpec*>(ScrollingTextScreen::kScreen) = Spec(800, 300, 0, 0, 1, 0, 1, 0); // x 112
    layout->At<GuiRectSpec*>(ScrollingTextScreen::kBackground) = Spec(300, 300, 0, 0, 0, 0, 0, 0);
    layout->At<GuiRectSpec*>(ScrollingTextScreen::kText) = Spec(700, 280, 0, 0, 1, 1, 1, 1);
    SetSkinsAndLayout(scroll, skin, layout);
    scroll->background = NewTexture();
    Frame(2);
    // rfind from position 0 gives 0 only if the text begins with the exception's name, so the
    // message after it does not matter.
    EXPECT_EQ(RaisedBy([&] { scroll->StartScroll(4.0f); }).rfind("NullReferenceException", 0), 0u)
        << "no descriptor in use before the first drawing";
    // The failed start must not leave a tween behind on the object.
    EXPECT_EQ(Tween::Count(holder), 0);
    // Draws nothing, but puts the layout in use, which the second StartScroll needs.
    EXPECT_TRUE(Repaint().empty());

    scroll->StartScroll(4.0f);
    EXPECT_TRUE(Repaint().empty()) << "hidden until the first step";
    Run(2.0);
    // The way goes from 768 to -300, so half of it is 768 - 534 = 234.
    EXPECT_NEAR(scroll->textY, 768.0f - (768.0f + 300.0f) * 0.5f, 1.0f) << "half way at half the time";
    // The screen's group moves with the text: (112, textY).
    const float top = std::round(scroll->textY);
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(scroll->background), Rectf{112, top, 300, 300}));
    bool texted = false;
    // The text is centred in the 800 by 300 group: (800 - 700) / 2 = 50 across and (300 - 280) / 2
    // = 10 down, added to the group's corner.
    for (const Drawn& d : drawn)
        texted |= d.kind == Drawn::kStyle && d.text == "Once upon a time." && d.rect == Rectf(112 + 50, top + 10, 700, 280);
    EXPECT_TRUE(texted);
    // 4.5 s in all, half a second past the end, to show that the text does not move on.
    Run(2.5);
    EXPECT_EQ(scroll->textY, -300.0f) << "and it stays there";
}
