// Control IDs that stay stable from event to event, keyboard navigation between focusable
// controls, and the event type GUI code and controls see.
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace
{
const int32_t kHintA = 101, kHintB = 202, kHintC = 303;
// Differs from the -1 rect that an entry holds until a real one is stored, so the tests can tell
// the two apart.
const Rectf kRect = {1, 2, 3, 4};
const int32_t kPassive = 2, kKeyboard = 1;

// Works on the shared state of display 0. SetUp and TearDown both put the controls, the enabled
// flag and the mouse flag back, so that one test's focus or event does not reach the next.
class GUIControlIDs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGUITestDoubles();
        m_State = GetGUIStateForDisplay(0);
        ASSERT_NE(m_State, nullptr);
        m_State->SetKeyboardControl(0);
        // Written directly because SetHotControl calls the capture methods, which would show up in
        // the calls the test doubles record.
        m_State->m_GlobalState->m_HotControl = 0;
        m_State->m_ClipState.m_MouseInVisibleArea = 1;
    }
    void TearDown() override
    {
        // A failed assertion can leave a test between BeginOnGUI and EndOnGUI; closing the call
        // here keeps a list that lived on the test's stack from staying attached to the shared
        // state.
        if (m_State->m_ObjectGUIState != nullptr)
            m_State->EndOnGUI();
        m_State->m_Enabled = 1;
        m_State->m_ClipState.m_MouseInVisibleArea = 1;
        m_State->m_GlobalState->m_HotControl = 0;
        m_State->SetKeyboardControl(0);
        m_State->GetCurrentEvent().type = InputEvent::kIgnore;
        ResetGUITestDoubles();
    }

    // One GUI call: the hints asked in order, with their focus types.
    std::vector<int32_t> Pass(ObjectGUIState& s, int32_t type, std::initializer_list<std::pair<int32_t, int32_t>> controls)
    {
        // The type is set before any control is asked for, because GetControlID depends on it: a
        // used event yields -1, and a layout stores no rect.
        m_State->GetCurrentEvent().type = type;
        m_State->BeginOnGUI(s);
        std::vector<int32_t> ids;
        for (const auto& control : controls)
            ids.push_back(m_State->GetControlID(control.first, control.second, kRect));
        m_State->EndOnGUI();
        return ids;
    }

    GUIState* m_State = nullptr;
};

TEST_F(GUIControlIDs, TheSameRequestsInTheSameOrderGetTheSameIDsInTheNextEvent)
{
    ObjectGUIState s;
    // The same hint appears twice on purpose: the two controls can be told apart only by their
    // order, and they must still get different IDs.
    const std::vector<int32_t> first = Pass(s, InputEvent::kLayout, {{kHintA, kPassive}, {kHintB, kPassive}, {kHintA, kPassive}});
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_EQ(Pass(s, InputEvent::kRepaint, {{kHintA, kPassive}, {kHintB, kPassive}, {kHintA, kPassive}}), first);
    // Skipping the first control: the scan moves past it and the others keep their IDs.
    EXPECT_EQ(Pass(s, InputEvent::kMouseDown, {{kHintB, kPassive}, {kHintA, kPassive}}),
              (std::vector<int32_t>{first[1], first[2]}));
    // A new control gets a new ID and so does every later one of that call.
    const std::vector<int32_t> changed = Pass(s, InputEvent::kMouseDown, {{kHintC, kPassive}, {kHintA, kPassive}});
    // kHintC is not in the list, so it is appended with a new ID. The scan then stands behind the
    // old entries, and the following kHintA can't match the earlier ones any more.
    EXPECT_GT(changed[0], first[2]);
    EXPECT_EQ(changed[1], changed[0] + 1);
    // Three entries from the layout and two appended by the last pass; the repaint and the pass
    // that skipped a control added none.
    EXPECT_EQ(s.ids.size(), 5u);
}

// A used event hands out -1 and leaves the list alone, so it can't disturb the IDs of the next
// event. Outside a GUI call there is no list to match against, and the same hint gets a new number
// on every request.
TEST_F(GUIControlIDs, AUsedEventGetsMinusOneAndNoGUICodeUsesTheGlobalCounter)
{
    ObjectGUIState s;
    EXPECT_EQ(Pass(s, InputEvent::kUsed, {{kHintA, kPassive}}), (std::vector<int32_t>{-1}));
    EXPECT_TRUE(s.ids.empty());
    const int32_t next = m_State->m_GlobalState->m_NextControlID;
    EXPECT_EQ(m_State->GetControlID(kHintA, kPassive, kRect), next);
    EXPECT_EQ(m_State->GetControlID(kHintA, kPassive, kRect), next + 1);
}

TEST_F(GUIControlIDs, FocusableControlsKeepTheirRectOutsideLayout)
{
    ObjectGUIState s;
    Pass(s, InputEvent::kLayout, {{kHintA, kKeyboard}, {kHintB, kPassive}});
    // During layout the final positions are not known yet, so even the focusable control's rect
    // stays at -1.
    EXPECT_EQ(s.ids[0].rect, (Rectf{-1, -1, -1, -1}));
    Pass(s, InputEvent::kRepaint, {{kHintA, kKeyboard}, {kHintB, kPassive}});
    EXPECT_EQ(s.ids[0].rect, kRect);
    // The passive control was given the same rect in the repaint, yet none is stored: only
    // keyboard navigation needs it.
    EXPECT_EQ(s.ids[1].rect, (Rectf{-1, -1, -1, -1}));
    EXPECT_EQ(s.ids[0].focusable, 1);
    // Focus types: odd or above 2 are focusable; the button's 0 and the passive 2 are not.
    EXPECT_FALSE(IsKeyboardFocusable(0));
    EXPECT_FALSE(IsKeyboardFocusable(2));
    EXPECT_TRUE(IsKeyboardFocusable(3));
    EXPECT_TRUE(IsKeyboardFocusable(4));
}

TEST_F(GUIControlIDs, TabMovesFocusForwardAndBackAndWraps)
{
    ObjectGUIState s;
    // Four controls, of which the second is passive. The focusable ones are therefore at 0, 2 and
    // 3, the order that the cases below walk through.
    const std::vector<int32_t> ids =
        Pass(s, InputEvent::kLayout, {{kHintA, kKeyboard}, {kHintB, kPassive}, {kHintC, kKeyboard}, {kHintA, kKeyboard}});
    ObjectGUIState* candidates[] = {&s};
    struct Case
    {
        int32_t focused;
        bool forward;
        int32_t expected;
    };
    const Case cases[] = {
        {ids[0], true, ids[2]},  // the next focusable, skipping the passive control
        {ids[3], true, ids[0]},  // the last wraps to the first
        {ids[2], false, ids[0]}, // back to the previous
        {ids[0], false, ids[3]}, // the first wraps to the last
        {0, true, ids[0]},       // nothing focused: the first
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.focused << (c.forward ? " forward" : " backward"));
        // Focus is set before the pass because the pass gathers the neighbours of the focused
        // control while the controls are asked for. GetNextKeyboardControlID then reads that
        // result, so setting the focus after the pass would answer for the previous one.
        m_State->SetKeyboardControl(c.focused);
        Pass(s, InputEvent::kKeyDown, {{kHintA, kKeyboard}, {kHintB, kPassive}, {kHintC, kKeyboard}, {kHintA, kKeyboard}});
        EXPECT_EQ(GetNextKeyboardControlID(candidates, 1, c.forward), c.expected);
    }

    // Two behaviours: past the last control of the first, focus goes to the second's first.
    ObjectGUIState other;
    const std::vector<int32_t> otherIDs = Pass(other, InputEvent::kLayout, {{kHintB, kKeyboard}});
    // The same focus wrapped to ids[0] when s was the only candidate. With a second behaviour
    // behind it, the search must go on there before it wraps.
    m_State->SetKeyboardControl(ids[3]);
    Pass(s, InputEvent::kKeyDown, {{kHintA, kKeyboard}, {kHintB, kPassive}, {kHintC, kKeyboard}, {kHintA, kKeyboard}});
    // Both behaviours run again after the focus change, since each list's search result is valid
    // only for the focus its last pass saw.
    Pass(other, InputEvent::kKeyDown, {{kHintB, kKeyboard}});
    ObjectGUIState* two[] = {&s, &other};
    EXPECT_EQ(GetNextKeyboardControlID(two, 2, true), otherIDs[0]);

    // Nothing focusable anywhere: 0.
    ObjectGUIState passive;
    Pass(passive, InputEvent::kKeyDown, {{kHintA, kPassive}});
    ObjectGUIState* none[] = {&passive};
    EXPECT_EQ(GetNextKeyboardControlID(none, 1, true), 0);
    // With a count of zero the answer is also 0, whatever the array holds.
    EXPECT_EQ(GetNextKeyboardControlID(none, 0, true), 0);
}

TEST_F(GUIControlIDs, KeyboardAndHotControlSettersAndNamedControls)
{
    // -1 is the ID a control gets during a used event. The setter turns it into 0, no focus, so
    // such a control can't become the focused one.
    m_State->SetKeyboardControl(-1);
    EXPECT_EQ(m_State->GetKeyboardControl(), 0);
    // Going from 0 to a control takes the capture, and going back to 0 releases it: one managed
    // call each, in that order.
    m_State->SetHotControl(7);
    EXPECT_EQ(m_State->GetHotControl(), 7);
    m_State->SetHotControl(0);
    EXPECT_EQ(GUITestCalls(), (std::vector<std::string>{"TakeCapture", "RemoveCapture"}));

    ObjectGUIState s;
    m_State->GetCurrentEvent().type = InputEvent::kLayout;
    m_State->BeginOnGUI(s);
    // The name waits for the next GetControlID, which files it under the new ID and clears it, so
    // a second control would not inherit it.
    m_State->SetNameOfNextControl(core::string("ok"));
    const int32_t id = m_State->GetControlID(kHintA, kKeyboard, kRect);
    EXPECT_EQ(GetGUINamedControl(*m_State->m_NamedControls, core::string("ok")), id);
    EXPECT_EQ(m_State->m_NameOfNextControl, nullptr);
    m_State->SetMouseTooltip(UTF16String("tip", kMemUTF16String), kRect);
    // The tooltip lasts only for the GUI call that set it; EndOnGUI drops it.
    ASSERT_NE(m_State->m_MouseTooltip, nullptr);
    m_State->EndOnGUI();
    EXPECT_EQ(m_State->m_MouseTooltip, nullptr);
}

TEST_F(GUIControlIDs, EventTypesAsGUICodeAndControlsSeeThem)
{
    struct Case
    {
        int32_t type;
        bool enabled;
        bool mouseInside;
        int32_t expected;
    };
    const int32_t I = InputEvent::kIgnore;
    // The rows form two groups. With the mouse outside, presses, releases and drag updates are
    // hidden, but mouse drags and keys still pass. When disabled, input is hidden even with the
    // mouse inside, while repaint, layout and used events pass, so that the GUI is still laid out
    // and drawn.
    const Case cases[] = {
        {InputEvent::kMouseDown, true, true, InputEvent::kMouseDown},
        {InputEvent::kMouseDown, true, false, I},
        {InputEvent::kMouseUp, true, false, I},
        {InputEvent::kDragUpdated, true, false, I},
        {16, true, false, I},
        {InputEvent::kMouseDrag, true, false, InputEvent::kMouseDrag},
        {InputEvent::kKeyDown, true, false, InputEvent::kKeyDown},
        {InputEvent::kMouseDown, false, true, I},
        {InputEvent::kKeyDown, false, true, I},
        {InputEvent::kRepaint, false, true, InputEvent::kRepaint},
        {InputEvent::kLayout, false, true, InputEvent::kLayout},
        {InputEvent::kUsed, false, true, InputEvent::kUsed},
    };
    InputEvent event;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << (c.enabled ? " enabled" : " disabled") << (c.mouseInside ? " in" : " out"));
        event.type = c.type;
        m_State->m_Enabled = c.enabled;
        m_State->m_ClipState.m_MouseInVisibleArea = c.mouseInside;
        EXPECT_EQ(m_State->GetEventType(event), c.expected);
        // Without a hot control a control sees what GUI code sees.
        EXPECT_EQ(m_State->GetEventTypeForControl(event, 6), c.expected);
    }

    // Control 5 is hot, the mouse outside the visible area, keyboard focus on 8.
    m_State->m_Enabled = 1;
    m_State->m_ClipState.m_MouseInVisibleArea = 0;
    m_State->m_GlobalState->m_HotControl = 5;
    m_State->SetKeyboardControl(8);
    struct ControlCase
    {
        int32_t type;
        int32_t id;
        int32_t expected;
    };
    // A hot control overrides the mouse test: 5 still gets the drag and the release although the
    // mouse is outside, while 6 gets neither. Keys go to the focused control 8 and also to the hot
    // 5, but not to 6. Repaint reaches a control that is neither.
    const ControlCase controlCases[] = {
        {InputEvent::kMouseDrag, 5, InputEvent::kMouseDrag},
        {InputEvent::kMouseDrag, 6, I},
        {InputEvent::kMouseUp, 5, InputEvent::kMouseUp},
        {InputEvent::kKeyDown, 8, InputEvent::kKeyDown},
        {InputEvent::kKeyDown, 5, InputEvent::kKeyDown},
        {InputEvent::kKeyDown, 6, I},
        {InputEvent::kScrollWheel, 6, I},
        {InputEvent::kRepaint, 6, InputEvent::kRepaint},
    };
    for (const ControlCase& c : controlCases)
    {
        event.type = c.type;
        EXPECT_EQ(m_State->GetEventTypeForControl(event, c.id), c.expected) << c.type << " for " << c.id;
    }
    // Being hot does not help once the GUI is disabled: the same control 5 that received the drag
    // above now sees it ignored.
    m_State->m_Enabled = 0;
    event.type = InputEvent::kMouseDrag;
    EXPECT_EQ(m_State->GetEventTypeForControl(event, 5), I);
}

// Narrows each UTF-16 unit to one char, which is right only for ASCII text, the kind these tests
// use.
std::string Utf8(const UTF16String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length; ++i)
        out.push_back(char(text.data[i]));
    return out;
}

// A returned content is only good until its slot comes round again. With four slots the fifth call
// reuses the first one, so slots[0] then reads "five" instead of "one", and the other three keep
// their texts.
TEST(GUITempContents, FourSlotsRotateAndANullContentIsEmptyWithAWarning)
{
    // On the stack, which the collector scans, so the contents live through the test.
    ScriptingObjectPtr managed[5] = {};
    int count = 0;
    for (const char* text : {"one", "two", "three", "four", "five"})
    {
        auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
        content->m_Text = reinterpret_cast<ManagedString*>(CreateScriptingString(text));
        content->m_Tooltip = reinterpret_cast<ManagedString*>(CreateScriptingString("tip"));
        managed[count++] = content;
    }
    std::vector<GUIContent*> slots;
    for (ScriptingObjectPtr content : managed)
        slots.push_back(&MakeTempGUIContent(content));
    EXPECT_EQ(slots[4], slots[0]);
    EXPECT_NE(slots[1], slots[0]);
    EXPECT_EQ(Utf8(slots[4]->m_Text), "five");
    EXPECT_EQ(Utf8(slots[1]->m_Text), "two");
    EXPECT_EQ(Utf8(slots[3]->m_Tooltip), "tip");
    EXPECT_EQ(slots[3]->m_Image, 0);

    LogCapture log;
    // The slots were filled by the calls above, so the empty fields show that a null content
    // clears old text instead of leaving it in place.
    GUIContent& empty = MakeTempGUIContent(nullptr);
    EXPECT_EQ(log.Text(), "GUIContent is null. Use GUIContent.none.\n");
    EXPECT_EQ(empty.m_Text.length, 0);
    EXPECT_EQ(empty.m_Tooltip.length, 0);
    EXPECT_EQ(empty.m_Image, 0);
}

TEST(GUITempContents, TextsOfEveryLengthArriveWholeWhetherTheSlotGrowsOrShrinks)
{
    // Lengths up and down across the sizes the copy treats differently, each converted four
    // times so that every slot meets it after a longer and after a shorter text.
    std::vector<int> lengths;
    for (int n = 0; n <= 40; ++n)
        lengths.push_back(n);
    // The way down uses steps of three: 40, 37 and so on to 1. Each slot thus also takes a text
    // shorter than the one it holds.
    for (int n = 40; n >= 0; n -= 3)
        lengths.push_back(n);
    auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
    for (int length : lengths)
    {
        std::string text, tip;
        for (int i = 0; i < length; ++i)
        {
            // The letters depend on the length as well as the position, so characters left over
            // from the previous length show up as a mismatch. At length 2 the text is "cj". The
            // tooltip uses another step and upper case, so swapped fields would be noticed too.
            text.push_back(char('a' + (i * 7 + length) % 26));
            tip.push_back(char('A' + (i * 5 + length) % 26));
        }
        content->m_Text = reinterpret_cast<ManagedString*>(CreateScriptingString(text.c_str()));
        content->m_Tooltip = reinterpret_cast<ManagedString*>(CreateScriptingString(tip.c_str()));
        // Four rounds match the four slots, so each slot converts every length once.
        for (int round = 0; round < 4; ++round)
        {
            GUIContent& converted = MakeTempGUIContent(content);
            ASSERT_EQ(Utf8(converted.m_Text), text) << "length " << length;
            ASSERT_EQ(Utf8(converted.m_Tooltip), tip) << "length " << length;
        }
    }
}
}
