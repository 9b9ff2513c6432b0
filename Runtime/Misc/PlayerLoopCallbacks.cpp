#include "Runtime/Misc/PlayerLoopCallbacks.h"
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
