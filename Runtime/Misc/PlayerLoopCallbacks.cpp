#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"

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

template<int ModeMask>
void RunDelayedCalls()
{
    if (IsManagerSet(kDelayedCallManagerSlot))
        GetDelayedCallManager().Update(ModeMask);
}

void ScriptRunBehaviourUpdate() { GetBehaviourManager().Update(); }
void ScriptRunBehaviourFixedUpdate() { GetFixedBehaviourManager().Update(); }
void ScriptRunBehaviourLateUpdate() { GetLateBehaviourManager().Update(); }
// Managed work queued for the main thread (finalizer releases) runs once per frame.
void ScriptRunDelayedTasks() { RunScriptingMainThreadWork(); }
}

void RegisterNativePlayerLoopCallbacks()
{
    InstallPlayerLoopStep(kPlayerLoopInitializationPlayerUpdateTime, &PlayerUpdateTime);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateInputManager, &UpdateInputManager);
    InstallPlayerLoopStep(kPlayerLoopPreUpdateCheckTexFieldInput, &CheckTexFieldInput);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateInputEndFrame, &InputEndFrame);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateGUIClearEvents, &GUIClearEvents);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateResetInputAxis, &ResetInputAxis);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateScriptRunDelayedStartupFrame, &RunDelayedCalls<kDelayedStartupPass>);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateScriptRunBehaviourFixedUpdate, &ScriptRunBehaviourFixedUpdate);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateScriptRunDelayedFixedFrameRate, &RunDelayedCalls<kDelayedFixedPass>);
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunBehaviourUpdate, &ScriptRunBehaviourUpdate);
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunDelayedDynamicFrameRate, &RunDelayedCalls<kDelayedFramePass>);
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunDelayedTasks, &ScriptRunDelayedTasks);
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateScriptRunBehaviourLateUpdate, &ScriptRunBehaviourLateUpdate);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateScriptRunDelayedDynamicFrameRate, &RunDelayedCalls<kDelayedFramePass>);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateTriggerEndOfFrameCallbacks, &RunDelayedCalls<kDelayedEndOfFrame>);
}
