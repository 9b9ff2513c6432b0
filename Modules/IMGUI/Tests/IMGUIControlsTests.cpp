// The native label, button and windows inside the engine's real GUI passes: the button's event
// table and its draw (background nine-slice plus text mesh), the label's repaint-only draw and
// tooltip, window order and focus by clicks, removal at Layout, MoveWindow, the modal rules and
// the three window errors; and the built-in skin found and missing.
#include "Modules/IMGUI/GUIWindows.h"
#include <algorithm>
#include "Modules/IMGUI/IMGUIControls.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"

using namespace ZelkoEngine;

namespace
{
// Covers x 100 to 220 and y 100 to 130, so (150, 110) is inside and (10, 10) outside.
const Rectf kPlay{100, 100, 120, 30};

::GUIContent NativeContent(const char* text, const char* tooltip = "")
{
    ::GUIContent content;
    content.m_Text = UTF16String(text, kMemTempAlloc);
    content.m_Tooltip = UTF16String(tooltip, kMemTempAlloc);
    return content;
}

// Shared by the control tests and, through IMGUIWindows, by the window tests. Controls are either
// called natively on m_State or run inside a full pass by a script given to AddGUI.
class IMGUIControls : public GUIPassTest
{
public:
    void SetUp() override
    {
        // The base comes first, because the lines after it use the GUI state, the test skin and
        // m_Drawing.
        GUIPassTest::SetUp();
        m_State = GetGUIStateForDisplay(0);
        m_Window = &NativeStyleOf(GetGUITestSkin()->get_window());
        // With a background for each state, StateOfTexture can tell from a recorded texture which
        // state was drawn; DrawnTitles uses this to pick out the windows.
        m_Drawing.GiveEveryStateABackground(*m_Window);
    }
    void TearDown() override
    {
        // The state is put back before the base class tears down. An event left as a mouse or key
        // event, or a set change flag, would otherwise stay behind in it.
        m_State->GetCurrentEvent().type = InputEvent::kIgnore;
        m_State->m_Changed = 0;
        // s_Run is static and its lambdas capture the fixture or a test's locals, so it must not
        // outlive the test.
        GUITests::WindowContents::s_Run = nullptr;
        GUIPassTest::TearDown();
    }

    // Runs one event of that type at point through the button directly, as DoButton sees it.
    bool Button(int type, Vector2f at, uint16_t character = 0)
    {
        // The state's current event is written in place. A button that takes it turns its type
        // into kUsed, so the type has to be set again for each call.
        InputEvent& event = m_State->GetCurrentEvent();
        event.type = type;
        event.mousePosition[0] = at.x;
        event.mousePosition[1] = at.y;
        event.character = int16_t(character);
        // This call goes round the GUI pass, so the mouse is marked as inside the visible area by
        // hand; kPlay then decides what is a hit.
        m_State->m_ClipState.m_MouseInVisibleArea = 1;
        // 5 is the control id: the hot control during a press, and the value keyboard control
        // needs for space to click.
        return IMGUI::DoButton(*m_State, kPlay, NativeContent("Play"), NativeStyleOf(GetGUITestSkin()->get_button()), 5);
    }

    // Gives -1 when no window has the focus.
    static int32_t FocusedWindow() { return GetFocusedGUIWindowID(GetGUIManager()->GetKeyboardState(0).m_Windows); }
    // Modal windows are counted too.
    static size_t WindowCount() { return GetGUIWindowCount(GetGUIManager()->GetKeyboardState(0).m_Windows); }

    GUIState* m_State = nullptr;
    ::GUIStyle* m_Window = nullptr;
};

TEST_F(IMGUIControls, TheButtonAnswersMouseAndSpaceByItsEventTable)
{
    const Vector2f inside(150, 110), outside(10, 10);
    // One event and the state expected after it. An expectedType equal to type means the button
    // left the event for others; kUsed means it took it.
    struct Step
    {
        const char* what;
        int type;
        Vector2f at;
        uint16_t character;
        int32_t keyboardControl;
        bool expected;
        int32_t expectedHot;
        int expectedType;
    };
    // The steps share one state, so their order matters. The press inside makes 5 hot, the drag
    // keeps it even outside the rect, and the release outside sets it back to 0 without a click.
    // The next release is inside but finds nothing hot, so it is left unused.
    const Step steps[] = {
        {"a press outside", InputEvent::kMouseDown, outside, 0, 0, false, 0, InputEvent::kMouseDown},
        {"a press inside takes the mouse", InputEvent::kMouseDown, inside, 0, 0, false, 5, InputEvent::kUsed},
        {"a drag while pressed", InputEvent::kMouseDrag, outside, 0, 0, false, 5, InputEvent::kUsed},
        {"a release outside", InputEvent::kMouseUp, outside, 0, 0, false, 0, InputEvent::kUsed},
        {"a release not pressed", InputEvent::kMouseUp, inside, 0, 0, false, 0, InputEvent::kMouseUp},
        {"a press again", InputEvent::kMouseDown, inside, 0, 0, false, 5, InputEvent::kUsed},
        {"the release inside clicks", InputEvent::kMouseUp, inside, 0, 0, true, 0, InputEvent::kUsed},
        {"space without focus", InputEvent::kKeyDown, outside, ' ', 0, false, 0, InputEvent::kKeyDown},
        {"space with focus clicks", InputEvent::kKeyDown, outside, ' ', 5, true, 0, InputEvent::kUsed},
        {"another key with focus", InputEvent::kKeyDown, outside, 'a', 5, false, 0, InputEvent::kKeyDown},
        {"a layout", InputEvent::kLayout, inside, 0, 0, false, 0, InputEvent::kLayout},
    };
    GUITestCalls().clear();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The button sets this flag on a click but does not clear it, so it is cleared before each
        // step.
        m_State->m_Changed = 0;
        m_State->SetKeyboardControl(step.keyboardControl);
        EXPECT_EQ(Button(step.type, step.at, step.character), step.expected);
        EXPECT_EQ(m_State->GetHotControl(), step.expectedHot);
        EXPECT_EQ(m_State->GetCurrentEvent().type, step.expectedType);
        EXPECT_EQ(m_State->m_Changed, step.expected ? 1 : 0);
    }
    // The mouse is captured for each press and released by each release.
    EXPECT_EQ(GUITestCalls(), (std::vector<std::string>{"TakeCapture", "RemoveCapture", "TakeCapture", "RemoveCapture"}));
    m_State->SetKeyboardControl(0);
}

TEST_F(IMGUIControls, AManagedButtonIsDrawnAsItsBackgroundWithItsTextAndClicksOnce)
{
    ::GUIStyle& button = NativeStyleOf(GetGUITestSkin()->get_button());
    // Non-zero borders turn the background into a nine-slice, which shows below as 16 vertices
    // instead of 4.
    button.m_Border = ::RectOffset{4, 4, 3, 3};
    button.m_Padding = ::RectOffset{6, 6, 3, 3};
    // Alignment 4 centres the text: the padded rect starts at 106 and is 108 wide, so the origin
    // is 106 + 108 / 2 = 160.
    button.m_Alignment = 4;
    int clicks = 0;
    bool changed = false;
    // The script runs for several events. The change flag is cleared before the button and
    // gathered in changed after it, so a click is still known once later events have run.
    AddGUI([&](GUIState& state, InputEvent&) {
        state.m_Changed = 0;
        if (GUI::Button(Rect{kPlay.x, kPlay.y, kPlay.width, kPlay.height}, GUIText("Play")))
            ++clicks;
        changed = changed || state.m_Changed != 0;
    }, false);
    // Earlier draws are dropped, so the device's first draw below is the button's background.
    ClearDraws();
    Repaint();
    const std::vector<GUIStyleDrawRecord> draws = StyleDraws();
    const GUIStyleDrawRecord* play = FindGUIStyleDraw(draws, "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->rect, kPlay);
    // The style holds its background as an instance ID, so it is looked up and its type checked
    // before the cast.
    const ::Object* background = ::Object::IDToPointer(button.m_Normal.m_Background);
    ASSERT_TRUE(background != nullptr && background->Is<::Texture>());
    EXPECT_EQ(play->backgroundTexture, static_cast<const ::Texture*>(background)->GetTextureID());
    // Centred in the padded rect (106, 103, 108, 24): the layout's origin is the centre column.
    EXPECT_FLOAT_EQ(play->textOrigin.x, 160.0f);
    EXPECT_EQ(m_Drawing.Device().GetDraws()[0].vertexCount, 16u);

    SendMouse(InputEvent::kMouseDown, kPlay);
    SendMouse(InputEvent::kMouseUp, kPlay);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(changed);
    // A release away from the button adds no click but must still free the hot control.
    SendMouse(InputEvent::kMouseDown, kPlay);
    SendMouse(InputEvent::kMouseUp, Rectf{0, 0, 10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m_State->GetHotControl(), 0);
}

TEST_F(IMGUIControls, ALabelDrawsOnRepaintOnlyAndShowsItsTooltipUnderTheMouse)
{
    const ::GUIStyle& label = NativeStyleOf(GetGUITestSkin()->get_label());
    // A wide visible rect, so that clipping does not keep the mouse from counting as over the
    // label.
    m_State->m_ClipState.m_VisibleRect = Rectf{0, 0, 1000, 1000};
    InputEvent& event = m_State->GetCurrentEvent();
    event.mousePosition[0] = 150;
    event.mousePosition[1] = 110;
    for (int type : {InputEvent::kLayout, InputEvent::kMouseDown, InputEvent::kRepaint})
    {
        event.type = type;
        IMGUI::DoLabel(*m_State, kPlay, NativeContent("Score", "tip"), label);
    }
    // Three events were sent and one draw came out, from the repaint.
    ASSERT_EQ(StyleDraws().size(), 1u);
    EXPECT_EQ(StyleDraws()[0].text, "Score");
    // Drawn with every flag off: the mouse over it does not make it hover.
    EXPECT_EQ(m_Drawing.StateOfTexture(StyleDraws()[0].backgroundTexture), 0);
    ASSERT_NE(m_State->m_MouseTooltip, nullptr);
    EXPECT_EQ(m_State->m_MouseTooltip->length, 3);
    ZELKO_DELETE(m_State->m_MouseTooltip, kMemEditorGui);
    // The event is still the repaint from the loop and only the mouse has moved: x = 10 is left of
    // the label's edge at 100, so no tooltip is set.
    event.mousePosition[0] = 10;
    IMGUI::DoLabel(*m_State, kPlay, NativeContent("Score", "tip"), label);
    EXPECT_EQ(m_State->m_MouseTooltip, nullptr);
}

// Two overlapping windows, 1 declared first; 2 only while show2.
class IMGUIWindows : public IMGUIControls
{
public:
    void SetUp() override
    {
        IMGUIControls::SetUp();
        // Notes the id of a window whenever its function runs, whatever the event.
        GUITests::WindowContents::s_Run = [this](int32_t id) { runs.push_back(id); };
        // title1 and show2 are read anew each time the script runs, so a test changes them and
        // then repaints. The windows cover 0 to 100 and 50 to 150 on both axes and overlap from 50
        // to 100.
        AddGUI([this](GUIState&, InputEvent&) {
            GUI::Window(1, Rect{0, 0, 100, 100}, GUITests::WindowContents::NewFunction(), GUIText(title1.c_str()));
            if (show2)
                GUI::Window(2, Rect{50, 50, 100, 100}, GUITests::WindowContents::NewFunction(), GUIText("two"));
        });
    }
    // The window titles in the order they were drawn.
    std::vector<std::string> DrawnTitles()
    {
        // Runs a whole repaint, so it also takes in changed declarations and adds to runs. Windows
        // are drawn back to front, so the last title belongs to the front one.
        ClearDraws();
        Repaint();
        std::vector<std::string> titles;
        for (const GUIStyleDrawRecord& draw : StyleDraws())
            if (m_Drawing.StateOfTexture(draw.backgroundTexture) >= 0)
                titles.push_back(draw.text);
        return titles;
    }
    bool show2 = true;
    std::string title1 = "one";
    std::vector<int32_t> runs;
};

TEST_F(IMGUIWindows, AWindowDrawsTheTitleOfItsLatestDeclaration)
{
    // Titles of the same length, longer, shorter, empty and back: each repaint draws the title
    // the window was last declared with.
    for (const char* title : {"one", "six", "seven", "one", "", "two", "two"})
    {
        title1 = title;
        std::vector<std::string> drawn = DrawnTitles();
        // Which window is in front is not tested here, so both lists are sorted. This also covers
        // the title \"two\", which both windows then share.
        std::sort(drawn.begin(), drawn.end());
        std::vector<std::string> expected{"two", title};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(drawn, expected) << "title '" << title << "'";
    }
}

TEST_F(IMGUIWindows, AClickBringsAWindowToTheFrontAndFocusesItAndAClickOutsideClearsTheFocus)
{
    // The windows have to be declared once before they can be counted; being declared gives
    // neither of them the focus.
    Repaint();
    EXPECT_EQ(WindowCount(), 2u);
    EXPECT_EQ(FocusedWindow(), -1);
    // Window 2's own corner, then window 1's: each comes to the front, drawn last.
    SendMouse(InputEvent::kMouseDown, Rectf{140, 140, 0, 0});
    EXPECT_EQ(FocusedWindow(), 2);
    EXPECT_EQ(DrawnTitles(), (std::vector<std::string>{"one", "two"}));
    SendMouse(InputEvent::kMouseDown, Rectf{10, 10, 0, 0});
    EXPECT_EQ(FocusedWindow(), 1);
    EXPECT_EQ(DrawnTitles(), (std::vector<std::string>{"two", "one"}));
    // Where they overlap the front one takes the click.
    SendMouse(InputEvent::kMouseDown, Rectf{75, 75, 0, 0});
    EXPECT_EQ(FocusedWindow(), 1);
    SendMouse(InputEvent::kMouseDown, Rectf{500, 500, 0, 0});
    EXPECT_EQ(FocusedWindow(), -1);
}

TEST_F(IMGUIWindows, AWindowNotDeclaredInALayoutPassIsRemovedAndLosesTheFocus)
{
    SendMouse(InputEvent::kMouseDown, Rectf{140, 140, 0, 0});
    ASSERT_EQ(FocusedWindow(), 2);
    // The next Layout runs without window 2. The focus then goes back to -1 and is not handed on
    // to window 1.
    show2 = false;
    Repaint();
    EXPECT_EQ(WindowCount(), 1u);
    EXPECT_EQ(FocusedWindow(), -1);
    EXPECT_EQ(DrawnTitles(), (std::vector<std::string>{"one"}));
}

TEST_F(IMGUIWindows, AMovedWindowKeepsItsNewRectAtItsNextDeclarationAndAnUnknownIdHasNoRect)
{
    std::vector<Rectf> rects;
    AddGUI([&](GUIState& state, InputEvent& event) {
        // Layout alone is used, so one repaint adds exactly four rects.
        if (event.type != InputEvent::kLayout)
            return;
        // The move takes effect at once, so GetWindowRect already gives the new rect. It also
        // outranks the client rect at the next DoWindow, once: that call returns {5, 6, 70, 80}
        // and the one after it {0, 0, 100, 100}.
        IMGUI::MoveWindow(state, 1, Rectf{5, 6, 70, 80});
        rects.push_back(IMGUI::GetWindowRect(state, 1));
        rects.push_back(IMGUI::GetWindowRect(state, 99));
        rects.push_back(IMGUI::DoWindow(state, 1, 0, Rectf{0, 0, 100, 100}, nullptr, NativeContent("one"), nullptr,
                                        nullptr, false));
        // Moved once; the declaration after that gives the client rect again.
        rects.push_back(IMGUI::DoWindow(state, 1, 0, Rectf{0, 0, 100, 100}, nullptr, NativeContent("one"), nullptr,
                                        nullptr, false));
    });
    Repaint();
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], (Rectf{5, 6, 70, 80}));
    EXPECT_EQ(rects[1], (Rectf{0, 0, 0, 0}));
    EXPECT_EQ(rects[2], (Rectf{5, 6, 70, 80}));
    EXPECT_EQ(rects[3], (Rectf{0, 0, 100, 100}));
}

TEST_F(IMGUIWindows, TheThreeWindowErrorsAreLoggedAndChangeNothing)
{
    std::vector<Rectf> results;
    // Replaces the fixture's recorder. Window 1's function tries to declare window 9 from inside
    // itself, which is the first error.
    GUITests::WindowContents::s_Run = [&](int32_t id) {
        if (id == 1)
            results.push_back(IMGUI::DoWindow(*GetGUIStateForDisplay(0), 9, 0, Rectf{1, 2, 3, 4}, nullptr,
                                              NativeContent("inner"), nullptr, nullptr, false));
    };
    AddGUI([&](GUIState& state, InputEvent& event) {
        if (event.type != InputEvent::kLayout)
            return;
        // Window 20 becomes the modal one. The two calls after it ask for the same while it is
        // shown: 21 would be a new window, 1 already exists.
        results.push_back(IMGUI::DoWindow(state, 20, 0, Rectf{300, 0, 50, 50}, nullptr, NativeContent("m"), nullptr,
                                          nullptr, false, true));
        results.push_back(IMGUI::DoWindow(state, 21, 0, Rectf{400, 0, 50, 50}, nullptr, NativeContent("m2"), nullptr,
                                          nullptr, false, true));
        results.push_back(IMGUI::DoWindow(state, 1, 0, Rectf{0, 0, 100, 100}, nullptr, NativeContent("one"), nullptr,
                                          nullptr, false, true));
    });
    LogCapture log;
    // A single repaint raises all three errors, so one capture spans it.
    GetGUIManager()->RepaintDisplay(0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path."),
              std::string::npos);
    EXPECT_NE(text.find("You cannot show two modal windows at once"), std::string::npos);
    EXPECT_NE(text.find("Attempting to show modal windows at once; the newer windows will not be modal"), std::string::npos);
    // The second modal window gets its client rect and no window; the one called inside a window
    // function a zero rect.
    ASSERT_GE(results.size(), 3u);
    // The first three results come from the Layout script in call order, so index 1 is window 21.
    EXPECT_EQ(results[1], (Rectf{400, 0, 50, 50}));
    EXPECT_EQ(std::count(results.begin(), results.end(), Rectf{0, 0, 0, 0}), 1);
    // Windows 1, 2 and 20; neither 21 nor 9 was made.
    EXPECT_EQ(WindowCount(), 3u);
}

TEST_F(IMGUIWindows, WithAModalWindowAClickOutsideItIsIgnoredByTheGUIBehindIt)
{
    std::vector<int> seen;
    AddGUI([&](GUIState& state, InputEvent& event) {
        // Declaring the modal window at Layout is enough, as that is the pass in which undeclared
        // windows are removed.
        if (event.type == InputEvent::kLayout)
            IMGUI::DoWindow(state, 30, 0, Rectf{300, 300, 50, 50}, GUITests::WindowContents::NewFunction(),
                            NativeContent("modal"), nullptr, nullptr, false, true);
        if (event.type != InputEvent::kLayout && event.type != InputEvent::kRepaint)
            seen.push_back(event.type);
    });
    Repaint();
    EXPECT_EQ(WindowCount(), 3u);
    EXPECT_TRUE(GetGUIManager()->GetKeyboardState(0).m_Windows != nullptr);
    // Cleared after the repaint, so an id found later comes from the click.
    runs.clear();
    // The point is inside window 1 but outside the modal window, which starts at 300.
    SendMouse(InputEvent::kMouseDown, Rectf{10, 10, 0, 0});
    // The modal window took the click; the behaviours saw it as Ignore and window 1 kept no focus.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), InputEvent::kIgnore);
    EXPECT_EQ(FocusedWindow(), 30);
    EXPECT_NE(std::find(runs.begin(), runs.end(), 30), runs.end());
}

TEST(GUIDefaultSkin, TheBuiltInSkinIsLoadedOrTheMissingOneIsLogged)
{
    // The test data has no built-in resources file: the lookup fails and says so.
    LogCapture log;
    EXPECT_EQ(GetDefaultGUISkin(), nullptr);
    // Looks for the message within the log, so other logged lines do not matter.
    EXPECT_NE(log.Text().find("Failed to find default skin in editor resources!"), std::string::npos);
}
}
