/*
 * Calls the engine's input functions the way managed code does, by full name, and compares the
 * answers with state the tests put in on the native side. Registration has to come first, then a
 * fresh InputManager goes into the manager slot and the frame state is reset; the slot, the frame
 * state and the touch table are shared by the whole process, so teardown clears up after each
 * test. State goes in through SetKeyState, scripted touches, queued acceleration events or direct
 * writes to the manager's fields, and comes back through the bound calls. Failures are checked as
 * text: RaisedBy runs a call and gives the exception's type and message.
 */
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Export/Tests/RaisedException.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace
{
// The managed side binds by the full name with its argument list and the native signature.
ManagedInternalCall<bool(ScriptingStringPtr)> s_GetKeyDownString("ZelkoEngine.Input::GetKeyDownString(System.String)");
ManagedInternalCall<bool(int32_t)> s_GetMouseButton("ZelkoEngine.Input::GetMouseButton(System.Int32)");
ManagedInternalCall<bool(int32_t)> s_GetMouseButtonDown("ZelkoEngine.Input::GetMouseButtonDown(System.Int32)");
ManagedInternalCall<int32_t()> s_GetTouchCount("ZelkoEngine.Input::get_touchCount()");
ManagedInternalCall<ScriptingStringPtr()> s_GetCompositionString("ZelkoEngine.Input::get_compositionString()");
// The struct travels by address: the managed reference parameter is a plain pointer here, and the
// call fills the caller's Touch.
ManagedInternalCall<void(int32_t, ZelkoEngine::Touch*)> s_GetTouch(
    "ZelkoEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,ZelkoEngine.Touch&)");
ManagedInternalCall<void(ZelkoEngine::Vector3*)> s_GetAcceleration(
    "ZelkoEngine.Input::INTERNAL_get_acceleration(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ZelkoEngine::Vector3*)> s_GetMousePosition(
    "ZelkoEngine.Input::INTERNAL_get_mousePosition(ZelkoEngine.Vector3&)");
// The pointer is const because this call reads the caller's vector and stores it in the manager,
// the reverse of the two getters above.
ManagedInternalCall<void(const ZelkoEngine::Vector2*)> s_SetCompositionCursorPos(
    "ZelkoEngine.Input::INTERNAL_set_compositionCursorPos(ZelkoEngine.Vector2&)");

class InputBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call objects above are constructed before any SetUp runs, so the functions they name
        // are registered after they exist.
        RegisterAllInternalCalls();
        input = CreateObject<InputManager>();
        SetManagerInTable(kInputManagerSlot, input);
        ResetInputFrame();
    }
    void TearDown() override
    {
        ResetInputFrame();
        // The slot is emptied before the object is deleted, so it never holds a pointer to a
        // destroyed manager.
        SetManagerInTable(kInputManagerSlot, nullptr);
        DeleteObject(input);
    }

    InputManager* input = nullptr;
};

TEST_F(InputBindingsTest, EveryInputCallIsBoundAndNoLongerPending)
{
    size_t bound = 0;
    // The 19 compared characters include the two colons, so a class whose name merely begins with
    // Input is not counted.
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
        if (strncmp(GetAllInternalCallName(i), "ZelkoEngine.Input::", 19) == 0)
        {
            EXPECT_FALSE(IsInternalCallPending(i)) << GetAllInternalCallName(i);
            EXPECT_NE(ResolveManagedInternalCall(GetAllInternalCallName(i), 0), nullptr);
            ++bound;
        }
    // Nine is the number of call objects declared at the top of this file. Registering another
    // input call changes the count and needs a matching declaration and test.
    EXPECT_EQ(bound, 9u);
}

TEST_F(InputBindingsTest, KeysAndMouseButtonsReadTheInputManagerAndRefuseUnknownNamesAndButtons)
{
    // Pressed and released between two frames: held and down during the frame that follows.
    input->SetKeyState(kMouseButtonKeyCode + 6, true);
    input->SetKeyState(kMouseButtonKeyCode + 6, false);
    input->SetKeyState(KeyCodeForName(core::string("space")), true);
    EXPECT_TRUE(s_GetMouseButton(6));
    EXPECT_TRUE(s_GetMouseButtonDown(6));
    EXPECT_FALSE(s_GetMouseButton(0));
    EXPECT_TRUE(s_GetKeyDownString(CreateScriptingString("space")));
    EXPECT_TRUE(s_GetKeyDownString(CreateScriptingString("mouse 6")));
    EXPECT_FALSE(s_GetKeyDownString(CreateScriptingString("a")));

    // The first EndInputFrame drops the press and release of button 6. Button 0 is then pressed
    // and the second call ends that frame too, which leaves it held but no longer newly down.
    input->EndInputFrame();
    input->SetKeyState(kMouseButtonKeyCode, true);
    input->EndInputFrame();
    EXPECT_TRUE(s_GetMouseButton(0)) << "still held";
    EXPECT_FALSE(s_GetMouseButtonDown(0));
    EXPECT_FALSE(s_GetMouseButton(6));

    // Button 6 was accepted above, so 7 is the first index past the range; -1 and 1 << 30 cover
    // negative and very large values.
    for (int32_t button : {7, -1, 1 << 30})
    {
        EXPECT_EQ(RaisedBy([&] { s_GetMouseButton(button); }), "ArgumentException: Invalid mouse button index.") << button;
        EXPECT_EQ(RaisedBy([&] { s_GetMouseButtonDown(button); }), "ArgumentException: Invalid mouse button index.");
    }
    // Key names are case sensitive: "space" was accepted above, "Space" is refused.
    EXPECT_EQ(RaisedBy([] { s_GetKeyDownString(CreateScriptingString("Space")); }),
              "ArgumentException: Input Key named: Space is unknown");
    // A null string is treated as an empty name, which is why the expected message has two spaces
    // in a row.
    EXPECT_EQ(RaisedBy([] { s_GetKeyDownString(nullptr); }), "ArgumentException: Input Key named:  is unknown");
}

TEST_F(InputBindingsTest, TouchesAreCopiedWholeFromTheFrameTableAndIndicesOutsideItRaise)
{
    ScriptedTouches touches(256, 128);
    EXPECT_EQ(s_GetTouchCount(), 0);
    ZelkoEngine::Touch out = {};
    // With no touches in the table even index 0 is out of range.
    EXPECT_EQ(RaisedBy([&] { s_GetTouch(0, &out); }), "ArgumentException: Index out of bounds.");

    // Touches 0, 1 and 2 begin at x = 0, 10 and 20 with tap counts 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        touches.Change(i, kShellTouchBegan, 10.0f * float(i), 7.5f, i + 1, 0.25);
    touches.Commit();
    // Touches 0 and 1 move in the second frame and touch 2 gets no event, so it must read as
    // stationary with a zero delta while keeping its tap count of 3.
    touches.Change(0, kShellTouchMoved, 12.0f, 7.5f, 0, 0.5);
    touches.Change(1, kShellTouchMoved, 14.0f, 7.5f, 0, 0.5);
    touches.Commit();
    EXPECT_EQ(s_GetTouchCount(), 3);

    // The filler makes any byte the call leaves unwritten show up in the comparison below.
    memset(&out, 0xCD, sizeof(out));
    s_GetTouch(2, &out);
    const Touch last = touches.Get(2);
    EXPECT_EQ(memcmp(&out, &last, sizeof(Touch)), 0) << "all 68 bytes of the last frame touch";
    EXPECT_EQ(out.get_phase(), kTouchStationary);
    EXPECT_EQ(out.get_positionDelta().x, 0.0f);
    EXPECT_EQ(out.get_tapCount(), 3);
    s_GetTouch(0, &out);
    // Touch 0 went from x = 0 to 12, so its delta is 12.
    EXPECT_FLOAT_EQ(out.get_positionDelta().x, 12.0f);

    const ZelkoEngine::Touch before = out;
    // The table holds three touches, so 3 is the first bad index; the others cover negative values
    // and the extremes.
    for (int32_t index : {3, -1, 128, INT32_MIN})
    {
        EXPECT_EQ(RaisedBy([&] { s_GetTouch(index, &out); }), "ArgumentException: Index out of bounds.") << index;
        EXPECT_EQ(memcmp(&out, &before, sizeof(Touch)), 0) << "nothing written before raising";
    }
    // Index 0 is valid here, so it is the null pointer that raises.
    EXPECT_EQ(RaisedBy([] { s_GetTouch(0, nullptr); }), "ArgumentNullException: Value cannot be null. (touch)");
}

TEST_F(InputBindingsTest, AccelerationMousePositionAndCompositionStateReadAndWriteTheirServices)
{
    ResetInputFrame();
    // The nines are there to be overwritten: the zeros expected below must come from the call.
    ZelkoEngine::Vector3 vector = {9.0f, 9.0f, 9.0f};
    s_GetAcceleration(&vector);
    EXPECT_EQ(vector.x, 0.0f);
    EXPECT_EQ(vector.y, 0.0f);
    EXPECT_EQ(vector.z, 0.0f) << "no sample yet";
    ZelkoQueueAccelerationEvent(0.25f, -1.0f, 0.5f, 1.0);
    s_GetAcceleration(&vector);
    EXPECT_EQ(vector.x, 0.25f);
    EXPECT_EQ(vector.y, -1.0f);
    EXPECT_EQ(vector.z, 0.5f);

    input->m_MousePosition[0] = 12.0f;
    input->m_MousePosition[1] = 34.0f;
    s_GetMousePosition(&vector);
    EXPECT_EQ(vector.x, 12.0f);
    EXPECT_EQ(vector.y, 34.0f);
    // The vector still holds z = 0.5 from the acceleration read, so this shows that z is written
    // as well.
    EXPECT_EQ(vector.z, 0.0f);

    // No composition gives an empty string object, not null.
    ScriptingStringPtr empty = s_GetCompositionString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingStringLength(empty), 0);
    // The last two bytes are one UTF-8 character, so the conversion to a managed string and back
    // is checked beyond ASCII.
    input->m_CompositionString = core::string("ka\xC3\xA9");
    EXPECT_EQ(ScriptingStringToUtf8(s_GetCompositionString()), input->m_CompositionString);

    const ZelkoEngine::Vector2 cursor = {3.0f, 4.5f};
    s_SetCompositionCursorPos(&cursor);
    EXPECT_EQ(input->m_CompositionCursorPos[0], 3.0f);
    EXPECT_EQ(input->m_CompositionCursorPos[1], 4.5f);

    for (auto* call : {&s_GetAcceleration, &s_GetMousePosition})
        EXPECT_NE(RaisedBy([&] { (*call)(nullptr); }).find("ArgumentNullException"), std::string::npos);
    EXPECT_NE(RaisedBy([] { s_SetCompositionCursorPos(nullptr); }).find("ArgumentNullException"), std::string::npos);
}

TEST_F(InputBindingsTest, WithoutAnInputManagerTheCallsAnswerNothingPressedAndNothingComposed)
{
    SetManagerInTable(kInputManagerSlot, nullptr);
    ScriptingStringPtr composition = s_GetCompositionString();
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(GetScriptingStringLength(composition), 0);
    const ZelkoEngine::Vector2 cursor = {3.0f, 4.5f};
    // There is no manager to store the value, so the call just has to return without raising.
    s_SetCompositionCursorPos(&cursor);
    EXPECT_FALSE(s_GetKeyDownString(CreateScriptingString("space")));
    EXPECT_FALSE(s_GetMouseButton(0));
    EXPECT_FALSE(s_GetMouseButtonDown(0));
    ZelkoEngine::Vector3 position = {9.0f, 9.0f, 9.0f};
    s_GetMousePosition(&position);
    EXPECT_EQ(position.x, 0.0f);
    // Unknown names are refused whether or not a manager exists.
    EXPECT_NE(RaisedBy([] { s_GetKeyDownString(CreateScriptingString("no such key")); }).find("ArgumentException"),
              std::string::npos);
    // Puts the manager back for TearDown, which deletes it through the input field and not through
    // the slot.
    SetManagerInTable(kInputManagerSlot, input);
}
}
