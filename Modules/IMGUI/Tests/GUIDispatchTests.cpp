// The event dispatch over GUI test behaviours: depth order, used and ignored events, display
// masks, behaviours with and without automatic layout, exceptions, destroyed behaviours, the
// cursor lock, keyboard focus across events, the domain-unload switch and input that names no
// display.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIDrawTags.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Modules/IMGUI/Tests/GUIScriptedEvents.h"
#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"

namespace
{
// One rectangle serves both as the place the mouse events are queued for and as the rect handed to
// GetControlID in the focus test, so the pointer and the controls coincide there.
const Rectf kButton = {10, 10, 20, 20};

// The GUI manager, the event queue and the per-display keyboard states outlive a test, so SetUp
// and TearDown both put shared state back. The scripts write into m_Trace through a captured
// pointer to this fixture, and TakeTrace empties it between checks.
class GUIDispatch : public ::testing::Test
{
public:
    void SetUp() override
    {
        ResetGUITestDoubles();
        GetGUIEventManager().Clear();
        m_GameObject = &CreateActiveGameObject("GUI host");
        ASSERT_NE(GetGUIManager(), nullptr);
        // A behaviour left over from an earlier test would run in this one's passes and add to its
        // results, so the test stops here if the list is not empty.
        ASSERT_TRUE(GetGUIManager()->IsGUIBehaviourListEmpty());
    }
    void TearDown() override
    {
        // The pointer is not cleared after the destruction, so a test that calls TearDown itself
        // has to call SetUp before TearDown runs again.
        if (m_GameObject != nullptr)
            DestroyObjectImmediately(m_GameObject);
        GetGUIEventManager().Clear();
        // Focus is kept per display in the manager, so every display is reset. A control ID left
        // here would be the starting point of the next test's Tab walk.
        for (int d = 0; d < kGUIDisplayCount; ++d)
            GetGUIManager()->GetKeyboardState(d).m_KeyboardControl = 0;
        GetGUIManager()->m_MouseUsedLastEvent = false;
        ResetGUITestDoubles();
    }

    // A behaviour whose OnGUI logs "name:type" and leaves GUI.depth at depth; use, when given,
    // makes it use events of that type; extra runs after that.
    MonoBehaviour& Add(const std::string& name, int depth, bool layout = true, int use = -1,
                       ManagedClass* klass = &GUITests::Scripted::s_ManagedClass,
                       std::function<void(GUIState&, InputEvent&)> extra = nullptr)
    {
        MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, klass, false);
        // The layout choice is made before SetEnabled, so the behaviour is already in its final
        // form when it is enabled.
        behaviour.SetUseGUILayout(layout);
        behaviour.SetEnabled(true);
        // The name, depth and callbacks are captured by value because the script runs long after
        // Add has returned.
        SetGUIScript(behaviour, [this, name, depth, use, extra](GUIState& state, InputEvent& event) {
            // The type is logged before it can be turned into kUsed, so a mouse-down that A uses
            // still reads "A:0". In the traces 8 is layout, 7 repaint, 0 mouse-down and 1
            // mouse-up.
            m_Trace.push_back(name + ":" + std::to_string(event.type));
            state.m_Depth = depth;
            if (event.type == use)
                event.type = InputEvent::kUsed;
            // An extra given together with a matching use sees the event as kUsed, since the type
            // has already been changed.
            if (extra)
                extra(state, event);
        });
        return behaviour;
    }

    // One frame's events: sent, then the rest dropped as the end of the frame does.
    static void SendFrame()
    {
        // Sending removes only the events that were used. Without the Clear, those nobody used
        // would still be queued when the next frame is sent.
        GetGUIManager()->SendQueuedEvents();
        GetGUIEventManager().Clear();
    }

    std::vector<std::string> TakeTrace()
    {
        // Swapping hands the entries over and leaves m_Trace empty, so the next check sees only
        // what ran after this one.
        std::vector<std::string> trace;
        trace.swap(m_Trace);
        return trace;
    }

    GameObject* m_GameObject = nullptr;
    std::vector<std::string> m_Trace;
};

typedef std::vector<std::string> Trace;

// Each row lists the exact calls in order. A script sets its depth while it runs, so the layout
// pass (8) comes first and supplies the depths for the pass after it. With A at 0 and B at 5,
// repaint then goes from high to low, B:7 before A:7, so that A ends up on top, while input goes
// from low to high, A:0 before B:0.
TEST_F(GUIDispatch, ScenariosOfOrderUseMasksAndLayout)
{
    // The set-up takes the fixture as an argument because Add is its member, while run needs only
    // the global manager and queue.
    struct Scenario
    {
        const char* name;
        std::function<void(GUIDispatch&)> setUp;
        std::function<void()> run;
        Trace expected;
    };
    const auto repaint0 = [] { GetGUIManager()->RepaintDisplay(0); };
    // The event may remain queued after sending. The TearDown at the start of the next scenario
    // clears it.
    const auto mouseDown0 = [] {
        QueueGUIMouseEventAt(InputEvent::kMouseDown, kButton);
        GetGUIManager()->SendQueuedEvents();
    };
    const Scenario scenarios[] = {
        {"repaint draws the deeper GUI first",
         [](GUIDispatch& t) { t.Add("A", 0); t.Add("B", 5); }, repaint0, {"A:8", "B:8", "B:7", "A:7"}},
        {"input reaches the front GUI first",
         [](GUIDispatch& t) { t.Add("A", 0); t.Add("B", 5); }, mouseDown0, {"A:8", "B:8", "A:0", "B:0"}},
        {"a used event goes no further",
         [](GUIDispatch& t) { t.Add("A", 0, true, InputEvent::kMouseDown); t.Add("B", 5); }, mouseDown0, {"A:8", "B:8", "A:0"}},
        {"equal depths keep the order of adding",
         [](GUIDispatch& t) { t.Add("A", 3); t.Add("B", 3); }, repaint0, {"A:8", "B:8", "B:7", "A:7"}},
        {"a GUI without layout runs first, behind the others on repaint",
         [](GUIDispatch& t) { t.Add("L", 0); t.Add("N", 9, false); }, repaint0, {"N:7", "L:8", "L:7"}},
        {"a GUI without layout that uses the input stops the input walk, not the layout",
         [](GUIDispatch& t) { t.Add("L", 0); t.Add("N", 9, false, InputEvent::kMouseDown); t.Add("M", 9, false); },
         mouseDown0, {"N:0", "L:8"}},
        {"a display mask without display 0 gets nothing there",
         [](GUIDispatch& t) {
             // A is the control: its entries show that display 0 was painted at all, so D's
             // absence comes from its class and not from an idle pass. The next scenario turns
             // this round, and there A is the one left out.
             t.Add("A", 0);
             t.Add("D", 0, true, -1, &GUITests::OtherDisplay::s_ManagedClass);
         },
         repaint0, {"A:8", "A:7"}},
        {"and gets display 1",
         [](GUIDispatch& t) {
             t.Add("A", 0);
             t.Add("D", 0, true, -1, &GUITests::OtherDisplay::s_ManagedClass);
         },
         [] { GetGUIManager()->RepaintDisplay(1); }, {"D:8", "D:7"}},
    };
    for (const Scenario& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        // The framework has already called SetUp once, so each round first undoes the previous
        // set-up. The SetUp of the last round is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        s.setUp(*this);
        s.run();
        EXPECT_EQ(TakeTrace(), s.expected);
    }
}

// Three events take three different paths: the move is skipped and kept, the press is dispatched
// and used, and the release is dispatched but not used.
TEST_F(GUIDispatch, UsedEventsLeaveTheQueueAndMouseMovesStayUndispatched)
{
    Add("A", 0, true, InputEvent::kMouseDown);
    QueueGUIMouseEventAt(InputEvent::kMouseMove, kButton);
    QueueGUIMouseEventAt(InputEvent::kMouseDown, kButton);
    QueueGUIMouseEventAt(InputEvent::kMouseUp, kButton);
    GetGUIManager()->SendQueuedEvents();
    // Every dispatched event brings a layout pass of its own, hence two 8s for two events. The
    // move left no entry, not even a layout.
    EXPECT_EQ(TakeTrace(), (Trace{"A:8", "A:0", "A:8", "A:1"}));
    GUIEventManager& queue = GetGUIEventManager();
    // Three were queued and the used press was removed, which leaves two in their old order. This
    // is an assertion that stops the test because the next lines index the queue.
    ASSERT_EQ(queue.GetEventCount(), 2);
    EXPECT_EQ(queue.GetEvent(0)->type, InputEvent::kMouseMove);
    EXPECT_EQ(queue.GetEvent(1)->type, InputEvent::kMouseUp);
    // The managed master event was made current, and its record is the display's event.
    ASSERT_NE(ZelkoEngine::Event::s_Current, nullptr);
    EXPECT_EQ(GetGUIStateForDisplay(0)->m_CurrentEvent, ZelkoEngine::Event::s_Current->m_Handle);
}

TEST_F(GUIDispatch, WithoutGUIBehavioursNothingIsRemovedAndTheMouseIsNotUsed)
{
    // The flag starts as true so that finding it false afterwards proves that sending wrote it,
    // even with no behaviour to run.
    GetGUIManager()->m_MouseUsedLastEvent = true;
    QueueGUIMouseEventAt(InputEvent::kMouseDown, kButton);
    GetGUIManager()->SendQueuedEvents();
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1);
    EXPECT_FALSE(GetGUIManager()->m_MouseUsedLastEvent);
}

TEST_F(GUIDispatch, TheManagedPassWrapsEachOnGUI)
{
    // One string is noted per pass. Its "depth" is m_OnGUIDepth, the nesting of GUI calls, and not
    // the drawing depth that Add sets.
    std::vector<std::string> seen;
    MonoBehaviour& a = Add("A", 0, true, -1, &GUITests::Scripted::s_ManagedClass, [&seen](GUIState& state, InputEvent&) {
        seen.push_back(std::to_string(ZelkoEngine::GUIUtility::s_PassOwnerID) + " depth " + std::to_string(state.m_OnGUIDepth) +
                       (state.m_Changed != 0 ? " changed" : ""));
        // Set at the end of the layout pass, this would make the repaint's entry end in " changed"
        // if the flag were carried from one pass to the next.
        state.m_Changed = 1;
    });
    GetGUIManager()->RepaintDisplay(0);
    const std::string id = std::to_string(a.GetInstanceID());
    // Each pass names its owner, runs inside one GUI call and starts unchanged.
    EXPECT_EQ(seen, (std::vector<std::string>{id + " depth 1", id + " depth 1"}));
    // The count is back at zero, so the entry made for each pass was matched by an exit.
    EXPECT_EQ(GetGUIStateForDisplay(0)->m_OnGUIDepth, 0);
}

// The draw tag names the behaviour whose GUI code runs, and no one once it returned.
TEST_F(GUIDispatch, TheDrawTagNamesTheBehaviourWhoseGUIRuns)
{
    std::vector<int32_t> seen;
    // The tag is read from inside the running script, the moment at which a draw made by that
    // script would be attributed. Both behaviours go without layout, so each adds one entry
    // instead of two.
    const auto note = [&seen](GUIState&, InputEvent&) { seen.push_back(GetGUIDrawTag().drawerInstanceID); };
    MonoBehaviour& a = Add("A", 1, false, -1, &GUITests::Scripted::s_ManagedClass, note);
    MonoBehaviour& b = Add("B", 0, false, -1, &GUITests::Scripted::s_ManagedClass, note);
    GetGUIManager()->RepaintDisplay(0);
    // Back to front: depth 1 first.
    EXPECT_EQ(seen, (std::vector<int32_t>{a.GetInstanceID(), b.GetInstanceID()}));
    EXPECT_EQ(GetGUIDrawTag().drawerInstanceID, 0);
}

// The thrower has the higher depth and therefore repaints first. B:7 after T:7 then shows that the
// exception ended one behaviour's pass and not the whole walk.
TEST_F(GUIDispatch, AnExceptionEndsThatGUIQuietlyForTheClipsAndTheNextGUIRuns)
{
    for (const bool exitException : {false, true})
    {
        SCOPED_TRACE(exitException ? "the GUI's own early exit" : "another exception");
        TearDown();
        SetUp();
        MonoBehaviour& thrower = Add("T", 5, true, -1, &GUITests::Scripted::s_ManagedClass,
                                     [exitException](GUIState& state, InputEvent& event) {
            // The layout pass is left alone, so both behaviours have been laid out normally before
            // the repaint fails.
            if (event.type != InputEvent::kRepaint)
                return;
            // This clip is never popped by the script, because the exception leaves first. The
            // empty clip stack checked below must therefore come from the dispatch cleaning up
            // after it.
            GUIClip::Push(state.m_ClipState, event, Rectf{0, 0, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
            // Raising does not return, so with the early exit the second exception is never
            // reached.
            if (exitException)
                RaiseManagedException(CreateManagedException(&ZelkoEngine::GUIExitException::s_ManagedClass, "leaving"));
            RaiseManagedExceptionByName("System", "InvalidOperationException", "drawing failed");
        });
        Add("B", 0);
        // Capturing starts after the set-up, so the counts below cover messages from the repaint
        // alone.
        LogCapture log;
        GetGUIManager()->RepaintDisplay(0);
        EXPECT_EQ(TakeTrace(), (Trace{"T:8", "B:8", "T:7", "B:7"}));
        EXPECT_TRUE(GetGUIStateForDisplay(0)->m_ClipState.m_GUIClips.empty());
        EXPECT_EQ(log.Text().find("You are pushing more GUIClips"), std::string::npos);
        // The GUI's exit exception is ordinary control flow and logs nothing. Any other one is
        // logged once, with the instance ID of the behaviour that threw it.
        if (exitException)
            EXPECT_EQ(log.Entries().size(), 0u);
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].message.find("drawing failed"), std::string::npos);
            EXPECT_EQ(log.Entries()[0].instanceID, thrower.GetInstanceID());
        }
    }
}

TEST_F(GUIDispatch, ABehaviourDestroyedDuringAnEventIsSkipped)
{
    GameObject* other = &CreateActiveGameObject("other host");
    // Add attaches to m_GameObject, so the two pointers are swapped for one call to put V on the
    // second object, then swapped back so that K lands on the fixture's own.
    std::swap(m_GameObject, other);
    MonoBehaviour& victim = Add("V", 5);
    std::swap(m_GameObject, other);
    Add("K", 0, true, -1, &GUITests::Scripted::s_ManagedClass, [&other](GUIState&, InputEvent& event) {
        // K at depth 0 gets the press before V at depth 5, so V is destroyed while its turn is
        // still to come. Its layout entry is there, but no V:0 follows. Clearing the pointer keeps
        // the object from being destroyed twice.
        if (event.type == InputEvent::kMouseDown && other != nullptr)
        {
            DestroyObjectImmediately(other);
            other = nullptr;
        }
    });
    (void)victim;
    QueueGUIMouseEventAt(InputEvent::kMouseDown, kButton);
    GetGUIManager()->SendQueuedEvents();
    EXPECT_EQ(TakeTrace(), (Trace{"V:8", "K:8", "K:0"}));
    // Reached with a live object only if K never saw the press. V would otherwise stay registered
    // and trip the empty-list check in the next SetUp.
    if (other != nullptr)
        DestroyObjectImmediately(other);
}

TEST_F(GUIDispatch, WithTheCursorLockedTheMouseIsFarAway)
{
    Vector2f seen(0, 0);
    Add("A", 0, true, -1, &GUITests::Scripted::s_ManagedClass, [&seen](GUIState&, InputEvent& event) {
        seen = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    });
    ScreenManager& screen = ScreenManager::Instance();
    // The screen manager is shared, so the lock mode is saved here and put back before the result
    // is checked.
    const CursorLockMode saved = screen.GetCursorLockMode();
    screen.SetCursorLockMode(kCursorLockLocked);
    QueueGUIClickAt(kButton);
    GetGUIManager()->SendQueuedEvents();
    screen.SetCursorLockMode(saved);
    EXPECT_EQ(seen, Vector2f(-10000, -10000));
}

// Focus is stored as a control ID between events, so it can only work if each pass hands out the
// same IDs in the same order. The walk checked here is none, first, third, second, first, none.
TEST_F(GUIDispatch, ControlIDsTabAndClicksMoveKeyboardFocusAcrossEvents)
{
    std::vector<int32_t> ids;
    Add("A", 0, true, -1, &GUITests::Scripted::s_ManagedClass, [&ids](GUIState& state, InputEvent&) {
        // The script runs once per pass, so the list is restarted each time and ends up holding
        // the IDs of the latest pass only.
        ids.clear();
        for (int i = 0; i < 3; ++i)
            ids.push_back(state.GetControlID(77, 1, kButton));
    });
    GetGUIManager()->RepaintDisplay(0);
    // The IDs are copied because the script refills the list, while focus below is a reference and
    // shows the manager's current value after each frame.
    const std::vector<int32_t> first = ids;
    const GUIKeyboardState& focus = GetGUIManager()->GetKeyboardState(0);
    QueueGUIKeyEvent(InputEvent::kKeyDown, 9, 0);
    SendFrame();
    EXPECT_EQ(ids, first);
    EXPECT_EQ(focus.m_KeyboardControl, first[0]);
    // Two presses in one frame move the focus two steps, from first[0] past first[1] to first[2],
    // so each event must start from the focus the previous one left.
    QueueGUIKeyEvent(InputEvent::kKeyDown, 9, 0);
    QueueGUIKeyEvent(InputEvent::kKeyDown, 9, 0);
    SendFrame();
    EXPECT_EQ(focus.m_KeyboardControl, first[2]);
    // Shift+Tab, and the back-tab character, go backwards.
    QueueGUIKeyEvent(InputEvent::kKeyDown, 9, 1);
    SendFrame();
    EXPECT_EQ(focus.m_KeyboardControl, first[1]);
    QueueGUIKeyEvent(InputEvent::kKeyDown, 25, 1);
    SendFrame();
    EXPECT_EQ(focus.m_KeyboardControl, first[0]);
    // A click that no control uses clears the focus.
    QueueGUIMouseEventAt(InputEvent::kMouseDown, kButton);
    SendFrame();
    EXPECT_EQ(focus.m_KeyboardControl, 0);
    // The focus is the display's own: the state between events holds none of it.
    EXPECT_EQ(ids, first);
}

TEST_F(GUIDispatch, TheRepaintOfADisplayWithoutEventsIsAnAllZeroRepaint)
{
    // Display 7 is used by this test alone, so no earlier test left an event for it.
    InputEvent seen;
    // The script runs for layout and then for repaint, and each call overwrites the copy, so the
    // checks below see the repaint event.
    Add("A", 0, true, -1, &GUITests::AllDisplays::s_ManagedClass, [&seen](GUIState&, InputEvent& event) { seen = event; });
    GetGUIManager()->RepaintDisplay(7);
    EXPECT_EQ(seen.type, InputEvent::kRepaint);
    EXPECT_EQ(seen.displayIndex, 7);
    EXPECT_EQ(seen.mousePosition[0], 0.0f);
    EXPECT_EQ(seen.mousePosition[1], 0.0f);
    EXPECT_EQ(seen.modifiers, 0);
    EXPECT_EQ(seen.character, 0);
    EXPECT_EQ(seen.keyCode, 0);
}

TEST_F(GUIDispatch, DuringADomainUnloadTheGUIRunsNothing)
{
    Add("A", 0);
    // After this call even the layout pass is skipped, so the trace stays empty. The domainLoaded
    // call below switches the GUI back on, and the same repaint then gives both passes.
    GetGlobalCallbacks().sharedArray2.Invoke();
    GetGUIManager()->RepaintDisplay(0);
    EXPECT_TRUE(TakeTrace().empty());
    GetGlobalCallbacks().domainLoaded.Invoke();
    GetGUIManager()->RepaintDisplay(0);
    EXPECT_EQ(TakeTrace(), (Trace{"A:8", "A:7"}));
}

TEST_F(GUIDispatch, AnEventNamingNoDisplayIsNotDispatchedAndChangesNoTable)
{
    Add("A", 0, true, InputEvent::kMouseDown, &GUITests::NotFirstDisplay::s_ManagedClass);
    // The values lie just below the range, just past its end (7 is still a display, 8 has no
    // state) and far outside it.
    for (const int display : {-1, 8, 1000000})
    {
        SCOPED_TRACE(display);
        QueueGUIMouseEventAt(InputEvent::kMouseDown, kButton, display);
        GetGUIManager()->SendQueuedEvents();
        // The event was not dispatched, so it is still queued. Clearing it next keeps the count at
        // one for the following value.
        EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1);
        GetGUIEventManager().Clear();
        // This goes around the queue and tests the dispatch function itself. A would turn a
        // mouse-down into kUsed, so an unchanged type means that it was never called.
        InputEvent direct(display);
        direct.type = InputEvent::kMouseDown;
        GetGUIManager()->DoGUIEvent(direct, true);
        EXPECT_EQ(direct.type, InputEvent::kMouseDown);
        GetGUIManager()->RepaintDisplay(display);
    }
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_EQ(GetGUIStateForDisplay(8), nullptr);
}

// The stack is global and this test has no fixture, so it resets the stack itself at both ends.
TEST(GUIDisplayStack, AFullStackRefusesAPushAndAnEmptyOneAnswersZero)
{
    ResetGUIDisplayStack();
    EXPECT_EQ(PopGUIDisplay(), 0);
    EXPECT_EQ(GetCurrentGUIDisplay(), 0);
    // The pushed values cycle through the displays, so neighbouring entries differ and a pop from
    // the wrong place would show.
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        ASSERT_TRUE(PushGUIDisplay(i % kGUIDisplayCount));
    {
        LogCapture log;
        // The refused push logs one message and leaves the stack as it was: the current display
        // below is still the last one accepted, not 3.
        EXPECT_FALSE(PushGUIDisplay(3));
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(GetCurrentGUIDisplay(), (kGUIDisplayStackSize - 1) % kGUIDisplayCount);
    // Each pop returns the value it removes, so the values come back in reverse. One further pop
    // finds the stack empty and answers 0.
    for (int i = kGUIDisplayStackSize - 1; i >= 0; --i)
        ASSERT_EQ(PopGUIDisplay(), i % kGUIDisplayCount);
    EXPECT_EQ(PopGUIDisplay(), 0);
    EXPECT_EQ(GetCurrentGUIDisplay(), 0);
    ResetGUIDisplayStack();
}
}
