// Internal calls of the managed GUIUtility over the current GUI state: control ids, the hot and
// keyboard controls, the nesting depth of GUI calls, the mouse-used and text-field-input flags,
// the display scale and the built-in skin. Without GUI states the getters answer neutral values
// and the setters do nothing. Main thread.
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include <cstddef>
#include <cstring>

namespace
{
int32_t GUIUtility_Internal_GetHotControl()
{
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->GetHotControl() : 0;
}

int32_t GUIUtility_Internal_GetKeyboardControl()
{
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->GetKeyboardControl() : 0;
}

void GUIUtility_Internal_SetHotControl(int32_t value)
{
    if (GUIState* state = GetCurrentGUIState())
        state->SetHotControl(value);
}

void GUIUtility_Internal_SetKeyboardControl(int32_t value)
{
    if (GUIState* state = GetCurrentGUIState())
        state->SetKeyboardControl(value);
}

float GUIUtility_get_pixelsPerPoint()
{
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->m_PixelsPerPoint : 1.0f;
}

int32_t GUIUtility_get_guiDepth()
{
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->m_OnGUIDepth : 0;
}

void GUIUtility_set_mouseUsed(bool value)
{
    if (GUIState* state = GetCurrentGUIState())
        state->m_CanvasGUIState.m_IsMouseUsed = value ? 1 : 0;
}

void GUIUtility_set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_TextFieldInput = value;
}

int32_t GUIUtility_GetControlID_Injected(int32_t hint, int32_t focusType, ZelkoEngine::Rect* position)
{
    const ZelkoEngine::Rect& r = ReadBindingValue(position, "rect");
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        return 0;
    // The managed rect has the engine rect's layout: its two halves go straight into the argument
    // registers, with no copy through this call's stack (a stack round trip on every control id
    // could alias with the id table's stores).
    static_assert(sizeof(ZelkoEngine::Rect) == sizeof(Rectf) && offsetof(ZelkoEngine::Rect, m_XMin) == offsetof(Rectf, x)
        && offsetof(ZelkoEngine::Rect, m_YMin) == offsetof(Rectf, y) && offsetof(ZelkoEngine::Rect, m_Width) == offsetof(Rectf, width)
        && offsetof(ZelkoEngine::Rect, m_Height) == offsetof(Rectf, height));
    Rectf rect;
    std::memcpy(&rect, &r, sizeof(rect));
    return state->GetControlID(hint, focusType, rect);
}

// The skin mode does not change the skin on this platform.
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    return GetDefaultGUISkin();
}

void GUIUtility_Internal_ExitGUI() {}
}

#define REGISTER_GUI_UTILITY_CALL(METHOD) \
    void Register_GUIUtility_##METHOD() { RegisterInternalCall("ZelkoEngine.GUIUtility::" #METHOD, &GUIUtility_##METHOD); }
REGISTER_GUI_UTILITY_CALL(Internal_GetHotControl)
REGISTER_GUI_UTILITY_CALL(Internal_GetKeyboardControl)
REGISTER_GUI_UTILITY_CALL(Internal_SetHotControl)
REGISTER_GUI_UTILITY_CALL(Internal_SetKeyboardControl)
REGISTER_GUI_UTILITY_CALL(get_pixelsPerPoint)
REGISTER_GUI_UTILITY_CALL(get_guiDepth)
REGISTER_GUI_UTILITY_CALL(set_mouseUsed)
REGISTER_GUI_UTILITY_CALL(set_textFieldInput)
REGISTER_GUI_UTILITY_CALL(GetControlID_Injected)
REGISTER_GUI_UTILITY_CALL(Internal_GetDefaultSkin)
REGISTER_GUI_UTILITY_CALL(Internal_ExitGUI)
#undef REGISTER_GUI_UTILITY_CALL
