// Game controllers: the legacy joystick feed and the native controller devices.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "Classes/ZelkoAppController.h"
#include "Platform/Shell/ShellGameControllers.h"
#include "Platform/Shell/ShellMotion.h"
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include "PlatformDependent/dEviruVuzido/NativeInputBackend.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// An input manager in its slot and no controllers, before and after.
class GameControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture's pads reference is bound to the same shared object that Get() returns, so
        // connections made through it would carry over into the next test. The polling state is
        // kept separately and needs its own reset.
        ShellGameControllers::Get().Reset();
        ResetGameControllerPolling();
    }
    void TearDown() override
    {
        ShellGameControllers::Get().Reset();
        ResetGameControllerPolling();
    }
    // A name missing from the key table gives code 0, which reads as not held, so a misspelt name
    // would let an EXPECT_FALSE pass unnoticed.
    bool Held(const char* key) { return input->IsKeyHeld(KeyCodeForName(core::string(key))); }
    // One poll in its own input frame.
    void Poll()
    {
        // The old frame ends before the poll, so whatever the poll reports still belongs to the
        // current frame when the test reads it.
        input->EndInputFrame();
        ZelkoPollGameControllers();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both resets run with
    // the input manager in its slot.
    ManagerScope<InputManager> input{kInputManagerSlot};
    ShellGameControllers& pads = ShellGameControllers::Get();
};

// One number serves as both key and axis index: "a" on pad 2 is button 14, so it holds two keys,
// its own joystick's and the any-joystick one, and puts 0.75 on axis 14 of joystick 2.
TEST_F(GameControllerTest, HeldButtonsSetTheirJoysticksKeysTheAnyJoystickKeysAndAxes)
{
    pads.Connect(1, "Pad One", false);
    pads.Connect(2, "Pad Two", false);
    pads.SetButton(2, "a", true, 0.75f);
    Poll();
    EXPECT_TRUE(Held("joystick 2 button 14"));
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_FALSE(Held("joystick 1 button 14"));
    EXPECT_EQ(input->GetJoystickAxis(2, 14), 0.75f);

    // The press passes from pad 2 to pad 1 within one poll. The any-joystick key must stay held,
    // so one pad's release may not clear it while another pad holds the same button.
    pads.SetButton(2, "a", false, 0.0f);
    pads.SetButton(1, "a", true, 1.0f);
    Poll();
    EXPECT_TRUE(Held("joystick 1 button 14"));
    EXPECT_FALSE(Held("joystick 2 button 14"));
    EXPECT_TRUE(Held("joystick button 14"));

    // With "a" as 14, checked above, these entries fill the numbers 4 to 15 without a gap.
    const struct
    {
        const char* element;
        int button;
    } table[] = {{"up", 4}, {"right", 5}, {"down", 6}, {"left", 7}, {"leftShoulder", 8}, {"rightShoulder", 9},
                 {"leftTrigger", 10}, {"rightTrigger", 11}, {"y", 12}, {"b", 13}, {"x", 15}};
    pads.SetButton(1, "a", false, 0.0f);
    for (const auto& entry : table)
    {
        ASSERT_TRUE(pads.SetButton(1, entry.element, true, 0.5f)) << entry.element;
        Poll();
        const std::string key = "joystick 1 button " + std::to_string(entry.button);
        EXPECT_TRUE(Held(key.c_str())) << entry.element;
        EXPECT_EQ(input->GetJoystickAxis(1, entry.button), 0.5f) << entry.element;
        pads.SetButton(1, entry.element, false, 0.0f);
        Poll();
        EXPECT_FALSE(Held(key.c_str())) << entry.element;
    }
    // An element name the shell does not know is refused with false, which is also why the loop
    // asserts on the result before it polls.
    EXPECT_FALSE(pads.SetButton(1, "start", true, 1.0f));
}

// The window names its keys as the key table does; the shell hands them to the key state.
TEST_F(GameControllerTest, WindowKeysByTheirTableNamesGoDownAndUpInTheInputManager)
{
    ZelkoDeliverKey("left shift", true);
    ZelkoDeliverKey("a", true);
    EXPECT_TRUE(Held("left shift"));
    EXPECT_TRUE(input->IsKeyDownThisFrame(KeyCodeForName(core::string("a"))));
    ZelkoDeliverKey("no such key", true); // code 0: no key at all
    EXPECT_FALSE(input->IsKeyHeld(0));
    // The down-this-frame check has to come before this call, while the press is still new. Held
    // state lasts longer: left shift passes two frame ends without being delivered again and is
    // still held.
    input->EndInputFrame();
    ZelkoDeliverKey("a", false);
    input->EndInputFrame();
    EXPECT_FALSE(Held("a"));
    EXPECT_TRUE(Held("left shift")) << "still down";
    ZelkoDeliverKey("left shift", false);
}

TEST_F(GameControllerTest, APausePressIsDownForExactlyOneFrameAndTwoPressesCancel)
{
    pads.Connect(1, "Pad", false);
    // Polling once makes the pad known before pause is pressed; GetJoystickNames likewise counts
    // no pad before its first poll.
    Poll();
    pads.PressPause(1);
    Poll();
    EXPECT_TRUE(Held("joystick 1 button 0"));
    EXPECT_TRUE(Held("joystick button 0"));
    Poll();
    EXPECT_FALSE(Held("joystick 1 button 0"));
    EXPECT_FALSE(Held("joystick button 0"));
    // Presses between two polls are not queued: one press gives a single held frame, while two
    // leave button 0 up.
    pads.PressPause(1);
    pads.PressPause(1);
    Poll();
    EXPECT_FALSE(Held("joystick 1 button 0"));
}

TEST_F(GameControllerTest, AFifthControllerIsJoystickFiveWithoutPauseReports)
{
    for (int i = 1; i <= 5; ++i)
        pads.Connect(i, "Pad", false);
    Poll();
    pads.PressPause(5);
    // Button b is set in the same poll as the pause press. Seeing button 13 held proves that the
    // poll reached the fifth pad, so the missing button 0 is not just a skipped controller.
    pads.SetButton(5, "b", true, 1.0f);
    Poll();
    EXPECT_TRUE(Held("joystick 5 button 13"));
    EXPECT_FALSE(Held("joystick 5 button 0"));
    EXPECT_FALSE(Held("joystick button 0"));
}

// Stick n feeds axes 2n and 2n+1. Stick 1 at (-0.5, -0.25) therefore gives -0.5 on axis 2 and,
// with y negated, 0.25 on axis 3.
TEST_F(GameControllerTest, ThumbstickYIsNegatedInTheLegacyAxesOnly)
{
    pads.Connect(1, "Pad", false);
    pads.SetStick(1, 0, 0.0f, 1.0f);
    pads.SetStick(1, 1, -0.5f, -0.25f);
    Poll();
    EXPECT_EQ(input->GetJoystickAxis(1, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 1), -1.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 2), -0.5f);
    EXPECT_EQ(input->GetJoystickAxis(1, 3), 0.25f);
}

// Calls the report function directly, since no named button gives these numbers. 16 is the last
// one accepted and 17 the first one dropped.
TEST_F(GameControllerTest, ButtonNumbersOutsideTheAggregateAreIgnored)
{
    pads.Connect(1, "Pad", false);
    Poll();
    for (int number : {17, 18, 100, -1})
        ReportAggregatedJoystickButton(1, number, true);
    EXPECT_FALSE(Held("joystick 1 button 17"));
    EXPECT_FALSE(Held("joystick button 17"));
    EXPECT_FALSE(Held("joystick 1 button 18"));
    ReportAggregatedJoystickButton(1, 16, true);
    EXPECT_TRUE(Held("joystick 1 button 16"));
}

TEST_F(GameControllerTest, NamesTellProfileConnectionNumberAndVendor)
{
    char name[128];
    // Indexes here start at 0 while pads connect from 1, so index 0 is joystick 1. An empty place
    // reads "unknown".
    ZelkoGetJoystickName(0, name, sizeof(name));
    EXPECT_STREQ(name, "unknown");
    pads.Connect(1, "Acme Pad", false);
    pads.Connect(2, "Forwarded Pad", false);
    ZelkoGetJoystickName(0, name, sizeof(name));
    EXPECT_STREQ(name, "[extended,wired] joystick 1 by Acme Pad");
    ZelkoGetJoystickName(1, name, sizeof(name));
    EXPECT_STREQ(name, "[extended,unknown] joystick 2 by Forwarded Pad");
    // A size of 12 leaves room for 11 characters and the closing NUL, so a long name is cut but
    // stays terminated.
    ZelkoGetJoystickName(1, name, 12);
    EXPECT_STREQ(name, "[extended,u");

    // ZelkoGetJoystickName already answered for both pads above, but this list stays empty until a
    // poll has counted them.
    dynamic_array<core::string> names;
    GetJoystickNames(names);
    EXPECT_EQ(names.size(), 0u) << "no controller is counted before the first poll";
    Poll();
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "[extended,wired] joystick 1 by Acme Pad");
}

TEST_F(GameControllerTest, GravityGivesTheAttitudeAndAnUnchangedGravityNoRotationRate)
{
    // Quaternions are x, y, z, w. Gravity pointing straight up is opposite to down and has no
    // single turning axis, so a half turn about z is expected; zero gravity has no direction and
    // gives the identity.
    const struct
    {
        float gravity[3];
        float attitude[4];
    } cases[] = {{{0, 0, -1}, {0, 0, 0, 1}}, {{0, 0, 1}, {0, 0, 1, 0}}, {{0, 0, 0}, {0, 0, 0, 1}}};
    const float kDown[3] = {0, 0, -1};
    for (const auto& c : cases)
    {
        float q[4];
        QuaternionFromToRotation(c.gravity, kDown, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i], c.attitude[i]) << i;
    }
    float q[4];
    // From x to y is a quarter turn about z, so z is sin 45° and w is cos 45°, both about 0.7071.
    const float x[3] = {1, 0, 0};
    const float y[3] = {0, 1, 0};
    QuaternionFromToRotation(x, y, q);
    EXPECT_FLOAT_EQ(q[2], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(q[3], std::sqrt(0.5f));

    // A turn spread over the time between two estimates; none when gravity stays; none, and
    // nothing infinite, when two estimates share a time.
    const float sideways[3] = {1, 0, 0};
    const float down[3] = {0, 0, -1};
    float rate[3], attitude[4];
    // The estimator remembers the last gravity and time, so the order of these calls matters. The
    // first only sets the starting point; the second sees a quarter turn over 0.5 seconds.
    EstimateAttitudeFromGravity(down, 1.0, rate, attitude);
    EstimateAttitudeFromGravity(sideways, 1.5, rate, attitude);
    EXPECT_GT(std::fabs(rate[0]) + std::fabs(rate[1]) + std::fabs(rate[2]), 0.0f);
    EstimateAttitudeFromGravity(sideways, 2.0, rate, attitude);
    for (float r : rate)
        EXPECT_EQ(r, 0.0f);
    // Gravity turns back here but no time has passed since the last call, so the rate is zero
    // while the attitude still follows, back to w = 1.
    EstimateAttitudeFromGravity(down, 2.0, rate, attitude);
    for (float r : rate)
        EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(attitude[3], 1.0f);

    // The motion axes; axis 15 ends up with gravity x, not the X button's value.
    pads.Connect(1, "Pad", true);
    pads.SetGravity(1, 0.0f, 0.0f, 1.0f);
    pads.SetUserAcceleration(1, 0.25f, 0.0f, 0.0f);
    pads.SetButton(1, "x", true, 0.5f);
    Poll();
    // Button x and gravity x share index 15, so the motion values must be written after the
    // buttons; the other way round this would read 0.5. The key for button 15 is unaffected. Axes
    // 26 and 27 match z and w of the half turn for upward gravity.
    EXPECT_EQ(input->GetJoystickAxis(1, 15), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 17), 1.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 18), 0.25f);
    EXPECT_EQ(input->GetJoystickAxis(1, 26), 1.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 27), 0.0f);
    EXPECT_TRUE(Held("joystick 1 button 15"));
}
}
