/*
 * Checks the key name table, the input manager's key, axis and touch handling, its place in the
 * player loop, the stored form of its axes and the ownership of event command names. The fixture
 * puts a fresh InputManager into the global manager table for each test and takes it out again
 * afterwards, because the GUI event queue and that table outlive a single test. Axis tests set key
 * or joystick states, run one frame and read the axis back. Touch tests commit scripted touches
 * and compare the queued events as text.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include <cmath>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Misc/TimeManager.h"
#include <cstring>

namespace
{
TEST(KeyNames, NamesAndCodesFollowTheKeyTable)
{
    const struct { const char* name; int code; } table[] = {
        {"backspace", 8}, {"return", 13}, {"space", 32}, {"!", 33}, {"&", 38}, {"@", 64}, {"[", 91}, {"\\", 92},
        {"`", 96}, {"a", 97}, {"z", 122}, {"delete", 127}, {"world 0", 160}, {"world 95", 255}, {"[0]", 256},
        {"[9]", 265}, {"[.]", 266}, {"enter", 271}, {"equals", 272}, {"up", 273}, {"page down", 281}, {"f1", 282},
        {"f15", 296}, {"numlock", 300}, {"left shift", 304}, {"undo", 322}, {"mouse 0", 323}, {"mouse 6", 329},
        {"joystick button 0", 330}, {"joystick button 19", 349}, {"joystick 1 button 0", 350},
        {"joystick 3 button 7", 397}, {"joystick 16 button 19", 669},
        // Unknown names and other spellings give 0.
        {"Joystick 3 Button 7", 0}, {"A", 0}, {"", 0}, {"mouse 7", 0},
    };
    for (const auto& entry : table)
    {
        EXPECT_EQ(KeyCodeForName(core::string(entry.name)), entry.code) << entry.name;
        // Entries with code 0 are checked from name to code only: several unknown names share that
        // code, and code 0 itself has the empty name.
        if (entry.code != 0)
        {
            EXPECT_STREQ(KeyNameForCode(entry.code), entry.name);
        }
    }
    // Gaps inside the table (37, 65, 128, 297) and codes beyond its ends all give an empty string,
    // never null, so callers can read the first character without a check.
    for (int unnamed : {0, 37, 65, 128, 297, 670, -1, 100000})
        EXPECT_STREQ(KeyNameForCode(unnamed), "") << unnamed;
    // Each named code must lead back to itself, so no two codes may share a name. Stored axes rely
    // on this because they keep their buttons by name.
    for (int code = 1; code < kKeyCodeCount; ++code)
        if (KeyNameForCode(code)[0] != 0)
        {
            ASSERT_EQ(KeyCodeForName(core::string(KeyNameForCode(code))), code) << code;
        }

    // The code is 330 + 20 * joystick + button, where joystick 0 stands for the names without a
    // number: 330 + 20 * 3 + 7 = 397.
    EXPECT_EQ(JoystickButtonKeyCode(0, 0), 330);
    EXPECT_EQ(JoystickButtonKeyCode(3, 7), 397);
    EXPECT_EQ(JoystickButtonKeyCode(16, 19), 669);
    // Both parts need their own range check. Joystick 1 with button 20 would otherwise compute to
    // 370, which is button 0 of joystick 2.
    for (auto [joystick, button] : {std::pair{17, 0}, {1, 20}, {1, -1}, {-1, 0}})
        EXPECT_EQ(JoystickButtonKeyCode(joystick, button), 0);
}

class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = CreateObject<InputManager>();
        SetManagerInTable(kInputManagerSlot, input);
        ResetInputFrame();
        input->SimulateMouseWithTouches(0);
        input->EndInputFrame();
        GetGUIEventManager().Clear();
    }
    // The table entry is emptied before the manager is deleted, so the table never holds a pointer
    // to a dead object.
    void TearDown() override
    {
        ResetInputFrame();
        input->SimulateMouseWithTouches(0);
        GetGUIEventManager().Clear();
        SetManagerInTable(kInputManagerSlot, nullptr);
        DeleteObject(input);
    }
    // UpdateInput comes first because the axes are worked out from the key states of the frame
    // that EndInputFrame then closes.
    void Frame()
    {
        input->UpdateInput();
        input->EndInputFrame();
    }
    // Gives each queued event as type/button@x,y and empties the queue, so the next call reports
    // just what was queued in between.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        GUIEventManager& queue = GetGUIEventManager();
        for (int i = 0; i < queue.GetEventCount(); ++i)
        {
            const InputEvent& e = *queue.GetEvent(i);
            char text[96];
            snprintf(text, sizeof(text), "%d/%d@%g,%g", e.type, e.button, e.mousePosition[0], e.mousePosition[1]);
            events.push_back(text);
        }
        queue.Clear();
        return events;
    }

    InputManager* input = nullptr;
};

TEST_F(InputManagerTest, KeyStatesCountPressesWithinOneFrameAndIgnoreCodesOutsideTheTable)
{
    input->SetKeyState(97, true);
    input->SetKeyState(97, false);
    // A press and release within one frame still reads as held until the frame ends; otherwise
    // code that polls once per frame would miss a quick tap.
    EXPECT_TRUE(input->IsKeyHeld(97));
    EXPECT_TRUE(input->IsKeyDownThisFrame(97));
    EXPECT_TRUE(input->IsKeyUpThisFrame(97));
    input->EndInputFrame();
    EXPECT_FALSE(input->IsKeyHeld(97));

    input->SetKeyState(98, true);
    input->EndInputFrame();
    // A second press of a key that is already held is no new press, and releasing a key that was
    // never down is no release.
    input->SetKeyState(98, true);
    EXPECT_FALSE(input->IsKeyDownThisFrame(98));
    input->SetKeyState(99, false);
    EXPECT_FALSE(input->IsKeyUpThisFrame(99));

    for (int code : {-1, 670, 1 << 20})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->IsKeyHeld(code));
    }
    // Joysticks run from 0 to 16. The write to joystick 17 must leave nothing behind to read, and
    // the negative indices must not reach memory before the array.
    input->SetJoystickAxis(17, 0, 1.0f);
    input->SetJoystickAxis(0, 28, 1.0f);
    input->SetJoystickAxis(-1, -1, 1.0f);
    EXPECT_EQ(input->GetJoystickAxis(17, 0), 0.0f);
}

TEST_F(InputManagerTest, ButtonAxisRisesSnapsAndStaysWhileBothDirectionsAreHeld)
{
    float dt = GetTimeManager().GetDeltaTime();
    ASSERT_GT(dt, 0.0f);
    InputAxis& horizontal = *input->FindAxis("Horizontal");
    int right = KeyCodeForName(core::string("right"));
    int left = KeyCodeForName(core::string("left"));
    input->SetKeyState(right, true);
    Frame();
    // The value climbs by 3 per second up to 1, so a frame of 0.02 s gives 0.06, while the raw
    // value jumps to 1 at once.
    EXPECT_FLOAT_EQ(horizontal.value, std::min(3.0f * dt, 1.0f));
    EXPECT_EQ(horizontal.rawValue, 1.0f);
    // A clearly positive value makes the snap visible: on reversal the axis spends one frame at
    // exactly 0 and moves to the negative side in the next.
    horizontal.value = 0.5f;
    input->SetKeyState(right, false);
    input->SetKeyState(left, true);
    Frame();
    EXPECT_EQ(horizontal.value, 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(horizontal.value, std::max(-3.0f * dt, -1.0f));
    // Opposite keys cancel in the raw value, yet the smoothed value neither moves on nor falls
    // back to 0.
    input->SetKeyState(right, true);
    float before = horizontal.value;
    Frame();
    EXPECT_EQ(horizontal.value, before);
    EXPECT_EQ(horizontal.rawValue, 0.0f);
}

TEST_F(InputManagerTest, JoystickAxesUseTheDeadZoneAndTheLargestJoystick)
{
    InputAxis* stick = nullptr;
    // The loop has no break, so the last joystick axis that reads axis 0 is the one tested.
    for (InputAxis& axis : input->GetAxes())
        if (axis.type == InputAxis::kJoystickAxis && axis.axis == 0)
            stick = &axis;
    ASSERT_NE(stick, nullptr);
    // 0.1 lies inside the dead zone of 0.19 and counts as no movement.
    input->SetJoystickAxis(1, 0, 0.1f);
    Frame();
    EXPECT_EQ(stick->value, 0.0f);
    input->SetJoystickAxis(2, 0, -0.6f);
    Frame();
    // Joystick 0 answers for all joysticks with the value of largest magnitude, sign kept: -0.6
    // wins over 0.1.
    EXPECT_EQ(input->GetJoystickAxis(0, 0), -0.6f);
    // The range outside the dead zone is stretched to start at 0 and end at 1: (0.6 - 0.19) / 0.81
    // is about 0.506.
    EXPECT_NEAR(stick->value, -(0.6f - 0.19f) / 0.81f, 1e-5);
    input->ResetInputState();
    EXPECT_EQ(input->GetJoystickAxis(2, 0), 0.0f);
    EXPECT_EQ(stick->value, 0.0f);
}

TEST_F(InputManagerTest, TouchesBecomeMouseButtonsPositionsAndGUIEvents)
{
    ScriptedTouches touches(100, 200);
    touches.Change(0, kShellTouchBegan, 10, 20);
    touches.Change(1, kShellTouchBegan, 30, 40, 2);
    touches.Commit();
    EXPECT_TRUE(input->IsKeyHeld(323));
    EXPECT_TRUE(input->IsKeyHeld(324));
    EXPECT_FALSE(input->IsKeyHeld(325));
    // The mouse sits at the mean of the touches, (10,20) and (30,40) giving (20,30). Events
    // measure y from the opposite edge of the 200 high screen, hence 200 - 30 = 170.
    EXPECT_EQ(input->m_MousePosition[0], 20.0f);
    EXPECT_EQ(input->m_MousePosition[1], 30.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"0/0@20,170", "0/1@20,170"}));
    EXPECT_EQ(GetGUIEventManager().FindNewestEventForDisplay(0), nullptr);
    input->EndInputFrame();

    touches.Change(0, kShellTouchEnded, 10, 20);
    touches.Change(1, kShellTouchEnded, 30, 40);
    touches.Commit();
    EXPECT_FALSE(input->IsKeyHeld(323));
    EXPECT_FALSE(input->IsKeyHeld(324));
    // Each released button queues its own event of type 1 and then another for button 0 with both
    // coordinates at the largest float, a position outside any control.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"1/0@20,170", "1/0@3.40282e+38,3.40282e+38", "1/1@20,170",
                                                      "1/0@3.40282e+38,3.40282e+38"}));
    input->EndInputFrame();

    // A finger moving with button 0 held drags; a move with no button held queues nothing.
    touches.Commit();
    touches.Change(2, kShellTouchBegan, 5, 5);
    touches.Commit();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"0/0@5,195"}));
    touches.Change(2, kShellTouchMoved, 15, 5);
    touches.Commit();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"3/0@15,195"}));
    input->EndInputFrame();
    touches.Change(2, kShellTouchEnded, 15, 5);
    touches.Commit();
    // An indirect touch holds no button and, left still, queues nothing.
    touches.Change(3, kShellTouchBegan, 40, 40, 0, 0.0, kIndirectTouchType);
    touches.Commit();
    input->EndInputFrame();
    // Discards what the finger's release and the new touch may have queued, so the last check sees
    // the still touch alone.
    TakeEvents();
    EXPECT_FALSE(input->IsKeyHeld(323));
    touches.Commit();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(InputManagerTest, TheFrameUpdatesTheAxesEndsTheFrameAndDropsKeysTypedIntoANewTextField)
{
    // The callback table is global: it is zeroed here so that just the native callbacks registered
    // next run, and again at the end for later tests.
    memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
    RegisterNativePlayerLoopCallbacks();
    BuildDefaultPlayerLoop();
    VirtualClockTimeManager time;
    GetGUIEventManager().QueueEvent(InputEvent(0));
    input->SetKeyState(KeyCodeForName(core::string("space")), true);
    VirtualClockTimeManager::Advance(0.02);
    PlayerLoop();
    // The axis has moved although the down flag is gone, which shows that the loop updates the
    // axes before it ends the input frame. The key stays held since nothing released it.
    EXPECT_GT(input->FindAxis("Jump")->value, 0.0f);
    EXPECT_FALSE(input->IsKeyDownThisFrame(KeyCodeForName(core::string("space"))));
    EXPECT_TRUE(input->IsKeyHeld(KeyCodeForName(core::string("space"))));
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);

    // A text field that gains keyboard input during the frame clears what was typed.
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunBehaviourUpdate, [] { GetInputManager().m_TextFieldInput = true; });
    VirtualClockTimeManager::Advance(0.02);
    PlayerLoop();
    EXPECT_FALSE(input->IsKeyHeld(KeyCodeForName(core::string("space"))));
    EXPECT_EQ(input->FindAxis("Jump")->value, 0.0f);
    CleanupPlayerLoop();
    memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
}

TEST_F(InputManagerTest, AxesSurviveTheBinaryFormWithButtonsStoredByName)
{
    InputAxis& jump = *input->FindAxis("Jump");
    jump.positiveButton = 670;  // no name: stored empty, read back as no button
    std::vector<uint8_t> bytes = WriteObjectBytes(*input);
    InputManager* copy = CreateObject<InputManager>();
    // A new manager comes with default axes; clearing them makes sure that what is checked below
    // came from the bytes.
    copy->GetAxes().clear();
    ReadObjectBytes(*copy, bytes);
    ASSERT_EQ(copy->GetAxes().size(), input->GetAxes().size());
    InputAxis& horizontal = copy->GetAxes()[0];
    EXPECT_STREQ(horizontal.GetName().c_str(), "Horizontal");
    EXPECT_EQ(horizontal.positiveButton, KeyCodeForName(core::string("right")));
    EXPECT_EQ(horizontal.altNegativeButton, KeyCodeForName(core::string("a")));
    EXPECT_TRUE(horizontal.snap);
    // Code 670 has no name, so the empty string is stored, and looking that up gives 0.
    EXPECT_EQ(copy->FindAxis("Jump")->positiveButton, 0);
    EXPECT_EQ(copy->GetAxes()[10].invert, true);
    EXPECT_FLOAT_EQ(copy->GetAxes()[10].dead, 0.19f);
    DeleteObject(copy);
}

// The first stored layout had no "Submit" and "Cancel" axes.
struct InputManagerVersion1
{
    // The same type string as the real manager, so the stored data passes for an older form of it.
    static const char* GetTypeString() { return "InputManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Axes, "m_Axes");
    }
    dynamic_array<InputAxis> m_Axes;
};

TEST_F(InputManagerTest, StoredDataOfTheFirstVersionGainsSubmitAndCancel)
{
    InputManagerVersion1 old;
    InputAxis steer("Steer");
    steer.positiveButton = KeyCodeForName(core::string("joystick 3 button 7"));
    old.m_Axes.push_back(steer);
    StoredData stored = Store(old);
    LogCapture log;
    ReadTolerantly(*input, stored);
    // The upgrade must be silent: old data is no reason for a warning.
    EXPECT_EQ(log.Text(), "");
    // One stored axis plus two named Submit and one named Cancel. The defaults the manager was
    // created with are replaced, not kept beside them.
    ASSERT_EQ(input->GetAxes().size(), 4u);
    EXPECT_STREQ(input->GetAxes()[0].GetName().c_str(), "Steer");
    EXPECT_EQ(input->GetAxes()[0].positiveButton, 397);
    EXPECT_STREQ(input->GetAxes()[1].GetName().c_str(), "Submit");
    EXPECT_STREQ(input->GetAxes()[2].GetName().c_str(), "Submit");
    EXPECT_STREQ(input->GetAxes()[3].GetName().c_str(), "Cancel");
    EXPECT_EQ(input->GetAxes()[3].positiveButton, KeyCodeForName(core::string("escape")));
}

TEST(InputEventRecord, CopiesOwnTheirCommandNames)
{
    InputEvent plain(2);
    // The constructor's argument is the display, not the type; the type starts as kIgnore.
    EXPECT_EQ(plain.type, InputEvent::kIgnore);
    EXPECT_EQ(plain.displayIndex, 2);
    InputEvent copy(plain);
    EXPECT_EQ(copy.commandName, nullptr);

    InputEvent named;
    named.SetCommandName("Copy");
    InputEvent target;
    target.SetCommandName("Paste");
    // The target already owns a name, which the assignment has to replace with its own copy of the
    // other one. Sharing the pointer would leave two owners for one string.
    target = named;
    ASSERT_NE(target.commandName, nullptr);
    EXPECT_STREQ(target.commandName, "Copy");
    EXPECT_NE(target.commandName, named.commandName);
    // Through a reference, as self-assignment happens in real code.
    const InputEvent& same = target;
    // An assignment that released the old name before copying would read freed memory here.
    target = same;
    EXPECT_STREQ(target.commandName, "Copy");
    target = plain;
    EXPECT_EQ(target.commandName, nullptr);
}

}
