// Internal calls of the managed Input class: key and mouse-button state and the composition
// state of the input manager, the touches and acceleration sample that the shell publishes
// (through the platform's services table: without one there are no touches and no acceleration).
// All static, main thread only; each reads or writes the service's current state and keeps none.
// Indices and out-pointers arrive from managed code and are checked before anything is touched.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingAPI/CoreModule/InputValueTypes.h"

static_assert(sizeof(ZelkoEngine::Touch) == kPlatformTouchRecordSize, "the managed touch is the platform's touch record");

namespace
{
constexpr int kMouseButtonCount = 7;

void CheckMouseButton(int32_t button)
{
    if (static_cast<uint32_t>(button) >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
}

uint32_t KeyBit(int code)
{
    return 1u << (code & 31);
}

// Raising unwinds through this frame, so the converted name is released before the managed
// caller sees the exception.
bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    const core::string utf8 = ScriptingStringToUtf8(name);
    const int code = KeyCodeForName(utf8);
    if (code == 0)
        RaiseArgumentException("Input Key named: %s is unknown", utf8.c_str());
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->IsKeyDownThisFrame(code);
}

// A button pressed and released within one frame counts as held during that frame.
bool Input_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    const int code = kMouseButtonKeyCode + button;
    // Without an input manager (a player loop run without one) no button is held.
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && ((input->m_KeysHeld[code >> 5] | input->m_KeysDownThisFrame[code >> 5]) & KeyBit(code)) != 0;
}

bool Input_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    const int code = kMouseButtonKeyCode + button;
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && (input->m_KeysDownThisFrame[code >> 5] & KeyBit(code)) != 0;
}

uint32_t TouchCount()
{
    IPlatformServices* platform = GetIPlatformServices();
    return platform != nullptr ? platform->GetTouchCount() : 0;
}

int32_t Input_get_touchCount()
{
    return int32_t(TouchCount());
}

// Without an input manager nothing is being composed: an empty string, never null.
ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return CreateScriptingStringWithLength("", 0);
    const core::string& text = input->m_CompositionString;
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}

void Input_INTERNAL_CALL_GetTouch(int32_t index, ZelkoEngine::Touch* touch)
{
    CheckBindingPointer(touch, "touch");
    if (index < 0 || uint32_t(index) >= TouchCount())
        RaiseArgumentException("Index out of bounds.");
    if (!GetIPlatformServices()->GetTouch(uint32_t(index), touch))
        RaiseZelkoException("Internal error.");
}

void Input_INTERNAL_get_acceleration(ZelkoEngine::Vector3* value)
{
    CheckBindingPointer(value, "value");
    float sample[3] = {0.0f, 0.0f, 0.0f};
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->GetAcceleration(sample);
    *value = {sample[0], sample[1], sample[2]};
}

void Input_INTERNAL_get_mousePosition(ZelkoEngine::Vector3* value)
{
    CheckBindingPointer(value, "value");
    const InputManager* input = GetInputManagerPtr();
    *value = input != nullptr ? ZelkoEngine::Vector3{input->m_MousePosition[0], input->m_MousePosition[1], 0.0f} : ZelkoEngine::Vector3{};
}

void Input_INTERNAL_set_compositionCursorPos(const ZelkoEngine::Vector2* value)
{
    CheckBindingPointer(value, "value");
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    float* cursor = input->m_CompositionCursorPos;
    cursor[0] = value->x;
    cursor[1] = value->y;
}
}

void Register_Input_GetKeyDownString()
{
    RegisterInternalCall("ZelkoEngine.Input::GetKeyDownString", &Input_GetKeyDownString);
}

void Register_Input_GetMouseButton()
{
    RegisterInternalCall("ZelkoEngine.Input::GetMouseButton", &Input_GetMouseButton);
}

void Register_Input_GetMouseButtonDown()
{
    RegisterInternalCall("ZelkoEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
}

void Register_Input_get_touchCount()
{
    RegisterInternalCall("ZelkoEngine.Input::get_touchCount", &Input_get_touchCount);
}

void Register_Input_get_compositionString()
{
    RegisterInternalCall("ZelkoEngine.Input::get_compositionString", &Input_get_compositionString);
}

void Register_Input_INTERNAL_CALL_GetTouch()
{
    RegisterInternalCall("ZelkoEngine.Input::INTERNAL_CALL_GetTouch", &Input_INTERNAL_CALL_GetTouch);
}

void Register_Input_INTERNAL_get_acceleration()
{
    RegisterInternalCall("ZelkoEngine.Input::INTERNAL_get_acceleration", &Input_INTERNAL_get_acceleration);
}

void Register_Input_INTERNAL_get_mousePosition()
{
    RegisterInternalCall("ZelkoEngine.Input::INTERNAL_get_mousePosition", &Input_INTERNAL_get_mousePosition);
}

void Register_Input_INTERNAL_set_compositionCursorPos()
{
    RegisterInternalCall("ZelkoEngine.Input::INTERNAL_set_compositionCursorPos", &Input_INTERNAL_set_compositionCursorPos);
}
