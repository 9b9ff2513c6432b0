// The screen framework: layout rectangles and device classes, the links screen's drawing and its
// two button coroutines driven by scripted GUI events, the loading overlay and the frame
// animator.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Links/LinksScreen.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ScreenTestSupport;
using ZelkoEngine::Rect;

namespace
{
// Changes the descriptor it is given and returns the same one, which allows its use inside the
// case table. The descriptor must already have its margins object.
GuiRectSpec* WithMargins(GuiRectSpec* spec, float left, float right, float top, float bottom)
{
    spec->margins->left = left;
    spec->margins->right = right;
    spec->margins->top = top;
    spec->margins->bottom = bottom;
    return spec;
}
}

TEST(GuiLayoutHelper, RectanglesFromSizeMarginsAnchorPivotAndOffset)
{
    struct Case
    {
        const char* what;
        GuiRectSpec* spec;
        Rect parent;
        Rect expected;
    };
    using ScreenTest = ScreenTestSupport::ScreenTest;
    // Spec() is protected in the fixture, and this plain TEST has no fixture of its own. The
    // derived struct makes the static helper reachable without creating a fixture object.
    struct Access : ScreenTest
    {
        using ScreenTest::Spec;
    };
    // In the first case the width is 0.5 * 1000 - 10 - 20 = 470 and x is 500 - 470 / 2 + 10 = 275,
    // so the pivot works on the size already shrunk by the margins. In the fifth, x is 1000 + 1 =
    // 1001: the parent's own x of 300 is left out, and the result is relative to the parent.
    const Case cases[] = {
        {"a fraction shrunk by the margins, centred: 500 - 235 + 10", WithMargins(Access::Spec(0.5f, 0.25f, 1, 1, 1, 1, 1, 1), 10, 20, 4, 6),
         Rect{0, 0, 1000, 400}, Rect{275, 200 - 45 + 4, 470, 90}},
        {"end anchor and end pivot put the far edges on the parent's", Access::Spec(100, 40, 0, 0, 2, 2, 2, 2), Rect{0, 0, 1000, 400},
         Rect{900, 360, 100, 40}},
        {"an unknown anchor code stays at 0, plus the left margin and the offset",
         WithMargins(Access::Spec(100, 40, 0, 0, 0, 0, 3, 3, 7, 9), 10, 0, 5, 0), Rect{0, 0, 1000, 400}, Rect{17, 14, 90, 35}},
        {"an unknown pivot code moves nothing", Access::Spec(100, 40, 0, 0, 5, -1, 1, 1), Rect{0, 0, 1000, 400},
         Rect{500, 200, 100, 40}},
        {"the parent's origin never enters", Access::Spec(0.5f, 10, 1, 0, 0, 0, 2, 0, 1, 2), Rect{300, 200, 1000, 400},
         Rect{1001, 2, 500, 10}},
        {"pixel sizes ignore the parent; the right and bottom margins only shrink",
         WithMargins(Access::Spec(50, 50, 0, 0, 0, 0, 0, 0), 0, 8, 0, 8), Rect{0, 0, 10, 10}, Rect{0, 0, 42, 42}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Rect r = GuiLayoutHelper::LayoutRect(c.spec, c.parent);
        EXPECT_FLOAT_EQ(r.m_XMin, c.expected.m_XMin);
        EXPECT_FLOAT_EQ(r.m_YMin, c.expected.m_YMin);
        EXPECT_FLOAT_EQ(r.m_Width, c.expected.m_Width);
        EXPECT_FLOAT_EQ(r.m_Height, c.expected.m_Height);
    }
    // A descriptor without its anchor object must raise the managed error instead of counting as
    // anchor 0.
    GuiRectSpec* broken = Access::Spec(1, 1, 0, 0, 0, 0, 0, 0);
    broken->anchor = nullptr;
    EXPECT_EQ(RaisedBy([&] { GuiLayoutHelper::LayoutRect(broken, Rect{0, 0, 1, 1}); }).rfind("NullReferenceException", 0), 0u);
}

// Adds nothing to the base fixture, whose 1024 x 768 screen the test needs.
class ScreenFramework : public ScreenTest
{
};

TEST_F(ScreenFramework, TheScreenRectangleIsTheLayoutInsideTheWholeScreenAndTheButtonFontFollowsTheWidth)
{
    // Half of 1024 x 768 with its far corner on the screen's: the position equals the size, (512,
    // 384).
    const Rect r = GuiLayoutHelper::ScreenRect(Spec(0.5f, 0.5f, 1, 1, 2, 2, 2, 2));
    EXPECT_EQ(r.m_XMin, 512.0f);
    EXPECT_EQ(r.m_YMin, 384.0f);
    EXPECT_EQ(r.m_Width, 512.0f);
    EXPECT_EQ(r.m_Height, 384.0f);

    ZelkoEngine::GUISkin* skin = NewSkin(0);
    // The size grows in whole steps of 800 pixels, 26 for each: 1599 / 800 gives 1 and size 26,
    // 2400 / 800 gives 3 and size 78. The widths lie on both sides of the steps, and below 800 the
    // size is 0.
    for (const auto& [width, size] : {std::pair{799, 0}, {800, 26}, {1599, 26}, {1600, 52}, {2400, 78}})
    {
        ScreenManager::Instance().SetRenderingSize(width, 768);
        ScreenSizeHelper::ApplyFontSize(skin);
        EXPECT_EQ(static_cast<::GUIStyle*>(skin->get_button()->m_NativeStyle)->m_FontSize, size) << width;
    }
}

// ---- the links screen ---------------------------------------------------------------------------

class LinksScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_Screen = Make("Links")->AddComponent<LinksScreen>();
        // The tests compare styles with this skin, while the other classes get skins of their own.
        // Drawing with the wrong class's skin would therefore match nothing.
        m_Skin = NewSkin(17);
        m_Screen->skin0 = NewSkin(17);
        m_Screen->skin1 = m_Skin; // 1024 pixels wide: device class 1
        m_Screen->skin2 = m_Screen->skin3 = NewSkin(17);
        ZelkoEngine::Texture** icons[4] = {&m_Screen->linkIcon0, &m_Screen->linkIcon1, &m_Screen->linkIcon2, &m_Screen->linkIcon3};
        for (ZelkoEngine::Texture** icon : icons)
            *icon = NewTexture();
        m_Screen->backIcon = NewTexture();
        m_Screen->shadowTexture = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(LinksScreen::kSlotCount);
        layout->At<GuiRectSpec*>(LinksScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // Centred on the screen: (1024 - 800) / 2 = 112 and (768 - 400) / 2 = 184. The link
        // buttons' offsets count from there.
        layout->At<GuiRectSpec*>(LinksScreen::kPanel) = Spec(800, 400, 0, 0, 1, 1, 1, 1); // (112, 184)
        for (int32_t link = 0; link < LinksScreen::kLinkCount; ++link)
        {
            // Button and icon slots alternate, so a link's pair is two slots after the previous
            // one. Link 2 has x = 20 + 150 * 2 = 320 in the panel, which is 432 on the screen.
            layout->At<GuiRectSpec*>(LinksScreen::kLink0Button + 2 * link) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 20.0f + 150.0f * link, 20);
            layout->At<GuiRectSpec*>(LinksScreen::kLink0Icon + 2 * link) = Spec(50, 50, 0, 0, 1, 1, 1, 1);
        }
        // Anchored to the lower left corner, 10 pixels in from both edges: y = 768 - 80 - 10 =
        // 678.
        layout->At<GuiRectSpec*>(LinksScreen::kBackButton) = Spec(80, 80, 0, 0, 0, 2, 0, 2, 10, -10);
        layout->At<GuiRectSpec*>(LinksScreen::kBackIcon) = Spec(40, 40, 0, 0, 1, 1, 1, 1);
        m_Screen->layout1 = layout;
        // The other device classes get a layout without these rectangles, so a wrong choice of
        // class would show in the positions.
        m_Screen->layout0 = m_Screen->layout2 = m_Screen->layout3 = NewLayout(LinksScreen::kSlotCount);
        TextSlotsRecord* slots = m_Progress->GetTextSlots();
        // The record counts its slots from 1 and the screen its links from 0: Slot1 and Slot3
        // belong to links 0 and 2. The two empty ones test that a link without an address is left
        // out.
        slots->Slot1 = Text("https://one.example/");
        slots->Slot2 = Text("");
        slots->Slot3 = Text("https://three.example/");
        slots->Slot4 = Text("");
        // Start, and the clock's first measured frame: from here each step is the frame time.
        Frame(2);
    }

    // Runs frames of a fixed length; a coroutine's wait is over once their sum reaches it.
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }

    const Rectf kBack = Rectf(10, 678, 80, 80);
    const Rectf kLink0 = Rectf(112 + 20, 184 + 20, 100, 100);
    LinksScreen* m_Screen = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

// The expected places follow from the layout in SetUp: a link's shadow is its button moved by 10
// both ways, 132 + 10 = 142, and its icon sits at 132 + (100 - 50) / 2 = 157.
TEST_F(LinksScreenTest, DrawsTheGroupsLinkButtonsWithShadowsAndIconsForTheFilledSlotsAndTheBackButtonInMenuMode0)
{
    EXPECT_EQ(m_Screen->shadowOffset, 10) << "the class size of device class 1";
    const std::vector<Drawn> drawn = Repaint();
    const void* linkStyle = NativeStyle(m_Skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(16));
    std::vector<Rectf> linkButtons, backButtons;
    for (const Drawn& d : drawn)
        if (d.kind == Drawn::kStyle && d.style == linkStyle)
            linkButtons.push_back(d.rect);
        else if (d.kind == Drawn::kStyle && d.style == NativeStyle(m_Skin->get_button()))
            backButtons.push_back(d.rect);
    EXPECT_EQ(linkButtons, (std::vector<Rectf>{{132, 204, 100, 100}, {432, 204, 100, 100}})) << "slots 0 and 2 hold addresses, in the panel at (112, 184)";
    EXPECT_EQ(backButtons, (std::vector<Rectf>{kBack}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->shadowTexture), Rectf{142, 214, 100, 100}));
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->shadowTexture), Rectf{442, 214, 100, 100}));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Screen->shadowTexture)), 2u);
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->linkIcon0), Rectf{157, 229, 50, 50})) << "centred in the button's group";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->linkIcon2), Rectf{457, 229, 50, 50}));
    EXPECT_EQ(CountTexture(drawn, IdOf(m_Screen->linkIcon1)) + CountTexture(drawn, IdOf(m_Screen->linkIcon3)), 0u)
        << "an empty slot draws nothing";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->backIcon), Rectf{30, 698, 40, 40}));

    // Any mode but 0 would do as the opposite case; the screen reads it while drawing, so no frame
    // is needed between the change and the repaint.
    m_MenuState->SetMode(1);
    const std::vector<Drawn> withHint = Repaint();
    EXPECT_EQ(CountTexture(withHint, IdOf(m_Screen->backIcon)), 0u) << "no back button while a hint is up";
    for (const Drawn& d : withHint)
        EXPECT_FALSE(d.kind == Drawn::kStyle && d.style == NativeStyle(m_Skin->get_button()));
}

// The busy flag set by the first click has to keep a second one from playing the sound or starting
// another load.
TEST_F(LinksScreenTest, TheBackButtonClicksShowsTheOverlayAndLoadsTheMenuSceneOnceAfterItsWait)
{
    LogCapture log;
    Click(kBack);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_TRUE(m_Overlay->isShown);
    EXPECT_TRUE(m_Animator->IsPlaying());
    EXPECT_TRUE(m_Screen->busy);
    Wait(1, 0.1);
    // The first click's coroutine is still waiting here, with 0.1 s gone.
    Click(kBack); // within the wait: ends at once
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u) << "one click sound";
    Wait(2, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 0u) << "0.3 s of the 0.35 s wait";
    // Brings the total to 0.6 s, well past the wait, so a second load started by the second click
    // would have been logged as well.
    Wait(3, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u) << "entry 0 of the scene-name table, once";
}

TEST_F(LinksScreenTest, LinkButtonsClickWaitAndOpenTheirAddressEveryTimeWithoutTheOverlay)
{
    LogCapture log;
    // Two clicks without a frame in between start two coroutines that wait side by side.
    Click(kLink0);
    Click(kLink0);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 2u) << "links have no busy flag";
    EXPECT_FALSE(m_Overlay->isShown);
    EXPECT_FALSE(m_Screen->busy);
    // The address isn't opened after 0.3 s, but both openings are logged by 0.4 s, one for each
    // click.
    Wait(1, 0.3);
    EXPECT_EQ(CountLines(log, "Open URL: https://one.example/"), 0u);
    Wait(1, 0.1);
    EXPECT_EQ(CountLines(log, "Open URL: https://one.example/"), 2u);
}

TEST_F(LinksScreenTest, AQuitMarkerTargetQuitsAndLogsOnceWithoutLoading)
{
    LogCapture log;
    // Started by method name with the target as argument, the way a button does it. The marker
    // takes the place of a scene name and leads to quitting instead of loading.
    m_Screen->StartCoroutine(Text(GameNames::LoadSceneMethodName), Text(GameNames::QuitMarker));
    // Comes while the first coroutine is in its wait, so it must end without a click sound or a
    // load. This is why the sound is counted once below.
    m_Screen->StartCoroutine(Text(GameNames::LoadSceneMethodName), SceneNameTable::Get(0));
    Wait(2, 0.25);
    EXPECT_EQ(CountLines(log, GameNames::QuitLogLine), 1u);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u) << "the busy flag kept the second target out";
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
}

// ---- the loading overlay and the frame animator ------------------------------------------------

TEST_F(LinksScreenTest, TheOverlayDrawsNothingBeforeShowAndThenItsButtonBackgroundCaptionAndFrameOnTop)
{
    for (const Drawn& d : Repaint())
        EXPECT_NE(d.texture, IdOf(m_Overlay->background)) << "hidden at first";
    // The number of draws without the overlay, against which the repaint after Show(false) is
    // compared.
    size_t before = Repaint().size();
    m_Overlay->Show(false);
    EXPECT_FALSE(m_Overlay->isShown) << "Show(false) hides nothing";
    EXPECT_TRUE(m_Animator->IsPlaying()) << "but starts the animation";
    EXPECT_EQ(Repaint().size(), before);

    m_Overlay->Show(true);
    const std::vector<Drawn> drawn = Repaint();
    // The overlay chooses its skin by device class like the screens, and the test's width of 1024
    // means class 1.
    ZelkoEngine::GUISkin* skin = m_Overlay->skin1;
    const void* buttonStyle = NativeStyle(skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(0));
    const void* captionStyle = NativeStyle(skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(11));
    // Starts past the end so that min() can take the first overlay draw found, whatever its index.
    size_t firstOverlayDraw = drawn.size();
    size_t lastScreenDraw = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const Drawn& d = drawn[i];
        // The overlay's draws are recognised by its two styles and two textures; whatever else was
        // drawn counts as the screen's.
        const bool ofOverlay = (d.kind == Drawn::kStyle && (d.style == buttonStyle || d.style == captionStyle)) ||
                               d.texture == IdOf(m_Overlay->background) || d.texture == IdOf(m_Animator->GetCurrentTexture());
        if (ofOverlay)
            firstOverlayDraw = std::min(firstOverlayDraw, i);
        else
            lastScreenDraw = i;
    }
    // The whole of the screen must be drawn before the overlay begins, so the last index of one is
    // compared with the first of the other.
    EXPECT_GT(firstOverlayDraw, lastScreenDraw) << "depth -3 draws over the screen of depth 0";
    auto styleAt = [&](const void* style, const Rectf& rect) {
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kStyle && d.style == style && d.rect == rect)
                return true;
        return false;
    };
    EXPECT_TRUE(styleAt(buttonStyle, Rectf{0, 0, 1024, 768})) << "the full-screen button takes the touches";
    EXPECT_TRUE(styleAt(captionStyle, Rectf{312, 100, 400, 60}));
    bool captioned = false;
    for (const Drawn& d : drawn)
        captioned |= d.kind == Drawn::kStyle && d.style == captionStyle && d.text == kCaption;
    EXPECT_TRUE(captioned) << "text table entry 0";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Overlay->background), Rectf{0, 0, 1024, 768}));
    // Centred on the screen: (1024 - 64) / 2 = 480 and (768 - 64) / 2 = 352.
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Animator->GetCurrentTexture()), Rectf{480, 352, 64, 64}));
}

// Updates of 0.125 s divide the durations used here exactly, and binary floats hold these values
// without rounding, so the frame changes fall on predictable updates.
class FrameAnimatorTest : public ScreenTest
{
protected:
    // The current frame after each of that many updates of 0.125 s.
    std::vector<int32_t> Run(int updates)
    {
        std::vector<int32_t> frames;
        for (int i = 0; i < updates; ++i)
        {
            m_Time.RunScriptFrames(1, 0.125);
            frames.push_back(m_Animator->currentFrame);
        }
        return frames;
    }
};

TEST_F(FrameAnimatorTest, EachFrameShowsUntilItsTimeIsUsedUpPlusOneUpdateAndTheLoopModesWrapOrStop)
{
    m_Animator->frames = NewFrames({0.5f, 0.5f, 0.5f});
    m_Animator->loopMode = 1;
    Run(2); // Start, and the clock's first measured frame
    m_Animator->SetPlaying(true);
    // The update that finds no time left moves on and takes nothing from the new frame's time. So
    // the first frame is seen 4 times, and a later one 5 times, because the update that brings it
    // in is counted as well.
    EXPECT_EQ(Run(16), (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0}))
        << "four updates use up 0.5 s, the fifth advances; after the third frame the first";

    struct Case
    {
        int32_t loopMode;
        bool playingAfterTheLast;
    };
    // Mode 7 stands for an unknown value, which must act like mode 0.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{7, false}})
    {
        SCOPED_TRACE(c.loopMode);
        m_Animator->frames = NewFrames({0.5f, 0.25f});
        m_Animator->loopMode = c.loopMode;
        // The cases share one animator, so the frame is put back by hand before the next run.
        m_Animator->currentFrame = 0;
        m_Animator->SetPlaying(true);
        // Frame one takes 0.5 / 0.125 = 4 updates plus 1, frame two 0.25 / 0.125 = 2 plus 1. The
        // eighth update is the one that leaves the last frame, where the modes part.
        Run(5 + 3);
        EXPECT_EQ(m_Animator->IsPlaying(), c.playingAfterTheLast) << "modes other than 1 and 2 play once";
        EXPECT_EQ(m_Animator->currentFrame, 0);
        EXPECT_FLOAT_EQ(m_Animator->timeLeft, 0.5f) << "the first frame's duration is loaded again";
        EXPECT_EQ(m_Animator->GetCurrentTexture(), ManagedListGet(m_Animator->frames, 0)->texture);
    }
}

TEST_F(FrameAnimatorTest, StoppingMidFrameKeepsTheFrameAndRestartsItsFullTimeAndTimeScale0StandsStill)
{
    m_Animator->frames = NewFrames({0.5f, 0.5f});
    m_Animator->loopMode = 1;
    Run(2);
    m_Animator->currentFrame = 1;
    m_Animator->SetPlaying(true);
    // Uses up 0.25 s of the frame's 0.5 s, so a time that was merely kept on stopping would read
    // 0.25 below.
    Run(2);
    m_Animator->SetPlaying(false);
    EXPECT_EQ(m_Animator->currentFrame, 1);
    EXPECT_FLOAT_EQ(m_Animator->timeLeft, 0.5f);
    EXPECT_EQ(Run(3), (std::vector<int32_t>{1, 1, 1}));
    m_Animator->SetPlaying(true);
    // Four updates use up the restored 0.5 s and the fifth wraps from the last frame to the first,
    // as loop mode 1 asks.
    EXPECT_EQ(Run(5), (std::vector<int32_t>{1, 1, 1, 1, 0})) << "its whole duration again";

    // Takes frame 0 from 0.5 s down to 0.25 s, the value that must stand still while the time
    // scale is 0.
    Run(2);
    ZelkoEngine::Time::set_timeScale(0.0f);
    EXPECT_EQ(Run(4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(m_Animator->timeLeft, 0.25f) << "no scaled time passes";
    // The check for a used-up frame depends on the time left and not on time passing, so the
    // animator moves on even at time scale 0.
    m_Animator->timeLeft = 0.0f;
    EXPECT_EQ(Run(1), (std::vector<int32_t>{1})) << "a used-up frame is left even then";
    // The time scale is global, so it is put back for the tests that run after this one.
    ZelkoEngine::Time::set_timeScale(1.0f);
}

// Starting and reading the current texture both go through the frame list, so a null list and an
// empty one each surface as the error of that access.
TEST_F(FrameAnimatorTest, AMissingOrEmptyFrameListRaisesTheManagedErrors)
{
    m_Animator->frames = nullptr;
    EXPECT_EQ(RaisedBy([&] { m_Animator->SetPlaying(true); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { m_Animator->GetCurrentTexture(); }).rfind("NullReferenceException", 0), 0u);
    m_Animator->frames = NewFrames({});
    // Reset after the failed call above, so that the true checked at the end comes from the call
    // on the empty list.
    m_Animator->isPlaying = false;
    EXPECT_EQ(RaisedBy([&] { m_Animator->SetPlaying(true); }).rfind("ArgumentOutOfRangeException", 0), 0u)
        << "the list's own index error";
    EXPECT_TRUE(m_Animator->isPlaying) << "fields keep what was written before the failing read";
}
