// The GUI pass as scripts meet it: a fixture behaviour's label, button and layout row through a
// whole frame of input and repaint, control ids across the events of a frame, the pass guard,
// the clip balance check, the pass's begin and end, and the exit exception.
#include <vector>
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/IMGUIModule/SliderHandler.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"

using namespace ZelkoEngine;

namespace
{
// GUI calls take the managed Rect, so this and kButton are used inside scripts. The two areas
// don't overlap, so a click aimed at the button can't land on the label.
const Rect kLabel = {10, 10, 100, 20};
const Rect kButton = {10, 40, 100, 20};
// The native copy of kButton, needed because SendMouse takes a Rectf. Keep both equal: the click
// goes to the centre of this one, (60, 50), and has to fall inside the other.
const Rectf kButtonArea = {10, 40, 100, 20};

// Compares the exact class, so an exception of a derived class counts as false, as does a call
// that returns normally. A C++ exception that is not a ManagedExceptionThrow passes through to the
// caller.
bool RaisesArgumentException(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        return thrown.GetException()->klass == &System::ArgumentException::s_ManagedClass;
    }
    return false;
}

// The checks are non-fatal, so one wrong rect reports each wrong field. They allow the few units
// of rounding of EXPECT_FLOAT_EQ, which the positions summed from measured text widths need.
void ExpectRect(const Rectf& actual, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

// TEST_F takes its fixture's name as the suite name, so this alias makes the tests below run as
// GUIPass.
typedef GUIPassTest GUIPass;

// Runs one script through press, release and repaint. The button must answer true in exactly one
// of the events, and the draws must follow the order of the calls, with the layout row at the
// positions the Layout event gave it.
TEST_F(GUIPass, AClickOnTheButtonIsOneTrueResultAndTheRepaintDrawsEveryControlWhereItWasPlaced)
{
    GUISkin* skin = GetGUITestSkin();
    // The two margins differ on purpose: with equal ones, the larger facing margin could not be
    // told from the smaller, and the button would not sit lower than the label.
    SetMargins(skin->get_label(), 4, 4, 4, 4);
    SetMargins(skin->get_button(), 6, 6, 6, 6);
    int clicks = 0;
    bool changedAfterClick = false;
    // The script holds references to the locals above, so no GUI pass may run it once the test
    // body has returned.
    AddGUI([&](GUIState& state, InputEvent&) {
        GUI::Label(kLabel, GUIText("Score"));
        if (GUI::Button(kButton, GUIText("Go")))
        {
            ++clicks;
            // Read directly after Button returns true, inside the same event, because later
            // controls or events could alter the flag.
            changedAfterClick = state.m_Changed != 0;
        }
        GUILayout::BeginHorizontal(nullptr);
        GUILayout::Label(GUIText("Row"), nullptr);
        GUILayout::Button(GUIText("Next"), nullptr);
        GUILayout::EndHorizontal();
    });
    SendMouse(InputEvent::kMouseDown, kButtonArea);
    EXPECT_EQ(clicks, 0);
    SendMouse(InputEvent::kMouseUp, kButtonArea);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(changedAfterClick);
    // Drops whatever the mouse events recorded, so the list below holds the draws of the Repaint
    // alone.
    ClearDraws();
    Repaint();
    // Still 1: the Layout and Repaint events after the release must not report the same click a
    // second time.
    EXPECT_EQ(clicks, 1);

    // The expected sizes are measured with the same styles rather than written as numbers, since
    // text width depends on the font.
    const Vector2 row = skin->get_label()->CalcSize(ZelkoEngine::GUIContent::Temp(GUIText("Row")));
    const Vector2 next = skin->get_button()->CalcSize(ZelkoEngine::GUIContent::Temp(GUIText("Next")));
    const std::vector<GUIStyleDrawRecord> commands = StyleDraws();
    // Fatal, because the lines below index the four records.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].text, "Score");
    ExpectRect(commands[0].rect, 10, 10, 100, 20);
    EXPECT_EQ(commands[1].text, "Go");
    ExpectRect(commands[1].rect, 10, 40, 100, 20);
    // The row's label and button are spaced by the larger of the facing margins (4 and 6); the
    // row's own margins are the outer margins of its contents.
    EXPECT_EQ(commands[2].text, "Row");
    ExpectRect(commands[2].rect, 0, 0, row.x, row.y);
    EXPECT_EQ(commands[3].text, "Next");
    // The x is the label's width plus the gap max(4, 6) = 6. The y is 6 - 4 = 2: the button's top
    // margin is 2 larger than the label's, and the label defines the top of the row at 0.
    ExpectRect(commands[3].rect, row.x + 6, 2, next.x, next.y);
}

TEST_F(GUIPass, TwoBoxesKeepTheirTwoIdsThroughTheFrameAndAUsedEventGivesEveryControlMinusOne)
{
    std::vector<std::vector<int32_t>> ids;
    AddGUI([&](GUIState&, InputEvent& event) {
        // Both calls pass the same hint and focus type, so nothing but their order in the script
        // can tell the two ids apart. That is why a script has to ask for ids in the same order in
        // each event.
        const int32_t first = GUIUtility::GetControlID(GUI::boxHint, int32_t(FocusType::Passive));
        const int32_t second = GUIUtility::GetControlID(GUI::boxHint, int32_t(FocusType::Passive));
        GUI::Box(kLabel, GUIText("a"), ZelkoEngine::GUIStyle::get_none());
        if (event.type == InputEvent::kMouseDown)
        {
            // The ids taken before this line are still regular ones; the request after it sees a
            // used event and gets -1.
            Event::s_Current->Use();
            ids.push_back({first, second, GUIUtility::GetControlID(GUI::boxHint, int32_t(FocusType::Passive))});
            // Leaves before the general push_back, so ids gets one entry per event and the indexes
            // below match the event order.
            return;
        }
        ids.push_back({first, second});
    });
    SendMouse(InputEvent::kMouseDown, kButtonArea);
    Repaint();
    // Layout, MouseDown, Layout, Repaint.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_NE(ids[0][0], ids[0][1]);
    EXPECT_GT(ids[0][0], 0);
    EXPECT_EQ(ids[1][0], ids[0][0]);
    EXPECT_EQ(ids[1][1], ids[0][1]);
    EXPECT_EQ(ids[1][2], -1);
    // Compares the whole list, so the Repaint must give the same two values as the first Layout,
    // although a used event came between them.
    EXPECT_EQ(ids[3], ids[0]);

    // Keyboard control -1 is stored as 0; the hot control reads back as set.
    AddGUI([](GUIState&, InputEvent&) {
        // A control that asks for its id in a used event holds -1, so this is a value scripts can
        // really pass here.
        GUIUtility::set_keyboardControl(-1);
        EXPECT_EQ(GUIUtility::get_keyboardControl(), 0);
        GUIUtility::set_hotControl(5);
        EXPECT_EQ(GUIUtility::get_hotControl(), 5);
        // Puts the hot control back to 0, so the next event does not start with the mouse held by
        // control 5.
        GUIUtility::set_hotControl(0);
    });
    Repaint();
}

// The managed rect crosses into the id table field by field: a keyboard-focusable control keeps
// the exact rect it was asked with (distinct values, so a swapped or shifted field shows).
TEST_F(GUIPass, AKeyboardControlsIdTakenThroughTheManagedCallRecordsItsExactRect)
{
    // The fractions are exact in binary and one value is negative, so a conversion that rounds or
    // drops the sign would also show.
    const Rect asked = {3.5f, -7.25f, 120.0f, 19.0f};
    std::vector<Rectf> recorded;
    AddGUI([&](GUIState& state, InputEvent& event) {
        const int32_t id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), asked);
        // The script runs for Layout as well; recording in Repaint alone leaves one expected
        // entry.
        if (event.type != InputEvent::kRepaint)
            return;
        const ObjectGUIState& owner = *state.m_ObjectGUIState;
        // Goes on after a match, so an id entered twice in the table would give two records and
        // fail the size check.
        for (const ObjectGUIState::IDEntry& entry : owner.ids)
            if (entry.id == id)
                recorded.push_back(entry.rect);
    });
    Repaint();
    ASSERT_EQ(recorded.size(), 1u);
    ExpectRect(recorded[0], 3.5f, -7.25f, 120.0f, 19.0f);
}

TEST_F(GUIPass, GUICallsOutsideAPassRaiseTheGuardsArgumentExceptionAndInsideAWindowTheyPass)
{
    // These four calls run straight from the test body, with no pass open: first the guard itself,
    // then a drawing call, a property read and a layout call, which all have to reach it.
    EXPECT_TRUE(RaisesArgumentException([] { GUIUtility::RequireGuiPass(); }));
    EXPECT_TRUE(RaisesArgumentException([] { GUI::Label(kLabel, GUIText("x")); }));
    EXPECT_TRUE(RaisesArgumentException([] { GUI::get_skin(); }));
    EXPECT_TRUE(RaisesArgumentException([] { GUILayoutUtility::GetRect(ZelkoEngine::GUIContent::get_none(), ZelkoEngine::GUIStyle::get_none(), nullptr); }));

    std::vector<std::string> windowRuns;
    // s_Run is static and this function refers to the local windowRuns, so it must be cleared
    // before the test ends, as is done after the Repaint.
    GUITests::WindowContents::s_Run = [&](int32_t id) {
        // Tries the guard from within the window function and notes the outcome with the id
        // received, so "7 ok" proves both the open pass and the id given to GUI::Window.
        windowRuns.push_back(std::to_string(id) + (RaisesArgumentException([] { GUIUtility::RequireGuiPass(); }) ? " refused" : " ok"));
    };
    AddGUI([](GUIState&, InputEvent&) {
        GUI::Window(7, Rect{20, 20, 100, 80}, GUITests::WindowContents::NewFunction(), GUIText("Pause"));
    });
    Repaint();
    GUITests::WindowContents::s_Run = nullptr;
    // Once in the Layout event, once in the Repaint.
    EXPECT_EQ(windowRuns, (std::vector<std::string>{"7 ok", "7 ok"}));
}

TEST_F(GUIPass, AnUnpoppedGroupIsReportedOnRepaintButNotOnAUsedEventAndAnExtraPopIsRefused)
{
    // Searched for as an exact piece of the log text, including the lone closing bracket at its
    // end.
    const char* kMessage = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    AddGUI([](GUIState&, InputEvent& event) {
        // Pushed in each event and never popped, so the clip stack is one too deep when the pass
        // ends.
        GUI::PushGroup(Rect{0, 0, 50, 50});
        if (event.type == InputEvent::kMouseDown)
            Event::s_Current->Use();
    }, false);
    {
        // Each capture lives in its own block, so the message of one event can't be counted for
        // the other.
        LogCapture log;
        SendMouse(InputEvent::kMouseDown, kButtonArea);
        EXPECT_EQ(log.Text().find(kMessage), std::string::npos);
    }
    {
        LogCapture log;
        Repaint();
        EXPECT_NE(log.Text().find(kMessage), std::string::npos);
    }
    // The leftover group is gone after the pass as well as reported; otherwise it would offset the
    // clips of the next pass.
    EXPECT_TRUE(GetGUIStateForDisplay(0)->m_ClipState.m_GUIClips.empty());

    // Starts over by hand to get rid of the first behaviour, whose extra push would give the pop
    // below something to remove. TearDown nulls m_GameObject, so the framework's own TearDown can
    // follow later.
    TearDown();
    SetUp();
    AddGUI([](GUIState& state, InputEvent&) {
        GUI::PopGroup();
        EXPECT_TRUE(state.m_ClipState.m_GUIClips.empty());
    }, false);
    LogCapture log;
    Repaint();
    // Layout is off for this behaviour, so the script runs in the Repaint alone and its single
    // extra pop makes a single entry.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Text().find("GUIClip"), std::string::npos);
}

TEST_F(GUIPass, EachPassStartsFromTheDefaultSkinAndLaysOutOnlyInLayout)
{
    // A second skin that differs from the default, so a skin left over from an earlier pass can be
    // noticed.
    GUISkin* other = ScriptableObject::CreateInstance<GUISkin>();
    std::vector<bool> startedWithDefault;
    AddGUI([&](GUIState&, InputEvent& event) {
        // Must come first in the script: it sees the skin as the pass set it up. The previous
        // event ended with the other skin set, so true in the second event shows that the skin was
        // put back.
        startedWithDefault.push_back(GUI::get_skin() == GetGUITestSkin());
        GUI::set_skin(other);
        EXPECT_EQ(GUI::get_skin(), other);
        // Null selects the default skin again rather than leaving the pass without one.
        GUI::set_skin(nullptr);
        EXPECT_EQ(GUI::get_skin(), GetGUITestSkin());
        GUI::set_skin(other);
        // A tree of one fixed 30 x 10 entry, laid out by EndGUI only when the event is Layout.
        GUILayoutUtility::Begin(77);
        auto* entry = static_cast<GUILayoutEntry*>(AllocateManagedObject(&GUILayoutEntry::s_ManagedClass));
        // Minimum and maximum are equal, 30 and 30 by 10 and 10, so layout has only one size to
        // choose.
        entry->Ctor(30, 30, 10, 10, GetGUITestSkin()->get_label());
        GUILayoutUtility::current->topLevel->Add(entry);
        // The same id as given to Begin, so the tree just filled and the owner of the pass agree
        // when EndGUI runs.
        GUIUtility::s_PassOwnerID = 77;
        GUIUtility::EndGUI(1);
        // The entry is new in each event, so its width stays 0 unless this very EndGUI laid it
        // out.
        EXPECT_EQ(entry->rect.m_Width, event.type == InputEvent::kLayout ? 30.0f : 0.0f);
    });
    Repaint();
    EXPECT_EQ(startedWithDefault, (std::vector<bool>{true, true}));
}

TEST(GUIExitExceptions, TheExitIsRecognisedThroughInvocationWrappersOnly)
{
    // Sets the inner exception directly on the object, which lets the table below nest exceptions
    // to any depth without throwing them.
    auto make = [](ManagedClass* klass, System::Exception* inner) {
        auto* exception = static_cast<System::Exception*>(CreateManagedException(klass, "x"));
        exception->m_InnerException = inner;
        return exception;
    };
    ManagedClass* wrapper = &System::Reflection::TargetInvocationException::s_ManagedClass;
    ManagedClass* other = &System::InvalidOperationException::s_ManagedClass;
    System::Exception* exit = make(&GUIExitException::s_ManagedClass, nullptr);
    struct Case
    {
        const char* name;
        System::Exception* exception;
        bool expected;
    };
    // Two wrappers are followed inward, wrapper to wrapper to exit, and give true. An
    // InvalidOperationException around the same exit object gives false, because only invocation
    // wrappers are looked through.
    const Case cases[] = {
        {"the exit itself", exit, true},
        {"in two invocation wrappers", make(wrapper, make(wrapper, exit)), true},
        {"in another exception", make(other, exit), false},
        {"an invocation wrapper without inner exception", make(wrapper, nullptr), false},
        {"no exception", nullptr, false},
        {"another exception", make(other, nullptr), false},
    };
    for (const Case& c : cases)
    {
        // Both functions must give the same answer for each case, null included, so a caller can
        // use either to decide whether the exception just ends the pass.
        EXPECT_EQ(GUIUtility::EndGUIFromException(c.exception), c.expected) << c.name;
        EXPECT_EQ(GUIUtility::IsExitException(c.exception), c.expected) << c.name;
    }
}
}

namespace
{
// Shows that the store is keyed by id and holds one object per id: asking with another class
// discards the state held there, so two controls sharing an id would lose each other's state.
TEST(GUIStateObjects, AnIdKeepsItsObjectWhileTheClassStaysAndAnotherClassReplacesIt)
{
    auto type = [](ManagedClass* klass) { return static_cast<System::Type*>(GetManagedSystemType(klass)); };
    System::Type* slider = type(&SliderState::s_ManagedClass);
    System::Type* scroll = type(&ScrollViewState::s_ManagedClass);
    constexpr int32_t kID = 918273;
    ManagedObject* first = GUIUtility::GetStateObject(slider, kID);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->klass, &SliderState::s_ManagedClass);
    EXPECT_EQ(GUIUtility::GetStateObject(slider, kID), first);
    ManagedObject* other = GUIUtility::GetStateObject(scroll, kID);
    EXPECT_EQ(other->klass, &ScrollViewState::s_ManagedClass);
    // Going back to the first class makes a new object; the earlier one was given up when the
    // scroll state took its id.
    ManagedObject* again = GUIUtility::GetStateObject(slider, kID);
    EXPECT_NE(again, first);
    EXPECT_EQ(GUIUtility::GetStateObject(slider, kID), again);
    // The neighbouring id gets its own object of the same class, so the class alone does not
    // select the state.
    EXPECT_NE(GUIUtility::GetStateObject(slider, kID + 1), again);
}

TEST(GUITargetDisplays, TheMaskOfTheGUIMethodsAttributeOrMinusOne)
{
    auto type = [](ManagedClass* klass) { return static_cast<System::Type*>(GetManagedSystemType(klass)); };
    struct Case
    {
        ManagedClass* klass;
        const char* method;
        int32_t expected;
    };
    // The values are bit masks: 2 has only bit 1 set, 0xFF the lowest eight bits, and -2 each bit
    // except the lowest. -1, with all bits set, is also the answer for a method without the
    // attribute, as the last two rows show.
    const Case cases[] = {
        {&GUITests::OtherDisplay::s_ManagedClass, "OnGUI", 2},
        {&GUITests::AllDisplays::s_ManagedClass, "OnGUI", 0xFF},
        {&GUITests::NotFirstDisplay::s_ManagedClass, "OnGUI", -2},
        {&GUITests::Scripted::s_ManagedClass, "OnGUI", -1},
        {&GUITests::OtherDisplay::s_ManagedClass, "Update", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(type(c.klass), GUIText(c.method)), c.expected) << c.method;
    // A null type is answered with the same -1 and does not raise.
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(nullptr, GUIText("OnGUI")), -1);
}
}
