// Internal calls of the managed GUIUtility that read the current GUI state's controls. Main thread.
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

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
}

void Register_GUIUtility_Internal_GetHotControl()
{
    RegisterInternalCall("ZelkoEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_Internal_GetHotControl);
}

void Register_GUIUtility_Internal_GetKeyboardControl()
{
    RegisterInternalCall("ZelkoEngine.GUIUtility::Internal_GetKeyboardControl", &GUIUtility_Internal_GetKeyboardControl);
}
