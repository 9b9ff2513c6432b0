#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// Time advances once per frame, before anything of the frame reads it.
void PlayerUpdateTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->AdvanceFrame();
}

// Whether a GUI text field had keyboard input when the frame's scripts began.
bool s_TextFieldInputAtFrameStart = false;

void UpdateInputManager()
{
    if (InputManager* input = GetInputManagerPtr(); input != nullptr && IsGamePlaying())
        input->UpdateInput();
}

void CheckTexFieldInput()
{
    if (InputManager* input = GetInputManagerPtr())
        s_TextFieldInputAtFrameStart = input->m_TextFieldInput;
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->EndInputFrame();
}

void GUIClearEvents()
{
    GetGUIEventManager().Clear();
}

// Keys typed into a text field that gained focus this frame must not reach the game.
void ResetInputAxis()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->m_TextFieldInput && !s_TextFieldInputAtFrameStart)
        input->ResetInputState();
}
}

void RegisterNativePlayerLoopCallbacks()
{
    InstallPlayerLoopStep(kPlayerLoopInitializationPlayerUpdateTime, &PlayerUpdateTime);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateInputManager, &UpdateInputManager);
    InstallPlayerLoopStep(kPlayerLoopPreUpdateCheckTexFieldInput, &CheckTexFieldInput);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateInputEndFrame, &InputEndFrame);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateGUIClearEvents, &GUIClearEvents);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateResetInputAxis, &ResetInputAxis);
}
