/*
 * Drives the managed Input, Time and TouchScreenKeyboard classes against real engine state. Each
 * test pushes input, clock or keyboard state in from the engine or shell side, then reads it back
 * through the scripting methods. Those methods reach the engine by internal calls, so the calls
 * are registered before anything else. Refused arguments are checked as the text RaisedBy returns,
 * exception type first and then the message.
 */
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace ZelkoEngine;

namespace
{
ManagedString* Managed(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }

// Puts a fresh InputManager in the global manager table for each test and restores the earlier
// entry afterwards.
class InputApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        input = CreateObject<InputManager>();
        previous = GetManagerFromTable(kInputManagerSlot);
        SetManagerInTable(kInputManagerSlot, input);
        // The first test expects zero acceleration and no touches, so input left by an earlier
        // test has to be gone before the body runs.
        ResetInputFrame();
    }
    void TearDown() override
    {
        ResetInputFrame();
        // The old entry goes back before the delete, so the table never points at a destroyed
        // manager.
        SetManagerInTable(kInputManagerSlot, previous);
        DeleteObject(input);
    }

    InputManager* input = nullptr;
    GameManager* previous = nullptr;
};

TEST_F(InputApiTest, AccelerationAndTouchesComeFromTheShellsPublishedState)
{
    EXPECT_TRUE(Input::get_acceleration().Equals(Vector3{0, 0, 0})) << "before the first sample";
    ZelkoQueueAccelerationEvent(0.25f, -0.5f, 1.0f, 3.0);
    EXPECT_TRUE(Input::get_acceleration().Equals(Vector3{0.25f, -0.5f, 1.0f}));

    ManagedArrayOf<ZelkoEngine::Touch>* none = Input::get_touches();
    ASSERT_NE(none, nullptr) << "an empty array, not null";
    EXPECT_EQ(none->length, 0);
    EXPECT_EQ(RaisedBy([] { Input::GetTouch(0); }), "ArgumentException: Index out of bounds.");

    // Slot 0 moves on while slot 1 ends.
    ScriptedTouches scripted(512, 256);
    // Both touches begin at y 52 and are at y 50 in the second commit, which gives the delta of -2
    // checked below. The shell's identifiers 1 and 2 come out as ids 0 and 1.
    scripted.Change(1, kShellTouchBegan, 100.0f, 52.0f, 2, 1.0);
    scripted.Change(2, kShellTouchBegan, 101.0f, 52.0f, 2, 1.0);
    scripted.Commit();
    scripted.Change(1, kShellTouchMoved, 100.0f, 50.0f, 2, 1.016);
    scripted.Change(2, kShellTouchEnded, 101.0f, 50.0f, 2, 1.016);
    scripted.Commit();
    ManagedArrayOf<ZelkoEngine::Touch>* touches = Input::get_touches();
    ASSERT_EQ(touches->length, 2);
    for (int i = 0; i < 2; ++i)
    {
        const ZelkoEngine::Touch& touch = touches->At<ZelkoEngine::Touch>(i);
        EXPECT_EQ(touch.get_id(), i);
        EXPECT_FLOAT_EQ(touch.get_position().x, 100.0f + float(i));
        EXPECT_FLOAT_EQ(touch.get_positionDelta().y, -2.0f);
        // The subtraction is done in double and narrowed once. Subtracting floats would give a
        // slightly different number, because 1.016f has already lost low digits, and this
        // comparison is exact.
        EXPECT_EQ(touch.get_timeDelta(), float(1.016 - 1.0));
        EXPECT_EQ(touch.get_tapCount(), 2);
        EXPECT_EQ(touch.get_phase(), i == 0 ? kTouchMoved : kTouchEnded);
    }
    // The valid indices are 0 and 1 here. The touch count itself is the first index past the end,
    // and -1 the last one before the start.
    for (int32_t index : {-1, Input::get_touchCount()})
        EXPECT_EQ(RaisedBy([&] { Input::GetTouch(index); }), "ArgumentException: Index out of bounds.") << index;
}

TEST_F(InputApiTest, MouseButtonsZeroToSixKeysByNameAndTheComposition)
{
    // Mouse buttons are stored as key codes: button n is kMouseButtonKeyCode + n, with n from 0 to
    // 6.
    input->SetKeyState(kMouseButtonKeyCode + 6, true);
    EXPECT_TRUE(Input::GetMouseButton(6));
    EXPECT_TRUE(Input::GetMouseButtonDown(6));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The nearest values outside 0 to 6 on either side. They raise instead of reading a
    // neighbouring key's state.
    for (int32_t button : {7, -1})
    {
        EXPECT_EQ(RaisedBy([&] { Input::GetMouseButton(button); }), "ArgumentException: Invalid mouse button index.");
        EXPECT_EQ(RaisedBy([&] { Input::GetMouseButtonDown(button); }), "ArgumentException: Invalid mouse button index.");
    }
    input->SetKeyState(KeyCodeForName(core::string("space")), true);
    EXPECT_TRUE(Input::GetKeyDown(Managed("space")));
    EXPECT_EQ(RaisedBy([] { Input::GetKeyDown(Managed("no such key")); }),
              "ArgumentException: Input Key named: no such key is unknown");
    EXPECT_EQ(Input::get_mousePosition().z, 0.0f);

    // A negative coordinate arrives unchanged, so the position is not clamped on its way to the
    // manager.
    Input::set_compositionCursorPos({3.5f, -1.0f});
    EXPECT_EQ(input->m_CompositionCursorPos[0], 3.5f);
    EXPECT_EQ(input->m_CompositionCursorPos[1], -1.0f);
    EXPECT_EQ(ScriptingStringToUtf8(Input::get_compositionString()), core::string());
}

TEST(TimeApi, TheClocksAndARefusedNegativeScale)
{
    RegisterAllInternalCalls();
    VirtualClockTimeManager time;
    VirtualClockTimeManager::Advance(0.1);
    time->AdvanceFrame();
    // Takes every fixed step due after the first 0.1 s, until the manager reports none left,
    // before the clock moves on.
    while (time->TryFixedStep())
    {
    }
    VirtualClockTimeManager::Advance(0.25);
    time->AdvanceFrame();
    EXPECT_EQ(Time::get_frameCount(), time->GetFrameCount());
    EXPECT_EQ(Time::get_time(), static_cast<float>(time->GetFrameTime()));
    // Compared with the manager's own delta, not with 0.25, so the check holds however the manager
    // treats a long frame.
    EXPECT_EQ(Time::get_deltaTime(), time->GetFrameChannel().deltaTime);
    EXPECT_FLOAT_EQ(Time::get_fixedDeltaTime(), 0.02f);

    Time::set_timeScale(0.5f);
    {
        // The capture lives only in this block, so the single entry it holds must come from the
        // refused call.
        LogCapture log;
        Time::set_timeScale(-1.0f);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Time.timeScale is out of range. The value cannot be less than 0.0");
    }
    // The refused -1 left the earlier 0.5 in place. The next lines show that 0 itself is accepted.
    EXPECT_EQ(time->GetTimeScale(), 0.5f);
    Time::set_timeScale(0.0f);
    EXPECT_EQ(time->GetTimeScale(), 0.0f);
    const float realBefore = Time::get_realtimeSinceStartup();
    VirtualClockTimeManager::Advance(1.0);
    time->AdvanceFrame();
    EXPECT_GT(Time::get_realtimeSinceStartup(), realBefore) << "real time runs while the scale is 0";

    // The four-argument smoothing takes the frame's delta time.
    float velocity = 0.0f, expectedVelocity = 0.0f;
    // SmoothDamp writes its velocity argument, so each call gets its own variable starting at 0.
    // Sharing one would feed the first result into the second call.
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, velocity, 0.2f),
              Mathf::SmoothDamp(0.0f, 1.0f, expectedVelocity, 0.2f, INFINITY, Time::get_deltaTime()));
}

class KeyboardApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        ZelkoKeyboardReset();
        // Runs releases still queued by earlier tests, because a test below counts exactly how
        // many items this function handles.
        RunManagedMainThreadWork();
    }
    void TearDown() override { ZelkoKeyboardReset(); }
};

TEST_F(KeyboardApiTest, TheFiveArgumentOpenSendsNoAlertAndNoLimit)
{
    TouchScreenKeyboard* keyboard =
        TouchScreenKeyboard::Open(Managed("abc"), TouchScreenKeyboardType::EmailAddress, true, false, true);
    ASSERT_NE(keyboard->m_Ptr, nullptr);
    EXPECT_TRUE(ZelkoKeyboardIsShown());
    const KeyboardParams& params = ZelkoKeyboardGetParams();
    // The shell receives the keyboard kind as a plain number, and EmailAddress must arrive as 7.
    EXPECT_EQ(params.type, 7);
    EXPECT_TRUE(params.autocorrection);
    EXPECT_FALSE(params.multiline);
    EXPECT_TRUE(params.secure);
    EXPECT_FALSE(params.alert);
    EXPECT_EQ(params.characterLimit, 0);
    EXPECT_EQ(ScriptingStringToUtf8(keyboard->get_text()), "abc");
    EXPECT_EQ(keyboard->get_status(), kKeyboardVisible);

    // The longer overload adds the alert flag, the placeholder and the character limit. The
    // shell's parameters now describe this second keyboard, while the first wrapper still holds
    // its own native pointer.
    TouchScreenKeyboard* full = TouchScreenKeyboard::Open(Managed(""), TouchScreenKeyboardType::NumberPad, false, true,
                                                          false, true, Managed("PIN"), 4);
    EXPECT_TRUE(ZelkoKeyboardGetParams().alert);
    EXPECT_EQ(ZelkoKeyboardGetParams().characterLimit, 4);
    EXPECT_EQ(ZelkoKeyboardGetParams().placeholder, core::string("PIN"));
    // The class library's unsigned conversion refuses a negative kind.
    EXPECT_NE(RaisedBy([] { TouchScreenKeyboard::Open(nullptr, TouchScreenKeyboardType(-1), false, false, false); })
                  .find("Value was either too large or too small for a UInt32."),
              std::string::npos);

    // Each wrapper owns its own native keyboard, so both have to be destroyed.
    keyboard->Destroy();
    full->Destroy();
}

TEST_F(KeyboardApiTest, DestroyTwiceReleasesOnceAndTheFinalizerHandsTheReleaseToTheMainThread)
{
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(Managed("x"), TouchScreenKeyboardType::Default, false, false, false);
    keyboard->Destroy();
    // The cleared pointer marks the wrapper as released. It makes the next Destroy do nothing and
    // the getters below raise.
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    keyboard->Destroy();  // a second release would be a double free
    EXPECT_EQ(RaisedBy([&] { keyboard->get_text(); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
    EXPECT_EQ(RaisedBy([&] { keyboard->get_status(); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");

    TouchScreenKeyboard* finalized = TouchScreenKeyboard::Open(Managed("y"), TouchScreenKeyboardType::Default, false, false, false);
    // Finalize runs on another thread, as it does under the collector. The join makes sure its
    // work is queued before the count below.
    std::thread finalizerThread([finalized] { finalized->Finalize(); });
    finalizerThread.join();
    // The pointer is cleared at once, although the native release is still waiting. That is why
    // the second Finalize queues nothing.
    EXPECT_EQ(finalized->m_Ptr, nullptr);
    // One item, not two: the explicit Destroy calls above released directly and left nothing in
    // the queue.
    EXPECT_EQ(RunManagedMainThreadWork(), 1) << "the release waited for the main thread";
    finalized->Finalize();
    EXPECT_EQ(RunManagedMainThreadWork(), 0) << "nothing left to release";
    // The object has been finalized by hand, so the collector is told not to do it again.
    SuppressManagedFinalizer(finalized);
}

TEST_F(KeyboardApiTest, SupportDependsOnThePlatformCode)
{
    struct Case
    {
        int32_t platform;
        bool supported;
    };
    // The accepted codes are not one range: 11 and 31 pass while 18, 19 and 20 between them fail,
    // so a simple bounds test would not satisfy the table.
    const Case cases[] = {{8, true}, {11, true}, {31, true}, {32, true}, {18, false}, {19, false}, {20, false}, {0, false}, {-1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TouchScreenKeyboard::IsSupportedOnPlatform(c.platform), c.supported) << c.platform;
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported()) << "the system's code is 8";
}
}
